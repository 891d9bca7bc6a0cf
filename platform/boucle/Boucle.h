#pragma once
// A thread's message queue: other threads post messages (quit, empty wake-ups, their own codes)
// and wake the owning thread; the owning thread takes the messages one by one and blocks, with a
// time-out, until there is something to look at. Periodic timers and watched descriptors feed
// the same queue, so one blocking call waits for all of them.
//
//   TFileMessagesThread file;                  // on the thread that will wait
//   file.Poster({cMessageUtilisateur + 1, 7, 0}); // from any thread
//   TMessageBoucle m;
//   for (;;) {
//       while (file.PrendreMessage(m)) { ... }  // handle what is there
//       file.Attendre(-1);                      // then sleep until a post, a wake-up or a tick
//   }
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

struct epoll_event;

namespace qv::plateforme {

// Codes the queue produces itself; callers' own codes start at cMessageUtilisateur.
enum : uint32_t {
    cMessageVide = 0,        // posted only to wake the thread; carries nothing
    cMessageQuitter = 1,     // Param2: the exit code given to PosterQuitter
    cMessageMinuterie = 2,   // Param1: the timer's identifier
    cMessageDescripteur = 3, // Param1: the descriptor; Param2: the epoll events seen
    cMessageUtilisateur = 0x400,
};

struct TMessageBoucle {
    uint32_t Code = cMessageVide;
    uint64_t Param1 = 0;
    int64_t Param2 = 0;
};

// True on the process's first thread (the one that runs main).
bool EstThreadInitialProcessus() noexcept;

// Blocking delay meaning "no limit".
inline constexpr int64_t cDelaiInfini = -1;

class TFileMessagesThread {
public:
    // Creates the wake-up descriptor and the epoll set. When the system refuses, Erreur() gives
    // the errno and every operation fails or returns at once.
    TFileMessagesThread();
    ~TFileMessagesThread();
    TFileMessagesThread(const TFileMessagesThread&) = delete;
    TFileMessagesThread& operator=(const TFileMessagesThread&) = delete;

    // 0 when the queue is usable, else the errno of its creation.
    int Erreur() const noexcept { return FErreur; }

    // --- Any thread -------------------------------------------------------------------------
    // Appends a message (first in, first out) and wakes the owner. False when unusable.
    bool Poster(const TMessageBoucle& AMessage);
    bool PosterQuitter(int64_t ACodeSortie = 0) { return Poster({cMessageQuitter, 0, ACodeSortie}); }
    // Ends the owner's current block, or the next one when it is not blocked, without a message.
    void Reveiller();

    // --- Owning thread ----------------------------------------------------------------------
    // Takes the next message without blocking: posted messages first, then ticks and ready
    // descriptors. False when there is none.
    bool PrendreMessage(TMessageBoucle& AMessage);
    // Blocks until a message is there, a wake-up was asked, a timer ticks or a watched
    // descriptor is ready, for at most ADelaiMs milliseconds (cDelaiInfini: no limit). Returns at
    // once when a message is already queued or a wake-up is pending. True when woken, False when
    // the time ran out.
    bool Attendre(int64_t ADelaiMs);

    // Periodic timer, first tick one interval from now; an interval of 0 stops the ticks. While
    // a tick waits in the queue, further ticks of that timer are merged into it. Returns the
    // timer's identifier (never 0), or 0 when the system refuses.
    uint64_t CreerMinuterie(uint32_t AIntervalleMs);
    // Restarts the timer with a new interval (0: stopped). False for an unknown identifier.
    bool ModifierMinuterie(uint64_t AIdentifiant, uint32_t AIntervalleMs);
    // Deletes the timer and any tick of it still queued.
    void SupprimerMinuterie(uint64_t AIdentifiant);

    // Watches a descriptor the caller keeps open, for the given epoll events (EPOLLIN...),
    // edge-triggered: one message when it becomes ready (further changes merge into it while it
    // is queued); the handler reads or writes until EAGAIN before the next message can come.
    bool SurveillerDescripteur(int ADescripteur, uint32_t AEvenements);
    // Stops watching and drops any queued message about the descriptor.
    void CesserSurveillance(int ADescripteur);

private:
    struct TSource {
        int Descripteur = -1;
        bool Minuterie = false;
        bool MessageEnFile = false; // a message about this source waits in the queue
        uint32_t Evenements = 0;
    };
    void Collecter(std::unique_lock<std::mutex>& AVerrou);
    // Under the lock: turns epoll events into queued messages.
    void Enregistrer(const ::epoll_event* AEvenements, int ANombre);
    void ViderReveil();
    void RetirerMessages(uint32_t ACode, uint64_t AParam1);

    int FErreur = 0;
    int FEpoll = -1;
    int FReveil = -1; // eventfd
    std::mutex FMutex;
    std::deque<TMessageBoucle> FMessages;
    bool FReveilDemande = false;
    bool FProprietaireBloque = false; // the owner is in (or entering) its epoll wait
    uint64_t FProchaineCle = 1;
    std::map<uint64_t, TSource> FSources; // by epoll key (timer identifier or descriptor key)
};

// An auto-reset event: Signaler lets exactly one Attendre through; signals given while nobody
// waits merge into one that the next Attendre consumes at once.
class TEvenementAutoReset {
public:
    // Erreur() gives the errno when the system refuses the descriptor.
    TEvenementAutoReset();
    ~TEvenementAutoReset();
    TEvenementAutoReset(const TEvenementAutoReset&) = delete;
    TEvenementAutoReset& operator=(const TEvenementAutoReset&) = delete;

    int Erreur() const noexcept { return FErreur; }
    // Any thread.
    void Signaler();
    // Blocks at most ADelaiMs (cDelaiInfini: no limit); True when signalled (and resets the
    // event), False when the time ran out.
    bool Attendre(int64_t ADelaiMs);

private:
    int FErreur = 0;
    int FDescripteur = -1;
};

} // namespace qv::plateforme
