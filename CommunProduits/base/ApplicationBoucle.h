#pragma once
// The main thread's application loop and the ways other threads reach the main thread.
//
// IApplicationBoucle is what the application object and the main-thread wait rely on: a quit
// message that ends the loop (with a one-shot quit hook), an idle handler, a message handler, an
// exception handler, an end-of-wait condition consulted when the queue is empty, timers and
// wake-ups. TApplicationBoucle implements it on our own thread message queue; a program driven by
// another event loop implements the same interface and installs it with InstallerApplicationBoucle.
//
// One turn of HandleMessage(ACondition):
//   1. Take the next message, if any.
//      - quit: clear the one-shot quit hook, call it, mark the application terminated;
//      - other: offer it to the message handler; unless handled, dispatch it (timer ticks call
//        their timer's handler; other codes have no default handling).
//   2. When the queue was empty (the idle step):
//      a. Done := True; the idle handler may clear Done (an exception goes to the exception handler);
//      b. on the main thread, when queued cross-thread work ran (TFileTravauxThreadPrincipal),
//         Done := False;
//      c. when Done, not terminated and ACondition is given: Done := not ACondition->EstAtteinte(False,
//      True); d. when Done, block until a message, a wake-up or a timer tick arrives.
// Run(ACondition) repeats turns until terminated; an exception escaping a turn goes to the
// exception handler and the loop goes on.
#include "CommunProduits/base/Finalisable.h"

#include "platform/boucle/Boucle.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>

namespace qv {

struct IConditionFinDAttente;

using TMessageApplication = plateforme::TMessageBoucle;
// Codes of application messages; programs post their own from cMessageUtilisateur on.
using plateforme::cMessageMinuterie;
using plateforme::cMessageQuitter;
using plateforme::cMessageUtilisateur;
using plateforme::cMessageVide;

// A timer of the application loop; its handler runs in the loop, on the loop's thread. Freed by
// its owner, on that thread.
class IMinuterieApplication {
public:
    virtual ~IMinuterieApplication() = default;
    // 0: no ticks; otherwise a tick every AIntervalleMs from now.
    virtual void DefinirIntervalle(uint32_t AIntervalleMs) = 0;
    virtual uint32_t Intervalle() const = 0;
};

class IApplicationBoucle {
public:
    using TSurQuitter = std::function<void()>;
    // ATermine comes in True; the handler leaves it True when it has no more work right now.
    using TSurInactivite = std::function<void(bool& ATermine)>;
    // Set ATraite to keep the message from its default dispatch.
    using TSurMessage = std::function<void(TMessageApplication& AMessage, bool& ATraite)>;
    using TSurException = std::function<void(std::exception_ptr AException)>;

    virtual ~IApplicationBoucle() = default;

    // --- Any thread -------------------------------------------------------------------------
    // Posts the quit message; the loop marks the application terminated when it takes it.
    virtual void Terminate() = 0;
    virtual bool Terminated() const = 0;
    virtual void PosterMessage(const TMessageApplication& AMessage) = 0;
    // Ends the loop's block (an empty message) so that it looks at its work again.
    virtual void Reveiller() = 0;

    // --- Loop thread ------------------------------------------------------------------------
    // The one-shot hook called when the quit message is taken (cleared before the call).
    virtual void DefinirCrochetQuitter(TSurQuitter ACrochet) = 0;
    virtual void DefinirSurInactivite(TSurInactivite AGestionnaire) = 0;
    virtual void DefinirSurMessage(TSurMessage AGestionnaire) = 0;
    // Replaces the default exception handler (which writes the message on the error output).
    virtual void DefinirSurException(TSurException AGestionnaire) = 0;
    // Hands an exception to the exception handler.
    virtual void HandleException(std::exception_ptr AException) = 0;

    // Handles every queued message (step 1 only), never blocks.
    virtual void ProcessMessages() = 0;
    // One turn: step 1 when a message is there, else step 2.
    virtual void HandleMessage(IConditionFinDAttente* ACondition = nullptr) = 0;
    // Turns until terminated (returns at once when already terminated).
    virtual void Run(IConditionFinDAttente* ACondition = nullptr) = 0;

