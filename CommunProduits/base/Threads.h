#pragma once
// The worker-thread base of the programs, a counted owner of a system handle and a counted holder
// of a JSON object.
//
//   class TMonThread : public TQVThread {
//   public:
//       TMonThread(TRef<IReveilThread> AControle) : TQVThread(std::move(AControle), true, "MonThread") {}
//   protected:
//       void Execute() override {
//           Preparer();
//           SignalerFinInitialisation();
//           while (!Terminated()) { ...; MettreEnFile([] { ... }); }   // the controlling thread is woken
//       }
//   };
//   TPtrQVThread<TMonThread> t(new TMonThread(attente));
//   t->Demarrer();
//   t->AttendreFinInitialisation();   // raises what ended the thread before it was ready
//   ...
//   t.reset();                        // Terminate, bounded wait, then freed (or abandoned, traced)
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/ServicesApplication.h"

#include "platform/json/Json.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qv {

inline constexpr const char* SAucunMessage = "Aucun message";
inline constexpr const char* SThreadSansInitialisation =
    "Le thread « %s » n'a pas été créé avec un signal de fin d'initialisation.";
inline constexpr const char* SThreadNonDemarre = "Le thread « %s » n'est pas démarré.";
inline constexpr const char* SThreadDejaDemarre = "Le thread « %s » est déjà démarré.";

// ---------------------------------------------------------------------------------------------
// Worker threads

// Base of worker threads. Created suspended; Demarrer runs Execute on a new thread, after which
// the thread runs its per-thread finalisation. Work handed to the main thread wakes the
// controlling thread (when one was given) instead of the main thread, so that the wait of the
// thread that drives this one returns. Freed through Liberer only (TPtrQVThread does it): the
// end of the thread is awaited within a limit, and a thread that outlives it is abandoned and
// frees itself when it ends, so that a stuck thread never hangs the program.
class TQVThread {
public:
    // AAvecInitialisation: the thread will report the end of its initialisation
    // (SignalerFinInitialisation). ANom names the thread for the system (15 bytes kept) and traces.
    TQVThread(TRef<IReveilThread> AReveilThreadControle, bool AAvecInitialisation,
              std::string ANom = "TQVThread");
    TQVThread(const TQVThread&) = delete;
    TQVThread& operator=(const TQVThread&) = delete;

    // Starts the thread; raises when it was already started.
    void Demarrer();
    // Asks the thread to end: Terminated becomes True, then TerminatedSet is called. Any thread.
    void Terminate();
    bool Terminated() const noexcept { return FTerminated.load(std::memory_order_acquire); }
    bool Demarre() const;
    // Execute has returned (or raised) and the per-thread finalisation has run.
    bool Termine() const;
    // Waits at most ADelaiMs (DelaiAttenteInfini: no limit) for the end; True when ended. False at
    // once for a thread not started or from the thread itself. On the main thread, the work this
    // thread hands to the main thread meanwhile is run, so that a thread waiting in Synchroniser
    // can end; what that work raises leaves here.
    bool AttendreFin(int64_t ADelaiMs);
    // What ended Execute, once ended; null when it returned normally.
    std::exception_ptr ExceptionFatale() const;

    // In the thread: the initialisation is over.
    void SignalerFinInitialisation();
    // In the creator, after Demarrer: waits without limit for the end of the initialisation or
    // the end of the thread. When the thread ended first, raises what ended it (taken over from
    // the thread) or Exception "Aucun message".
    void AttendreFinInitialisation();

    // The owner gives the thread up: Terminate, then waits at most ADelaiMaxAttenteFin ms for its
    // end and frees the object. Past the limit the abandonment is traced and the object is freed
    // by the thread when it ends. Called from the thread itself: freed when Execute is over.
    void Liberer(int64_t ADelaiMaxAttenteFin = cDelaiMaxAttenteFinThreadSecondaire) noexcept;

    IReveilThread* ReveilThreadControle() const noexcept { return FReveilThreadControle.Get(); }
    const std::string& Nom() const noexcept { return FNom; }

protected:
    // Frees the end-of-initialisation event, then the thread.
    virtual ~TQVThread();
    virtual void Execute() = 0;
    // Called by Terminate, on the calling thread: a descendant wakes its own wait here.
    virtual void TerminatedSet() {}

