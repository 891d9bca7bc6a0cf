#pragma once
// The interfaces through which the rest of the server describes and drives a publication, reports
// its state and reaches the blacklist, the exclusive-mode events and the contextual help; the
// simple publication parameters; the process-wide common options of the HTTP server; the
// exception of a publication that cannot change; the wait-timeout manager of the server's peers;
// the character classes of the request-text filter.
#include "CommunProduits/base/ExceptionSerialisable.h"
#include "CommunProduits/base/GestionGlobaleEvenements.h"
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Version.h"
#include "CommunProduits/communication/AttenteMax.h"
#include "platform/regex/Regex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TEchangeConnexionHttp;

struct IParametresPublicationServeurHttp : virtual IInterface {
    QV_INTERFACE("{44EA59FC-97C8-4FAE-A33D-765B9DE63873}");
    virtual void SetPortEcoute(uint16_t APort) = 0;
    virtual void SetSecurise(bool ASecurise) = 0;
    virtual void SetAdresseEcoute(const std::string& AAdresse) = 0;
    virtual void SetRacine(const std::string& ARacine) = 0;
    virtual void SetAdressePublique(const std::string& AAdresse) = 0;
    virtual bool GetOption() = 0;
    virtual void SetOption(bool AOption) = 0;
    // An optional companion of the parameters; empty when there is none.
    virtual TRef<IInterface> GetComplement() = 0;
    virtual void GetInfos(bool& ASecurise, uint16_t& APortEcoute, std::string& AAdresseEcoute, std::string& ARacine,
                          std::string& AAdressePublique, std::string& ANomMachine) = 0;
    virtual std::string GetAdressePublique() = 0;
};

// The interfaces below are implemented by the layers that own their subject; each declares here
// what the server core reaches of it.
struct IFournisseurUrlSecondaires : virtual IInterface {
    QV_INTERFACE("{98ABF985-96E4-412E-A0F4-95D41611ACB1}");
};

struct IInfosPublicationEnCours : virtual IInterface {
    QV_INTERFACE("{2463493C-9A37-4A3C-B6AF-2548135862A8}");
};

// Origins of a stop of the publication.
inline constexpr uint8_t COrigineArretAdministrateur = 0;
inline constexpr uint8_t COrigineArretApplication = 1;
inline constexpr uint8_t COrigineArretPerteServeur = 2;
inline constexpr uint8_t COrigineArretErreurServeurHttp = 4;
inline constexpr uint8_t COrigineArretRePublication = 5;

struct IGestionPublicationServeurHttpEspaces : virtual IInterface {
    QV_INTERFACE("{38D3A48B-5F68-4295-90DF-6F03495EBE0E}");
    virtual void Publier(bool AAutomatique) = 0;
    virtual void Arreter(uint8_t AOrigine) = 0;
    virtual void SetPublie(bool APublie) = 0;
    virtual bool GetPublie() = 0;
    // Saved at once.
    virtual void SetPublicationAutomatique(bool AAutomatique) = 0;
    virtual bool GetPublicationAutomatique() = 0;
};

// Raised after each start and each stop of the publication, with the new state.
struct TEvenementChangementPublicationServeurHttpEspaces {
    using Invocateur = TInvocateurMultiple<bool>;
};

struct TypeInfosEtatServeur {
    bool Publie = false;
    bool BaseChargee = false;
    std::string NomBaseAssociee;
    bool AutoriserLogADistance = false;
    bool operator==(const TypeInfosEtatServeur&) const = default;
};

struct TypeParametresPublication {
    std::vector<std::string> ListeAdressesEcoutes;
    bool Securise = false;
    uint16_t PortEcoute = 0;
    std::string AdresseEcoute;
    std::string Racine;
    std::string AdressePublique;
    std::string NomMachine;
    bool operator==(const TypeParametresPublication&) const = default;
};

// Invocable by the remote administration: the method names travel with the interface.
struct IServiceASPublicationServeurHttp : virtual IInterface {
    QV_INTERFACE("{4C49B33C-2928-420F-9ACB-1A6D5BDAC317}");
    // Call options of GetInfos in the remote-administration description.
    static constexpr uint32_t COptionsAppelGetInfos = 0x1100;
    virtual void GetInfos(TypeInfosEtatServeur& AEtat, TypeParametresPublication& AParametres) = 0;
    virtual void SetSecurise(bool ASecurise) = 0;
    virtual void SetPortEcoute(uint16_t APort) = 0;
    virtual void SetAdresseEcoute(const std::string& AAdresse) = 0;
    virtual void SetRacine(const std::string& ARacine) = 0;
    virtual void SetAdressePublique(const std::string& AAdresse) = 0;
    virtual void SetAutoriserLogADistance(bool AAutoriser) = 0;
    virtual void Publier() = 0;
    virtual void ArreterPublication() = 0;
};

