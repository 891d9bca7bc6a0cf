#include "Halvane/application/ApplicationHalvane.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/CollationIcu.h"
#include "CommunProduits/base/DossierSpecial.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/JournalEvenements.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "CommunProduits/base/MessageSimple.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/base/TraitementDiffere.h"
#include "CommunProduits/communication/GestionDeconnexions.h"
#include "CommunProduits/communication/GestionnaireInterlocuteurs.h"
#include "CommunProduits/communication/NotifieursMessages.h"
#include "CommunProduits/communication/ServicesGestionProxies.h"
#include "CommunProduits/data/FormatBase.h"
#include "CommunProduits/data/ListeBases.h"
#include "Halvane/application/ApplicationFermetureApplicationSoeurs.h"
#include "Halvane/application/GestionMessageJournalAdmin.h"
#include "Halvane/application/GestionRapportErreur.h"
#include "CommunProduits/base/JournalException.h"
#include "CommunProduits/security/ClientHttp.h"
#include "Halvane/application/ImplGestionPublicationServeurHttpEspaces.h"
#include "Halvane/application/AbonneMajProgrammeeSessions.h"
#include "Halvane/application/ConnexionSvcMaj.h"
#include "Halvane/application/NotificateurMajProgrammee.h"
#include "Halvane/application/LienServeurDonnees.h"
#include "Halvane/application/MachineEtatsServeurHalvane.h"
#include "Halvane/application/ParametresHalvane.h"
#include "Halvane/application/InfosSurveillanceServeurHttp.h"
#include "Halvane/application/ServeursHttpHalvane.h"
#include "Halvane/application/ServicesApplicationHalvane.h"
#include "platform/service/ServiceSysteme.h"
#include "users/ZezBaseUTI.h"
#include "web-server/sessions/GestionCacheZezBase.h"
#include "web-server/administration/AdminServeurJournalEvenement.h"
#include "web-server/project/LancementService.h"
#include "web-server/project/ListeJournauxHttp.h"
#include "web-server/sessions/GestionSessionsUtilisateurs.h"
#include "web-server/sessions/NotifieursSessionsUtilisateurs.h"

#include <charconv>
#include <filesystem>
#include <iostream>

