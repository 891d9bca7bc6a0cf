#include "Halvane/application/ServeursHttpHalvane.h"

#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/ListeAdressesMachine.h"
#include "web-server/project/ConsultationConnexionsHttp.h"
#include "web-server/sessions/SessionRoutesHttp.h"
#include "web-server/sessions/TraitementRequeteAdministrationADistance.h"
#include "web-server/sessions/TraitementsJournauxNavigateur.h"
#include "web-server/sessions/UploadFichiersSession.h"
#include "web-server/sessions/UrlUniqueSession.h"

namespace qv {

// ---- The session map of the spaces ------------------------------------------------------------

TSessionsEspacesHalvane::TSessionsEspacesHalvane(TParametresSessionsHttp AParametres,
                                                 TRef<IListeJournauxHttp> AJournaux,
                                                 TDictionnaireExtensions* AExtensionsServeur)
    : FCarte(std::make_unique<TGestionnaireSessionsHalvane>(std::move(AParametres), std::move(AJournaux),
                                                            AExtensionsServeur, ogsBaseObligatoire)),
      FExtensionsServeur(AExtensionsServeur) {
    if (FExtensionsServeur) {
        FAnalyseur = Creer<TAnalyseurFrequenceAppareilInconnu>();
        FExtensionsServeur->Ajouter(FAnalyseur);
    }
}

TSessionsEspacesHalvane::~TSessionsEspacesHalvane() {
    if (FExtensionsServeur && FAnalyseur)
        FExtensionsServeur->SupprimerExtensionParInstance(FAnalyseur.Get());
}

std::string TSessionsEspacesHalvane::MotifIndisponibilite() {
    if (FCarte->EstActif())
        return {};
    // The map refuses to start without the dispatcher a loaded base gives it.
    return FCarte->GetAiguilleur() ? SEspacesNonPublies : SBaseNonChargee;
}

void TTraitementRequeteEtatSessionsEspaces::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    AEchange.SetTypeMime("text/plain; charset=utf-8");
    const std::string motif = FSessions->MotifIndisponibilite();
    if (motif.empty()) {
        AEchange.SetTexteReponse(SEspacesPublies);
        return;
    }
    AEchange.SetCodeStatut(503);
    AEchange.SetTexteReponse(motif);
}

// ---- The spaces server ------------------------------------------------------------------------

namespace {

class TFabriqueAiguillagesSessionHalvane : public TFabriqueAiguillagesSession {
public:
    explicit TFabriqueAiguillagesSessionHalvane(TRef<TUtilitaireTraitementRequeteHttpSession> AUtilitaire)
        : FUtilitaire(std::move(AUtilitaire)) {}
    std::unique_ptr<TFiltreTraitementRequeteHttp> CreerFiltre(TypeAiguillageSession AGenre) override {
        switch (AGenre) {
        case asAppelPolling:
            return std::make_unique<TFiltreRequeteAppelPolling>();
        case asAppelDeconnexion:
            return std::make_unique<TFiltreRequeteAppelDeconnexion>();
        default:
            return std::make_unique<TFiltreRequeteAppelFonction>();
        }
    }
    TRef<ITraitementRequeteHttp> CreerTraitement(TypeAiguillageSession AGenre) override {
        switch (AGenre) {
        case asAppelPolling:
            return Creer<TTraitementRequeteAppelPolling>(FUtilitaire);
        case asAppelDeconnexion:
            return Creer<TTraitementRequeteAppelDeconnexion>(FUtilitaire);
        default:
            return Creer<TTraitementRequeteAppelFonction>(FUtilitaire);
        }
    }
    TRef<ITraitementRequeteHttp> CreerTraitementRapportCSP(TRef<ICustomJournal> AJournal) override {
        return Creer<TTraitementRequeteLogRapportCSP>(std::move(AJournal));
    }

private:
    TRef<TUtilitaireTraitementRequeteHttpSession> FUtilitaire;
};

} // namespace

TGestionHalvane::TGestionHalvane(const TypeArgumentsServeurEspacesHalvane& A)
    : TImplemente(CNomServeurEspaces, A.Persistance, A.CheminJournaux, {}, A.ParametresPublication,
                                 A.BlackList, A.FournisseursLog,
                                 std::make_unique<TGestionnaireFichiersPubliesServeurHttp>(),
                                 TRef<IGestionnaireSessionsHttp>(A.Sessions.Get()), A.JournalAdmin,
                                 A.NotifieurMessages, A.ListeJournaux, nullptr, false, A.Attente),
      FSessions(A.Sessions) {}

