#pragma once
// The diagnostic page of the spaces server: on one HTML table, the program's version, the system,
// the publication, proxy and CAS settings, and live test requests to outside addresses and to the
// configured CAS server. Without "detail=1" only the short part is shown.
//
// What the page reads of the session manager, the server, its publication parameters, the
// functional authorisations and the CAS delegation comes through TypeSourcesPageDiagnostic: the
// spaces server fills it from its own objects when it creates the treatment.
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/Traductions.h"
#include "CommunProduits/security/ClientHttp.h"
#include "web-server/core/TraitementRequeteHttp.h"
#include "web-server/project/DelegationCas.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class TConteneurProjetsHttp;

// The outside addresses of the tests (settings).
struct TypeAdressesTestDiagnostic {
    std::string SiteHttp = "http://www.debian.org/";
    std::string SiteEditeur = "https://www.vantrel.example/";
    std::string ModelesCas = "https://telechargement.vantrel.example/telechargement/config/SCOLVIA/FRANCE/"
                             "ModelesConfiguration_CAS.xml";
    // Production, pre-production, development.
    std::string AideContextuelle[3] = {
        "https://aide.vantrel.example/aide_contextuelle_dyn/v1.0",
        "https://aide.preprod.vantrel.example/aide_contextuelle_dyn/v1.0",
        "https://aide.dev.vantrel.example/aide_contextuelle_dyn/v1.0",
    };
};

struct TypeParametresPublicationDiagnostic {
    std::vector<std::string> AdressesIPv4;
    bool Securise = false;
    uint16_t PortEcoute = 0;
    std::string Racine;
    std::string AdressePublique;
    std::string NomMachine;
};

// The CAS delegation: its settings and service address; its active parameters, when there are
// some, with the spaces they allow.
struct TypeDelegationCasDiagnostic {
    TypeParamAuthCas Parametres;
    std::string UrlService;
    bool AvecParametresActifs = false;
    bool Actif = false;
    std::vector<uint8_t> EspacesAutorises;
};

struct TypeSourcesPageDiagnostic {
    // The session manager: a product base is loaded; its exclusive-mode state (2 refuses the
    // page); the text of the longest request in progress; the entries still waiting for the data
    // server.
    std::function<bool()> BaseChargee;
    std::function<int32_t()> EtatModeExclusif;
    std::function<std::string()> RequeteLaPlusLongue;
    std::function<int32_t()> NombreSaisiesSansReponse;
    // The server: its journals may be read from afar; its published external files.
    std::function<bool()> AutoriserLogADistance;
    std::function<int64_t()> NombreFichiersExternes;
    std::function<TypeParametresPublicationDiagnostic()> ParametresPublication;
    // The functional authorisations: 1 read-write, 2 read-only.
    std::function<uint8_t()> ModeAcces;
    // Empty when there is no CAS delegation.
    std::function<std::optional<TypeDelegationCasDiagnostic>()> DelegationCas;
    // The name of a space value.
    std::function<std::string(uint8_t)> NomEspace;
};

QV_CHAINE_RESSOURCE(PageDiagnostic, SAccesModification, "Modification");
QV_CHAINE_RESSOURCE(PageDiagnostic, SAccesConsultation, "Consultation");

// The fixed sample of a CAS test: a service ticket of 30 characters and the SAML request's values.
inline constexpr const char* CTicketServiceFactice = "ST-000000-TicketDiagnosticVant";
inline constexpr const char* CIdRequeteSamlFactice = "_192.168.16.51.1024506224022";
inline constexpr const char* CInstantRequeteSamlFactice = "2002-06-19T17:03:44.022Z";
inline constexpr const char* CArtefactSamlFactice = "ST-1-u4hrm3td92cLxpCvrjylcas.example.com";

class TTraitementRequeteTest : public TTraitementRequeteHttp {
public:
    TTraitementRequeteTest(TypeSourcesPageDiagnostic ASources, TConteneurProjetsHttp* AConteneur,
                           TSessionClientsHttp& ASessionClients, TRef<IAttente> AAttente,
                           TRef<IInformationApplication> AInformationApplication,
                           TypeAdressesTestDiagnostic AAdresses = {});

    // One row: the address, then the status and the time taken, or the exception's message, or
    // nothing when the request could not be made. ATimeOut 0: no time-out.
    std::string TesterUrl(const std::string& AUrl, int32_t ATimeOut, bool APost);
    std::string PartiePublication();
    std::string PartieLangue();
    std::string PartieAideContextuelle();
    std::string PartieTestCas(const TypeParamAuthCas& AParametres, int32_t ATimeOut);

    static std::string Ligne(const std::string& ATitre, const std::string& AValeur);
    static std::string Section(const std::string& ATitre);
    static std::string Lien(const std::string& AUrl);
    // The SOAP envelope of the SAML validation request of a CAS test.
    static std::string CorpsRequeteSaml();

protected:
    bool VerifierRequete(TEchangeConnexionHttp& AEchange) override;
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    std::string PartieCas(const std::optional<TypeDelegationCasDiagnostic>& ADelegation);

    TypeSourcesPageDiagnostic FSources;
    TConteneurProjetsHttp* FConteneur;
    TSessionClientsHttp& FSessionClients;
    TRef<IAttente> FAttente;
    TRef<IInformationApplication> FInformationApplication;
    TypeAdressesTestDiagnostic FAdresses;
};

} // namespace qv
