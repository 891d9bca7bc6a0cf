#pragma once
// Application services: small objects the main thread calls again and again, on every turn of its
// loop or whenever it is idle, kept in a process-wide registry by kind and priority. Also the
// main thread's two wait objects (console and windowed) and a service that runs long blocking
// work on a secondary thread and hands the result back to the main thread.
//
// Everything here is used by the main thread only (no lock), except what is marked otherwise.
//
//   class TMonService : public TServiceVantrelNonReentrant {
//       bool Traiter() override { ...; return true; }   // False: call me again before sleeping
//   };
//   TServicesApplication::Ajouter(Creer<TMonService>().Get(), dsiIdle, psiIndifferent, true);
#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qv {

// When a service runs.
enum TypeDeclenchementServiceVantrel : uint8_t {
    dsiBouclePrincApp = 0, // once per turn of the main loop
    dsiIdle = 1,           // when the main thread is idle
};

// Order inside a kind.
enum TypePrioriteServiceVantrel : uint8_t {
    psiEnPremier = 0,
    psiIndifferent = 1,
    psiEnDernier = 2,
};

struct IServiceVantrel : virtual IInterface {
    QV_INTERFACE("{1C4FC6CA-13B2-43DA-896D-A8534D13CB79}");
    // Whether the service takes part in passes.
    virtual bool GetActif() = 0;
    virtual void SetActif(bool AActif) = 0;
    // One pass of work: True when nothing more is to be done right now; False asks for another
    // pass before the main thread sleeps.
    virtual bool Traiter() = 0;
    // Enters the service for one pass; False when a pass of it is already running.
    virtual bool Entrer() = 0;
    // Leaves the pass entered by Entrer.
    virtual void Sortir() = 0;
};

// A service kept out of its own nested passes. Descendants implement Traiter.
class TServiceVantrelNonReentrant : public TImplemente<TObjetInterfacable, IServiceVantrel> {
public:
    using TImplemente::TImplemente;

    bool GetActif() override { return FActif; }
    void SetActif(bool AActif) override { FActif = AActif; }
    bool Entrer() override;
    void Sortir() override { --FNiveauEntree; }

protected:
    ~TServiceVantrelNonReentrant() override = default;

    bool FActif = false;
    int32_t FNiveauEntree = 0;
};

// The process-wide registry: six ordered lists (kind x priority), created on first use and freed
// at early finalisation. While BouclePrincipaleActive is False, dsiBouclePrincApp is treated as
// dsiIdle, so programs without a main loop still run every service.
class TServicesApplication : public TClasseFinalisable {
public:
    // Appends the service at the end of the list of its kind and priority, taking it out of any
    // list that held it; activates it when AActiverService. True for a new registration, False
    // when it was moved. Raises "Arrêt de l'application en cours..." once Arreter(ADeclenchement)
    // has run (the kind as given, before dsiBouclePrincApp becomes dsiIdle). A null service
    // does nothing (False).
    static bool Ajouter(IServiceVantrel* AServiceVantrel, TypeDeclenchementServiceVantrel ADeclenchement,
                        TypePrioriteServiceVantrel APriorite, bool AActiverService);
    // Takes the service out of its lists; does not change its activity. False when it was in
    // none or the lists do not exist.
    static bool Enlever(IServiceVantrel* AServiceVantrel);
    // One pass of a kind: each priority in order, over a snapshot of its list, calls Traiter on
    // each active service that lets itself be entered. An exception of a service is ignored (the
    // pass goes on); only non-standard thrown objects propagate. True when every service that ran
    // returned True.
    static bool Invoquer(TypeDeclenchementServiceVantrel ADeclenchement);
    // Marks the kind as stopping for good, then deactivates every service of its lists and
    // empties them (the kind as given, no substitution).
    static void Arreter(TypeDeclenchementServiceVantrel ADeclenchement);
    static bool GetArretEnCours(TypeDeclenchementServiceVantrel ADeclenchement);

    static bool BouclePrincipaleActive();
    static void SetBouclePrincipaleActive(bool AValeur);

    // Early finalisation: frees the lists (they are made again on next use). The stop flags stay.
    static void Finaliser();
};

// The condition of the windowed main loop: each extra check runs one pass of the main-loop
// services; met when one of them asked for another turn at once.
class TConditionAttenteBouclePrincipale : public TImplemente<TObjetInterfacable, IConditionFinDAttente> {
public:
    using TImplemente::TImplemente;
    bool EstAtteinte(bool AArretEnCours, bool AVerificationDemandee) override;

protected:
    ~TConditionAttenteBouclePrincipale() override = default;
};

// The main thread's wait in console programs: between blocks it runs the idle services and the
// work other threads queued for the main thread, and it is the main-thread wake-up hook while it
// exists. Its destruction stops the idle services.
class TAttenteApplicationConsole : public TAttenteBloquante {
public:
    explicit TAttenteApplicationConsole(bool ALiberationAutomatique = true);

protected:
    ~TAttenteApplicationConsole() override;
    void EvaluerAttente(bool& AAttendre, bool& AVerifier) override;
};