void TGestionHalvane::AjouterAiguillages() {
    TGestionnaireSessionsHttp& carte = FSessions->Carte();
    TFabriqueAiguillagesSessionHalvane fabrique(Creer<TUtilitaireTraitementRequeteHttpSession>(carte, FBlackList));
    AjouterAiguillagesAppelFonction(fabrique, true);
    FAiguilleur->AjouterFiltre(std::make_unique<TFiltreRequeteUploadFileSession>(),
                               Creer<TTraitementRequeteUploadFileSession>(carte));
    FAiguilleur->AjouterFiltre(std::make_unique<TFiltreRequeteUrlUnique>(), Creer<TTraitementRequeteUrlUnique>(carte));
    FAiguilleur->AjouterFiltre(std::make_unique<TFiltreRequeteFichierUrlPubliqueCP>(),
                               Creer<TTraitementRequeteFichierUrlPubliqueCP>(*FSessions));
    FAiguilleur->AjouterLien(GRH_Get, "MAJServeurFin.html", Creer<TTraitementRequeteMAJServeur>(*FSessions));
    FAiguilleur->AjouterLien(GRH_Post, CLienLogClientLeger,
                             Creer<TTraitementRequeteLogClientLeger>(TRef<ICustomJournal>(FJournalErreursClientLeger.Get())));
    AjouterRouteRapportCSP(fabrique);
}

TRef<ITraitementRequeteHttp> TGestionHalvane::CreerTraitementConnexionsEnCours() {
    return Creer<TTraitementRequeteConnexionsEnCours>(TRef<IGestionnaireSessionsHttp>(FSessions.Get()));
}

TRef<ITraitementRequeteHttp> TGestionHalvane::CreerTraitementEtatSessions() {
    return Creer<TTraitementRequeteEtatSessionsEspaces>(FSessions);
}

// ---- The administration server ----------------------------------------------------------------

TAdministrationHttpHalvane::TAdministrationHttpHalvane(TypeArgumentsAdministrationHalvane A)
    : TGestionServeurHttp(true, CNomServeurAdministration, TServeurConnexionHttp::VerbesParDefaut(), A.Persistance,
                          A.CheminJournaux, {}, nullptr, A.ParametresPublication, A.ListeJournaux,
                          MCJ_DistanceSurOption, A.Attente),
      FServeurEspaces(A.ServeurEspaces) {
    FAdministration = std::make_unique<TAdministrationADistanceHalvane>(
        CNomServeurAdministration, A.Extensions, A.CheminJournaux, A.NotifieurMessages, &FConteneurProjets,
        A.EspaceDeNoms,
        A.ExtensionsApplication ? *A.ExtensionsApplication : TSingletonDictionnaireExtensions::GetDictionnaireExtensions(),
        std::move(A.Interlocuteurs), A.JournalExceptions);
}

TAdministrationHttpHalvane::~TAdministrationHttpHalvane() {
    if (FServeur && FAdministration)
        FAdministration->LibererServeur(*FServeur);
}

void TAdministrationHttpHalvane::AfterConstruction() {
    TGestionServeurHttp::AfterConstruction();
    FAdministration->ApresConstruction();
}

void TAdministrationHttpHalvane::EcrireHistorique(const std::string& ATitre, const std::string& ATexte) {
    FAdministration->EcrireHistorique(ATitre, ATexte);
}

void TAdministrationHttpHalvane::InstancierJournaux(const std::string& ADossier) {
    FAdministration->InstancierJournaux(ADossier);
}

void TAdministrationHttpHalvane::AjouterAiguillages() {
    FAdministration->AjouterAiguillages(*FAiguilleur);
    FAiguilleur->AjouterLien(GRH_Get, CPageConsoleAdministration,
                             Creer<TTraitementRequeteAdministrationADistance>(
                                 CTitreConsoleAdministration, "AdministrationServeurHttp", CNomServeurAdministration,
                                 FConteneurProjets, true, false));
    if (FServeurEspaces) {
        const std::string route = std::string(CNomServeurEspaces) + "/";
        FAiguilleur->AjouterLien(GRH_Get, route + "ConnexionsEnCours.xml",
                                 FServeurEspaces->CreerTraitementConnexionsEnCours());
        FAiguilleur->AjouterLien(GRH_Get, route + "EtatSessions", FServeurEspaces->CreerTraitementEtatSessions());
        if (TRef<IBlackListServeurHttp> b = FServeurEspaces->GetBlackList())
            FAiguilleur->AjouterLien(GRH_Get, route + "BlacklistEnCours.xml",
                                     Creer<TTraitementRequeteBlacklistEnCours>(b));
    }
}

void TAdministrationHttpHalvane::CreerServeur() {
    TGestionServeurHttp::CreerServeur();
    FAdministration->CreerServeur(*FServeur, *FAiguilleur);
}

void TAdministrationHttpHalvane::LibererServeur() {
    if (FServeur)
        FAdministration->LibererServeur(*FServeur);
    TGestionServeurHttp::LibererServeur();
}

} // namespace qv