    // Work for the main thread (see TFileTravauxThreadPrincipal), waking the controlling thread
    // instead of the main thread when there is one.
    void MettreEnFile(std::function<void()> ATravail);
    void Synchroniser(std::function<void()> ATravail);

private:
    void Executer();
    void Reveiller();
    bool SurCeThread() const;

    TRef<IReveilThread> FReveilThreadControle;
    std::string FNom;
    std::atomic<bool> FTerminated{false};

    mutable std::mutex FMutex;
    std::condition_variable FCondition;
    // The manual-reset end-of-initialisation event: present only when asked for.
    bool FAvecInitialisation;
    bool FFinInitialisationSignalee = false;
    bool FDemarre = false;
    bool FTermine = false;
    bool FAbandonne = false;      // the thread frees the object when it ends
    bool FTravauxConfies = false; // work was handed to the main thread since the last look
    std::exception_ptr FExceptionFatale;
    std::thread FThread;
};

// Owns a worker thread and gives it up with Liberer.
struct TLiberationQVThread {
    void operator()(TQVThread* AThread) const noexcept {
        if (AThread)
            AThread->Liberer();
    }
};
template <class T> using TPtrQVThread = std::unique_ptr<T, TLiberationQVThread>;

// ---------------------------------------------------------------------------------------------
// Handles

// A system handle: a descriptor on this platform.
using TypeHandle = int;
// No handle.
inline constexpr TypeHandle CHandleInvalide = -1;

struct IHandle : virtual IInterface {
    QV_INTERFACE("{AD9C2B7A-7D89-4872-9E95-5E5D01FB0FC9}");
    virtual TypeHandle GetHandle() = 0;
    // Closes the handle held (unless none) and holds AHandle; nothing when AHandle is the one held.
    virtual void SetHandle(TypeHandle AHandle) = 0;
};

// Owns its handle: closed when replaced and when the object is freed.
class TObjHandle : public TImplemente<TObjetInterfacable, IHandle> {
public:
    explicit TObjHandle(TypeHandle AHandle) : FHandle(AHandle) {}
    TypeHandle GetHandle() override { return FHandle; }
    void SetHandle(TypeHandle AHandle) override;

protected:
    ~TObjHandle() override;

private:
    TypeHandle FHandle;
};

TRef<IHandle> CreerObjHandle(TypeHandle AHandle);

// ---------------------------------------------------------------------------------------------
// JSON references

struct IRefJsonObject : virtual IInterface {
    QV_INTERFACE("{0C9D8977-009F-4F92-AF69-8208908A81A4}");
    virtual plateforme::TObjetJson* GetObjet() = 0;
};

class TRefJsonObject : public TImplemente<TObjetInterfacable, IRefJsonObject> {
public:
    // AProprietaire: the object is freed with the reference.
    TRefJsonObject(plateforme::TObjetJson* AObjet, bool AProprietaire)
        : FObjet(AObjet), FProprietaire(AProprietaire) {}
    plateforme::TObjetJson* GetObjet() override { return FObjet; }

protected:
    ~TRefJsonObject() override;

private:
    plateforme::TObjetJson* FObjet;
    bool FProprietaire;
};

// A null AObjet gives a new empty object, owned.
TRef<IRefJsonObject> CreerRefJsonObject(plateforme::TObjetJson* AObjet, bool AProprietaire);
// Null for no bytes; otherwise the bytes read as UTF-8 JSON: a new empty object when they are not
// JSON, EInvalidCast when they are JSON but not an object.
TRef<IRefJsonObject> RefJsonObjectDepuisOctets(std::span<const uint8_t> AOctets);
TRef<IRefJsonObject> RefJsonObjectDepuisTexte(std::string_view ATexte);
// The compact UTF-8 text of the object; nothing for a null reference.
std::vector<uint8_t> OctetsDepuisRefJsonObject(IRefJsonObject* ARef);
std::string TexteDepuisRefJsonObject(IRefJsonObject* ARef);

} // namespace qv
