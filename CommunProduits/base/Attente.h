#pragma once
// Blocking waits: a thread waits on its own wait object until a condition is met, any other
// thread can wake it early, and a long-inactivity wake-up makes an otherwise endless wait look at
// its condition at least once a minute. Also the millisecond counter used for every delay and
// time-out, the UTC clock and the conversions between them and date-times.
//
//   TRef<IAttente> attente = Creer<TAttenteBloquante>();
//   AttendreDelai(attente, 200, 0);                 // sleeps 200 ms unless woken earlier
//   // another thread: Supports<IReveilThread>(attente)->Reveiller();
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include "platform/boucle/Boucle.h"

#include <atomic>
#include <cstdint>

namespace qv {

// A wait ends when its condition says so. AArretEnCours: the application is stopping (the main
// thread's windowed wait passes its terminated flag; TAttenteBloquante passes False).
// AVerificationDemandee: the extra check a wait makes after its own processing.
struct IConditionFinDAttente : virtual IInterface {
    QV_INTERFACE("{3A396640-40FE-44EA-BF9E-1BBC07562A9B}");
    virtual bool EstAtteinte(bool AArretEnCours, bool AVerificationDemandee) = 0;
};

// How other threads reach a waiting thread. Callable from any thread.
struct IReveilThread : virtual IInterface {
    QV_INTERFACE("{7A54F219-AD74-47D7-8DFD-568CED38C47A}");
    // Ends the current block of the wait, or the next one when nobody blocks.
    virtual void Reveiller() = 0;
    // Balanced pairs: while at least one is active, an endless wait looks at its condition
    // every DelaiReveilSurInactiviteLongue milliseconds.
    virtual void ActiverReveilSurInactiviteLongue() = 0;
    virtual void DesactiverReveilSurInactiviteLongue() = 0;
};

// A thread's wait object. Attendre runs on the owning thread only.
struct IAttente : IReveilThread {
    QV_INTERFACE("{6D833844-7B19-415A-8A8E-41181CDF1B18}");
    // Returns when ACondition is met (at once without a condition); ADelaiMaxAvantVerif (ms, 0 = none) is the
    // longest block between two looks at the condition. Nested waits keep the smallest period.
    virtual void Attendre(IConditionFinDAttente* ACondition, int64_t ADelaiMaxAvantVerif) = 0;
    // True while at least one Attendre runs on the object.
    virtual bool EstEnAttente() = 0;
    // Around a modal wait: a windowed application's wait disables its windows and gives a token
    // to re-enable them; other waits return null and ignore the token.
    virtual void* DesactiverFenetres() = 0;
    virtual void ReactiverFenetres(void* AJeton) = 0;
};

// A wait object answers IReveilThread through its IAttente.
template <class Base> class TImplementeAttente : public TImplemente<Base, IAttente> {
public:
    using TImplemente<Base, IAttente>::TImplemente;

    bool ObtenirInterface(const TGuid& AIID, void** AObj) override {
        if (AIID == IReveilThread::IID) {
            *AObj = static_cast<IReveilThread*>(static_cast<IAttente*>(this));
            this->_AddRef();
            return true;
        }
        return TImplemente<Base, IAttente>::ObtenirInterface(AIID, AObj);
    }

protected:
    ~TImplementeAttente() override = default;
};

// The period of the long-inactivity wake-up, shared with the HTTP exchange waits.
inline constexpr int64_t DelaiReveilSurInactiviteLongue = 60000;

// Delay value meaning "no limit" for the system wait (all bits set).
inline constexpr int64_t DelaiAttenteInfini = plateforme::cDelaiInfini;

// The text of the stop exception, also used by the application services.
inline constexpr const char* SArretApplicationEnCours = "Arrêt de l'application en cours...";

// ---------------------------------------------------------------------------------------------
// Clocks

// Milliseconds of a 64-bit monotonic counter: the base of every delay and time-out.
int64_t LireCompteurMillisecondes() noexcept;
// A reader of that counter, for the objects whose tests drive their own clock.
using TLectureCompteurMillisecondes = int64_t (*)();
// The present UTC time in milliseconds since 1601-01-01 00:00.
int64_t LireHorlogeSystemeMillisecondes() noexcept;
int64_t CompteurVersHorloge(int64_t ACompteur) noexcept;
int64_t HorlogeVersCompteur(int64_t AHorloge) noexcept;
// Date-time: days since 1899-12-30, time of day as the fraction. EnUtc False converts between
// UTC and the process's local time zone.
double HorlogeVersDateHeure(int64_t AHorloge, bool AEnUtc) noexcept;
int64_t DateHeureVersHorloge(double ADateHeure, bool AEnUtc) noexcept;
// A file time (100 ns units since 1601) as clock milliseconds.
int64_t FileTimeVersHorloge(int64_t AFileTime) noexcept;
int64_t DateHeureVersCompteur(double ADateHeure, bool AEnUtc) noexcept;
// ADelai when above 0, else DelaiAttenteInfini.
int64_t DelaiPourAttente(int64_t ADelai) noexcept;

// ---------------------------------------------------------------------------------------------
// Waits

// The event-based wait of worker threads. Descendants override EvaluerAttente to work between
// blocks (the console application's wait runs the idle services there).
class TAttenteBloquante : public TImplementeAttente<TObjetInterfacable> {
public:
    // Raises "Échec de la création d'un événement de synchronisation (CreateEvent, ...)" when the
    // system refuses the event.
    explicit TAttenteBloquante(bool ALiberationAutomatique = true);