namespace qv {

// ---- Start-up checks --------------------------------------------------------------------------

void VerifierServicesXml() {
    int code = 0;
    try {
        constexpr const char* espace = "urn:vantrel:verification";
        TDocumentXml document;
        TNoeudXml element = document.CreerRacine("racine").AjouterElement("element", espace);
        element.AjouterTexte("valeur");
        const std::string texte = document.Enregistrer();
        code = 1;
        if (texte.size() <= 5 || texte.compare(0, 5, "<?xml") != 0)
            throw Exception(SEnteteXmlManquant);
        TDocumentXml relu;
        if (!relu.Charger(texte).Reussi)
            throw Exception(SEnteteXmlManquant);
        code = 2;
        std::vector<TNoeudXml> noeuds;
        if (!relu.DefinirEspacesDeNomsSelection(std::string("xmlns:truc='") + espace + "'").Reussi ||
            !relu.Selectionner("//truc:element/text()", noeuds).Reussi || noeuds.empty() ||
            noeuds.front().Texte() != "valeur")
            throw Exception(SErreurSelectionXml);
        code = 3;
        noeuds.clear();
        if (!relu.Selectionner("//*[name()='element']/text()", noeuds).Reussi || noeuds.empty() ||
            noeuds.front().Texte() != "valeur")
            throw Exception(SErreurSelectionXml);
        code = 4;
        const TNoeudXml enfant = relu.Racine().Element("element").PremierEnfant();
        if (!enfant || enfant.Texte() != "valeur")
            throw Exception(SErreurSelectionXml);
    } catch (const std::exception&) {
        throw Exception(std::string(SBibliothequeXmlAbsente) + "\r\nCode = " + std::to_string(code));
    }
}

void TApplicationCommuneVantrel::Initialize() {
    TApplicationPremierPlan::Initialize();
    VerifierServicesXml();
    TRef<IInformationApplication> information = GetInformationApplication(true);
    if (information && information->GetVersion() > TypeVersion{2025}) {
        TRef<IGestionIcu> icu = FDictionnaireExtensions->Get<IGestionIcu>(true);
        if (!icu || !icu->IcuDisponible())
            throw Exception(SIcuNonChargee);
    }
    // A distribution file that is there but names no country is a broken installation; without
    // one the program runs for its default country.
    if (information && information->GetPaysParDefaut() &&
        std::filesystem::exists(TInformationApplication::FichierDistribution()))
        throw Exception(SDistributionIncorrecte);
    EnregistrerGestionnaireInterlocuteurs();
    FDictionnaireExtensions->Ajouter(
        TRef<IAdminJournalEvenement>(Creer<TAdminServeurJournalEvenement>(*GetDossierSpecial())));
    const std::string annee = information ? information->GetAnneeEdition() : std::string();
    FDictionnaireExtensions->Ajouter(TRef<IJournalEvenements>(
        Creer<TJournalEvenementsWindows>(TLigneDeCommande::ParamStr(0), annee)));
    FServicesCommunsEnregistres = true;
}

void TApplicationCommuneVantrel::EnregistrerGestionnaireInterlocuteurs() {
    FDictionnaireExtensions->Ajouter(TRef<IGestionnaireInterlocuteurs>(Creer<TGestionnaireInterlocuteurs>()));
}

void TApplicationCommuneVantrel::RetirerGestionnaireInterlocuteurs() {
    if (TRef<IGestionnaireInterlocuteurs> g = FDictionnaireExtensions->Get<IGestionnaireInterlocuteurs>(true))
        g->ViderInterlocuteursPublies();
    SupprimerExtension(IGestionnaireInterlocuteurs::IID);
}

void TApplicationCommuneVantrel::Finalize() {
    if (FServicesCommunsEnregistres) {
        SupprimerExtension(IJournalEvenements::IID);
        SupprimerExtension(IAdminJournalEvenement::IID);
        RetirerGestionnaireInterlocuteurs();
        FServicesCommunsEnregistres = false;
    }
    TApplicationPremierPlan::Finalize();
}

// ---- Command line -----------------------------------------------------------------------------

namespace {

std::optional<uint16_t> LirePort(const char* ACommutateur) {
    std::string valeur;
    if (!TLigneDeCommande::ParametrePresent(ACommutateur))
        return std::nullopt;
    unsigned v = 0;
    const bool lu = TLigneDeCommande::ValeurParam(ACommutateur, valeur);
    const auto [fin, erreur] = std::from_chars(valeur.data(), valeur.data() + valeur.size(), v);
    if (!lu || valeur.empty() || erreur != std::errc() || fin != valeur.data() + valeur.size() || v > 65535)
        throw EArgumentException(Formater("Port invalide pour -%s : \"%s\"", {ACommutateur, valeur}));
    return static_cast<uint16_t>(v);
}

TRef<IInformationApplication> InformationHalvane() {
    return Creer<TInformationApplicationCommuneVantrel>(pvKalendra, GAI_ServeurHttp, true, FRANCE,
                                                        meVariableEnvironnement);
}

// The context with an identifier of its own, which the monitoring figures show.
TRef<IContexteExecution> ContexteExecutionHalvane() {
    TRef<IContexteExecution> contexte = CreerContexteExecution("Serveur", 1, "", false, true);
    if (!contexte)
        return contexte;
    return Creer<TContexteExecutionIdentifie>(uint8_t{1}, contexte->GetNom());
}

// The published peer of a role, held by the peer manager while it is published.
TInterlocuteur* InterlocuteurPublieDeRole(uint32_t ARole) {
    return TryGetInterlocuteurDeRole(ARole).Get();
}

TRef<IServiceInfosPontrel> ServiceInfosPontrel(TInterlocuteur& AInterlocuteur) {
    TRef<IServiceInfosPontrel> service;
    AInterlocuteur.GetListeProxies().TryGetService(service);
    return service;
}

std::string NomServeurDeLaLigneDeCommande() {
    std::string nom;
    TLigneDeCommande::ValeurParam("Serveur", nom);
    return nom;
}

} // namespace

TypeOptionsHalvane LireOptionsHalvane() {
    return {LirePort(CCommutateurPortAdministration), LirePort(CCommutateurPortEspaces)};
}

TParametresServiceHalvane::TParametresServiceHalvane(IInformationApplication& AInformation,
                                                     TRef<IGestionArretApp> AGestionArret,
                                                     const std::string& ANomServeur,
                                                     const std::string& ACheminExecutable,
                                                     const std::string& AUtilisateur)
    : TParametresServicesNTMultiServeur(AInformation, std::move(AGestionArret), ANomServeur, "Halvane", "Halvane",
                                        "Serveur HTTP", ACheminExecutable, {},
                                        AUtilisateur.empty() ? TypeLoginOffusque{}
                                                             : TypeLoginOffusque::Create(AUtilisateur),
                                        TypeMotDePasseOffusque{}) {}

// ---- The server -------------------------------------------------------------------------------

struct TApplicationHalvane::TEtat {
    TypeOptionsHalvane Options;
    std::string DossierDonnees;
    std::string DossierJournaux;
    TRef<IAdministrationJournal> JournalApplication;
    TRef<IAdministrationJournal> JournalExceptions;
    TRef<IPileGestionMessageSimple> PileMessages;
    TRef<TGestionTraitementDiffere> TraitementDiffere;
    TRef<TNotifieurMessagesServeur> NotifieurMessages;
    TRef<TGestionDeconnexions> GestionDeconnexions;
    TRef<TPersistanceParametresFichier> Parametres;
    TRef<TListeZezBases> ListeBases;
    std::unique_ptr<TSessionClientsHttp> SessionsHttp;
    TRef<IGestionRapportErreur> RapportErreur;
    TRef<TGestionBaseUtilisateurs> BaseUtilisateurs;
    TRef<IGestionSessionsUtilisateurs> SessionsUtilisateurs;
    TRef<TParametresPublicationHalvane> ParametresPublication;
    TRef<TListeJournauxHttp> JournauxEspaces;
    TRef<TListeJournauxHttp> JournauxAdministration;
    TRef<TSessionsEspacesHalvane> Sessions;
    TRef<TGestionHalvane> ServeurEspaces;
    TGestionnaireInvocateursMultiples Invocateurs;
    TRef<TGestionPublicationServeurHttpEspaces> Publication;
    TRef<TRepublicationSurModificationDelegations> Republication;
    TRef<IInvocateurMultipleInterface> InvocateurDelegations;
    TRef<TParametresServiceWebAdminHalvane> ParametresAdministration;
    TRef<TAdministrationHttpHalvane> ServeurAdministration;
    std::unique_ptr<TMachineEtatsServeurHalvane> Machine;
    // One attempt of the data server's link; none until the link exists.
    std::function<bool()> ConnexionServeurDonnees;
    std::unique_ptr<TLienServeurDonnees> LienServeurDonnees;
    TRef<TClientBasNiveauSvcMaj> ClientMiseAJour;
    std::unique_ptr<TConnexionSvcMaj> ConnexionMiseAJour;
    // Each registration, undone in reverse order by Finalize.
    std::vector<TGuid> Enregistres;

