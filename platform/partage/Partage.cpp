#include "platform/partage/Partage.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace qv::plateforme {

namespace {

TResultatSysteme Echec(const char* AFonction, int ACode = errno) {
    return TResultatSysteme{ACode == 0 ? EIO : ACode, AFonction};
}

} // namespace

// ---- Durable file operations ----

std::string DossierDuFichier(const std::string& AChemin) {
    const size_t p = AChemin.rfind('/');
    if (p == std::string::npos)
        return ".";
    if (p == 0)
        return "/";
    return AChemin.substr(0, p);
}

TResultatSysteme SynchroniserDossier(const std::string& ADossier) {
    const int fd = ::open(ADossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Echec("open");
    int r;
    do
        r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    const int code = r == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot sync a folder; their entries are then as durable as they get.
    if (code != 0 && code != EINVAL)
        return Echec("fsync", code);
    return {};
}

TResultatSysteme RenommerFichierSansSynchro(const std::string& AAncien, const std::string& ANouveau) {
    if (::rename(AAncien.c_str(), ANouveau.c_str()) != 0)
        return Echec("rename");
    return {};
}

TResultatSysteme LierFichierSansSynchro(const std::string& AExistant, const std::string& ANouveau) {
    if (::link(AExistant.c_str(), ANouveau.c_str()) != 0)
        return Echec("link");
    return {};
}

TResultatSysteme RenommerFichierDurable(const std::string& AAncien, const std::string& ANouveau) {
    TResultatSysteme r = RenommerFichierSansSynchro(AAncien, ANouveau);
    return r.Reussi() ? SynchroniserDossier(DossierDuFichier(ANouveau)) : r;
}

TResultatSysteme LierFichierDurable(const std::string& AExistant, const std::string& ANouveau) {
    TResultatSysteme r = LierFichierSansSynchro(AExistant, ANouveau);
    return r.Reussi() ? SynchroniserDossier(DossierDuFichier(ANouveau)) : r;
}

TResultatSysteme SupprimerFichierChemin(const std::string& AChemin) {
    if (::unlink(AChemin.c_str()) != 0 && errno != ENOENT)
        return Echec("unlink");
    return {};
}

bool FichierExiste(const std::string& AChemin) {
    struct stat st {};
    return ::stat(AChemin.c_str(), &st) == 0;
}

TResultatSysteme ListerFichiersDates(const std::string& ADossier, const std::string& APrefixe,
                                     std::vector<TEntreeDateeDossier>& AEntrees) {
    AEntrees.clear();
    DIR* d = ::opendir(ADossier.c_str());
    if (!d)
        return Echec("opendir");
    while (dirent* e = ::readdir(d)) {
        const std::string nom = e->d_name;
        if (nom.compare(0, APrefixe.size(), APrefixe) != 0)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        AEntrees.push_back(
            {nom, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000});
    }
    ::closedir(d);
    return {};
}

// ---- Named shared memory ----

std::string TMemoirePartagee::NomSegment(const std::string& ANom) {
    // One leading "/" and no other; the rest kept readable.
    std::string r = "/qv.";
    for (unsigned char c : ANom)
        r += (c == '/' || c < 0x20) ? '_' : static_cast<char>(c);
    if (r.size() > NAME_MAX)
        r.resize(NAME_MAX);
    return r;
}

namespace {

// Whether the name still gives the segment open on AFd (it may have been removed, or removed and
// created again, since AFd was opened).
bool NomDonneLeSegment(const std::string& ANomSegment, int AFd) {
    struct stat a {}, b {};
    if (::fstat(AFd, &a) != 0)
        return false;
    const int fd = ::shm_open(ANomSegment.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool meme = ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    ::close(fd);
    return meme;
}

int Verrouiller(int AFd, int AOperation) {
    int r;
    do
        r = ::flock(AFd, AOperation);
    while (r != 0 && errno == EINTR);
    return r;
}

} // namespace

TResultatSysteme TMemoirePartagee::Ouvrir(const std::string& ANom, size_t ATaille, bool ACreer, bool& ACree) {
    Fermer();
    ACree = false;
    const std::string nom = NomSegment(ANom);
    // Each turn opens the segment the name gives and takes a holder's lock on it; a turn starts
    // again when that segment lost its name meanwhile. Only openers and closers racing on one
    // name make a turn fail, so the bound is never reached in practice.
    for (int tour = 0; tour < 1000; ++tour) {
        bool cree = false;
        int fd = -1;
        if (ACreer) {
            fd = ::shm_open(nom.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0)
                cree = true;
            else if (errno != EEXIST)
                return Echec("shm_open");
        }
        if (fd < 0) {
            fd = ::shm_open(nom.c_str(), O_RDWR | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno == ENOENT && ACreer)
                    continue; // removed since: create it
                return Echec("shm_open");
            }
            if (Verrouiller(fd, LOCK_EX | LOCK_NB) == 0) {
                // Nobody holds it: its holders ended without closing it, or its creator has not
                // taken its lock yet (it will find the name gone and start again).
                if (NomDonneLeSegment(nom, fd))
                    ::shm_unlink(nom.c_str());
                ::close(fd);
                if (!ACreer)
                    return Echec("shm_open", ENOENT);
                continue;
            }
        }
        if (Verrouiller(fd, LOCK_SH) != 0) {
            const int code = errno;
            ::close(fd);
            if (cree)
                ::shm_unlink(nom.c_str());
            return Echec("flock", code);
        }
        // Held now: the name can no longer be removed under us. Still ours?
        if (!NomDonneLeSegment(nom, fd)) {
            ::close(fd);
            continue;
        }
        if (cree) {
            if (::ftruncate(fd, static_cast<off_t>(ATaille)) != 0) {
                const int code = errno;
                ::close(fd);
                ::shm_unlink(nom.c_str());
                return Echec("ftruncate", code);
            }
        } else {
            // The creator sizes the segment right after creating it.
            for (int essai = 0;; ++essai) {
                struct stat st {};
                if (::fstat(fd, &st) != 0) {
                    const int code = errno;
                    ::close(fd);
                    return Echec("fstat", code);
                }
                if (static_cast<size_t>(st.st_size) >= ATaille)
                    break;
                if (essai >= 100) {
                    ::close(fd);
                    return Echec("shm_open", EINVAL);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        void* p = ::mmap(nullptr, ATaille, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            const int code = errno;
            FDescripteur = fd;
            FNomSegment = nom;
            Fermer();
            return Echec("mmap", code);
        }
        FAdresse = p;
        FTaille = ATaille;
        FDescripteur = fd;
        FNomSegment = nom;
        ACree = cree;
        return {};
    }
    return Echec("shm_open", EAGAIN);
}

void TMemoirePartagee::Fermer() noexcept {
    if (FAdresse)
        ::munmap(FAdresse, FTaille);
    FAdresse = nullptr;
    FTaille = 0;
    if (FDescripteur >= 0) {
        // Exclusive only when no other holder is left. A failed attempt gives up our shared lock,
        // which is harmless: we are leaving.
        if (Verrouiller(FDescripteur, LOCK_EX | LOCK_NB) == 0 && NomDonneLeSegment(FNomSegment, FDescripteur))
            ::shm_unlink(FNomSegment.c_str());
        ::close(FDescripteur);
        FDescripteur = -1;
    }
    FNomSegment.clear();
}

TResultatSysteme TMemoirePartagee::Supprimer(const std::string& ANom) {
    if (::shm_unlink(NomSegment(ANom).c_str()) != 0 && errno != ENOENT)
        return Echec("shm_unlink");
    return {};
}

// ---- Robust mutex ----

TResultatSysteme TMutexPartage::Initialiser(bool APartage) {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    int r = pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    if (r == 0 && APartage)
        r = pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    if (r == 0)
        r = pthread_mutex_init(&Mutex, &a);
    pthread_mutexattr_destroy(&a);
    if (r != 0)
        return Echec("pthread_mutex_init", r);
    return {};
}

void TMutexPartage::Detruire() noexcept {
    pthread_mutex_destroy(&Mutex);
}

TResultatSysteme TMutexPartage::Verrouiller(bool& AHolderMort) {
    AHolderMort = false;
    const int r = pthread_mutex_lock(&Mutex);
    if (r == EOWNERDEAD) {
        AHolderMort = true;
        pthread_mutex_consistent(&Mutex);
        return {};
    }
    if (r != 0)
        return Echec("pthread_mutex_lock", r);
    return {};
}

void TMutexPartage::Deverrouiller() noexcept {
    pthread_mutex_unlock(&Mutex);
}

// ---- Events ----

namespace {

// Without FUTEX_PRIVATE_FLAG: the word may be shared between processes.
long Futex(std::atomic<uint32_t>* AMot, int AOperation, uint32_t AValeur, const timespec* ADelai) {
    return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(AMot), AOperation, AValeur, ADelai, nullptr, 0);
}

} // namespace

void TGroupeEvenements::Initialiser(uint32_t AManuels) noexcept {
    Signales.store(0);
    Sequence.store(0);
    Manuels = AManuels;
}

void TGroupeEvenements::Signaler(int AIndice) noexcept {
    Signales.fetch_or(1u << AIndice, std::memory_order_acq_rel);
    Sequence.fetch_add(1, std::memory_order_acq_rel);
    Futex(&Sequence, FUTEX_WAKE, INT_MAX, nullptr);
}

void TGroupeEvenements::Reinitialiser(int AIndice) noexcept {
    Signales.fetch_and(~(1u << AIndice), std::memory_order_acq_rel);
}

bool TGroupeEvenements::EstSignale(int AIndice) const noexcept {
    return (Signales.load(std::memory_order_acquire) >> AIndice) & 1u;
}

int TGroupeEvenements::Attendre(uint32_t AMasque, int64_t ADelaiMs) noexcept {
    using Horloge = std::chrono::steady_clock;
    const auto fin = Horloge::now() + std::chrono::milliseconds(ADelaiMs < 0 ? 0 : ADelaiMs);
    for (;;) {
        const uint32_t sequence = Sequence.load(std::memory_order_acquire);
        uint32_t signales = Signales.load(std::memory_order_acquire);
        while (signales & AMasque) {
            const int i = __builtin_ctz(signales & AMasque);
            const uint32_t bit = 1u << i;
            if (Manuels & bit)
                return i;
            if (Signales.compare_exchange_weak(signales, signales & ~bit, std::memory_order_acq_rel))
                return i;
        }
        timespec delai{};
        const timespec* pDelai = nullptr;
        if (ADelaiMs >= 0) {
            const auto reste = fin - Horloge::now();
            if (reste <= Horloge::duration::zero())
                return -1;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(reste).count();
            delai.tv_sec = static_cast<time_t>(ns / 1000000000);
            delai.tv_nsec = static_cast<long>(ns % 1000000000);
            pDelai = &delai;
        }
        Futex(&Sequence, FUTEX_WAIT, sequence, pDelai);
    }
}

// ---- Threads ----

bool ThreadExiste(uint64_t AIdThread, bool ADefaut) {
    if (AIdThread == 0)
        return ADefaut;
    if (AIdThread == static_cast<uint64_t>(::gettid()))
        return true;
    if (AIdThread > static_cast<uint64_t>(INT_MAX))
        return false;
    // A thread identifier is a process identifier for kill(2); EPERM: it exists, another user's.
    if (::kill(static_cast<pid_t>(AIdThread), 0) != 0)
        return errno != ESRCH;
    // A thread that has begun to exit no longer counts: a zombie, or one already marked exiting
    // (PF_EXITING). A joined thread is in that state, as pthread_join returns while the kernel
    // still tears it down. Gone between kill and the reading: it no longer exists either.
    char chemin[64];
    std::snprintf(chemin, sizeof chemin, "/proc/%llu/stat", static_cast<unsigned long long>(AIdThread));
    const int fd = ::open(chemin, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT && errno != ESRCH;
    char texte[512];
    const ssize_t n = ::read(fd, texte, sizeof texte - 1);
    const int erreur = errno;
    ::close(fd);
    if (n <= 0)
        return !(n < 0 && erreur == ESRCH);
    texte[n] = 0;
    // After the command name: state, ppid, pgrp, session, tty_nr, tpgid, flags.
    const char* fin = std::strrchr(texte, ')');
    if (!fin)
        return true;
    char etat = 0;
    unsigned long long drapeaux = 0;
    if (std::sscanf(fin + 1, " %c %*d %*d %*d %*d %*d %llu", &etat, &drapeaux) < 1)
        return true;
    constexpr unsigned long long CThreadSortant = 0x4; // PF_EXITING
    return etat != 'Z' && etat != 'X' && (drapeaux & CThreadSortant) == 0;
}

} // namespace qv::plateforme