    void Reveiller() override;
    void ActiverReveilSurInactiviteLongue() override;
    void DesactiverReveilSurInactiviteLongue() override;
    void Attendre(IConditionFinDAttente* ACondition, int64_t ADelaiMaxAvantVerif) override;
    bool EstEnAttente() override { return FCompteurAttentesEnCours.load(std::memory_order_relaxed) > 0; }
    void* DesactiverFenetres() override { return nullptr; }
    void ReactiverFenetres(void*) override {}

    int64_t DelaiMaxAvantVerif() const noexcept { return FDelaiMaxAvantVerif; }

protected:
    ~TAttenteBloquante() override = default;
    // AAttendre: block on the event (else loop again at once); AVerifier: check the condition
    // once more (EstAtteinte(False, True)) first. Here: block, no extra check.
    virtual void EvaluerAttente(bool& AAttendre, bool& AVerifier);
    // The block itself: waits for the event at most ADelai ms (DelaiAttenteInfini: no limit).
    // True when the event was set.
    virtual bool BloquerSurEvenement(int64_t ADelai);

private:
    plateforme::TEvenementAutoReset FEvenement;
    int64_t FDelaiMaxAvantVerif = 0;
    std::atomic<int32_t> FCompteurAttentesEnCours{0}; // changed by the owning thread only
    std::atomic<int32_t> FCompteurActivationsReveilSurInactiviteLongue{0};
};

// Met once its deadline is past (or when the application stops); stays met.
class TConditionAttenteDelai : public TImplemente<TObjetInterfacable, IConditionFinDAttente> {
public:
    explicit TConditionAttenteDelai(int64_t ADelai);
    bool EstAtteinte(bool AArretEnCours, bool AVerificationDemandee) override;

    int64_t Echeance;
    bool Atteinte = false;

protected:
    ~TConditionAttenteDelai() override = default;
};

// Sleeps ADelai ms on AAttente (nothing when ADelai is 0), looking at the deadline at least
// every ADelaiMaxAvantVerif ms (ADelai when 0); a Reveiller ends each block early.
void AttendreDelai(IAttente* AAttente, int64_t ADelai, int64_t ADelaiMaxAvantVerif);

// The EAbort "Arrêt de l'application en cours..." that waits and loops raise when the
// application is stopping.
EAbort CreerExceptionArretApplication();

} // namespace qv
