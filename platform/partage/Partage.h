#pragma once
// What several threads or processes share around one data file: the durable file operations
// (renames and links made durable by a folder sync, a folder's entries with their dates), named
// shared memory, a process-shared robust mutex that survives a holder's death, a group of events
// that any process of the memory may signal or wait on, and whether a thread of any process lives.
#include "platform/fichiers/FichiersSysteme.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <string>
#include <vector>

namespace qv::plateforme {

// ---- Durable file operations ----

// fsync of a folder, so that the entries created, renamed or removed in it survive a crash.
TResultatSysteme SynchroniserDossier(const std::string& ADossier);
// The folder part of a file's path ("." when it has none).
std::string DossierDuFichier(const std::string& AChemin);
// rename(2) replacing ANouveau, then the folder synchronised.
TResultatSysteme RenommerFichierDurable(const std::string& AAncien, const std::string& ANouveau);
// link(2): a second name for the same file (refused when ANouveau exists), then the folder synchronised.
TResultatSysteme LierFichierDurable(const std::string& AExistant, const std::string& ANouveau);
// The same without the folder's synchronisation: durable at the folder's next one (a crash before
// it may keep the old names).
TResultatSysteme RenommerFichierSansSynchro(const std::string& AAncien, const std::string& ANouveau);
TResultatSysteme LierFichierSansSynchro(const std::string& AExistant, const std::string& ANouveau);
// unlink(2); a missing file is not an error. The folder is not synchronised.
TResultatSysteme SupprimerFichierChemin(const std::string& AChemin);
bool FichierExiste(const std::string& AChemin);

struct TEntreeDateeDossier {
    std::string Nom;
    int64_t DateModificationMs = 0; // since 1970, UTC
};
// The regular files of a folder whose names start with APrefixe (compared as bytes).
TResultatSysteme ListerFichiersDates(const std::string& ADossier, const std::string& APrefixe,
                                     std::vector<TEntreeDateeDossier>& AEntrees);

// ---- Named shared memory ----

// A shm_open segment mapped read-write. The name may hold any character: it is turned into a
// valid segment name. Creation is exclusive, so that exactly one opener initialises the memory.
// Like a named mapping that goes with its last handle, the segment's name is removed when the
// last holder closes it: every holder keeps a shared flock(2) on it, and the closer that can take
// it exclusively is the last. A segment that no process holds any more (its holders ended without
// closing it) is replaced at the next opening. A child made by fork(2) shares its parent's lock:
// it must not close the parent's memory, only its own.
class TMemoirePartagee {
public:
    TMemoirePartagee() = default;
    ~TMemoirePartagee() { Fermer(); }
    TMemoirePartagee(const TMemoirePartagee&) = delete;
    TMemoirePartagee& operator=(const TMemoirePartagee&) = delete;

    // ACreer: created (zeroed, ATaille bytes) when missing; ACree tells whether it was. Without
    // ACreer a missing segment fails with ENOENT. An existing segment smaller than ATaille fails
    // with EINVAL once it stayed so for a second (its creator sizes it right after creating it).
    TResultatSysteme Ouvrir(const std::string& ANom, size_t ATaille, bool ACreer, bool& ACree);
    // Unmaps; the last holder removes the name.
    void Fermer() noexcept;
    void* Adresse() const noexcept { return FAdresse; }
    size_t Taille() const noexcept { return FTaille; }
    // Removes the name; mappings already made stay valid.
    static TResultatSysteme Supprimer(const std::string& ANom);
    static std::string NomSegment(const std::string& ANom);

private:
    void* FAdresse = nullptr;
    size_t FTaille = 0;
    int FDescripteur = -1; // holds the shared lock
    std::string FNomSegment;
};

// ---- Robust mutex ----

// Lives in memory that may be shared between processes (placed there, never copied).
struct TMutexPartage {
    pthread_mutex_t Mutex;

    // APartage: process-shared. Always robust.
    TResultatSysteme Initialiser(bool APartage);
    void Detruire() noexcept;
    // Takes the mutex; when its holder died while holding it, the mutex is made consistent again
    // and AHolderMort is set (the data it guards may be half-changed). Fails only on a broken mutex.
    TResultatSysteme Verrouiller(bool& AHolderMort);
    void Deverrouiller() noexcept;
};

// ---- Events ----

// Up to 32 events with one word of flags and one sequence word that waiters sleep on (futex,
// shared between processes when the memory is). Nothing is held while waiting, so a process that
// dies while waiting or signalling leaves nothing blocked. A manual-reset event stays signalled
// until reset and wakes every waiter; an auto-reset one is taken by exactly one waiter.
struct TGroupeEvenements {
    std::atomic<uint32_t> Signales;
    std::atomic<uint32_t> Sequence;
    uint32_t Manuels; // bit i: event i is manual-reset (set before sharing)

    void Initialiser(uint32_t AManuels) noexcept;
    void Signaler(int AIndice) noexcept;
    void Reinitialiser(int AIndice) noexcept;
    bool EstSignale(int AIndice) const noexcept;
    // Waits at most ADelaiMs (negative: no limit) for one of the events of AMasque; gives the
    // lowest index signalled (an auto-reset event is reset as it is taken), or -1 at the time-out.
    int Attendre(uint32_t AMasque, int64_t ADelaiMs) noexcept;
};

// ---- Threads ----

// Whether the thread of that system identifier (gettid of any process) still exists. A thread
// of another user counts as living. 0 gives ADefaut.
bool ThreadExiste(uint64_t AIdThread, bool ADefaut);

} // namespace qv::plateforme
