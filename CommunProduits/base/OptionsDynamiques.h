#pragma once
// Developer and support options: fields of process-wide option records, each with a built-in
// default, that an options file in the program's internal folder may override at start-up.
// Code reads them directly ("if (OptionsLibrairies.debug)"); they are fixed once the program has
// started.
//
// Each record is declared once with a descriptor: the set's name, which names its file
// ("Options Librairies.xml"), and per field its name and description. A wrapper reads and writes
// a record through its descriptor; wrappers registered with TRegistreOptions load their files
// during the application's deferred initialisation. The file is an XML document with the root
// "Options", one element per field named like it, groups as elements holding their fields:
//
//   <Options>
//     <debug>True</debug>
//     <Interlocuteur><DelaiAttenteMax>0</DelaiAttenteMax></Interlocuteur>
//     <AideContextuelleDyn><PaysDistributionActifs>[FRANCE,ITALIE]</PaysDistributionActifs>...
//
// Booleans are True or False, enumerations their identifiers (any case when read), numbers in
// decimal, sets their members between brackets separated by commas. Fields missing from the file
// keep their value; elements that name no field are ignored.
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/InfoType.h"
#include "CommunProduits/base/ProduitVantrel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qv::plateforme {
class TNoeudXml;
}

namespace qv {

// ---------------------------------------------------------------------------------------------
// Declaration of option records

// The description of an option field.
class DeclOption {
public:
    explicit DeclOption(std::string ADescription) : FDescription(std::move(ADescription)) {}
    const std::string& Description() const noexcept { return FDescription; }

private:
    std::string FDescription;
};

// On a record: its description is the options set's name, which is also its file's name.
class DeclNomOptions : public DeclOption {
public:
    using DeclOption::DeclOption;
};

// One field of a record: a value of a described type, or a group (a nested record) of fields.
struct TChampOptions {
    std::string Nom;
    DeclOption Attribut;
    // Null for a group.
    const TInfoType* Type = nullptr;
    // From the record (or group) holding the field to the field.
    std::function<void*(void*)> Acces;
    // The fields of a group.
    std::vector<TChampOptions> Champs;
};

struct TDescriptionOptions {
    DeclNomOptions Attribut;
    std::string NomType;
    std::vector<TChampOptions> Champs;

    const std::string& NomOptions() const noexcept { return Attribut.Description(); }
};

// A field of R: a Boolean, a 32-bit (or smaller) integer, a string, a described enumeration or a
// set of one.
template <class R, class T> TChampOptions Option(std::string ANom, T R::*AMembre, std::string ADescription) {
    static_assert(
        std::is_same_v<T, bool> || std::is_same_v<T, std::string> || std::is_enum_v<T> ||
            (std::is_integral_v<T> && sizeof(T) <= 4) || requires { T::Disposition; },
        "type d'option non pris en charge");
    return {std::move(ANom),
            DeclOption(std::move(ADescription)),
            &InfoType<T>(),
            [AMembre](void* ARecord) -> void* { return &(static_cast<R*>(ARecord)->*AMembre); },
            {}};
}
// A group of R: a nested record G whose fields are AChamps.
template <class R, class G>
TChampOptions GroupeOptions(std::string ANom, G R::*AMembre, std::string ADescription,
                            std::vector<TChampOptions> AChamps) {
    return {std::move(ANom), DeclOption(std::move(ADescription)), nullptr,
            [AMembre](void* ARecord) -> void* { return &(static_cast<R*>(ARecord)->*AMembre); },
            std::move(AChamps)};
}

// The text form of a value of the file, and back. TexteEnValeurOption is False, with the value
// unchanged, for a text that the type rejects.
std::string ValeurOptionEnTexte(const TInfoType& AType, const void* AValeur);
bool TexteEnValeurOption(const TInfoType& AType, std::string_view ATexte, void* AValeur);

// ---------------------------------------------------------------------------------------------
// Loading and writing

// Binds one options record, its defaults and its descriptor.
class TOptionsWrapper {
public:
    explicit TOptionsWrapper(const TDescriptionOptions& ADescription) : FDescription(ADescription) {}
    virtual ~TOptionsWrapper() = default;
    TOptionsWrapper(const TOptionsWrapper&) = delete;
    TOptionsWrapper& operator=(const TOptionsWrapper&) = delete;

