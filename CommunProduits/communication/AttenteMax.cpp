#include "CommunProduits/communication/AttenteMax.h"

#include <chrono>

namespace qv {

namespace {
int64_t TickCount() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void TGestionAttenteMaxInterlocuteur::AjouterEchange(TInterlocuteur* AInterlocuteur, const TGuid& AIdSource,
                                                     const TGuid& AIdCible, int32_t AIdEchange,
                                                     uint32_t AAutorisations) {
    if (FInterruptionEnCours)
        throw Exception(SInterruptionEnCours);
    FEchanges.push_back({TRef<TInterlocuteur>(AInterlocuteur), AIdSource, AIdCible, AIdEchange, AAutorisations});
    if (FEchanges.size() == 1)
        Demarrer();
}

void TGestionAttenteMaxInterlocuteur::RetirerEchange(TInterlocuteur* AInterlocuteur, int32_t AIdEchange) {
    for (auto it = FEchanges.begin(); it != FEchanges.end(); ++it)
        if (it->Interlocuteur.Get() == AInterlocuteur && it->IdEchange == AIdEchange) {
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
    std::vector<TEchange> echanges = FEchanges;
    for (const auto& e : echanges)
        e.Interlocuteur->InterrompreAttente(e.IdSource, e.IdCible, e.IdEchange, e.Autorisations, AMessage);
}

void TTimeoutInterlocuteur::Demarrer() {
    TGestionAttenteMaxInterlocuteur::Demarrer();
    FEcheance = FDuree == 0 ? INT64_MAX : TickCount() + FDuree;
}

void TTimeoutInterlocuteur::Verifier() {
    if (EstActif() && FEcheance != INT64_MAX && FEcheance < TickCount())
        InterrompreEchanges(SDureeMaximaleDepassee);
}

} // namespace qv
