#include "CommunProduits/base/Progression.h"

#include "CommunProduits/base/AleatoireCodes.h"

#include <algorithm>
#include <limits>

namespace qv {

namespace {

TQVPatienceOptions SansInterruption(TQVPatienceOptions AOptions) {
    AOptions.Exclure(QVPOAvecInterruption);
    return AOptions;
}

} // namespace

TProgressionFabriqueAsync::TProgressionFabriqueAsync(TRef<IFabriqueProgressionAsync> AFabrique,
                                                     TQVPatienceOptions AOptions, const std::string& ACaption,
                                                     TLectureCompteurMillisecondes ACompteur)
    : FIdentifiant(*TGuid::TryParse(TQVFactoryGUID::CreateGUID())), FFabrique(std::move(AFabrique)),
      FCompteur(ACompteur ? ACompteur : LireCompteurMillisecondes), FOptions(AOptions) {
    if (!FFabrique)
        throw EArgumentException("Aucune fabrique d'affichage de progression.");
    FFabriqueLocale = Supports<IFabriqueProgressionAsyncLocale>(FFabrique);
    // Nobody could ask for the interruption.
    if (!FFabriqueLocale)
        FOptions = SansInterruption(FOptions);
    FFabrique->Instancier(FIdentifiant, FOptions, ACaption);
}

TProgressionFabriqueAsync::~TProgressionFabriqueAsync() {
    try {
        FFabrique->Liberer(FIdentifiant);
    } catch (...) {
    }
}

bool TProgressionFabriqueAsync::EstInterrompu() {
    return FAffiche && FFabriqueLocale && FFabriqueLocale->Interruption(FIdentifiant);
}

void TProgressionFabriqueAsync::NettoyerInterruption() {
    if (FFabriqueLocale)
        FFabriqueLocale->NettoyerInterruption(FIdentifiant);
}

void TProgressionFabriqueAsync::SetTitre(const std::string& ATexte) {
    FFabrique->SetChangeTitre(FIdentifiant, ATexte);
}

void TProgressionFabriqueAsync::SetTexteInfo(const std::string& ATexte) {
    FFabrique->SetTexteInfo(FIdentifiant, ATexte);
}

void TProgressionFabriqueAsync::SetValeur(int32_t AValeur) {
    bool urgent = false;
    if (!FOptions.Contient(QVPOInfinie)) {
        if (AValeur <= FValeurMin) {
            AValeur = FValeurMin;
            urgent = true;
        } else if (AValeur >= FValeurMax) {
            AValeur = FValeurMax;
            urgent = true;
        }
    }
    FValeur = AValeur;
    if (AValeur == FDerniereValeurEnvoyee)
        return;
    const int64_t maintenant = FCompteur();
    // Kept in FValeur: it goes with a later update.
    if (!urgent && maintenant < FProchainEnvoi)
        return;
    FProchainEnvoi = maintenant + CDelaiEnvoiProgression;
    FDerniereValeurEnvoyee = AValeur;
    FFabrique->SetValeur(FIdentifiant, AValeur);
}

int32_t TProgressionFabriqueAsync::GetValeurMin() {
    return FOptions.Contient(QVPOInfinie) ? 0 : FValeurMin;
}

void TProgressionFabriqueAsync::SetValeurMin(int32_t AValeurMin) {
    if (FOptions.Contient(QVPOInfinie) || AValeurMin == FValeurMin)
        return;
    FValeurMin = AValeurMin;
    if (FValeur < AValeurMin)
        FValeur = AValeurMin;
    FFabrique->SetValeurMin(FIdentifiant, AValeurMin);
}

int32_t TProgressionFabriqueAsync::GetValeurMax() {
    return FOptions.Contient(QVPOInfinie) ? std::numeric_limits<int32_t>::max() : FValeurMax;
}

void TProgressionFabriqueAsync::SetValeurMax(int32_t AValeurMax) {
    if (FOptions.Contient(QVPOInfinie) || AValeurMax == FValeurMax)
        return;
    FValeurMax = AValeurMax;
    if (FValeur > AValeurMax)
        FValeur = AValeurMax;
    FFabrique->SetValeurMax(FIdentifiant, AValeurMax);
}

void TProgressionFabriqueAsync::Avancer(int32_t Pas) {
    // Saturates instead of overflowing.
    const int64_t v = FOptions.Contient(QVPODecroissant) ? int64_t{FValeur} - Pas : int64_t{FValeur} + Pas;
    SetValeur(static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
}

void TProgressionFabriqueAsync::SetOptions(TQVPatienceOptions AOptions) {
    if (!FFabriqueLocale)
        AOptions = SansInterruption(AOptions);
    if (AOptions == FOptions)
        return;
    FOptions = AOptions;
    FFabrique->SetOptions(FIdentifiant, AOptions);
}

TRectEcran TProgressionFabriqueAsync::GetScreenRect() {
    return FFabriqueLocale ? FFabriqueLocale->GetScreenRect(FIdentifiant) : TRectEcran{};
}

void TProgressionFabriqueAsync::Afficher() {
    if (FAffiche)
        return;
    FAffiche = true;
    FFabrique->Afficher(FIdentifiant);
}

void TProgressionFabriqueAsync::Masquer() {
    if (!FAffiche)
        return;
    FAffiche = false;
    FFabrique->Masquer(FIdentifiant);
}

// ---------------------------------------------------------------------------------------------

TRef<IProgression> TFabriqueProgression::CreerProgression(TQVPatienceOptions AOptions,
                                                          const std::string& ACaption) {
    return Creer<TProgressionFabriqueAsync>(FFabrique, AOptions, ACaption, FCompteur);
}

TRef<IFabriqueProgression> CreerFabriqueProgression(TRef<IFabriqueProgressionAsync> AFabrique) {
    return Creer<TFabriqueProgression>(std::move(AFabrique));
}

TRef<IProgression> CreerProgressionFabriqueAsync(TRef<IFabriqueProgressionAsync> AFabrique,
                                                 TQVPatienceOptions AOptions, const std::string& ACaption) {
    return Creer<TProgressionFabriqueAsync>(std::move(AFabrique), AOptions, ACaption);
}

} // namespace qv
