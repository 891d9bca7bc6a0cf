#include "Halvane/application/NotificateurMajProgrammee.h"

#include "CommunProduits/base/Attente.h"

#include <chrono>
#include <ctime>

namespace qv {

THorlogeMajProgrammee THorlogeMajProgrammee::Systeme() {
    return {[] {
                return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::system_clock::now().time_since_epoch())
                                                .count());
            },
            [] { return LireCompteurMillisecondes(); }};
}

int64_t ProchaineOccurrenceHeureLocale(int64_t AInstant, int32_t AHeureMaj) {
    const std::time_t secondes = static_cast<std::time_t>(AInstant / 1000);
    std::tm local{};
    localtime_r(&secondes, &local);
    // mktime places the minutes past midnight on the wall clock of that day, daylight saving
    // included.
    const auto aHeure = [&](int32_t AJoursEnPlus) {
        std::tm c = local;
        c.tm_mday += AJoursEnPlus;
        c.tm_hour = 0;
        c.tm_min = AHeureMaj;
        c.tm_sec = 0;
        c.tm_isdst = -1;
        return static_cast<int64_t>(std::mktime(&c)) * 1000;
    };
    const int64_t aujourdhui = aHeure(0);
    return AInstant < aujourdhui ? aujourdhui : aHeure(1);
}

// The check at every idle pass of the main loop.
class TNotificateurMajProgrammee::TService : public TServiceVantrelNonReentrant {
public:
    explicit TService(TNotificateurMajProgrammee& ANotificateur) : FNotificateur(&ANotificateur) {}
    bool Traiter() override {
        if (FNotificateur)
            FNotificateur->VerifierMajProgrammee();
        return true;
    }
    void Detacher() noexcept { FNotificateur = nullptr; }

private:
    TNotificateurMajProgrammee* FNotificateur;
};

TNotificateurMajProgrammee::TNotificateurMajProgrammee(THorlogeMajProgrammee AHorloge, bool AAvecService)
    : FHorloge(std::move(AHorloge)) {
    if (!AAvecService)
        return;
    TRef<TService> service = Creer<TService>(*this);
    FService = TRef<IServiceVantrel>(service.Get());
    TServicesApplication::Ajouter(FService.Get(), dsiIdle, psiIndifferent, true);
}

TNotificateurMajProgrammee::~TNotificateurMajProgrammee() {
    if (!FService)
        return;
    FService->SetActif(false);
    TServicesApplication::Enlever(FService.Get());
    static_cast<TService*>(FService.Get())->Detacher();
}

void TNotificateurMajProgrammee::SetProchaineMaj(uint8_t AProduit, uint8_t AGenreApplication,
                                                 const TypeVersion& AVersion, int32_t AHeureMaj) {
    FVersion = AVersion;
    if (AHeureMaj == FHeureMaj)
        return;
    AnnulerMaj();
    FProduit = static_cast<TypeProduitVantrel>(AProduit);
    FGenreApp = static_cast<TypeGenreApplicationVantrel>(AGenreApplication);
    FHeureMaj = AHeureMaj;
    if (AHeureMaj == -1)
        return;
    const int64_t maintenant = FHorloge.Instant();
    FCompteurProchaineMaj = FHorloge.Compteur() + (ProchaineOccurrenceHeureLocale(maintenant, AHeureMaj) - maintenant);
}

void TNotificateurMajProgrammee::AnnulerMaj() {
    FHeureMaj = -1;
    for (TypeNatureDelaiAvantMaj n : {ndmDelaiLong, ndmDelaiCourt})
        if (FNotifie[n]) {
            FNotifierMajAnnulee = true;
            FNotifie[n] = false;
        }
}

bool TNotificateurMajProgrammee::NatureDe(int64_t ARestant, TypeNatureDelaiAvantMaj& ANature) {
    for (TypeNatureDelaiAvantMaj n : {ndmDelaiCourt, ndmDelaiLong})
        if (CSeuilsDelaiAvantMajMs[n] >= ARestant) {
            ANature = n;
            return true;
        }
    return false;
}

void TNotificateurMajProgrammee::VerifierMajProgrammee() {
    if (FHeureMaj != -1) {
        const int64_t restant = Restant();
        TypeNatureDelaiAvantMaj nature;
        if (restant <= -CLimiteAnnulationMajMs) {
            AnnulerMaj();
        } else if (NatureDe(restant, nature) && !FNotifie[nature]) {
            // Marked first: a subscriber that raises does not get the notice again.
            FNotifie[nature] = true;
            FNotifierMajAnnulee = false;
            if (FAbonne)
                FAbonne->SurMajProgrammee(FProduit, FGenreApp, FVersion, static_cast<int32_t>(restant / 1000),
                                          nature);
        }
    }
    if (FNotifierMajAnnulee) {
        FNotifierMajAnnulee = false;
        if (FAbonne)
            FAbonne->SurMajAnnulee();
    }
}

bool TNotificateurMajProgrammee::MajProgrammee(TypeProduitVantrel& AProduit, TypeGenreApplicationVantrel& AGenreApp,
                                               TypeVersion& AVersion, int32_t& ANbSecondesAvantMaj,
                                               TypeNatureDelaiAvantMaj& ANatureDelai) {
    AVersion = {};
    if (FHeureMaj == -1)
        return false;
    const int64_t restant = Restant();
    TypeNatureDelaiAvantMaj nature;
    if (restant <= -CLimiteAnnulationMajMs || !NatureDe(restant, nature))
        return false;
    AProduit = FProduit;
    AGenreApp = FGenreApp;
    AVersion = FVersion;
    ANbSecondesAvantMaj = static_cast<int32_t>(restant / 1000);
    ANatureDelai = nature;
    return true;
}

} // namespace qv