// The main thread's wait in windowed programs: it turns the application loop (messages,
// services) until its condition is met, so the whole program stays alive while it waits. Its
// timer ticks only while a wait with a period, or a long-inactivity wake-up, asks for it.
// Free it before the application loop it was made with.
class TAttenteApplicationVcl : public TImplementeAttente<TObjetInterfacable> {
public:
    // Raises when there is no application loop.
    explicit TAttenteApplicationVcl(IApplicationBoucle* AApplication = ApplicationBoucle(),
                                    bool ALiberationAutomatique = true);

    // Any thread: calls the main-thread wake-up hook.
    void Reveiller() override;
    // Any thread; the timer is recomputed on the main thread.
    void ActiverReveilSurInactiviteLongue() override;
    void DesactiverReveilSurInactiviteLongue() override;
    void Attendre(IConditionFinDAttente* ACondition, int64_t ADelaiMaxAvantVerif) override;
    bool EstEnAttente() override { return FCompteurAttentesEnCours > 0; }
    void* DesactiverFenetres() override { return FApplication->DesactiverFenetres(); }
    void ReactiverFenetres(void* AJeton) override { FApplication->ReactiverFenetres(AJeton); }

    int64_t DelaiMaxAvantVerif() const noexcept { return FDelaiMaxAvantVerif; }
    uint32_t IntervalleMinuterie() const { return FTimer->Intervalle(); }

protected:
    ~TAttenteApplicationVcl() override;

private:
    void AjusterMinuterie();
    void DemanderAjustement();

    IApplicationBoucle* FApplication;
    int32_t FCompteurAttentesEnCours = 0;
    std::atomic<int32_t> FCompteurActivationsReveilSurInactiviteLongue{0};
    int64_t FDelaiMaxAvantVerif = 0;
    std::unique_ptr<IMinuterieApplication> FTimer;
};

// How long the end of a secondary thread is awaited when its service is stopped or freed. Past
// it the thread is left running on its own (and traced) rather than hanging the program.
inline constexpr int64_t cDelaiMaxAttenteFinThreadSecondaire = 30000;

// The worker thread of a long blocking job: runs the job once and keeps what it raised. When the
// job ends, the main thread is woken so that its idle pass notices.
class TThreadTraitementLong {
public:
    // Starts the thread. ANom names it (the system keeps 15 bytes; traces use the whole name).
    // The job must own what it uses: a thread left running past the limit outlives its owner.
    TThreadTraitementLong(std::string ANom, std::function<void()> ATravail,
                          int64_t ADelaiMaxAttenteFin = cDelaiMaxAttenteFinThreadSecondaire);
    // Waits for the end at most ADelaiMaxAttenteFin ms, then traces and lets the thread go.
    ~TThreadTraitementLong();
    TThreadTraitementLong(const TThreadTraitementLong&) = delete;
    TThreadTraitementLong& operator=(const TThreadTraitementLong&) = delete;

    // Any thread.
    bool Termine() const;
    // Waits at most ADelaiMs (DelaiAttenteInfini: no limit) for the end; True when ended.
    bool AttendreFin(int64_t ADelaiMs) const;
    // What the job raised, once it has ended; null when it ended normally.
    std::exception_ptr ExceptionFatale() const;
    const std::string& Nom() const noexcept { return FNom; }

private:
    struct TEtat {
        mutable std::mutex Mutex;
        std::condition_variable Condition;
        bool Termine = false;
        std::exception_ptr Exception;
    };
    std::string FNom;
    int64_t FDelaiMaxAttenteFin;
    std::shared_ptr<TEtat> FEtat;
    std::thread FThread;
};

// Runs long blocking work on a secondary thread: a descendant starts the work in FThread, then
// calls AjouterAuxServicesApplication; the idle passes poll the thread's end without blocking,
// then the result is handled on the main thread (TraiterResultat, then ApresTraitement).
class TServiceTraitementLongBloquantThreadSecondaire
    : public TImplemente<TObjetInterfacable, IServiceVantrel> {
public:
    using TImplemente::TImplemente;

    // True while a thread exists.
    bool GetActif() override { return FThread != nullptr; }
    // Deactivation frees the thread (waiting for its end, within the limit); activation does
    // nothing.
    void SetActif(bool AActif) override;
    // True at once while the thread runs; once it has ended: leaves the registry, handles the
    // result, frees the thread (even when TraiterResultat raises), then ApresTraitement.
    bool Traiter() override;
    bool Entrer() override;
    void Sortir() override { --FNiveauEntree; }

    // Registers as an active idle service of ordinary priority.
    void AjouterAuxServicesApplication();

protected:
    ~TServiceTraitementLongBloquantThreadSecondaire() override;
    // On the main thread, once the thread has ended (FThread->ExceptionFatale() tells a failure).
    virtual void TraiterResultat() = 0;
    virtual void ApresTraitement() {}

    std::unique_ptr<TThreadTraitementLong> FThread;
    int32_t FNiveauEntree = 0;
};

} // namespace qv