    template <class I> void Enregistrer(TDictionnaireExtensions& ADictionnaire, const TRef<I>& AService) {
        ADictionnaire.Ajouter(AService);
        Enregistres.push_back(I::IID);
    }
};

TApplicationHalvane::TApplicationHalvane()
    : TApplicationCommuneVantrel(InformationHalvane(), ContexteExecutionHalvane()), F(std::make_unique<TEtat>()) {}

TApplicationHalvane::~TApplicationHalvane() = default;

void TApplicationHalvane::Initialize() {
    TRef<IContexteExecution> contexte = GetContexteExecution(true);
    if (!contexte)
        throw Exception(SParametresExecutionAbsents);
    F->Options = LireOptionsHalvane();
    TApplicationCommuneVantrel::Initialize();
    TDictionnaireExtensions& d = *FDictionnaireExtensions;
    TRef<IInformationApplication> information = GetInformationApplication();

    // Stop requests of the service manager and of the console reach the main thread only as the
    // loop's quit message.
    FGestionArret = Creer<TGestionArretAppGraphique>();
    TSingletonServiceNTVantrel::Demarrer(Creer<TParametresServiceHalvane>(*information, FGestionArret,
                                                                          contexte->GetNom(),
                                                                          TLigneDeCommande::ParamStr(0)),
                                         60000);
    // Single-instance guard, after the wrapper's start so that the manager hears the stop reason.
    FGestionInstances = Creer<TGestionInstancesApplication>(information, contexte, true, 1, "");
    if (!FGestionInstances->ReserverInstance(1)) {
        FRaisonArret = RA_ServeurMemeContexteExecution;
        TSingletonServiceNTVantrel::SignalerRaisonArret(FRaisonArret);
        throw Exception(SInstanceUnique);
    }
    if (!TSingletonServiceNTVantrel::EstLance())
        InstallerGestionSignauxArret(FGestionArret);

    // Journals.
    F->DossierDonnees = GetDossierSpecial()->DossierDonnees();
    F->DossierJournaux = F->DossierDonnees + "Journaux/";
    F->JournalApplication = Creer<TJournalHttpPeriodiqueSimple>(
        "Application", F->DossierJournaux + "Application/.log", CGestionMemoireAutomatique, true, 1, false, 5, true);
    F->JournalApplication->Activer(1);
    F->JournalExceptions = TUtilitaireGestionServeurHttp::InstancierJournalException(F->DossierJournaux);
    TRef<IAdminJournalEvenement> journalAdmin = d.Get<IAdminJournalEvenement>();
    F->PileMessages = Creer<TPileGestionMessageSimple>(
        TRef<IGestionMessageSimple>(Creer<TGestionMessageJournalAdmin>(journalAdmin, uint8_t{1})));
    F->Enregistrer(d, F->PileMessages);

    // Deferred work, before everything that posts some.
    F->TraitementDiffere = Creer<TGestionTraitementDiffere>(
        [] { return ApplicationBoucle() && ApplicationBoucle()->Terminated(); });
    F->Enregistrer(d, TRef<IGestionTraitementDiffere>(F->TraitementDiffere.Get()));

    // Messages to the administration program.
    F->NotifieurMessages = Creer<TNotifieurMessagesServeur>();
    F->Enregistrer(d, TRef<INotifieurMessagesServeur>(F->NotifieurMessages.Get()));

    // The peer layer's classes, before any exchange; the watching of the clients' disconnections,
    // which ends the sessions of a client gone.
    DeclarerClassesInterlocuteurs();
    DeclarerClassesEchangeProxies();
    DeclarerClassesGestionDeconnexions();
    DeclarerClassesServicesApplicationHalvane();
    F->GestionDeconnexions = Creer<TGestionDeconnexions>(
        TRef<IJournalGestionDeconnexions>(Creer<TJournalGestionDeconnexions>(F->DossierDonnees)));

    // The current user session, the session notifiers and the user sessions manager.
    TRef<IAccesseurLectureSessionCourante> sessionCourante = CreerGestionSessionCourante();
    F->Enregistrer(d, sessionCourante);
    TRef<INotifieurChangementSession> notifieurSession = Creer<TNotifieurChangementSession>();
    F->Enregistrer(d, notifieurSession);
    TRef<INotifieurEventImpactantSession> notifieurEvents = Creer<TNotifieurEventImpactantSession>();
    F->Enregistrer(d, notifieurEvents);
    F->SessionsUtilisateurs = Creer<TGestionSessionsUtilisateurs>(information, sessionCourante, notifieurSession,
                                                                   notifieurEvents, 0,
                                                                   TRef<IGestionDeconnexions>(F->GestionDeconnexions.Get()),
                                                                   GetDossierSpecial());
    F->Enregistrer(d, F->SessionsUtilisateurs);
    EnregistrerIdentitesSessions();

    // Settings.
    F->Parametres = Creer<TPersistanceParametresFichier>(F->DossierDonnees + CFichierParametresHalvane,
                                                         CParametresDefautHalvane, NDS_Application,
                                                         information->GetVersion());
    if (F->Parametres->GetCorrompu())
        F->JournalApplication->Tracer("Fichier de paramètres illisible, mis de côté : " + F->Parametres->Fichier());
    F->Enregistrer(d, TRef<IPersistanceParametresApplicatif>(F->Parametres.Get()));
    d.Get<IListePersistanceParametresApplicatif>()->AjouterPersistance(
        TRef<IPersistanceParametresApplicatif>(F->Parametres.Get()));

    // Outgoing HTTP, then the error reports of the main loop (sent only when a report address is set).
    TypeInfoCreationSessionClientsHttp creationHttp;
    creationHttp.UserAgent = "Halvane";
    F->SessionsHttp = std::make_unique<TSessionClientsHttp>(creationHttp);
    TRef<IJournalException> journalException = Creer<TJournalException>(F->DossierJournaux);
    F->Enregistrer(d, journalException);
    F->RapportErreur = Creer<TGestionRapportErreurService>(
        TRef<IServiceRapportErreur>(
            Creer<TServiceRapportErreur>(*F->SessionsHttp, LireUrlRapportErreur(*F->Parametres))),
        information, journalException, journalAdmin,
        TRef<IStockagePolitiqueRapportErreur>(
            Creer<TStockagePolitiqueRapportErreurHalvane>(TRef<IPersistanceParametresApplicatif>(F->Parametres.Get()))));
    F->Enregistrer(d, F->RapportErreur);

    // The users base lives in memory, filled and kept in step by the data server: no profiles file.
    TypeCreationGestionBaseUtilisateurs creationUtilisateurs;
    creationUtilisateurs.InformationApplication = information;
    creationUtilisateurs.Instanciateur = Creer<TInstanciateurBaseUTIClient>(information, TSourceClesZez{});
    creationUtilisateurs.GestionnaireInvocateurs = &F->Invocateurs;
    F->BaseUtilisateurs = Creer<TGestionBaseUtilisateurs>(std::move(creationUtilisateurs));
    F->Enregistrer(d, TRef<IGestionBaseUtilisateurs>(F->BaseUtilisateurs.Get()));
    F->Enregistrer(d, TRef<IGestionZezBaseUtilisateurs>(F->BaseUtilisateurs.Get()));

    // The list of in-memory bases; the data server's client and the base instantiators fill it.
    F->ListeBases = Creer<TListeZezBases>(TRef<IGestionTraitementDiffere>(F->TraitementDiffere.Get()));
    F->Enregistrer(d, TRef<IListeZezBases>(F->ListeBases.Get()));
    // The cache of the bases received, for a short transfer at the next connection. It writes
    // nothing until the data server's link gives it the content cipher.
    TypeCreationGestionCacheZezBase creationCache;
    creationCache.DossierDonnees = F->DossierDonnees;
    creationCache.ClassesFormateurs = Creer<TListeZezFormatterClassZK>(TSourceClesZez{});
    creationCache.CacheDesactive = [] { return OptionsCommunProduits.DesactiverCacheBase; };
    F->Enregistrer(d, TRef<IGestionCacheZezBase>(Creer<TGestionCacheZezBase>(std::move(creationCache))));
    EnregistrerConnexionServeurDonnees();
    EnregistrerClientMiseAJour();

    // The web server of the spaces with its routes.
    F->ParametresPublication = Creer<TParametresPublicationHalvane>(
        TRef<IPersistanceParametresApplicatif>(F->Parametres.Get()), F->Options.PortEspaces);
    F->Enregistrer(d, TRef<IParametresPublicationServeurHttp>(F->ParametresPublication.Get()));
    F->JournauxEspaces = Creer<TListeJournauxHttp>(TRef<IPersistanceParametresApplicatif>(F->Parametres.Get()),
                                                   CNomServeurEspaces);
    F->JournauxEspaces->Ajouter(F->JournalApplication);
    F->JournauxEspaces->Ajouter(F->JournalExceptions);
    const TypeParametresSessionsHalvane sessions = LireParametresSessions(*F->Parametres);
    TParametresSessionsHttp parametresSessions;
    parametresSessions.CleDonneesConnexion = sessions.CleDonneesConnexion;
    parametresSessions.VecteurDonneesConnexion = sessions.VecteurDonneesConnexion;
    F->Sessions = Creer<TSessionsEspacesHalvane>(parametresSessions,
                                                 TRef<IListeJournauxHttp>(F->JournauxEspaces.Get()), &d);
    F->ServeurEspaces = Creer<TGestionHalvane>(TypeArgumentsServeurEspacesHalvane{
        TRef<IPersistanceParametresApplicatif>(F->Parametres.Get()), F->DossierJournaux,
        TRef<IParametresPublicationServeurHttp>(F->ParametresPublication.Get()), nullptr, nullptr, F->Sessions,
        journalAdmin, TRef<INotifieurMessagesServeur>(F->NotifieurMessages.Get()),
        TRef<IListeJournauxHttp>(F->JournauxEspaces.Get()), nullptr});

    // The publication of the spaces.
    F->Publication = Creer<TGestionPublicationServeurHttpEspaces>(
        &F->Invocateurs, TRef<IPersistanceParametresApplicatif>(F->Parametres.Get()),
        TRef<IServeurHttp>(F->ServeurEspaces.Get()), TRef<ICustomJournal>(F->JournalApplication.Get()),
        TAbonnesAuxGestionPublicationEspaces{}, TRef<IListeZezBases>(F->ListeBases.Get()),
        TRef<IParametresPublicationServeurHttp>(F->ParametresPublication.Get()), journalAdmin);
    F->Enregistrer(d, TRef<IGestionPublicationServeurHttpEspaces>(F->Publication.Get()));
    EnregistrerPublication();

    // The administration HTTP server.
    F->ParametresAdministration = Creer<TParametresServiceWebAdminHalvane>(
        TRef<IPersistanceParametresApplicatif>(F->Parametres.Get()), F->Options.PortAdministration);
    F->Enregistrer(d, TRef<IGestionParametresServiceWebAdmin>(F->ParametresAdministration.Get()));
    F->JournauxAdministration = Creer<TListeJournauxHttp>(
        TRef<IPersistanceParametresApplicatif>(F->Parametres.Get()), CNomServeurAdministration);
    F->JournauxAdministration->Ajouter(F->JournalApplication);
    F->JournauxAdministration->Ajouter(F->JournalExceptions);
    TypeArgumentsAdministrationHalvane admin;
    admin.Extensions.FInformationApplication = information;
    admin.Extensions.FJournalAdmin = journalAdmin;
    admin.Extensions.FJournalApplication = TRef<ICustomJournal>(F->JournalApplication.Get());
    admin.Extensions.FGestionParametresServiceWebAdmin =
        TRef<IGestionParametresServiceWebAdmin>(F->ParametresAdministration.Get());
    admin.Persistance = TRef<IPersistanceParametresApplicatif>(F->Parametres.Get());
    admin.CheminJournaux = F->DossierJournaux;
    admin.ParametresPublication = Creer<TParametresPublicationServeurHttpSimple>(
        F->ParametresAdministration->GetSecurise(), F->ParametresAdministration->GetPortTcp(),
        F->ParametresAdministration->GetAdresseEcoute(), F->ParametresAdministration->GetRacineUrl(), "", false);
    admin.NotifieurMessages = TRef<INotifieurMessagesServeur>(F->NotifieurMessages.Get());
    admin.ListeJournaux = TRef<IListeJournauxHttp>(F->JournauxAdministration.Get());
    admin.ServeurEspaces = F->ServeurEspaces;
    admin.JournalExceptions = F->JournalExceptions;
    EnregistrerSurveillance();
    DeclarerServicesSoapAdministration(admin);
    F->ServeurAdministration = Creer<TAdministrationHttpHalvane>(std::move(admin));

    // The server state machine; the data server's link plugs in through its Connecter.
    F->Machine = std::make_unique<TMachineEtatsServeurHalvane>(
        TRef<IGestionPublicationServeurHttpEspaces>(F->Publication.Get()),
        TRef<ICustomJournal>(F->JournalApplication.Get()), LireParametresConnexionServeur(*F->Parametres),
        TMachineEtatsServeurHalvane::TLiens{F->ConnexionServeurDonnees,
                                            [this] { return F->Publication->GetBaseXi() != nullptr; }});
    EnregistrerAdministrationADistance();
}

void TApplicationHalvane::EnregistrerIdentitesSessions() {
    IGestionSessionsUtilisateurs& sessions = *F->SessionsUtilisateurs;
    sessions.AjouterInstanciateurQui(Creer<TInstanciateurQuiApplication>(GetInformationApplication()).Get());
    sessions.AjouterInstanciateurQui(Creer<TInstanciateurQuiAdminServeurAnonyme>().Get());
    sessions.AjouterRemplisseur(Creer<TRemplisseurSessionAdminServeurAnonyme>().Get());
}

void TApplicationHalvane::EnregistrerPublication() {
    TDictionnaireExtensions& d = *FDictionnaireExtensions;
    // No delegation is configured until the delegation unit registers its manager.
    if (!d.Get<IGestionDelegationDAuthentification>(true))
        F->Enregistrer(d, TRef<IGestionDelegationDAuthentification>(Creer<TGestionDelegationsNonConfigurees>()));
    F->Publication->SetDelegations(d.Get<IGestionDelegationDAuthentification>());
    F->Publication->SetServeurDonnees({InterlocuteurPublieDeRole, ServiceInfosPontrel});
    F->Republication = Creer<TRepublicationSurModificationDelegations>(*F->Publication);
    F->InvocateurDelegations = GetInvocateurInterface<IAbonneModificationParametresDelegation>(F->Invocateurs);
    F->InvocateurDelegations->Abonner(static_cast<IAbonneModificationParametresDelegation*>(F->Republication.Get()));
    TSingletonTachesPlanifiees::Ajouter(F->Republication.Get(), dsiIdle);
}

void TApplicationHalvane::RetirerPublication() {
    if (!F->Republication)
        return;
    TSingletonTachesPlanifiees::Enlever(F->Republication.Get(), dsiIdle);
    F->InvocateurDelegations->Desabonner(static_cast<IAbonneModificationParametresDelegation*>(F->Republication.Get()));
    F->InvocateurDelegations = nullptr;
    F->Republication = nullptr;
}

void TApplicationHalvane::EnregistrerConnexionServeurDonnees() {
    const TypeParametresConnexionServeur parametres = LireParametresConnexionServeur(*F->Parametres);
    F->LienServeurDonnees = std::make_unique<TLienServeurDonnees>(
        GetInformationApplication(), FDictionnaireExtensions->Get<IAttente>(), parametres.Adresse, parametres.Port,
        TRef<ICustomJournal>(F->JournalApplication.Get()));
    // A link that comes up or goes is followed at once, not at the next period; from the main
    // loop, never inside the machine's own step.
    F->LienServeurDonnees->Machine().SurChangementLien = [this] {
        if (F->TraitementDiffere)
            F->TraitementDiffere->AjouterCallback(
                [this] {
                    if (F->Machine)
                        F->Machine->Pas();
                },
                true);
    };
    F->ConnexionServeurDonnees = [this] { return F->LienServeurDonnees && F->LienServeurDonnees->Tenter(); };
}
void TApplicationHalvane::EnregistrerClientMiseAJour() {
    std::string ligne;
    for (int i = 0; i <= TLigneDeCommande::ParamCount(); ++i)
        ligne += (i ? " " : "") + TLigneDeCommande::ParamStr(i);
    F->ClientMiseAJour = Creer<TClientBasNiveauSvcMaj>(
        GetInformationApplication(), TRef<IPersistanceParametresApplicatif>(F->Parametres.Get()),
        TypeParamClientSvcMaj{}, false, TLigneDeCommande::ParamStr(0), ligne,
        TRef<INotificateurMajProgrammee>(Creer<TNotificateurMajProgrammee>().Get()), CopieDistanteDuProcessus());
    // The spaces' sessions are told of the scheduled updates; their map comes later, so it is
    // looked up at each notice, and follows the updates from the first one.
    F->ClientMiseAJour->Abonner(TRef<IAbonneClientSvcMaj>(
        Creer<TAbonneMajProgrammeeSessionsHttp>([this]() -> TTraitementMajProgrammeeSessionsHttp* {
            if (!F->Sessions)
                return nullptr;
            TGestionnaireSessionsHttp& carte = F->Sessions->Carte();
            if (!carte.SuiviMajProgrammee())
                carte.SuivreMajProgrammees(TRef<ICustomJournal>(F->JournalApplication.Get()),
                                           [&carte](int64_t ADate) { AnnoncerMajSessionsHttp(carte, ADate); });
            return carte.SuiviMajProgrammee();
        }).Get()));
    F->ConnexionMiseAJour =
        std::make_unique<TConnexionSvcMaj>(F->ClientMiseAJour, FDictionnaireExtensions->Get<IAttente>());
    // From the main loop: the readiness wait pumps it.
    F->TraitementDiffere->AjouterCallback(
        [this] {
            if (F->ConnexionMiseAJour)
                F->ConnexionMiseAJour->DemarrerReconnexion();
        },
        true);
}
void TApplicationHalvane::EnregistrerSurveillance() {
    TDictionnaireExtensions& d = *FDictionnaireExtensions;
    // Nothing is exclusive until the data server's link registers the state it announces.
    if (!d.Get<IConsultationEtatModeExclusif>(true))
        F->Enregistrer(d, TRef<IConsultationEtatModeExclusif>(Creer<TEtatModeExclusifSansAnnonce>()));
    F->Enregistrer(d, TRef<IServeurHttpEspaces>(F->ServeurEspaces.Get()));
    F->Enregistrer(d, TRef<IInfosSurveillanceApplicatif>(Creer<TInfosSurveillanceServeurHttp>(
                          GetInformationApplication(), GetContexteExecution(), TRef<IListeZezBases>(F->ListeBases.Get()),
                          d.Get<IConsultationEtatModeExclusif>(), TRef<IServeurHttpEspaces>(F->ServeurEspaces.Get()),
                          d.Get<IGestionChiffrementAsymCertificatBasNiveauLocal>(true), InterlocuteurPublieDeRole)));
}

void TApplicationHalvane::DeclarerServicesSoapAdministration(TypeArgumentsAdministrationHalvane& AArguments) {
    TDictionnaireExtensions& d = *FDictionnaireExtensions;
    F->Enregistrer(d, TRef<IAuxSWPublicationServeurHttp>(
                          Creer<TAuxSWPublicationHalvane>(TRef<IListeZezBases>(F->ListeBases.Get()))));
    AArguments.EspaceDeNoms = CEspaceDeNomsAdministration;
    AArguments.ExtensionsApplication = &d;
    AArguments.Interlocuteurs = InterlocuteurPublieDeRole;
}
void TApplicationHalvane::EnregistrerAdministrationADistance() {}

void TApplicationHalvane::ErreurInitialisation(const std::string& AClasse, const std::string& AMessage) {
    TApplicationCommuneVantrel::ErreurInitialisation(AClasse, AMessage);
    if (F->JournalApplication)
        F->JournalApplication->Tracer("Erreur d'initialisation : " + AMessage);
    // In the foreground too, a refused start ends with the code of its stop reason.
    if (FRaisonArret != RA_NonSpecifiee)
        DefinirCodeSortieProcessus(plateforme::CodeSortieProcessusService(CodeSortieRaisonArret(FRaisonArret)));
}

void TApplicationHalvane::Demarrer() {
    FDemarre = true;
    EcrireLigneSortie(SDemarrageApplication);
    F->JournalApplication->Tracer(SDemarrageApplication);
    F->ServeurAdministration->Demarrer();
    if (TServeurConnexionHttp* serveur = F->ServeurAdministration->GetServeur();
        serveur && F->ServeurAdministration->EstDemarre()) {
        std::string adresse = F->ParametresAdministration->GetAdresseEcoute();
        if (adresse.empty() || adresse == "0.0.0.0")
            adresse = "127.0.0.1";
        const std::string url = ConstruirePrefixeUrl(F->ParametresAdministration->GetSecurise(), adresse,
                                                     serveur->GetPortEcoute(),
                                                     F->ParametresAdministration->GetRacineUrl()) +
                                CPageConsoleAdministration;
        const std::string ligne = Formater(SAdresseAdministration, {url});
        EcrireLigneSortie(ligne.c_str());
        F->JournalApplication->Tracer(ligne);
    } else {
        // A port taken by another program, for one: the reason is in the journal.
        std::cerr << Formater(SAdministrationNonDemarree, {F->DossierJournaux + "Application/"}) << std::endl;
    }
    // Its identity comes from the application's identity instantiator; a session that cannot be
    // made leaves the server running without one, and says why.
    try {
        F->SessionsUtilisateurs->CreerSessionApplicative();
    } catch (const std::exception& e) {
        F->JournalApplication->Tracer(std::string(SSessionApplicativeImpossible) + e.what());
    }
    F->Machine->Demarrer();
    TSingletonServiceNTVantrel::SetStatutDemarre();
}

void TApplicationHalvane::SurMessageQuitter() {
    ArreterServices();
}

void TApplicationHalvane::ArreterServices() {
    if (!FDemarre || FArrete)
        return;
    FArrete = true;
    EcrireLigneSortie(SArretApplication);
    F->JournalApplication->Tracer(SArretApplication);
    TSingletonServiceNTVantrel::SetStatutArretEnCours(0);
    F->Machine->Arreter();
    if (F->LienServeurDonnees)
        F->LienServeurDonnees->Arreter();
    try {
        F->Publication->Arreter(1);
    } catch (const std::exception& e) {
        F->JournalApplication->Tracer(e.what());
    }
    F->ServeurAdministration->Arreter(true);
    F->SessionsUtilisateurs->ArreterGestionSessions();
}

void TApplicationHalvane::Arreter() {
    ArreterServices();
    TSingletonServiceNTVantrel::SetStatutArretEnCours(0);
    if (F->TraitementDiffere)
        F->TraitementDiffere->Arreter();
}

void TApplicationHalvane::Finalize() {
    if (!TSingletonServiceNTVantrel::EstLance())
        InstallerGestionSignauxArret({});
    // The administration's services release their references before the services go.
    F->ServeurAdministration = nullptr;
    RetirerPublication();
    F->Machine.reset();
    F->ConnexionServeurDonnees = nullptr;
    F->LienServeurDonnees.reset();
    F->ConnexionMiseAJour.reset();
    F->ClientMiseAJour = nullptr;
    if (F->SessionsUtilisateurs)
        F->SessionsUtilisateurs->ViderSessions();
    if (F->GestionDeconnexions)
        F->GestionDeconnexions->LibererSurveillances();
    for (auto i = F->Enregistres.rbegin(); i != F->Enregistres.rend(); ++i)
        SupprimerExtension(*i);
    F->Enregistres.clear();
    // Announced before they go, while their subscribers can still let them go.
    if (F->BaseUtilisateurs)
        F->BaseUtilisateurs->LibererBases();
    if (F->ServeurEspaces)
        F->ServeurEspaces->Arreter(true);
    F->Publication = nullptr;
    F->ServeurEspaces = nullptr;
    F->Sessions = nullptr;
    if (F->ListeBases)
        F->ListeBases->LibererBases();
    F->ListeBases = nullptr;
    F->TraitementDiffere = nullptr;
    F->RapportErreur = nullptr;
    F->BaseUtilisateurs = nullptr;
    F->SessionsHttp.reset();
    F->SessionsUtilisateurs = nullptr;
    F->GestionDeconnexions = nullptr;
    // The stop manager may go before the wrapper, which is stopped by early finalisation.
    TSingletonServiceNTVantrel::ResetParametresServiceNT();
    FGestionArret = nullptr;
    TApplicationCommuneVantrel::Finalize();
    // The slot is held to the end.
    FGestionInstances = nullptr;
}

// ---- Installation -----------------------------------------------------------------------------

TApplicationInstallationHalvane::TApplicationInstallationHalvane()
    : TApplicationVantrel(InformationHalvane(), CreerContexteExecution("Serveur", 1, "", false, true)) {}

void TApplicationInstallationHalvane::Run() {
    std::string dossier = CDossierUnitesSysteme;
    TLigneDeCommande::ValeurParam(CCommutateurDossierUnites, dossier);
    std::string utilisateur;
    TLigneDeCommande::ValeurParam(CCommutateurUtilisateur, utilisateur);
    // A unit without its server's name would start a server that refuses to run.
    if (NomServeurDeLaLigneDeCommande().empty())
        throw Exception(SParametresExecutionAbsents);
    TRef<IParametresServicesNT> parametres = Creer<TParametresServiceHalvane>(
        *GetInformationApplication(), TRef<IGestionArretApp>(), NomServeurDeLaLigneDeCommande(), CheminProgramme(),
        utilisateur);
    const std::string chemin = EcrireFichierUniteService(*parametres, dossier);
    EcrireLigneSortie(Formater(SServiceInstalle, {chemin}).c_str());
    DefinirCodeSortieProcessus(0);
}

void TApplicationInstallationHalvane::ErreurInitialisation(const std::string&, const std::string& AMessage) {
    std::cerr << AMessage << std::endl;
    DefinirCodeSortieProcessus(1);
}
void TApplicationInstallationHalvane::ErreurExecution(const std::string&, const std::string& AMessage) {
    std::cerr << AMessage << std::endl;
    DefinirCodeSortieProcessus(1);
}
void TApplicationInstallationHalvane::ErreurFinalisation(const std::string&, const std::string& AMessage) {
    std::cerr << AMessage << std::endl;
}

// ---- The chooser ------------------------------------------------------------------------------

namespace {

// A start that cannot go on: its message, and an exit code that is not a success.
class TApplicationRefusHalvane final : public TApplicationMinAffichageMessage {
public:
    TApplicationRefusHalvane(std::string AMessage, int ACode)
        : TApplicationMinAffichageMessage(std::move(AMessage)), FCode(ACode) {}

protected:
    void Run() override {
        TApplicationMinAffichageMessage::Run();
        DefinirCodeSortieProcessus(FCode);
    }

private:
    int FCode;
};

bool EstMode(const std::vector<std::string>& AArguments, const char* AMode) {
    return AArguments.size() > 1 && EgalSansCasseAscii(AArguments[1], AMode);
}

} // namespace

std::unique_ptr<TApplicationVantrel> ChoisirApplicationHalvane(const std::vector<std::string>& AArguments) {
    if (EstMode(AArguments, CModeInstallationService) || EstMode(AArguments, CModeInstallationHebergee))
        return std::make_unique<TApplicationInstallationHalvane>();
    if (EstMode(AArguments, CModeSignalementAppAdmin))
        return std::make_unique<TApplicationRefusHalvane>(SAucuneAdministrationASignaler, 0);
    if (EstMode(AArguments, CModeMiseAJour))
        return std::make_unique<TApplicationRefusHalvane>(SClientMiseAJourAbsent, 1);
    if (EstMode(AArguments, CModeFermetureAppSoeurs))
        return std::make_unique<TApplicationFermetureApplicationSoeurs>();
    if (TLigneDeCommande::ParametrePresent(CCommutateurPremierPlan))
        OptionsCommunProduits.autoriserlancementserveursansservicent = true;
    try {
        VerifierLancementEnService();
    } catch (const Exception& e) {
        return std::make_unique<TApplicationRefusHalvane>(e.what(), 1);
    }
    return std::make_unique<TApplicationHalvane>();
}

} // namespace qv
