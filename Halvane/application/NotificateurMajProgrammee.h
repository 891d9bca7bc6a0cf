#pragma once
// The next fixed-time update, announced ahead: two hours before its time (long delay), then five
// minutes before (short delay), each at most once per schedule, from an idle service of the main
// loop. A cancelled schedule that had been announced is reported cancelled; so is an announced
// update that has not stopped the program three minutes after its time.
#include "CommunProduits/base/ServicesApplication.h"
#include "Halvane/application/ClientBasNiveauSvcMaj.h"

#include <cstdint>
#include <functional>

namespace qv {

// Announce thresholds (ms before the update), by TypeNatureDelaiAvantMaj.
inline constexpr int64_t CSeuilsDelaiAvantMajMs[] = {7200000, 300000};
// An update this far past (ms) is dropped.
inline constexpr int64_t CLimiteAnnulationMajMs = 180000;

// Milliseconds: Instant since 1970 (placed in local time to find the next occurrence of the daily
// time), Compteur monotonic (the wait until it).
struct THorlogeMajProgrammee {
    std::function<int64_t()> Instant;
    std::function<int64_t()> Compteur;
    static THorlogeMajProgrammee Systeme();
};

// The instant (ms since 1970) of the next local AHeureMaj (minutes after midnight) strictly after
// AInstant: today's when still ahead, otherwise tomorrow's.
int64_t ProchaineOccurrenceHeureLocale(int64_t AInstant, int32_t AHeureMaj);

class TNotificateurMajProgrammee : public TImplemente<TObjetInterfacable, INotificateurMajProgrammee> {
public:
    // AAvecService: the check joins the application's idle services (off for tests, which call
    // VerifierMajProgrammee themselves).
    explicit TNotificateurMajProgrammee(THorlogeMajProgrammee AHorloge = THorlogeMajProgrammee::Systeme(),
                                        bool AAvecService = true);

    void DefinirAbonne(TRef<IAbonneClientSvcMaj> AAbonne) override { FAbonne = std::move(AAbonne); }
    // The same time again changes only the version: the instant and the notices sent stay.
    void SetProchaineMaj(uint8_t AProduit, uint8_t AGenreApplication, const TypeVersion& AVersion,
                         int32_t AHeureMaj) override;
    // A schedule never announced is cancelled silently.
    void AnnulerMaj() override;
    bool MajProgrammee(TypeProduitVantrel& AProduit, TypeGenreApplicationVantrel& AGenreApp, TypeVersion& AVersion,
                       int32_t& ANbSecondesAvantMaj, TypeNatureDelaiAvantMaj& ANatureDelai) override;
    // One check: the notice due, then the pending cancellation.
    void VerifierMajProgrammee();

    bool EstProgrammee() const noexcept { return FHeureMaj != -1; }

protected:
    ~TNotificateurMajProgrammee() override;

private:
    class TService;
    // Milliseconds left before the update (negative once past).
    int64_t Restant() const { return FCompteurProchaineMaj - FHorloge.Compteur(); }
    // The nature whose threshold covers ARestant, short first; false beyond the long one.
    static bool NatureDe(int64_t ARestant, TypeNatureDelaiAvantMaj& ANature);

    THorlogeMajProgrammee FHorloge;
    TRef<IAbonneClientSvcMaj> FAbonne;
    TypeProduitVantrel FProduit = pvAucun;
    TypeGenreApplicationVantrel FGenreApp{};
    TypeVersion FVersion;
    int32_t FHeureMaj = -1;
    int64_t FCompteurProchaineMaj = 0;
    bool FNotifie[2] = {false, false};
    bool FNotifierMajAnnulee = false;
    TRef<IServiceVantrel> FService;
};

} // namespace qv
