#include "Halvane/application/ModeExclusifClientsCP.h"

#include <string>

namespace qv {

TAbonneChangementModeExclusifClientsCP::TAbonneChangementModeExclusifClientsCP(
    TGestionnaireInvocateursMultiples& AGestionnaireEvenements, TRef<IAttente> AAttente,
    TRef<IClientServeurDonneesME> AGestionClient, TRef<IAutorisationFonctionnelle> AAutorisationFonctionnelle,
    TRef<IGestionTraitementDiffere> AGestionTraitementDiffere, TRef<ICustomJournal> AJournalModeExclusif,
    TRef<IAbstractionMachineAEtatsPourME> AAbstractionMachineAEtatsPourME)
    : TAbonneChangementModeExclusif(AGestionnaireEvenements, AbonnementME(ACME_ModeExclusif)),
      FJournalModeExclusif(std::move(AJournalModeExclusif)), FGestionClient(std::move(AGestionClient)),
      FAutorisationFonctionnelle(std::move(AAutorisationFonctionnelle)),
      FGestionTraitementDiffere(std::move(AGestionTraitementDiffere)),
      FAbstractionMachineAEtatsPourME(std::move(AAbstractionMachineAEtatsPourME)), FAttente(std::move(AAttente)),
      FVivant(std::make_shared<TAbonneChangementModeExclusifClientsCP*>(this)) {}

TAbonneChangementModeExclusifClientsCP::~TAbonneChangementModeExclusifClientsCP() { *FVivant = nullptr; }

namespace {
constexpr const char* NomTraitementDiffere = "TTraitementSurChangementModeExclusifSubit";
}

void TAbonneChangementModeExclusifClientsCP::Journaliser(std::string_view ALigne) {
    if (FJournalModeExclusif)
        FJournalModeExclusif->Tracer(ALigne);
}

bool TAbonneChangementModeExclusifClientsCP::ExecutionPossible() {
    ++FCompteurExecutionPossible;
    return !FAttente || !FAttente->EstEnAttente();
}

void TAbonneChangementModeExclusifClientsCP::SurChangementModeExclusif(
    bool aModeExclusif, TypeGenreApplicationVantrel aGenreApplication, bool aModificationsValidees,
    TypeActionExclusive aAction, TGuid AIdInterlocuteurClientDemandeur, uint32_t aIdentUtilisateurDemandeur) {
    if (aGenreApplication == GAI_ServeurDonnees)
        SurModeExclusifServeurDonnees(aModeExclusif, aModificationsValidees, aAction);
    TGuid propre;
    if (FGestionClient && FGestionClient->IdInterlocuteurPropre(propre) && propre == AIdInterlocuteurClientDemandeur) {
        // The requester keeps the base: no switch.
        SurModeExclusifDemandeParCeClient(aModeExclusif, aGenreApplication);
        return;
    }
    FCompteurExecutionPossible = 0;
    // A switch still deferred goes first: the notifications are applied in their order.
    const bool enFile = FGestionTraitementDiffere && FGestionTraitementDiffere->TraitementEnAttente(NomTraitementDiffere);
    if (!enFile && ExecutionPossible()) {
        SurChangementModeExclusifSubit(aModeExclusif, aGenreApplication, aModificationsValidees, aAction,
                                       aIdentUtilisateurDemandeur);
        return;
    }
    // Not inside a nested message loop: after the wait, in the order of the notifications.
    Journaliser("Execution impossible. -> Création du traitement différé !");
    FGestionTraitementDiffere->AjouterTraitement(
        Creer<TTraitementSurChangementModeExclusifSubit>(FVivant, aModeExclusif, aGenreApplication, aModificationsValidees,
                                                         aAction, aIdentUtilisateurDemandeur)
            .Get(),
        false);
}

void TAbonneChangementModeExclusifClientsCP::SurChangementModeExclusifSubit(
    bool aModeExclusif, TypeGenreApplicationVantrel aGenreApplication, bool aModificationsValidees,
    TypeActionExclusive aAction, uint32_t aIdentUtilisateurDemandeur) {
    if (!FGestionClient || !FGestionClient->EstActif()) {
        Journaliser("TAbonneChangementModeExclusifClientsCP.SurChangementModeExclusifSubit () cas pathologique 2 : "
                    "Client TCP non actif !");
        return;
    }
    if (aGenreApplication == GAI_Client) {
        Journaliser("TAbonneChangementModeExclusifClientsCP.SurChangementModeExclusifSubit () cas pathologique 3 : "
                    "Notification modification ME Client !");
        return;
    }
    Journaliser("SurChangementModeExclusifSubit () Compteur tests execution possible : " +
                std::to_string(FCompteurExecutionPossible));
    bool modification;
    if (aModeExclusif) {
        FAncienModeModification = FAutorisationFonctionnelle->GetNiveau() == nafModification;
        FAutorisationFonctionnelle->SetConsultationTemporaire(true);
        FAutorisationFonctionnelle->SetNiveau(nafConsultation);
        Journaliser("Entrée en consultation temporaire.");
        SurConsultationTemporaireAppliquee(true, aModificationsValidees, aAction, aIdentUtilisateurDemandeur);
        modification = false;
    } else {
        FAutorisationFonctionnelle->SetConsultationTemporaire(false);
        FAutorisationFonctionnelle->SetNiveau(FAncienModeModification ? nafModification : nafConsultation);
        Journaliser("Sortie de la consultation temporaire.");
        SurConsultationTemporaireAppliquee(false, aModificationsValidees, aAction, aIdentUtilisateurDemandeur);
        if (aModificationsValidees) {
            Journaliser("Sortie du mode exclusif en validant : Passage à l'état \"logué\" !");
            if (FAbstractionMachineAEtatsPourME)
                FAbstractionMachineAEtatsPourME->PasserEtatLogue();
        } else
            Journaliser("Sortie du mode exclusif sans valider : Pas de changement d'état !");
        modification = FAncienModeModification;
        FAncienModeModification = false;
    }
    if (auto* i = GestionnaireEvenements().InvocateurExistant<TNotifBasculeConsult>())
        i->Invoquer(modification);
    if (auto* i = GestionnaireEvenements().InvocateurExistant<TEvenementApplicationConsequenceChangementModeExclusif>())
        i->Invoquer();
}

// --- Deferred switch -----------------------------------------------------------------------------

TTraitementSurChangementModeExclusifSubit::TTraitementSurChangementModeExclusifSubit(
    std::shared_ptr<TAbonneChangementModeExclusifClientsCP*> AAbonne, bool aModeExclusif,
    TypeGenreApplicationVantrel aGenreApplication,
    bool aModificationsValidees, TypeActionExclusive aAction, uint32_t aIdentUtilisateurDemandeur)
    : TTraitementDiffere(NomTraitementDiffere), FAbonne(std::move(AAbonne)), FModeExclusif(aModeExclusif),
      FGenreApplication(aGenreApplication), FModificationsValidees(aModificationsValidees), FAction(aAction),
      FIdentUtilisateurDemandeur(aIdentUtilisateurDemandeur) {}

bool TTraitementSurChangementModeExclusifSubit::Executer() {
    if (*FAbonne)
        (*FAbonne)->SurChangementModeExclusifSubit(FModeExclusif, FGenreApplication, FModificationsValidees, FAction,
                                            FIdentUtilisateurDemandeur);
    return true;
}

uint8_t TTraitementSurChangementModeExclusifSubit::GetEtat(bool AQuitter) {
    if (AQuitter || !*FAbonne)
        return etdAbandonner;
    return (*FAbonne)->ExecutionPossible() ? etdExecuter : etdAttendre;
}

} // namespace qv