    // Named in the question asked before reading a file.
    virtual const char* NomClasse() const = 0;
    const TDescriptionOptions& Description() const noexcept { return FDescription; }

    // DossierInterneApplications + the set's name + ".xml".
    std::string NomFichier() const;
    // The start-up reading: nothing without a file; without any argument on the command line, asks
    // first whether to read it (No skips it); a file that cannot be read, or holds a rejected value,
    // is deleted and the values stay. Never raises.
    void Charger();
    // Reads AFichier into the values, all of it or nothing: False, with the values unchanged and
    // the reason in AMessage, when it cannot be read or holds a rejected value.
    bool ChargerFichier(const std::string& AFichier, std::string& AMessage);
    // Writes the current values to AFichier (NomFichier when empty), creating its folder; raises
    // on failure.
    void Ecrire(const std::string& AFichier = {}) const;

protected:
    // A copy of the current values, the fields of AOptions read into it, put in place when all of
    // them were accepted.
    virtual bool Appliquer(const plateforme::TNoeudXml& AOptions, std::string& AMessage) = 0;
    virtual const void* ValeursCourantes() const = 0;
    // Reads the fields present under AElement into ARecord; stops at the first rejected value.
    static bool LireChamps(const std::vector<TChampOptions>& AChamps, const plateforme::TNoeudXml& AElement,
                           void* ARecord, std::string& AMessage);

private:
    const TDescriptionOptions& FDescription;
};

// The wrapper of a record type R over its process-wide instance.
template <class R> class TOptionsWrapperRTTI : public TOptionsWrapper {
public:
    TOptionsWrapperRTTI(const TDescriptionOptions& ADescription, R& ACourant, const R& ADefauts)
        : TOptionsWrapper(ADescription), FCourant(ACourant), FDefauts(ADefauts) {}
    const R& Defauts() const noexcept { return FDefauts; }

protected:
    bool Appliquer(const plateforme::TNoeudXml& AOptions, std::string& AMessage) override {
        R copie = FCourant;
        if (!LireChamps(Description().Champs, AOptions, &copie, AMessage))
            return false;
        FCourant = std::move(copie);
        return true;
    }
    const void* ValeursCourantes() const override { return &FCourant; }

private:
    R& FCourant;
    const R& FDefauts;
};

// The wrappers that the deferred initialisation creates, one per record, registered while the
// modules initialise.
class TRegistreOptions : public TClasseNonInstanciable {
public:
    using TFabrique = std::function<std::unique_ptr<TOptionsWrapper>()>;
    static void Enregistrer(TFabrique AFabrique);
    // Creates each registered wrapper and loads its file.
    static void ChargerTout();
};

// ---------------------------------------------------------------------------------------------
// The core library's records

// What a failed assertion does.
enum TypeOptionAssert : uint8_t { cAssertStd = 0, cAssertAsmInt3 = 1, cAssertDialogue = 2 };
QV_INFO_TYPE_ENUMERATION(TypeOptionAssert, "TypeOptionAssert", "cAssertStd", "cAssertAsmInt3",
                         "cAssertDialogue");
// The offset applied to the record numbers of in-memory tables.
enum TypeOptionDecalage : uint8_t { cDecalageAucun = 0, cDecalageAleatoire = 1, cDecalageFixe = 2 };
QV_INFO_TYPE_ENUMERATION(TypeOptionDecalage, "TypeOptionDecalage", "cDecalageAucun", "cDecalageAleatoire",
                         "cDecalageFixe");
enum typeNiveauTrace : uint8_t { ont_Tout = 0, ont_Mini = 1, ont_Aucun = 2 };
QV_INFO_TYPE_ENUMERATION(typeNiveauTrace, "typeNiveauTrace", "ont_Tout", "ont_Mini", "ont_Aucun");
enum TypeURLCpro : uint8_t { urlcpro_Production = 0, urlcpro_Validation = 1, urlcpro_Dev = 2 };
QV_INFO_TYPE_ENUMERATION(TypeURLCpro, "TypeURLCpro", "urlcpro_Production", "urlcpro_Validation",
                         "urlcpro_Dev");
// The incident that the cloud client simulates.
enum TypeAccidentCloud : uint8_t {
    cAccidentCloudAucun = 0,
    cAccidentCloudExceptionEchange = 1,
    cAccidentCloudRefreshTokenNonTrouve = 2,
    cAccidentCloudRefreshTokenForce = 3,
    cAccidentCloudExceptionTraitementReponse = 4,
};
QV_INFO_TYPE_ENUMERATION(TypeAccidentCloud, "TypeAccidentCloud", "cAccidentCloudAucun",
                         "cAccidentCloudExceptionEchange", "cAccidentCloudRefreshTokenNonTrouve",
                         "cAccidentCloudRefreshTokenForce", "cAccidentCloudExceptionTraitementReponse");

struct TypeOptionsLibrairies {
    bool debug = false;
    struct TTrace {
        bool actif = false;
        uint32_t tracerblocs = 0;
    } trace;
    struct TXi {
        bool debugxi = false;
        TypeOptionDecalage decalagenumeros = cDecalageAucun;
        bool verifximodifie = false;
        bool verifindexes = false;
        bool IgnoreCheckCurrent = true;
        bool autoriseZeroDansMasqueRecherche = true;
        int32_t SeuilSuppressionMultiple = 20;
        bool autoriseErreurGenreDansMasqueRecherche = false;
    } xi;
    struct TAssertions {
        TypeOptionAssert OptionAssertThreadPrincipal = cAssertStd;
        TypeOptionAssert OptionAssertAutreThread = cAssertStd;
    } assertions;
    struct TNetbase {
        bool affichageTrace = false;
        bool verificationpostlecture = false;
        bool boitechecktransactionclient = false;
        bool NouvelleBaseCommeExemple = false;
        bool VerifierDechiffrementALaLecture = false;
    } netbase;
    struct TDatabase {
        bool coutVerificateurs = false;
    } database;
    struct TResultatbase {
        bool tracer = false;
        bool tracerpileappel = false;
        int32_t profondeurpileappels = -1;
    } resultatbase;
    struct TServeurhttp {
        bool ActiverKeepAlive = true;
    } serveurhttp;
    struct TReseau {
        uint32_t TaillePaquetsFlux = 64;
        uint32_t TraceChargementBase = 0;
        uint32_t TraceFormatEchangeServeur = 0;
        uint32_t TraceFormatEchangeClient = 0;
    } reseau;
    struct TInterlocuteur {
        int32_t DelaiAttenteMax = 300000;
    } Interlocuteur;
    struct TGestionTransfertFlux {
        bool CalculEmpreinteFluxComplet = false;
        bool OptimisationCacheActivee = true;
        bool TraceCalculFluxMinimal = false;
    } GestionTransfertFlux;
    struct TGuiVantrel {
        uint32_t DelaiEditabiliteDoubleClicMultilignes = 160;
        bool CheckCtrlOngletsEtAffichagesActivate = false;
    } GuiVantrel;
    struct TServiceWeb {
        bool ValiderRequetes = false;
        bool ValiderReponses = false;
    } ServiceWeb;
    bool ComparaisonsParIcu = true;
    bool AffichagesToujoursVisibles = false;
    bool EspionStructureVantrel = false;
    int32_t TempsRalentissementArretServiceWindows = 0;
    struct TGestionThemesVCL {
        bool themeactif = true;
        bool chargementdepuisfichier = false;
        std::string fichier = "/usr/share/vantrel/themes/Vantrel.theme";
        bool ModeSombre = false;
    } GestionThemesVCL;
    struct TSuggestionSaisieFormatRNVP {
        bool Afficher = true;
    } SuggestionSaisieFormatRNVP;
    bool AutoriserParseurListeAutomatique = true;
    bool ForcerParseurListeAutomatique = false;
    struct TGestionDeconnexions {
        bool ActiverTraces = false;
    } GestionDeconnexions;
    bool DemarrerSurPlusPetitEcran = false;
    int32_t LimiteBlocsRangeurOnglets = 3000;

