#include "CommunProduits/communication/AttenteMax.h"

#include "CommunProduits/base/OptionsDynamiques.h"

namespace qv {

namespace {

class TInfoEchangeInterlocuteur : public TImplemente<TObjetInterfacable, IInfoEchangeInterlocuteur> {
public:
    TInfoEchangeInterlocuteur(TInterlocuteur* AInterlocuteur, const TGuid& AIdSource, const TGuid& AIdCible,
                              int32_t AIdEchange, uint32_t AAutorisations)
        : TImplemente(true), FInterlocuteur(AInterlocuteur), FIdSource(AIdSource), FIdCible(AIdCible),
          FIdEchange(AIdEchange), FAutorisations(AAutorisations) {}
    TInterlocuteur* GetInterlocuteur() override { return FInterlocuteur.Get(); }
    int32_t GetIdEchange() override { return FIdEchange; }
    void Interrompre(const std::string& AMessage) override {
        FInterlocuteur->InterrompreAttente(FIdSource, FIdCible, FIdEchange, FAutorisations, AMessage);
    }

private:
    TRef<TInterlocuteur> FInterlocuteur;
    TGuid FIdSource, FIdCible;
    int32_t FIdEchange;
    uint32_t FAutorisations;
};

class TServiceAttenteMaxInterlocuteur : public TServiceVantrelNonReentrant {
public:
    explicit TServiceAttenteMaxInterlocuteur(TGestionAttenteMaxInterlocuteur& AGestion)
        : TServiceVantrelNonReentrant(true), FGestion(&AGestion) {}
    bool Traiter() override {
        if (FGestion)
            FGestion->Verifier();
        return true;
    }
    void Oublier() noexcept { FGestion = nullptr; }

private:
    TGestionAttenteMaxInterlocuteur* FGestion; // the manager takes the service out before it goes
};

} // namespace

TGestionAttenteMaxInterlocuteur::TGestionAttenteMaxInterlocuteur()
    : TImplemente(true), FService(Creer<TServiceAttenteMaxInterlocuteur>(*this).Get()) {
    TServicesApplication::Ajouter(FService.Get(), dsiIdle, psiIndifferent, false);
}

TGestionAttenteMaxInterlocuteur::~TGestionAttenteMaxInterlocuteur() {
    FService->SetActif(false);
    static_cast<TServiceAttenteMaxInterlocuteur*>(FService.Get())->Oublier();
    TServicesApplication::Enlever(FService.Get());
}

void TGestionAttenteMaxInterlocuteur::AjouterEchange(TInterlocuteur* AInterlocuteur, const TGuid& AIdSource,
                                                     const TGuid& AIdCible, int32_t AIdEchange,
                                                     uint32_t AAutorisations) {
    if (FInterruptionEnCours)
        throw Exception(SInterruptionEnCours);
    FEchanges.push_back(TRef<IInfoEchangeInterlocuteur>(
        Creer<TInfoEchangeInterlocuteur>(AInterlocuteur, AIdSource, AIdCible, AIdEchange, AAutorisations).Get()));
    if (FEchanges.size() == 1)
        Demarrer();
}

void TGestionAttenteMaxInterlocuteur::RetirerEchange(TInterlocuteur* AInterlocuteur, int32_t AIdEchange) {
    for (auto it = FEchanges.begin(); it != FEchanges.end(); ++it)
        if ((*it)->GetInterlocuteur() == AInterlocuteur && (*it)->GetIdEchange() == AIdEchange) {
            FEchanges.erase(it);
            if (FEchanges.empty())
                Arreter();
            return;
        }
}

void TGestionAttenteMaxInterlocuteur::InterrompreEchanges(const std::string& AMessage) {
    if (FInterruptionEnCours)
        return;
    FInterruptionEnCours = true;
    std::vector<TRef<IInfoEchangeInterlocuteur>> echanges = FEchanges;
    for (const auto& e : echanges)
        e->Interrompre(AMessage);
}

void TGestionAttenteMaxInterlocuteur::Demarrer() {
    FService->SetActif(true);
}

void TGestionAttenteMaxInterlocuteur::Arreter() {
    FInterruptionEnCours = false;
    FService->SetActif(false);
}

TTimeoutInterlocuteur::TTimeoutInterlocuteur() : FDuree(OptionsLibrairies.Interlocuteur.DelaiAttenteMax) {}

void TTimeoutInterlocuteur::Demarrer() {
    TGestionAttenteMaxInterlocuteur::Demarrer();
    FEcheance = FDuree == 0 ? INT64_MAX : FCompteur() + FDuree;
}

void TTimeoutInterlocuteur::Verifier() {
    if (FEcheance != INT64_MAX && FEcheance < FCompteur())
        InterrompreEchanges(SDureeMaximaleDepassee);
}

} // namespace qv
