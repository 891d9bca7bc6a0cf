#include "web-server/core/TachePlanifiee.h"

#include "CommunProduits/base/Attente.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {
constexpr double CMargeEcheance = 0.000001; // day
} // namespace

TDateTime DateHeureLocaleActuelle() noexcept {
    return HorlogeVersDateHeure(LireHorlogeSystemeMillisecondes(), false);
}

// Registered with the shared service in place of the task: it holds the task without counting
// it, so that the service's reference does not keep the task alive.
class TTachePlanifiee::TDelegue : public TImplemente<TObjetInterfacable, ITachePlanifieeMin> {
public:
    explicit TDelegue(TTachePlanifiee* ATache) : FTache(ATache) {}
    void Executer() override { FTache->ExecuterSiEchu(); }

private:
    TTachePlanifiee* FTache;
};

TTachePlanifiee::TTachePlanifiee(bool AAvecServiceCommun, TypeDeclenchementServiceVantrel ADeclenchement,
                                 TLectureDateHeure AMaintenant)
    : FMaintenant(AMaintenant), FDeclenchement(ADeclenchement), FAvecServiceCommun(AAvecServiceCommun) {
    if (FAvecServiceCommun) {
        FDelegue = Creer<TDelegue>(this);
        TSingletonTachesPlanifiees::Ajouter(FDelegue.Get(), FDeclenchement);
    } else if (IApplicationBoucle* boucle = ApplicationBoucle()) {
        FMinuterie = boucle->CreerMinuterie([this] {
            ExecuterSiEchu();
            Replanifier();
        });
    }
}

TTachePlanifiee::~TTachePlanifiee() {
    if (FDelegue)
        TSingletonTachesPlanifiees::Enlever(FDelegue.Get(), FDeclenchement);
}

void TTachePlanifiee::SetDateDebut(TDateTime ADate) {
    FDateDebut = ADate;
    FDateProchaine = ADate;
}

void TTachePlanifiee::SetActif(bool AActif) {
    FActif = AActif;
    if (AActif)
        Replanifier();
    else if (FMinuterie)
        FMinuterie->DefinirIntervalle(0);
}

void TTachePlanifiee::SetExecutionUnique(bool AValeur) {
    FExecutionUnique = AValeur;
    if (AValeur) {
        FPeriode = 0;
        SetActif(true);
    }
}

void TTachePlanifiee::SetExecutionImmediate(bool AValeur) {
    FExecutionImmediate = AValeur;
    if (AValeur) {
        SetActif(true);
        SetExecutionUnique(true);
        SetDateDebut(FMaintenant());
        // Arming came before the start date: a fresh task (no start yet) would keep its timer off.
        Replanifier();
    }
}

bool TTachePlanifiee::ExecuterSiEchu() {
    if (!FActif)
        return false;
    FDateProchaine = std::max(FDateProchaine, FDateDebut);
    if (!(FMaintenant() - FDateProchaine > CMargeEcheance))
        return false;
    TRef<ITachePlanifiee> garde(this); // the task may release its last outside reference
    try {
        Executer();
    } catch (const Exception& e) {
        SurErreur(e);
    }
    if (FPeriode == 0)
        SetActif(false);
    else
        FDateProchaine += std::trunc((FMaintenant() - FDateProchaine) / FPeriode + 1) * FPeriode;
    return true;
}

uint32_t TTachePlanifiee::IntervalleAvecMarge(int64_t ADelaiMs) noexcept {
    const int64_t marge = std::min<int64_t>(60000, (ADelaiMs / 100) * 5);
    return static_cast<uint32_t>(std::clamp<int64_t>(ADelaiMs + marge, 1, UINT32_MAX));
}

void TTachePlanifiee::Replanifier() {
    if (FAvecServiceCommun || !FActif || !(FDateDebut > 0) || !FMinuterie)
        return;
    const TDateTime maintenant = FMaintenant();
    TDateTime delai;
    if (FPeriode == 0 || FDateProchaine == 0)
        delai = 1.0 / 86400;
    else {
        TDateTime prochaine = FDateDebut;
        if (maintenant > prochaine)
            prochaine += std::trunc((maintenant - FDateDebut) / FPeriode + 1) * FPeriode;
        delai = prochaine - maintenant;
        if (delai == 0)
            delai = 1.0 / 86400;
    }
    const int64_t delaiMs = std::llround(delai * CMillisecondesParJour);
    FMinuterie->DefinirIntervalle(0);
    FMinuterie->DefinirIntervalle(IntervalleAvecMarge(delaiMs));
}

uint32_t TTachePlanifiee::IntervalleMinuterie() const {
    return FMinuterie ? FMinuterie->Intervalle() : 0;
}

} // namespace qv