    // Named "Options Librairies".
    static const TDescriptionOptions& Description();
};

// A test address of an outside service and the switch that selects it instead of the real one.
struct TypeOptionUrlTest {
    bool urltestactive = false;
    std::string urltest;
};
struct TypeOptionUrl {
    bool urlactive = false;
    std::string url;
};

struct TypeOptionsCommunProduits {
    bool debug = false;
    bool autoriserlancementserveursansservicent = false;
    struct TTracetacheauto {
        bool compactagebase = false;
        int32_t niveauarchivagebase = 1;
        int32_t niveausauvegardebase = 1;
    } tracetacheauto;
    TypeOptionUrlTest demandeexportsts{false, "https://exportsts.test.vantrel.invalid/"};
    TypeOptionUrlTest demandeexportent{false, "https://exportent.test.vantrel.invalid/"};
    TypeOptionUrlTest demandeAutorisationCommunication{false, "https://autorisations.test.vantrel.invalid/"};
    TypeOptionUrlTest demandeactivationnotification{false, "https://notifications.test.vantrel.invalid/"};
    TypeOptionUrlTest infosdynserviceweb{false, "https://infosdyn.test.vantrel.invalid/"};
    TypeOptionUrl EspaceClientTest{false, "https://espaceclient.test.vantrel.invalid/"};
    TypeOptionUrl DemandeRappelTelephoniqueTest{false, "https://rappel.test.vantrel.invalid/"};
    TypeOptionUrl DemandeAccesSecurisePageProfil{false, "https://profil.test.vantrel.invalid/"};
    TypeOptionUrl PropositionAmeliorationTest{false, "https://ameliorations.test.vantrel.invalid/"};
    TypeOptionUrl RapportErreurTest{false, "https://rapports.test.vantrel.invalid/"};
    struct TSMS {
        bool EnvoiServeur = true;
        bool Envoyer = true;
        bool TracerEnvoi = false;
        bool TracerReponse = false;
        bool ModeTest = false;
        std::string NomServeurTest = "sms.test.vantrel.invalid";
        int32_t PortServeurTest = 443;
        std::string RacineServeurTest;
        int32_t NbSMSEnvoyesParPaquet = 100;
        int32_t NbSMSIDEnvoyesParPaquet = 50;
        bool RappelsParSMSSansVerifDate = false;
    } SMS;
    bool VerifRegistreMenuVantrel = true;
    struct TServeurhttp {
        bool TracesThreadEcoute = false;
        bool SddlListeReservationsUrl = false;
    } serveurhttp;
    struct TSauvegardeserveur {
        bool autorisermodenormalcontextesavbaseclient = false;
        bool enminutes = false;
    } sauvegardeserveur;
    std::string UrlExportAutoHebergement;
    bool BackupAutoActif = true;
    bool MontrerErreurCalculMoyenne = false;
    struct TTestsCharge {
        int32_t SeuilValidationME = 0;
    } TestsCharge;
    struct TApiMaileva {
        bool serveurAPIMailevaTest = false;
        std::string urltest = "https://courrier.test.vantrel.invalid/";
        bool Archivage = false;
        bool AfficherFonctionnalite = true;
        bool EnvoyerAMaileva = true;
        typeNiveauTrace NiveauTrace = ont_Mini;
    } ApiMaileva;
    struct TImpression {
        bool TraceCadre = false;
        bool TraceRectCanvas = false;
        bool ImportONDECorrection = false;
        bool ImportExportTest = false;
        int32_t NbMaxEMails = 50;
    } Impression;
    struct TSignatureElec {
        bool ModeOTP = false;
        bool FastActu = false;
        bool ForcerDateExpiration = false;
        int32_t NbJourDateExpirationForcee = 1;
    } SignatureElec;
    struct TSiteWebStatistiquesHeberges {
        std::string url = "https://statistiques.test.vantrel.invalid/";
        std::string urlServiceClientCAS = "https://statistiques.test.vantrel.invalid/cas";
    } SiteWebStatistiquesHeberges;
    bool ModeDemoServeurHTTP = false;
    bool ActiverDelegationsAuthentificationItalien = false;
    struct TKiosquesRessourcesNumeriques {
        std::string RepertoirePersistanceXMLCatalogueClient;
    } KiosquesRessourcesNumeriques;
    struct TPartenaires {
        bool debugWidget = false;
        bool forcerSansConfig = false;
        std::string repertoireFichiers = "/var/tmp/vantrel/partenaires";
    } Partenaires;
    bool CreerUneCopieDesParamsUsrAuFormatXML = false;
    struct TCourrierAssistance {
        bool urltestactive = false;
        std::string urltest = "https://assistance.test.vantrel.invalid/";
        std::string emaildestinataire = "assistance@test.vantrel.invalid";
    } CourrierAssistance;
    struct TDemandeAcces {
        bool actif = true;
        bool urlactive = false;
        std::string url;
    };
    TDemandeAcces DemandeAccesETS{true, false, "https://telechargements.test.vantrel.invalid/"};
    TDemandeAcces DemandeAccesForum{true, false, "https://forum.test.vantrel.invalid/"};
    struct TServeurCAS {
        int32_t DureeVieTicketService = 30;
    } ServeurCAS;
    struct TClientCASTest {
        bool declarationactive = false;
        std::string urlservice = "https://cas.test.vantrel.invalid/";
        std::string nompartenaire = "PartenaireTest";
    } ClientCASTest;
    struct TGestionAppelAideEnLigne {
        bool urldevactive = false;
        std::string urldev = "https://aide.dev.vantrel.invalid/";
    } GestionAppelAideEnLigne;
    struct TActiveUrlTest {
        bool active = true;
        bool urltestactive = false;
        std::string urltest;
    };
    TActiveUrlTest NotifAdressesServeursConstatees{true, false,
                                                   "https://adresses.test.vantrel.invalid/notifier"};
    TActiveUrlTest RechercheAdressesServeurs{true, false, "https://adresses.test.vantrel.invalid/rechercher"};
    struct TApiNotifMail {
        bool urlunsubtestactive = false;
        std::string urlunsubtest = "https://desabonnement.test.vantrel.invalid/";
    } ApiNotifMail;
    struct TNotifPushMobile {
        bool envoiRapide = false;
        int32_t frequence = 1;
    } NotifPushMobile;
    TypeOptionUrlTest WebServiceRGPD{false, "https://rgpd.test.vantrel.invalid/"};
    bool PublicationPhotoNonAutorise_Forcer = false;
    struct TRecuperationDonneesARD {
        bool Activer = true;
        bool UtiliserPartenaireTest = false;
    } RecuperationDonneesARD;
    int32_t TemporisationCourrierSmtpARetenter = 15;
    struct TConsulationEmailEnvoye {
        bool UtiliseHtmlViewerPourVisuEmailEnvoye = false;
        bool UtiliseFauxStatutsPourVisuEmailEnvoye = false;
        bool AfficheBoutonListeDestUniquementSiNecessaire = true;
        bool AfficheColonnePieceJointe = true;
    } ConsulationEmailEnvoye;
    bool SimulerMajDisponible = false;
    bool ActiverTraceBlacklistage = false;
    uint32_t IdentUtilisateurSimuleConsoleHebergement = 0;
    bool NotificationsTest = false;
    bool AideEnLigneTest = false;
    struct TCloud {
        bool TraceDetailleeApi = false;
        TypeAccidentCloud SimulerAccident = cAccidentCloudAucun;
    } Cloud;
    struct TPersonnalisationBasesExemples {
        std::string MesBasesExemples;
        bool IgnorerBasesOfficielles = false;
        std::string LRepertoireSaveAs;
    } PersonnalisationBasesExemples;
    bool TracesSessionsUtilisateurs = false;
    bool TracesJetonWsFed = false;
    struct THubDelegationAuthentification {
        bool serveurProduction = true;
        bool urltestactive = false;
        std::string urltestconfiance;
    } HubDelegationAuthentification;
    std::string UrlPasserelleNavigateur = "https://passerelle.test.vantrel.invalid/";
    struct TAideContextuelleDyn {
        TypeEnsembleProduitsVantrel ProduitsActifs{pvOrvelle, pvKalendra};
        TypeEnsemblePaysDistribution PaysDistributionActifs{FRANCE,  ITALIE, BELGIQUE, SUISSE,
                                                            PAYSBAS, CANADA, USA};
        bool urltestactive = false;
        std::string Url;
        std::string ApiKey;
    } AideContextuelleDyn;
    struct TVisioBigBlueButton {
        bool Active = false;
        std::string UrlAPI = "https://visio.test.vantrel.invalid/api/";
        // No key is built in: the tester gives the test server's own.
        std::string Cle;
        bool TraceBasNiveauActive = false;
    } VisioBigBlueButton;
    struct TApiCPRO {
        TypeURLCpro urlApiCPRO = urlcpro_Production;
        bool TracerEchangeCPROJournauxRest = false;
    } ApiCPRO;
    bool ToujoursAutoriserSuppressionArchSauvPourVMFormation = false;
    struct TApiDemandeAutorisationAssitanceTest {
        bool Active = false;
        std::string UrlAPI = "https://autorisation-assistance.test.vantrel.invalid/";
    } ApiDemandeAutorisationAssitanceTest;
    bool DesactiverCacheBase = false;
    typeNiveauTrace ApiEmargement = ont_Mini;
    bool ActiverAffichagePourIframeENT = false;
    int32_t DelaiGraceMotDePasseExpire = 30;