struct ISWSurveillanceServeurHttp : virtual IInterface {
    QV_INTERFACE("{290B9B0B-BF2B-EABD-57BC-8A209634D818}");
    // An XML text whose root element is "ROOT".
    virtual std::string GetInformations() = 0;
};

// The entry a parked exchange waits for the data server's answer of, and since when.
struct IAttenteEchangeIDSaisie : virtual IInterface {
    QV_INTERFACE("{98AC33CD-11FB-4118-9ED2-2B57717350D2}");
    virtual uint32_t GetIdSaisie() = 0;
    virtual int64_t GetTickDebutAttente() = 0;
};

// The current versions of the mobile applications; an empty version is not known yet.
struct typeVersionApplicationMobile {
    TypeVersion Android;
    TypeVersion IOS;
};

struct IGestionnaireVersionApplicationMobile : virtual IInterface {
    QV_INTERFACE("{64060590-1542-486F-B193-84933296EFE4}");
    // When a version is still unknown, also asks for the file to be fetched again (the answer
    // stays the current one).
    virtual typeVersionApplicationMobile GetVersionsApplicationMobile() = 0;
};

struct IAbonneEventsModeExclusifServeurEspaces : virtual IInterface {
    QV_INTERFACE("{5E0FAD05-C54A-454D-B3F1-45DA2C6F50DC}");
    virtual void SurPassageEnModeExclusif() = 0;
    virtual void SurFinModeExclusifSansValider() = 0;
    virtual void SurFinModeExclusifAvecValidation() = 0;
    virtual void SurDebutRechargementBaseEnModeExclusif() = 0;
};

// What the web spaces know of the data server's exclusive mode.
struct INotificateurEventsModeExclusifServeurEspaces : virtual IInterface {
    QV_INTERFACE("{35867DB0-4478-478D-A53C-F4CC2A85AB07}");
    virtual bool EstEnModeExclusif() = 0;
    // The base is being reloaded at the end of an exclusive mode.
    virtual bool EstBaseRechargee() = 0;
};

// The access events the blacklist weighs.
enum TypeEvenementAccesSurSite : uint8_t {
    E_A_Aucun = 0,
    E_A_AccesSurPagePublique = 1,
    E_A_AccesSurPagePriveRefuse = 3,
    E_A_AccesSurPagePriveAutorise = 4,
    E_A_RecuperationMotDePasse = 12,
    E_A_RecuperationMotDePasseMailInvalide = 13,
    E_A_RecuperationMotDePasseCodeInvalide = 14,
    E_A_LimiteDepasseeRequetesParMin = 15,
    E_A_VerificationCodePinAccepte = 17,
    E_A_VerificationCodePinEchec = 18,
};

// The IP blacklist of the server; request handling reaches it without its implementation.
struct IBlackListServeurHttp : virtual IInterface {
    QV_INTERFACE("{E11D5201-9005-40F1-A2D8-69F9F9EAC7F8}");
    // The session lifetime in minutes, at least 5.
    virtual int32_t DureeExpirationSession() = 0;
    virtual bool QuarantaineIPSuspecteActive() = 0;
    virtual void SignalerEvenement(TEchangeConnexionHttp& AEchange, TypeEvenementAccesSurSite AEvenement) = 0;
    virtual bool EstBloque(TEchangeConnexionHttp& AEchange) = 0;
    // The current state as an XML document: declaration, style sheet "Journaux/Blacklist.xsl",
    // root element "Blacklist".
    virtual std::string GetRapportXML() = 0;
    // "FILTRAGEADRESSESAUTORISEES": only the addresses of the list below may reach the server.
    virtual bool GetFiltrageAdressesAutorisees() = 0;
    // "IPAUTORISEES": texts as the administrator typed them.
    virtual std::vector<std::string> GetAdressesAutorisees() = 0;
    // The blacklist's own journal; may be null.
    virtual TRef<IAdministrationJournal> GetJournal() = 0;
};

// The client of the dynamic contextual-help service.
struct IAideContextuelleDyn : virtual IInterface {
    QV_INTERFACE("{BC17D029-C5F8-429C-963C-8A3F6C023322}");
};

inline constexpr const char* SImpossibleAccederParametresReseau =
    "Impossible d'accéder aux paramètres réseau (0x%.8x) : %s";

// The machine's DNS name: the host name, then "." and the domain when there is one.
std::string NomMachineDNS(const std::string& ANomHote, const std::string& ANomDomaine);

