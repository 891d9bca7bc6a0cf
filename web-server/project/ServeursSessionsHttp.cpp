#include "web-server/project/ServeursSessionsHttp.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/ListeAdressesMachine.h"

namespace qv {

namespace {

TypeModeConsultationJournaux ModeConsultation(bool ASansConsultationJournaux) {
    if (OptionsLibrairies.debug)
        return MCJ_DistanceToujours;
    return ASansConsultationJournaux ? MCJ_Aucune : MCJ_DistanceSurOption;
}

// Daily files of the server's folder, lines dated in the ISO form, no line when switched.
TRef<IAdministrationJournal> JournalSimple(const std::string& ANom, const std::string& ADossier, bool AJson,
                                           uint32_t ATailleMaxMo) {
    if (AJson)
        return Creer<TJournalHttpPeriodiqueSimpleJSON>(ANom, ADossier + ANom + "/.log",
                                                       CGestionMemoireAutomatique, true, ATailleMaxMo, true);
    return Creer<TJournalHttpPeriodiqueSimple>(ANom, ADossier + ANom + "/.log", CGestionMemoireAutomatique,
                                               true, CModeDateIso, false, ATailleMaxMo, true);
}

} // namespace

std::string BlocTraductionsEvenements() {
    return BlocTraductions({{"Heure", "Heure"},
                            {"ip", "IP"},
                            {"Methode", "Méthode"},
                            {"URL", "URL"},
                            {"Appel", "Appel"},
                            {"Statut", "Statut"},
                            {"NumeroSession", "Numéro de session"},
                            {"NumeroOrdre", "Numéro INE"},
                            {"Erreur", "Erreur"},
                            {"Exception", "Exception"}});
}

std::string BlocTraductionsTriggerDocument() {
    return BlocTraductions({{"SuiviEvenement", "Suivi des évenements"},
                            {"Heure", "Heure"},
                            {"ip", "IP"},
                            {"Methode", "Méthode"}});
}

std::string BlocTraductionsConnexions() {
    return BlocTraductions({{"Espace", "Espace"},
                            {"connexionDuJour", "Connexions du jour"},
                            {"session", "Session"},
                            {"SessionServeur", "Session Serveur"},
                            {"ip", "IP"},
                            {"Utilisateur", "Utilisateur"},
                            {"ENT", "ENT"},
                            {"IdentifiantENT", "Connexion depuis un ENT"},
                            {"COK", "CO"},
                            {"ConnexionCookie", "Connexion auto avec un cookie"},
                            {"CA", "CA"},
                            {"ConnexionAuto", "Connexion auto depuis un mobile"},
                            {"APP", "APP"},
                            {"ConnexionAppli", "Connexion depuis l'appli mobile"},
                            {"Page", "Page"},
                            {"Navigateur", "Navigateur"},
                            {"Connexion", "Connexion"},
                            {"DerniereOperation", "Dernière opération"},
                            {"Deconnexion", "Déconnexion"},
                            {"DureeMax", "Durée max"},
                            {"Operation", "Opération"}});
}

std::string BlocTraductionsRecupMdp() {
    return BlocTraductions({{"Espace", "Espace"},
                            {"TitreRecupMdp", "Récupération des identifiant et mot de passe"},
                            {"ip", "IP"},
                            {"NumeroSession", "Numéro de session"},
                            {"Erreur", "Erreur"},
                            {"Date", "Date"},
                            {"NumeroUtilisateur", "Numéro de l'utilisateur"},
                            {"Etape", "Etape"},
                            {"EnvoiMail", "Envoi du mail"},
                            {"DateEmission", "Date d'émission du code"},
                            {"CodeMdpValide", "Code et Mdp Valides"},
                            {"ChgtReussit", "Changement Réussit"},
                            {"ExpirationSession", "Faire expirer la session"}});
}

// ---- Sessions ---------------------------------------------------------------------------------

TGestionServeurHttpSession::TGestionServeurHttpSession(
    bool AAutoLiberation, std::string ANom, uint32_t AVerbesAutorises,
    TRef<IPersistanceParametresApplicatif> APersistanceParametres, std::string ACheminJournaux,
    std::vector<TypeProjetHttp> AProjets, TRef<IBlackListServeurHttp> ABlackList,
    TRef<IParametresPublicationServeurHttp> AParametresPublication,
    TRef<IGestionnaireSessionsHttp> AGestionnaireSessions, TRef<IAdminJournalEvenement> AJournalAdmin,
    TRef<IListeJournauxHttp> AListeJournaux, bool ASansConsultationJournaux, TRef<IAttente> AAttente)
    : TImplemente(AAutoLiberation, std::move(ANom), AVerbesAutorises, std::move(APersistanceParametres),
                  std::move(ACheminJournaux), std::move(AProjets), std::move(ABlackList),
                  std::move(AParametresPublication), std::move(AListeJournaux),
                  ModeConsultation(ASansConsultationJournaux), std::move(AAttente)),
      FGestionnaireSessions(std::move(AGestionnaireSessions)), FJournalAdmin(std::move(AJournalAdmin)) {}

TGestionServeurHttpSession::~TGestionServeurHttpSession() {
    if (FGestionnaireSessions) {
        try {
            FGestionnaireSessions->Arreter();
        } catch (const std::exception&) {
            // Nothing is left to report to at this point.
        }
        FGestionnaireSessions = nullptr;
    }
}

void TGestionServeurHttpSession::EcrireHistorique(const std::string& ATitre, const std::string& ATexte) {
    if (FJournalAdmin)
        FJournalAdmin->AjouterEvenement({"HIST"}, 2,
                                        ATitre.empty() ? ATexte : Formater("%s - %s", {ATitre, ATexte}));
}

void TGestionServeurHttpSession::InstancierJournaux(const std::string& ADossier) {
    if (FTraitementConsultationJournaux) {
        TRef<ITraitementRequeteHttp> test = CreerTraitementTest();
        TRef<ITraitementRequeteHttp> cas = CreerTraitementDiagnosticCAS();
        TRef<ITraitementRequeteHttp> connexions =
            Creer<TTraitementRequeteConnexionsEnCours>(FGestionnaireSessions);
        TRef<ITraitementRequeteHttp> blacklist;
        if (FBlackList)
            blacklist = Creer<TTraitementRequeteBlacklistEnCours>(FBlackList);
        FTraitementConsultationJournaux->AjouterServeur(FNom, FListeJournaux, connexions, blacklist, test,
                                                        cas);
    }
    auto evenements = Creer<TJournalHttpEvenementsStats>(
        "Evenements", ADossier + "Evenements/.log", BlocTraductionsEvenements(), "Evenements", 100, false);
    evenements->Activer(1);
    FGestionnaireJournaux->AjouterJournal(evenements);
    FListeJournaux->Ajouter(evenements);

    FTraceTriggerDocument = Creer<TJournalTriggerDocument>(
        "TriggerDocument", ADossier + "TriggerDocument/.log", BlocTraductionsTriggerDocument(), 10, true);
    FTraceTriggerDocument->Activer(0);
    FListeJournaux->Ajouter(FTraceTriggerDocument);

    auto traces = Creer<TTraceHttpCommun>("Traces", ADossier + "Traces/.txt", 5, true);
    FGestionnaireJournaux->AjouterJournal(traces);
    FListeJournaux->Ajouter(traces);

    if (FBlackList)
        if (TRef<IAdministrationJournal> j = FBlackList->GetJournal()) {
            j->Activer(1);
            FListeJournaux->Ajouter(j);
        }

    std::vector<TRef<IAdministrationJournal>> journaux = {
        Creer<TJournalHttpXmlStats>("Connexions", ADossier + "Connexions/.log", "Connexions", "Connexions",
                                    "Journaux/Connexions.xsl", BlocTraductionsConnexions(), 20, false),
        JournalSimple("Performance", ADossier, true, 10),
        JournalSimple("QCM", ADossier, false, 10),
        JournalSimple("ICAL", ADossier, true, 10),
        JournalSimple("RapportCSP", ADossier, true, 10),
    };
    FJournalRapportCSP = journaux.back();
    for (TRef<IAdministrationJournal>& j : journaux) {
        j->Activer(1);
        FListeJournaux->Ajouter(j);
    }
}

void TGestionServeurHttpSession::AjouterAiguillagesAppelFonction(TFabriqueAiguillagesSession& AFabrique,
                                                                 bool AAvecPolling) {
    for (TypeAiguillageSession genre : {asAppelFonction, asAppelPolling, asAppelDeconnexion})
        if (genre != asAppelPolling || AAvecPolling)
            FAiguilleur->AjouterFiltre(AFabrique.CreerFiltre(genre), AFabrique.CreerTraitement(genre));
}

void TGestionServeurHttpSession::AjouterRouteRapportCSP(TFabriqueAiguillagesSession& AFabrique) {
    FAiguilleur->AjouterLien(GRH_Post, "LogRapportCSP",
                             AFabrique.CreerTraitementRapportCSP(FJournalRapportCSP));
}

void TGestionServeurHttpSession::SurArretDefinitif() {
    TGestionServeurHttp::SurArretDefinitif();
    if (FTraitementConsultationJournaux)
        FTraitementConsultationJournaux->LibererTraitementsServeurs();
}

void TGestionServeurHttpSession::CreerServeur() {
    TGestionServeurHttp::CreerServeur();
    FServeur->SetTraceTrigger(FTraceTriggerDocument);
}

void TGestionServeurHttpSession::AvantDemarrage() {
    TGestionServeurHttp::AvantDemarrage();
    try {
        if (FGestionnaireSessions)
            FGestionnaireSessions->Demarrer();
    } catch (const std::exception& e) {
        TracerApplication(Formater(SErreurPublicationSessions, {FNom, e.what()}));
        throw;
    }
}

void TGestionServeurHttpSession::Arreter(bool ALiberer) {
    TGestionServeurHttp::Arreter(ALiberer);
    if (FGestionnaireSessions)
        FGestionnaireSessions->Arreter();
}

// ---- Spaces -----------------------------------------------------------------------------------

TGestionServeurHttpEspaces::TGestionServeurHttpEspaces(
    std::string ANom, TRef<IPersistanceParametresApplicatif> APersistanceParametres,
    std::string ACheminJournaux, std::vector<TypeProjetHttp> AProjets,
    TRef<IParametresPublicationServeurHttp> AParametresPublication, TRef<IBlackListServeurHttp> ABlackList,
    TRef<IListeFournisseurLogStatistiques> AListeFournisseursLog,
    std::unique_ptr<TGestionnaireFichiersPubliesServeurHttp> AFichiersPublies,
    TRef<IGestionnaireSessionsHttp> AGestionnaireSessions, TRef<IAdminJournalEvenement> AJournalAdmin,
    TRef<INotifieurMessagesServeur> ANotifieurMessages, TRef<IListeJournauxHttp> AListeJournaux,
    TRef<IInterface> AInfosHebergement, bool ASansConsultationJournaux, TRef<IAttente> AAttente)
    : TImplemente(true, std::move(ANom), TServeurConnexionHttp::VerbesParDefaut(),
                  std::move(APersistanceParametres), std::move(ACheminJournaux), std::move(AProjets),
                  std::move(ABlackList), std::move(AParametresPublication), std::move(AGestionnaireSessions),
                  std::move(AJournalAdmin), std::move(AListeJournaux), ASansConsultationJournaux,
                  std::move(AAttente)),
      FNotifieurMessages(std::move(ANotifieurMessages)),
      FListeFournisseursLog(std::move(AListeFournisseursLog)),
      FInfosHebergement(std::move(AInfosHebergement)),
      FGestionnaireFichiersPublies(std::move(AFichiersPublies)) {}

std::string TGestionServeurHttpEspaces::GetUrlEspace(uint32_t ANumeroEspace) {
    const auto it = FTraitementsEspaces.find(ANumeroEspace);
    if (it == FTraitementsEspaces.end())
        return {};
    std::string url = FAiguilleur->GetUrlTraitement(it->second.Get());
    if (!url.empty() && url.front() == '/')
        url.erase(0, 1);
    return url;
}

void TGestionServeurHttpEspaces::ChangerUrlEspace(uint32_t ANumeroEspace, const std::string& AUrl) {
    const auto it = FTraitementsEspaces.find(ANumeroEspace);
    if (it != FTraitementsEspaces.end())
        FAiguilleur->ChangerUrlTraitement(it->second.Get(), GRH_Get, AUrl);
}

void TGestionServeurHttpEspaces::EcrireHistorique(const std::string& ATitre, const std::string& ATexte) {
    TGestionServeurHttpSession::EcrireHistorique(ATitre, ATexte);
    if (FNotifieurMessages)
        if (TRef<IInvocateurMultipleInterface> invocateur = FNotifieurMessages->GetInvocateur())
            if (auto messages = Diffuseur<INotificationMessagesServeur>(*invocateur))
                messages->SurAjoutMessage(ATexte, ATitre, false);
}

void TGestionServeurHttpEspaces::InstancierJournaux(const std::string& ADossier) {
    TGestionServeurHttpSession::InstancierJournaux(ADossier);
    auto recup = Creer<TJournalHttpXmlStats>("RecupMdp", ADossier + "RecupMdp/.log", "RecupMdp", "RecupMdp",
                                             "Journaux/RecupMdp.xsl", BlocTraductionsRecupMdp(), 5, false);
    recup->Activer(1);
    FListeJournaux->Ajouter(recup);
    if (FListeFournisseursLog)
        for (const char* nom : {"Evenements", "Connexions", "RecupMdp"})
            if (TRef<IFournisseurLogStatistiques> f =
                    Supports<IFournisseurLogStatistiques>(FListeJournaux->GetJournal(nom)))
                FListeFournisseursLog->Ajouter(f);

    const auto ajouter = [&](TRef<IAdministrationJournal> AJournal, const std::string& ACle = {}) {
        AJournal->Activer(1);
        FListeJournaux->Ajouter(AJournal, ACle);
        return AJournal;
    };
    ajouter(JournalSimple("ErreursSaisie", ADossier, true, 5), "LOG_EXCEPTIONSSAISIE");
    TRef<IAdministrationJournal> fichiers = ajouter(JournalSimple("FichiersExternes", ADossier, false, 5));
    if (FGestionnaireFichiersPublies)
        FGestionnaireFichiersPublies->SetJournal(fichiers);
    ajouter(JournalSimple("ErreursPolling", ADossier, false, 5));
    FJournalErreursClientLeger = ajouter(JournalSimple("ErreursClientLeger", ADossier, true, 5));
    ajouter(JournalSimple("ErreursCookies", ADossier, false, 5));
    ajouter(JournalSimple("GenerationPDF", ADossier, true, 5));
    ajouter(JournalSimple("DocumentSignature", ADossier, true, 5));
}

void TGestionServeurHttpEspaces::CreerServeur() {
    TGestionServeurHttpSession::CreerServeur();
    FServeur->SetChangementLangue(CreerChangementLangue());
}

} // namespace qv