    // Named "Options CommunProduits".
    static const TDescriptionOptions& Description();
};

// The process-wide instances, set to the defaults when the module initialises, and the defaults.
extern const TypeOptionsLibrairies OptionsLibrairiesParDefaut;
extern TypeOptionsLibrairies OptionsLibrairies;
extern const TypeOptionsCommunProduits OptionsCommunProduitsParDefaut;
extern TypeOptionsCommunProduits OptionsCommunProduits;

class TOptionsWrapperLibrairies : public TOptionsWrapperRTTI<TypeOptionsLibrairies> {
public:
    TOptionsWrapperLibrairies()
        : TOptionsWrapperRTTI(TypeOptionsLibrairies::Description(), OptionsLibrairies,
                              OptionsLibrairiesParDefaut) {}
    const char* NomClasse() const override { return "TOptionsWrapperLibrairies"; }
};

class TOptionsWrapperCommunProduits : public TOptionsWrapperRTTI<TypeOptionsCommunProduits> {
public:
    TOptionsWrapperCommunProduits()
        : TOptionsWrapperRTTI(TypeOptionsCommunProduits::Description(), OptionsCommunProduits,
                              OptionsCommunProduitsParDefaut) {}
    const char* NomClasse() const override { return "TOptionsWrapperCommunProduits"; }
};

} // namespace qv
