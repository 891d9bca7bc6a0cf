#include "CommunProduits/communication/CallbacksStatutOperation.h"

namespace qv {

namespace {

// The rules a waiter applies to a status not yet known, before the deadline; AEchouer gives the
// failure. True when the wait must stop now.
template <class TEchec>
void AppliquerReglesAttente(bool AArretEnCours, IProgression* AProgression, int64_t AMaintenant, int64_t AEcheance,
                            int64_t AHeureFenetre, TEchec AEchouer) {
    if (AArretEnCours) {
        AEchouer(cCodeEchecArretApplication, SArretApplicationEnCours);
    } else if (AProgression && AProgression->EstAffiche() && AProgression->EstInterrompu()) {
        AProgression->NettoyerInterruption();
        AEchouer(cCodeEchecInterruptionUtilisateur, SInterrompuParUtilisateur);
    } else if (AEcheance < AMaintenant) {
        AEchouer(cCodeEchecDelaiDepasse, SDelaiAttenteDepasse);
    } else if (AProgression && !AProgression->EstAffiche() && AMaintenant >= AHeureFenetre) {
        AProgression->Afficher();
    }
}

} // namespace

TCallbackAvecAttente::TCallbackAvecAttente(TLectureCompteurMillisecondes ACompteur) : FCompteur(ACompteur) {}

void TCallbackAvecAttente::SignalerSucces() {
    FEstUnSucces = true;
    FEstUnEchec = false;
    FEstFait = true;
    FErreur.clear();
}

void TCallbackAvecAttente::SignalerEchec(const std::string& AErreur) {
    SignalerCodeEchec(cCodeEchecSansCode, AErreur);
}

void TCallbackAvecAttente::SignalerCodeEchec(int32_t ACode, const std::string& AErreur) {
    FEstUnSucces = false;
    FEstUnEchec = true;
    FEstFait = true;
    FErreur = AErreur;
    FCodeErreur = ACode;
}

void TCallbackAvecAttente::SurFin(bool, const std::string& AMessage) {
    if (!FEstFait)
        SignalerCodeEchec(cCodeEchecFinSansStatut, AMessage);
}

void TCallbackAvecAttente::PreparerAttente(IProgression* AProgression, int64_t ADelai) {
    const int64_t maintenant = FCompteur();
    FEcheance = maintenant + ADelai;
    FHeureFenetre = maintenant + cDelaiAffichageFenetreAttente;
    FProgression = AProgression;
}

void TCallbackAvecAttente::Attendre(IAttente* AAttente, IProgression* AProgression, int64_t ADelai) {
    PreparerAttente(AProgression, ADelai);
    // The window is ended whatever happens, and the failure raised only after.
    struct TFin {
        TCallbackAvecAttente* Cb;
        ~TFin() {
            if (TRef<IProgression> p = std::move(Cb->FProgression))
                p->Masquer();
        }
    };
    {
        TFin fin{this};
        AAttente->Attendre(this, 0);
    }
    if (FEstUnEchec)
        throw Exception(FErreur);
}

bool TCallbackAvecAttente::EstAtteinte(bool AArretEnCours, bool) {
    if (FEstFait)
        return true;
    AppliquerReglesAttente(AArretEnCours, FProgression.Get(), FCompteur(), FEcheance, FHeureFenetre,
                           [this](int32_t c, const char* m) { SignalerCodeEchec(c, m); });
    return FEstFait;
}

TCallbackEncapsulant::TCallbackEncapsulant(TRef<ICallbackStatutOperation> ACallback,
                                           TLectureCompteurMillisecondes ACompteur)
    : TCallbackAvecAttente(ACompteur), FCallback(std::move(ACallback)) {}

void TCallbackEncapsulant::SignalerSucces() {
    TCallbackAvecAttente::SignalerSucces();
    if (FCallback)
        FCallback->SignalerSucces();
}

void TCallbackEncapsulant::SignalerEchec(const std::string& AErreur) {
    // The base reaches SignalerCodeEchec, which this class does not pass on for this call: the
    // wrapped call-back gets the same operation as this one.
    TCallbackAvecAttente::SignalerCodeEchec(cCodeEchecSansCode, AErreur);
    if (FCallback)
        FCallback->SignalerEchec(AErreur);
}

void TCallbackEncapsulant::SignalerCodeEchec(int32_t ACode, const std::string& AErreur) {
    TCallbackAvecAttente::SignalerCodeEchec(ACode, AErreur);
    if (FCallback)
        FCallback->SignalerCodeEchec(ACode, AErreur);
}

TCallbackAvecAttenteEtProcedures::TCallbackAvecAttenteEtProcedures(TProcEchecCallback AProcEchec,
                                                                   TProcSuccesCallback AProcSucces,
                                                                   TLectureCompteurMillisecondes ACompteur)
    : TCallbackAvecAttente(ACompteur), FProcEchec(std::move(AProcEchec)), FProcSucces(std::move(AProcSucces)) {}

void TCallbackAvecAttenteEtProcedures::SignalerSucces() {
    TCallbackAvecAttente::SignalerSucces();
    if (FProcSucces)
        FProcSucces();
}

void TCallbackAvecAttenteEtProcedures::SignalerCodeEchec(int32_t ACode, const std::string& AErreur) {
    TCallbackAvecAttente::SignalerCodeEchec(ACode, AErreur);
    if (FProcEchec)
        FProcEchec(ACode, AErreur);
}

TRef<ICallbackStatutOperationResult> CreerCallbackAvecProcedures(TProcEchecCallback AProcEchec,
                                                                 TProcSuccesCallback AProcSucces) {
    return Creer<TCallbackAvecAttenteEtProcedures>(std::move(AProcEchec), std::move(AProcSucces));
}

TRef<ICallbackStatutOperationResult> CreerCallbackEncapsulant(TRef<ICallbackStatutOperation> ACallback) {
    return Creer<TCallbackEncapsulant>(std::move(ACallback));
}

TCallbackMultiple::TCallbackMultiple(int64_t ADelai, TRef<IProgression> AProgression,
                                     TLectureCompteurMillisecondes ACompteur)
    : FCompteur(ACompteur), FDelai(ADelai), FProgression(std::move(AProgression)) {
    const int64_t maintenant = FCompteur();
    FEcheance = maintenant + FDelai;
    FHeureFenetre = maintenant + cDelaiAffichageFenetreAttente;
}

void TCallbackMultiple::Ajouter(TRef<ICallbackStatutOperationResult> ACallback) {
    FCallbacks.push_back(std::move(ACallback));
    FEcheance = FCompteur() + FDelai;
    FFait = false;
}

void TCallbackMultiple::SignalerEchecATous(int32_t ACode, const std::string& AErreur) {
    for (const auto& c : FCallbacks)
        if (!c->EstFait())
            c->SignalerCodeEchec(ACode, AErreur);
}

bool TCallbackMultiple::EstAtteinte(bool AArretEnCours, bool) {
    if (FFait)
        return true;
    AppliquerReglesAttente(AArretEnCours, FProgression.Get(), FCompteur(), FEcheance, FHeureFenetre,
                           [this](int32_t c, const char* m) { SignalerEchecATous(c, m); });
    FFait = true;
    for (const auto& c : FCallbacks)
        FFait = FFait && c->EstFait();
    return FFait;
}

} // namespace qv