class TParametresPublicationServeurHttpSimple : public TImplemente<TObjetInterfacable, IParametresPublicationServeurHttp> {
public:
    // Raises SImpossibleAccederParametresReseau when the machine's names cannot be read.
    TParametresPublicationServeurHttpSimple(bool ASecurise, uint16_t APortEcoute, std::string AAdresseEcoute,
                                            std::string ARacine, std::string AAdressePublique, bool AOption);

    void SetPortEcoute(uint16_t APort) override { FPortEcoute = APort; }
    void SetSecurise(bool ASecurise) override { FSecurise = ASecurise; }
    void SetAdresseEcoute(const std::string& AAdresse) override { FAdresseEcoute = AAdresse; }
    void SetRacine(const std::string& ARacine) override { FRacine = ARacine; }
    void SetAdressePublique(const std::string& AAdresse) override { FAdressePublique = AAdresse; }
    bool GetOption() override { return FOption; }
    void SetOption(bool AOption) override { FOption = AOption; }
    TRef<IInterface> GetComplement() override { return {}; }
    void GetInfos(bool& ASecurise, uint16_t& APortEcoute, std::string& AAdresseEcoute, std::string& ARacine,
                  std::string& AAdressePublique, std::string& ANomMachine) override;
    std::string GetAdressePublique() override { return FAdressePublique; }

private:
    bool FSecurise;
    uint16_t FPortEcoute;
    std::string FAdresseEcoute;
    std::string FRacine;
    std::string FAdressePublique;
    std::string FNomMachine;
    bool FOption;
};

struct TypeTelechargementClientPreconfigure {
    bool UrlSimulationActive = false;
    std::string Url = "https://telechargement.vantrel.example/simulation";
    bool operator==(const TypeTelechargementClientPreconfigure&) const = default;
};

// The common options of the HTTP server, one value for the process.
struct TypeOptionsCommunProduitsServeurHttp {
    bool AccueilENT = false;
    bool AccueilENT_ChiffrerAttributPage = true;
    bool AccueilENT_ForcerLienICal = false;
    bool ActiverControleNavigateur = true;
    bool ActiverNotificationMailParents = false;
    bool ActiverExportIcalSalles = true;
    TypeTelechargementClientPreconfigure TelechargementClientPreconfigure;
    bool SimulerMessageDynamiqueEspace = false;
    int32_t QRCode_AgeMinimumDonneesEmailCodePin = 2880;
    uint32_t CleActivationContexteTestCharge = 0;
    bool operator==(const TypeOptionsCommunProduitsServeurHttp&) const = default;
};

// The process's value (the defaults until the options reader sets it). Main thread.
const TypeOptionsCommunProduitsServeurHttp& OptionsCommunProduitsServeurHttp();
void DefinirOptionsCommunProduitsServeurHttp(const TypeOptionsCommunProduitsServeurHttp& AOptions);

inline constexpr const char* SSitePublie = "Site publié";
inline constexpr const char* SModificationImpossible = "Modification impossible";

class ExceptionPublicationServeurHttp : public EExceptionSerialisableAvecTitre {
    QV_CLASSE_EXCEPTION_SERIALISABLE(ExceptionPublicationServeurHttp, EExceptionSerialisableAvecTitre)
    using EExceptionSerialisableAvecTitre::EExceptionSerialisableAvecTitre;
};

// Raised when the private port of a published site is changed.
[[noreturn]] void DeclencherSitePublie();

// The wait-timeout manager of the server application's peers: its parent's behaviour, as a class
// of its own.
class TTimeoutInterlocuteurServeurHttp : public TTimeoutInterlocuteur {
public:
    using TTimeoutInterlocuteur::TTimeoutInterlocuteur;

protected:
    void Demarrer() override { TTimeoutInterlocuteur::Demarrer(); }
};

// The character classes the request-text filter replaces, compiled once for the process.
class TFiltreFailleXSS {
public:
    TFiltreFailleXSS() = delete;
    static const plateforme::TExpressionReguliere& AutoriserAlphabetique();
    static const plateforme::TExpressionReguliere& FiltrerURL();
    // Applied after every "/" has been replaced.
    static const plateforme::TExpressionReguliere& FiltrerURIPourLog();
    // Applied after every "/" has been replaced.
    static const plateforme::TExpressionReguliere& FiltrerAdresseIP();
    static const plateforme::TExpressionReguliere& FiltrerXForwardedForPourLog();
};

// Declares this library's serialisable classes; calling it again changes nothing.
void DeclarerClasses_WebServerCore();

} // namespace qv
