#pragma once
// The SOAP administration services of the HTTP server: its state, its HTTP security settings, the
// publication of its spaces and debugging. Each is a class created per request; what an instance
// needs is taken once, at registration, from the application's extension dictionary into
// class-level references, and copied into the instance when it is created.
//
//   TRegistreServicesWebSoap registre(espaceDeNoms, CPrefixeActionSoapAdministration, options);
//   EnregistrerServicesSoapHalvane(registre, dictionnaire);   // raises on a missing extension
//   registre.Declarer(*traitementSoap); registre.AjouterAiguillages(aiguilleur);
//   ...
//   LibererServicesSoapHalvane();                              // at program end
#include "CommunProduits/base/Debogage.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/DossierSpecial.h"
#include "CommunProduits/communication/ModeExclusifEvenements.h"
#include "CommunProduits/data/ListeBases.h"
#include "Halvane/application/DelegationsPublication.h"
#include "web-server/administration/AdministrationSecuriteHttp.h"
#include "web-server/administration/ServicesWebSoap.h"
#include "web-server/core/InterfacesServeurHttp.h"
#include "web-server/project/GestionServeurHttp.h"
#include "web-server/project/ServeursSessionsHttp.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

class TInterlocuteur;

inline constexpr const char* CPrefixeActionSoapAdministration = "urn:SvcAdminServeurHttp";

// ---- What the services use of their neighbours ----

enum TypeGenreTerminal : uint8_t { GT_StationTravail, GT_Mobile };

// One space as the publication service lists it.
struct TEspaceSvcW {
    std::string Identifiant;
    std::string TypeEspace;
    TypeGenreTerminal GenreTerminal = GT_StationTravail;
    std::string Url;
    bool Publie = false;
    uint32_t NbUtilisateursConnectes = 0;
    bool UrlPersonnalise = false;
    uint32_t Ordinal = 0;
    bool EstExcluDeLaDelegation = false;
};

// The product's publication adapter.
struct IAuxSWPublicationServeurHttp : virtual IInterface {
    QV_INTERFACE("{262161C8-ABDF-4590-A046-CA4727B290DC}");
    virtual std::vector<TEspaceSvcW> GetListeEspaces() = 0;
    virtual void PublierEspace(const std::string& AIdentifiant, bool APublier) = 0;
    virtual bool GetAvecGestionENT() = 0;
    virtual void ActiverUrlPersonnaliseEspace(const std::string& AIdentifiant, bool AActiver) = 0;
    virtual void SetUrlPersonnaliseEspace(const std::string& AIdentifiant, const std::string& AUrl) = 0;
};

// The counters of the spaces server's session map (queried on the spaces server; a server that
// does not count them answers neither): the browser sessions whose entry waits for the data
// server's answer, and the consecutive failed dialogues with the data server (capped at 1000).
struct ICompteursSaisiesServeurHttp : virtual IInterface {
    QV_INTERFACE("{C41F0B7E-2D95-4A36-8E1B-6F0A3D9C5B27}");
    virtual uint32_t NombreSaisiesEnAttente() = 0;
    virtual int32_t NombreSaisiesSansReponse() = 0;
};

// The published peer holding a role (null when none), as the application's peer registry answers.
using TInterlocuteurPublieDeRole = std::function<TInterlocuteur*(uint32_t ARole)>;

// ---- Results ----

struct TInfosEtatServeurHttp {
    bool ConnecteAuServeur = false;
    bool Actif = false;
    std::string NomBaseChargee;
    bool ModeExclusif = false;
};

struct TInfosGestionSecurite {
    uint32_t DureeExpirationSession = 0;
    uint32_t NbrTentativesAvantBlacklist = 0;
    uint32_t DureeQuarantaine = 0;
    bool QuarantaineIPSuspecte = false;
    std::vector<std::string> ListeIPAdressesPrivilegiees;
};

struct TInfosPublicationHttp {
    std::string AdressePublique;
    bool AutoPublication = false;
    bool HistoriqueAccessible = true;
    std::vector<TEspaceSvcW> Espaces;
    bool AvecGestionENT = false;
    bool AvecGestionDelegationParEspace = false;
};

// ---- The services ----

class TSWEtatServeurHttp {
public:
    TSWEtatServeurHttp();
    static void AffecterClassVar(const TDictionnaireExtensions& AExtensions);
    static void LibererClassVar();

    TInfosEtatServeurHttp GetInfosEtatServeurHttp();
    uint32_t GetNbrSaisiesEnAttente();

private:
    TRef<IServeurHttpEspaces> FServeurHttpEspaces;
    TRef<IGestionPublicationServeurHttpEspaces> FGestionPublicationServeurHttpEspaces;
    TRef<IConsultationEtatModeExclusif> FConsultationEtatModeExclusif;
    TRef<IListeZezBases> FListeZezBases;
};

class TSWGestionSecurite {
public:
    TSWGestionSecurite();
    static void AffecterClassVar(const TDictionnaireExtensions& AExtensions);
    static void LibererClassVar();

