#pragma once
// The SOAP run time of the administration web services: each service is described once (its
// interface name, port, remotable types and operations with typed parameters); the registry
// gives every service its SOAP action and invoke options, declares its operations on the SOAP
// treatment and serves its WSDL 1.1 description (document/literal, SOAP 1.1 over HTTP), generated
// from that same description so that the document and the treatment cannot disagree.
//
// Messages are the wrapped document form: the request element is named after the operation and
// holds one element per parameter; the answer is "<operation>Response" holding "return" when the
// operation has a result. Every element is qualified by the services' namespace.
#include "web-server/core/TraitementRequeteHttp.h"
#include "web-server/project/SoapHttp.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

// The XML Schema types the operations use, as written in the schema.
inline constexpr const char* CTypeSoapChaine = "xs:string";
inline constexpr const char* CTypeSoapBooleen = "xs:boolean";
inline constexpr const char* CTypeSoapEntier32NonSigne = "xs:unsignedInt";
inline constexpr const char* CTypeSoapEntier16NonSigne = "xs:unsignedShort";
inline constexpr const char* CTypeSoapEntier32 = "xs:int";

// A named value of a type: a simple type above, or the name of a remotable type of the service.
struct TChampSoap {
    std::string Nom;
    std::string Type;
};

enum class TypeGenreTypeSoap : uint8_t { Classe, Tableau, Enumeration };

// A remotable type: a class (its published properties, in order), an array ("item" elements of
// TypeElement) or an enumeration (its values' names).
struct TTypeSoap {
    std::string Nom;
    TypeGenreTypeSoap Genre = TypeGenreTypeSoap::Classe;
    std::vector<TChampSoap> Champs;
    std::string TypeElement;
    std::vector<std::string> Valeurs;
};

// A value to answer: a text (simple types) or child elements (classes and arrays), each child
// under its element's name.
struct TValeurSoap {
    std::string Nom;
    std::string Texte;
    std::vector<TValeurSoap> Enfants;
    bool Composee = false;

    static TValeurSoap Chaine(std::string ATexte);
    static TValeurSoap Booleen(bool AValeur);
    static TValeurSoap Entier(int64_t AValeur);
    static TValeurSoap Composite();
    TValeurSoap& Ajouter(std::string ANom, TValeurSoap AValeur);
};

// The parameters of one call, read as the operation declares them. A parameter missing or not of
// its type raises ESoapFauteClient.
class TParametresSoap {
public:
    explicit TParametresSoap(const TypeAppelSoap& AAppel) : FAppel(&AAppel) {}
    std::string Chaine(const std::string& ANom) const;
    // "true"/"1" and "false"/"0", surrounding white space ignored.
    bool Booleen(const std::string& ANom) const;
    uint32_t Entier32NonSigne(const std::string& ANom) const;
    uint16_t Entier16NonSigne(const std::string& ANom) const;

private:
    const std::string& Texte(const std::string& ANom) const;
    uint64_t EntierNonSigne(const std::string& ANom, uint64_t AMax) const;
    const TypeAppelSoap* FAppel;
};

struct TOperationSoap {
    std::string Nom;
    std::vector<TChampSoap> Parametres;
    // Empty: no result, the answer is an empty "<operation>Response".
    std::string TypeResultat;
    std::function<TValeurSoap(const TParametresSoap&)> Executer;
};

struct TServiceSoap {
    // The interface ("ISWEtatServeurHttp"): the port type, and the WSDL's path "<Interface>.wsdl".
    std::string Interface;
    // The port ("PortEtatServeurHttp"), also part of the default SOAP action.
    std::string Port;
    std::vector<TTypeSoap> Types;
    std::vector<TOperationSoap> Operations;
    // Set by the registry.
    std::string ActionParDefaut;
    std::string Encodage;
    uint32_t Options = 0;

    // The operation's SOAP action: the default action with "%operationName%" replaced.
    std::string ActionSoap(const std::string& AOperation) const;
};

QV_CHAINE_RESSOURCE(ServicesWebSoap, SParametreSoapAbsent, "Paramètre absent : %s");
QV_CHAINE_RESSOURCE(ServicesWebSoap, SParametreSoapInvalide, "Valeur invalide pour le paramètre %s : %s");
QV_CHAINE_RESSOURCE(ServicesWebSoap, STypeSoapInconnu, "Type SOAP inconnu : %s");
QV_CHAINE_RESSOURCE(ServicesWebSoap, SOperationSoapEnDouble, "Opération SOAP déjà enregistrée : %s");

class TRegistreServicesWebSoap {
public:
    // AEspaceDeNoms: the services' namespace URI; APrefixeActionSoap: the start of every action.
    TRegistreServicesWebSoap(std::string AEspaceDeNoms, std::string APrefixeActionSoap, uint32_t AOptions);

    // Gives the service its default action (prefix, "-", port, "#%operationName%"), the encoding
    // "UTF-8" and the invoke options. Raises STypeSoapInconnu for a type neither simple nor of the
    // service, SOperationSoapEnDouble for an operation name another service already has (the SOAP
    // treatment finds an operation by its name alone).
    const TServiceSoap& Enregistrer(TServiceSoap AService);
    const std::vector<TServiceSoap>& Services() const noexcept { return FServices; }
    const TServiceSoap* Service(const std::string& AInterface) const;
    const std::string& EspaceDeNoms() const noexcept { return FEspaceDeNoms; }

    // The service's WSDL with AAdresse as the port's location.
    std::string Wsdl(const TServiceSoap& AService, const std::string& AAdresse) const;
    // The XML Schema of the service's types and messages (the WSDL's types section, on its own).
    std::string Schema(const TServiceSoap& AService) const;
    // The body's content answering a call: "<operation>Response" in the namespace.
    std::string Reponse(const TOperationSoap& AOperation, const TValeurSoap& AResultat) const;

    // Every operation of every service on the treatment (which keeps copies of them).
    void Declarer(TTraitementRequeteSoap& ATraitement) const;
    // GET "<Interface>.wsdl" for each service; the registry outlives the router.
    void AjouterAiguillages(TAiguilleurHttp& AAiguilleur) const;

private:
    void EcrireSchema(std::string& ATexte, const TServiceSoap& AService) const;

    std::string FEspaceDeNoms;
    std::string FPrefixeActionSoap;
    uint32_t FOptions;
    std::vector<TServiceSoap> FServices;
};

// Answers a service's WSDL; its location is the URL the request came by, the document's name
// taken off.
class TTraitementRequeteWsdlServiceSoap : public TTraitementRequeteHttp {
public:
    TTraitementRequeteWsdlServiceSoap(const TRegistreServicesWebSoap& ARegistre, std::string AInterface)
        : FRegistre(&ARegistre), FInterface(std::move(AInterface)) {}

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    const TRegistreServicesWebSoap* FRegistre;
    std::string FInterface;
};

} // namespace qv