    // A timer with interval 0 (no ticks); its ticks end the loop's block and call ASurTop.
    virtual std::unique_ptr<IMinuterieApplication> CreerMinuterie(std::function<void()> ASurTop) = 0;
    // Around modal waits: disables the application's other windows; the token re-enables them.
    // Null when there is nothing to disable.
    virtual void* DesactiverFenetres() = 0;
    virtual void ReactiverFenetres(void* AJeton) = 0;
};

// The process's application loop; null when there is none (console programs).
IApplicationBoucle* ApplicationBoucle() noexcept;
// Makes AApplication the process's loop (null: none) and returns the previous one.
IApplicationBoucle* InstallerApplicationBoucle(IApplicationBoucle* AApplication) noexcept;

// Our loop on the thread message queue of the platform layer. Its creation installs it as the
// process's loop and its Reveiller as the main-thread wake-up hook; its destruction removes both.
// Create, run and free it on one thread (the main thread).
class TApplicationBoucle final : public IApplicationBoucle {
public:
    // Raises the system-error exception when the queue cannot be made.
    TApplicationBoucle();
    ~TApplicationBoucle() override;
    TApplicationBoucle(const TApplicationBoucle&) = delete;
    TApplicationBoucle& operator=(const TApplicationBoucle&) = delete;

    void Terminate() override;
    bool Terminated() const override { return FTerminated.load(std::memory_order_acquire); }
    void PosterMessage(const TMessageApplication& AMessage) override;
    void Reveiller() override;

    void DefinirCrochetQuitter(TSurQuitter ACrochet) override { FCrochetQuitter = std::move(ACrochet); }
    void DefinirSurInactivite(TSurInactivite AGestionnaire) override {
        FSurInactivite = std::move(AGestionnaire);
    }
    void DefinirSurMessage(TSurMessage AGestionnaire) override { FSurMessage = std::move(AGestionnaire); }
    void DefinirSurException(TSurException AGestionnaire) override {
        FSurException = std::move(AGestionnaire);
    }
    void HandleException(std::exception_ptr AException) override;

    void ProcessMessages() override;
    void HandleMessage(IConditionFinDAttente* ACondition = nullptr) override;
    void Run(IConditionFinDAttente* ACondition = nullptr) override;

    std::unique_ptr<IMinuterieApplication> CreerMinuterie(std::function<void()> ASurTop) override;
    void* DesactiverFenetres() override { return nullptr; }
    void ReactiverFenetres(void*) override {}

private:
    class TMinuterie;
    // Step 1; False when the queue was empty.
    bool TraiterUnMessage();
    // Step 2.
    void Inactivite(IConditionFinDAttente* ACondition);
    void Distribuer(const TMessageApplication& AMessage);

    plateforme::TFileMessagesThread FFile;
    std::atomic<bool> FTerminated{false};
    TSurQuitter FCrochetQuitter;
    TSurInactivite FSurInactivite;
    TSurMessage FSurMessage;
    TSurException FSurException;
    std::map<uint64_t, std::function<void()>> FMinuteries; // tick handlers by timer identifier
};

// Work that other threads hand to the main thread (the process's first thread), and the hook by
// which they wake it. The main thread runs the work from its loop (idle step) or its wait.
class TFileTravauxThreadPrincipal : public TClasseNonInstanciable {
public:
    // Any thread: appends the work, then calls the wake-up hook.
    static void MettreEnFile(std::function<void()> ATravail);
    // Any thread: runs the work on the main thread and waits, without limit, until it has run;
    // raises in the caller what the work raised. On the main thread the work runs at once. Only
    // for threads whose end the main thread does not wait for while this call is pending.
    static void Synchroniser(std::function<void()> ATravail);
    // The same, calling AReveil instead of the wake-up hook when it is given (a worker thread
    // wakes the thread that controls it).
    static void MettreEnFile(std::function<void()> ATravail, const std::function<void()>& AReveil);
    static void Synchroniser(std::function<void()> ATravail, const std::function<void()>& AReveil);
    // Main thread: runs, in order, the work queued so far; True when some ran. When an item
    // raises, the exception leaves here and the items after it stay queued. False at once on
    // another thread.
    static bool ExecuterTravaux();
    // True when work is waiting.
    static bool TravauxEnAttente();

    // The wake-up hook: the latest installed one that was not removed is called. Installed by
    // the application loop and by the console wait of the main thread.
    static void InstallerCrochetReveil(const void* AProprietaire, std::function<void()> ACrochet);
    static void RetirerCrochetReveil(const void* AProprietaire);
    // Any thread: calls the current hook (nothing when none). The hook runs under a lock that
    // its removal takes too, so a removed hook is never called afterwards.
    static void Reveiller();

    // True on the process's first thread.
    static bool EstThreadPrincipal() noexcept;
};

} // namespace qv
