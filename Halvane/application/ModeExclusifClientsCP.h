#pragma once
// This server is one client of the data server among others: while another client holds the
// exclusive mode it switches to temporary consultation, and back when the mode ends; validated
// changes also send its link back to the logged-in state, which reloads the base.
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/TraitementDiffere.h"
#include "CommunProduits/communication/ModeExclusifEvenements.h"

#include <memory>
#include <string_view>

namespace qv {

// Sends the data-server link's state machine back to its logged-in state.
struct IAbstractionMachineAEtatsPourME : virtual IInterface {
    QV_INTERFACE("{B2AD24BD-662E-41F8-823B-F6F9B672CC88}");
    virtual void PasserEtatLogue() = 0;
};

// What the switch needs of the client link to the data server.
struct IClientServeurDonneesME : virtual IInterface {
    QV_INTERFACE("{63AA57EC-065B-42D5-A750-AC5D3DEB401D}");
    // The connector is active.
    virtual bool EstActif() = 0;
    // This program's own peer towards the data server (the registered peer of kind 2, else the
    // first peer of kind 2 reached through the registered peer of kind 1): false when none.
    virtual bool IdInterlocuteurPropre(TGuid& AId) = 0;
};

class TAbonneChangementModeExclusifClientsCP : public TAbonneChangementModeExclusif {
public:
    TAbonneChangementModeExclusifClientsCP(TGestionnaireInvocateursMultiples& AGestionnaireEvenements,
                                           TRef<IAttente> AAttente, TRef<IClientServeurDonneesME> AGestionClient,
                                           TRef<IAutorisationFonctionnelle> AAutorisationFonctionnelle,
                                           TRef<IGestionTraitementDiffere> AGestionTraitementDiffere,
                                           TRef<ICustomJournal> AJournalModeExclusif,
                                           TRef<IAbstractionMachineAEtatsPourME> AAbstractionMachineAEtatsPourME);
    ~TAbonneChangementModeExclusifClientsCP() override;

    void SurChangementModeExclusif(bool aModeExclusif, TypeGenreApplicationVantrel aGenreApplication,
                                   bool aModificationsValidees, TypeActionExclusive aAction,
                                   TGuid AIdInterlocuteurClientDemandeur, uint32_t aIdentUtilisateurDemandeur) override;

    virtual void SurModeExclusifDemandeParCeClient(bool, TypeGenreApplicationVantrel) {}
    virtual void SurConsultationTemporaireAppliquee(bool, bool, TypeActionExclusive, uint32_t) {}
    virtual void SurModeExclusifServeurDonnees(bool, bool, TypeActionExclusive) {}
    // No blocking wait is in progress.
    virtual bool ExecutionPossible();

    void SurChangementModeExclusifSubit(bool aModeExclusif, TypeGenreApplicationVantrel aGenreApplication,
                                        bool aModificationsValidees, TypeActionExclusive aAction,
                                        uint32_t aIdentUtilisateurDemandeur);
    int32_t CompteurExecutionPossible() const noexcept { return FCompteurExecutionPossible; }

private:
    friend class TTraitementSurChangementModeExclusifSubit;
    void Journaliser(std::string_view ALigne);

    TRef<ICustomJournal> FJournalModeExclusif;
    TRef<IClientServeurDonneesME> FGestionClient;
    TRef<IAutorisationFonctionnelle> FAutorisationFonctionnelle;
    TRef<IGestionTraitementDiffere> FGestionTraitementDiffere;
    TRef<IAbstractionMachineAEtatsPourME> FAbstractionMachineAEtatsPourME;
    TRef<IAttente> FAttente;
    // Shared with the deferred switches, emptied when this object goes: a switch still pending
    // then drops itself.
    std::shared_ptr<TAbonneChangementModeExclusifClientsCP*> FVivant;
    bool FAncienModeModification = false;
    int32_t FCompteurExecutionPossible = 0;
};

// A switch that came during a blocking wait, applied at the first idle pass outside one.
class TTraitementSurChangementModeExclusifSubit final : public TTraitementDiffere {
public:
    TTraitementSurChangementModeExclusifSubit(std::shared_ptr<TAbonneChangementModeExclusifClientsCP*> AAbonne, bool aModeExclusif,
                                              TypeGenreApplicationVantrel aGenreApplication,
                                              bool aModificationsValidees, TypeActionExclusive aAction,
                                              uint32_t aIdentUtilisateurDemandeur);
    bool Executer() override;
    uint8_t GetEtat(bool AQuitter) override;

private:
    std::shared_ptr<TAbonneChangementModeExclusifClientsCP*> FAbonne;
    bool FModeExclusif;
    TypeGenreApplicationVantrel FGenreApplication;
    bool FModificationsValidees;
    TypeActionExclusive FAction;
    uint32_t FIdentUtilisateurDemandeur;
};

} // namespace qv
