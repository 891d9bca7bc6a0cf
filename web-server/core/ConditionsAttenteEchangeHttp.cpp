#include "web-server/core/ConditionsAttenteEchangeHttp.h"

#include "web-server/core/EchangeServeurHttp.h"

namespace qv {

TConditionAttenteEchangeServeurHttp::TConditionAttenteEchangeServeurHttp(int64_t ADelai,
                                                                         TLectureCompteurMillisecondes ACompteur)
    : FCompteur(ACompteur), FEcheance(FCompteur() + (ADelai > 0 ? ADelai : cDelaiAttenteEchangeHttpDefaut)) {}

bool TConditionAttenteEchangeServeurHttp::EstTermine() {
    if (!FActive)
        return false;
    if (!FTermine)
        FTermine = FAnnulee || EstExpiree() || !EstEnAttente();
    return FTermine;
}

bool TConditionAttenteEchangeServeurHttp::EstExpiree() {
    if (!FExpiree)
        FExpiree = FEcheance < FCompteur();
    return FExpiree;
}

TConditionAttenteEchangeConnexionHttp::TConditionAttenteEchangeConnexionHttp(TEchangeServeurHttp* AEchange,
                                                                             int64_t ADelai,
                                                                             TLectureCompteurMillisecondes ACompteur)
    : TConditionAttenteEchangeServeurHttp(ADelai, ACompteur), FEchange(AEchange) {
    // The count is not yet running (before the after-construction step): the exchange's
    // reference is the one that keeps the condition.
    if (FEchange)
        FEchange->SetTraitementEnCours(TRef<IConditionAttenteEchangeServeurHttp>(this));
}

TCallbackCommeConditionAttenteHttp::TCallbackCommeConditionAttenteHttp(int64_t ADelai,
                                                                       TLectureCompteurMillisecondes ACompteur)
    : TImplemente(ADelai, ACompteur) {}

void TCallbackCommeConditionAttenteHttp::SignalerSucces() {
    FEnAttente = false;
    FSucces = true;
    MarquerTermine();
}

void TCallbackCommeConditionAttenteHttp::SignalerEchec(const std::string& AMessage) {
    SignalerCodeEchec(cCodeEchecSansCode, AMessage);
}

void TCallbackCommeConditionAttenteHttp::SignalerCodeEchec(int32_t ACode, const std::string& AMessage) {
    FEnAttente = false;
    FEchec = true;
    FCodeErreur = ACode;
    FMessage = AMessage;
}

void TCallbackCommeConditionAttenteHttp::SurFin(bool AInterrompu, const std::string& AMessage) {
    FEchangeTermine = true;
    FEnAttente = false;
    if (!AInterrompu)
        return;
    if (!FEchec) {
        FEchec = true;
        FCodeErreur = cCodeEchecFinSansStatut;
    }
    FMessage += AMessage;
    FSucces = false;
}

void TCallbackCommeConditionAttenteHttp::SignalerFinEchange() {
    TConditionAttenteEchangeServeurHttp::SignalerFinEchange();
    FEchangeTermine = true;
}

} // namespace qv