    void SetDureeExpirationSession(uint32_t ADureeExpirationSession);
    TInfosGestionSecurite GetInfosSecurite();
    void SetNbrTentativesAvantBlacklist(uint32_t ANbrTentatives);
    void SetDureeQuarantaineIPSuspecte(uint32_t ADuree);
    void SetQuarantaineIPSuspecte(bool AQuarantaine);
    // Through the address filter: only digits, letters, "_", ";", "-" and "." are kept.
    void AjouterIPAdressePrivilegiee(const std::string& AIPAdresse);
    // Unfiltered: the address as it was stored.
    void SupprimerIPAdressePrivilegiee(const std::string& AIPAdresse);
    void ModifierIPAdressePrivilegiee(const std::string& AIPAdresseOrg, const std::string& AIPAdresseModifiee);
    void EffacerBlackListSessionHttp();

private:
    TRef<IParametresBlackListServeurHttp> BlackList();
    TRef<IServeurHttpEspaces> FServeurHttpEspaces;
};

class TSWPublicationENTServeur {
public:
    TSWPublicationENTServeur();
    static void AffecterClassVar(const TDictionnaireExtensions& AExtensions);
    static void LibererClassVar();

    void Arreter();
    void Publier();
    TInfosPublicationHttp GetInfosPublication();
    void SetURLPublique(const std::string& AAdresse);
    // ExceptionPublicationServeurHttp "Site publié" while published.
    void SetPortPrive(uint16_t APort);
    void SetRacinePrive(const std::string& APrefixe);
    void SetProtocoleSecurise(bool ASecurise);
    void SetAutoPublication(bool AAutoPublication);
    void SetHistoriqueAccessible(bool) {}
    void SetPublicationEspace(const std::string& AIdentifiantEspace, bool APublication);
    void SetActiverUrlPersonnalise(const std::string& AIdentifiantEspace, bool AActiver);
    void SetUrlPersonnalise(const std::string& AIdentifiantEspace, const std::string& AUrl);
    void SetActivationCookies(bool AActif);
    void SetUrlLogoDepartement(const std::string& AUrlImage, const std::string& AUrlLien);
    std::vector<int32_t> GetEspacesAExclureDeLaDelegation() { return {}; }
    void SetEspacesAExclureDeLaDelegation(const std::vector<int32_t>&) {}

private:
    TRef<IGestionDelegationDAuthentification> FGestionDelegationDAuthentification;
    TRef<IServeurHttpEspaces> FServeurHttpEspaces;
    TRef<IServeurHttp> FServeurHttp;
    TRef<IGestionPublicationServeurHttpEspaces> FGestionPublicationServeurHttpEspaces;
    TRef<IParametresPublicationServeurHttp> FParametresPublicationServeurHttp;
    TRef<IAuxSWPublicationServeurHttp> FAuxSWPublicationServeurHttp;
};

enum TypeGenreTraceDebogageTCP : uint8_t { GT_Serveur, GT_Client };

inline constexpr const char* CTraceFormatEchangesServeur = "TraceFormatEchangesServeur";
inline constexpr const char* CTraceFormatEchangesClient = "TraceFormatEchangesClient";
inline constexpr uint32_t CRoleInterlocuteurAdministration = 128;
inline constexpr uint32_t CRoleInterlocuteurRelaisBEE = 0x200000;
inline constexpr uint32_t CRoleInterlocuteurBEE = 0x100000;

class TSWDebogage : public TImplemente<TObjetInterfacable, ISWDebogage> {
public:
    TSWDebogage();
    // APeers: the published peers by role (may be empty: no peer).
    static void AffecterClassVar(const TDictionnaireExtensions& AExtensions, TInterlocuteurPublieDeRole APeers);
    static void LibererClassVar();

    // The application's loop gets its quit message.
    void ArreterServeur() override;
    void ActiverTracesDebugTCP(const std::string& AGenreTrace, uint32_t ANiveau) override;
    // SInterlocuteurNonTrouve when neither role 128 nor role 2 is published.
    void ActiverJournalInvocationServicesApp(bool AActif) override;
    void ActiverJournalInvocationServicesBEE(bool AActif) override;

private:
    void ActiverJournal(TInterlocuteur& AInterlocuteur, bool AActif, const std::string& ASousDossier);
    TRef<IDossierSpecial> FDossierSpecial;
    TInterlocuteurPublieDeRole FInterlocuteurs;
};

// The four services' descriptions on the registry, their class-level references taken from the
// dictionary (a missing one raises, except the optional second HTTP server). APeers: see
// TSWDebogage::AffecterClassVar.
void EnregistrerServicesSoapHalvane(TRegistreServicesWebSoap& ARegistre, const TDictionnaireExtensions& AExtensions,
                                    TInterlocuteurPublieDeRole APeers = {});
void LibererServicesSoapHalvane();

} // namespace qv
