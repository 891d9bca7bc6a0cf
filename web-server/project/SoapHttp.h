#pragma once
// The SOAP services of a server, as far as the remote administration needs them: the WSDL
// description of a service built from a template that the program carries, and the POST
// treatment that reads a SOAP 1.1 envelope, hands the operation to the service that declared it
// and wraps its answer, or answers a SOAP fault.
#include "CommunProduits/base/ModulesRessources.h"
#include "platform/xml/Xml.h"
#include "web-server/core/TraitementRequeteHttp.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qv {

inline constexpr const char* CEspaceDeNomsEnveloppeSoap = "http://schemas.xmlsoap.org/soap/envelope/";
// The markers of a WSDL template.
inline constexpr const char* CMarqueNomService = "_NomService_";
inline constexpr const char* CMarqueEspaceDeNoms = "_EspaceDeNoms_";
inline constexpr const char* CMarquePrefixeActionSoap = "_PrefixeActionSoap_";

QV_CHAINE_RESSOURCE(SoapHttp, SRessourceWsdlIntrouvable, "Ressource %s introuvable");

// Raised by an operation over what the caller sent (a parameter missing or malformed): the fault
// is the client's.
class ESoapFauteClient : public Exception {
public:
    using Exception::Exception;
};

// The WSDL template of a service: the program's resource "Wsdl" + name (kind RCDATA). Raises
// SRessourceWsdlIntrouvable when there is none. ARessources null: the program's own.
std::string LireModeleWsdl(const std::string& ANomService, const TRefPaquet& ARessources = {});

// Answers the WSDL of one service, its markers replaced once at construction.
class TTraitementRequeteWsdl : public TTraitementRequeteHttpAvecReponsePrechargee {
public:
    TTraitementRequeteWsdl(const std::string& AModele, const std::string& ANomService, const std::string& AEspaceDeNoms,
                           const std::string& APrefixeActionSoap);
    const std::string& Texte() const noexcept { return Reponse; }

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;
};

// The operation of a request envelope: the first element of its Body.
struct TypeAppelSoap {
    std::string Operation;
    std::string EspaceDeNoms;
    // The operation's child elements: local name and text, in document order.
    std::vector<std::pair<std::string, std::string>> Parametres;
    // The text of the first parameter of that name; empty when absent.
    std::string Parametre(const std::string& ANom) const;
};

// False, with the reason, when the bytes are no SOAP 1.1 envelope with an operation in its Body.
bool LireEnveloppeSoap(std::span<const uint8_t> AOctets, TypeAppelSoap& AAppel, std::string& AErreur);
// The response envelope around the XML of the body's content.
std::string EnveloppeSoap(const std::string& AContenuCorps);
// A fault envelope; AServeur: the fault is the server's ("soap:Server"), else the client's.
std::string EnveloppeFauteSoap(bool AServeur, const std::string& AMessage);

class TTraitementRequeteSoap : public TTraitementRequeteHttp {
public:
    // The XML of the response body's content for an operation call.
    using TOperationSoap = std::function<std::string(const TypeAppelSoap& AAppel)>;

    explicit TTraitementRequeteSoap(std::string AWsdl) : FWsdl(std::move(AWsdl)) {}

    // Each operation of the service; a name declared already is replaced.
    void DeclarerService(const std::string& ANomService, uint32_t AOptions,
                         const std::map<std::string, TOperationSoap>& AOperations);
    const std::string& Wsdl() const noexcept { return FWsdl; }
    // The services and their invocation options.
    const std::map<std::string, uint32_t>& Services() const noexcept { return FServices; }

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    std::string FWsdl;
    std::map<std::string, uint32_t> FServices;
    std::map<std::string, TOperationSoap> FOperations;
};

} // namespace qv
