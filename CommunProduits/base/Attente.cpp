#include "CommunProduits/base/Attente.h"

#include "CommunProduits/base/ErreursSysteme.h"

#include "platform/boucle/Horloge.h"

#include <cmath>

namespace qv {

namespace {

// Milliseconds from 1601-01-01 to 1970-01-01.
constexpr int64_t cDecalage1601A1970 = 11644473600000;
// Days from 1601-01-01 to the date-time origin 1899-12-30.
constexpr int64_t cJours1601A1899 = 109205;
constexpr int64_t cMillisecondesParJour = 86400000;

int64_t DivisionPlancher(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Restores a wait's counters on every exit, exceptions included.
class TRestaurationAttente {
public:
    TRestaurationAttente(std::atomic<int32_t>& ACompteur, int64_t& ADelai) noexcept
        : FCompteur(ACompteur), FDelai(ADelai), FAncienDelai(ADelai) {
        FCompteur.fetch_add(1, std::memory_order_relaxed);
    }
    ~TRestaurationAttente() {
        FCompteur.fetch_sub(1, std::memory_order_relaxed);
        FDelai = FAncienDelai;
    }
    TRestaurationAttente(const TRestaurationAttente&) = delete;
    TRestaurationAttente& operator=(const TRestaurationAttente&) = delete;

private:
    std::atomic<int32_t>& FCompteur;
    int64_t& FDelai;
    int64_t FAncienDelai;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Clocks

int64_t LireCompteurMillisecondes() noexcept {
    return plateforme::CompteurMonotoneMillisecondes();
}

int64_t LireHorlogeSystemeMillisecondes() noexcept {
    return plateforme::HorlogeUtcMillisecondes() + cDecalage1601A1970;
}

int64_t CompteurVersHorloge(int64_t ACompteur) noexcept {
    return ACompteur + LireHorlogeSystemeMillisecondes() - LireCompteurMillisecondes();
}

int64_t HorlogeVersCompteur(int64_t AHorloge) noexcept {
    return AHorloge + LireCompteurMillisecondes() - LireHorlogeSystemeMillisecondes();
}

double HorlogeVersDateHeure(int64_t AHorloge, bool AEnUtc) noexcept {
    if (!AEnUtc) {
        int64_t secondesUnix = DivisionPlancher(AHorloge - cDecalage1601A1970, 1000);
        AHorloge += plateforme::DecalageLocalALInstantUtc(secondesUnix) * 1000;
    }
    return static_cast<double>(AHorloge) / cMillisecondesParJour - cJours1601A1899;
}

int64_t DateHeureVersHorloge(double ADateHeure, bool AEnUtc) noexcept {
    auto horloge = static_cast<int64_t>(std::llround((ADateHeure + cJours1601A1899) * cMillisecondesParJour));
    if (!AEnUtc) {
        int64_t secondesLocales = DivisionPlancher(horloge - cDecalage1601A1970, 1000);
        horloge -= plateforme::DecalageDeLHeureLocale(secondesLocales) * 1000;
    }
    return horloge;
}

int64_t FileTimeVersHorloge(int64_t AFileTime) noexcept {
    return AFileTime / 10000;
}

int64_t DateHeureVersCompteur(double ADateHeure, bool AEnUtc) noexcept {
    return HorlogeVersCompteur(DateHeureVersHorloge(ADateHeure, AEnUtc));
}

int64_t DelaiPourAttente(int64_t ADelai) noexcept {
    return ADelai > 0 ? ADelai : DelaiAttenteInfini;
}

// ---------------------------------------------------------------------------------------------
// TAttenteBloquante

TAttenteBloquante::TAttenteBloquante(bool ALiberationAutomatique)
    : TImplementeAttente(ALiberationAutomatique) {
    if (int code = FEvenement.Erreur())
        throw CreerExceptionAvecMessage(
            "Échec de la création d'un événement de synchronisation (CreateEvent, 0x%0:.8x) : %1:s",
            static_cast<uint32_t>(code), "eventfd");
}

void TAttenteBloquante::Reveiller() {
    FEvenement.Signaler();
}

void TAttenteBloquante::ActiverReveilSurInactiviteLongue() {
    FCompteurActivationsReveilSurInactiviteLongue.fetch_add(1, std::memory_order_relaxed);
}

void TAttenteBloquante::DesactiverReveilSurInactiviteLongue() {
    FCompteurActivationsReveilSurInactiviteLongue.fetch_sub(1, std::memory_order_relaxed);
}

void TAttenteBloquante::EvaluerAttente(bool& AAttendre, bool& AVerifier) {
    AAttendre = true;
    AVerifier = false;
}

bool TAttenteBloquante::BloquerSurEvenement(int64_t ADelai) {
    return FEvenement.Attendre(ADelai);
}

void TAttenteBloquante::Attendre(IConditionFinDAttente* ACondition, int64_t ADelaiMaxAvantVerif) {
    if (!ACondition)
        return;
    TRestaurationAttente restauration(FCompteurAttentesEnCours, FDelaiMaxAvantVerif);
    if (ADelaiMaxAvantVerif != 0 && (FDelaiMaxAvantVerif == 0 || FDelaiMaxAvantVerif > ADelaiMaxAvantVerif))
        FDelaiMaxAvantVerif = ADelaiMaxAvantVerif;
    while (!ACondition->EstAtteinte(false, false)) {
        bool attendre = true;
        bool verifier = false;
        EvaluerAttente(attendre, verifier);
        if (verifier && ACondition->EstAtteinte(false, true))
            break;
        if (!attendre)
            continue;
        int64_t periode = FDelaiMaxAvantVerif;
        if (FCompteurActivationsReveilSurInactiviteLongue.load(std::memory_order_relaxed) > 0 &&
            (periode == 0 || periode > DelaiReveilSurInactiviteLongue))
            periode = DelaiReveilSurInactiviteLongue;
        BloquerSurEvenement(DelaiPourAttente(periode));
    }
}

// ---------------------------------------------------------------------------------------------

TConditionAttenteDelai::TConditionAttenteDelai(int64_t ADelai)
    : Echeance(LireCompteurMillisecondes() + ADelai) {}

bool TConditionAttenteDelai::EstAtteinte(bool AArretEnCours, bool) {
    if (!Atteinte)
        Atteinte = AArretEnCours || Echeance < LireCompteurMillisecondes();
    return Atteinte;
}

void AttendreDelai(IAttente* AAttente, int64_t ADelai, int64_t ADelaiMaxAvantVerif) {
    if (ADelai == 0 || !AAttente)
        return;
    TRef<IConditionFinDAttente> condition = Creer<TConditionAttenteDelai>(ADelai);
    AAttente->Attendre(condition.Get(), ADelaiMaxAvantVerif != 0 ? ADelaiMaxAvantVerif : ADelai);
}

EAbort CreerExceptionArretApplication() {
    return EAbort(SArretApplicationEnCours);
}

} // namespace qv
