#include "platform/port/Port.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv::plateforme {

namespace {

// The epoll key of the wake-up descriptor; watched descriptors use their own number.
constexpr uint64_t cCleReveil = ~uint64_t{0};

struct TSurveillance {
    TPortTerminaison::TFonctionPret Lecture;
    TPortTerminaison::TFonctionPret Ecriture;
    uint32_t Masque = 0; // what epoll holds for the descriptor
};

} // namespace

struct TPortTerminaison::TEtat {
    std::mutex Mutex;
    std::condition_variable Condition;
    std::deque<TPaquetTerminaison> Paquets;
    bool Ferme = false;

    // Made at the first watch only: a port that watches nothing waits on its condition alone.
    int Epoll = -1;
    int Reveil = -1;
    // Threads inside epoll_wait, and whether the wake-up descriptor was already written for them.
    int NbAttentesEpoll = 0;
    bool ReveilEcrit = false;
    std::unordered_map<int, TSurveillance> Surveillances;

    ~TEtat() {
        if (Epoll >= 0)
            ::close(Epoll);
        if (Reveil >= 0)
            ::close(Reveil);
    }

    // Under Mutex.
    bool PreparerEpoll() {
        if (Epoll >= 0)
            return true;
        const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
        const int reveil = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = cCleReveil;
        if (epoll < 0 || reveil < 0 || ::epoll_ctl(epoll, EPOLL_CTL_ADD, reveil, &e) != 0) {
            if (epoll >= 0)
                ::close(epoll);
            if (reveil >= 0)
                ::close(reveil);
            return false;
        }
        Epoll = epoll;
        Reveil = reveil;
        return true;
    }

    // Under Mutex: epoll made to hold what the watch asks now. False when epoll refused.
    bool Appliquer(int ADescripteur, TSurveillance& AS) {
        const uint32_t masque = (AS.Lecture ? uint32_t(EPOLLIN) : 0u) | (AS.Ecriture ? uint32_t(EPOLLOUT) : 0u);
        if (masque == AS.Masque)
            return true;
        epoll_event e{};
        e.events = masque;
        e.data.u64 = static_cast<uint32_t>(ADescripteur);
        const int operation = AS.Masque == 0 ? EPOLL_CTL_ADD : masque == 0 ? EPOLL_CTL_DEL : EPOLL_CTL_MOD;
        if (::epoll_ctl(Epoll, operation, ADescripteur, &e) != 0 && operation != EPOLL_CTL_DEL &&
            // A descriptor closed while watched left epoll by itself: its number may be new.
            !(operation == EPOLL_CTL_MOD && errno == ENOENT && ::epoll_ctl(Epoll, EPOLL_CTL_ADD, ADescripteur, &e) == 0))
            return false;
        AS.Masque = masque;
        return true;
    }

    // Under Mutex.
    void Reveiller() {
        if (NbAttentesEpoll > 0 && !ReveilEcrit && Reveil >= 0) {
            const uint64_t un = 1;
            if (::write(Reveil, &un, sizeof un) == sizeof un)
                ReveilEcrit = true;
        }
    }
};

TPortTerminaison::TPortTerminaison() : FEtat(std::make_shared<TEtat>()) {}

bool TPortTerminaison::Poster(uint32_t ACode, uint32_t ANbOctets, TOverlapped* AOverlapped) const {
    {
        std::lock_guard verrou(FEtat->Mutex);
        if (FEtat->Ferme)
            return false;
        FEtat->Paquets.push_back({ACode, ANbOctets, AOverlapped});
        FEtat->Reveiller();
    }
    FEtat->Condition.notify_one();
    return true;
}

void TPortTerminaison::Fermer() const {
    {
        std::lock_guard verrou(FEtat->Mutex);
        FEtat->Ferme = true;
        FEtat->Paquets.clear();
        FEtat->Reveiller();
    }
    FEtat->Condition.notify_all();
}

bool TPortTerminaison::EstFerme() const {
    std::lock_guard verrou(FEtat->Mutex);
    return FEtat->Ferme;
}

bool TPortTerminaison::Surveiller(int ADescripteur, bool AEcriture, TFonctionPret APret) const {
    if (ADescripteur < 0 || !APret)
        return false;
    // The function replaced, or the one refused, is dropped outside the lock: it may hold the last
    // reference to its owner.
    TFonctionPret ancienne;
    {
        std::lock_guard verrou(FEtat->Mutex);
        if (FEtat->Ferme || !FEtat->PreparerEpoll())
            return false;
        TSurveillance& s = FEtat->Surveillances[ADescripteur];
        TFonctionPret& fonction = AEcriture ? s.Ecriture : s.Lecture;
        ancienne = std::exchange(fonction, std::move(APret));
        if (!FEtat->Appliquer(ADescripteur, s)) {
            std::swap(fonction, ancienne);
            if (!s.Lecture && !s.Ecriture)
                FEtat->Surveillances.erase(ADescripteur);
            return false;
        }
    }
    // A waiter on the condition goes over to epoll.
    FEtat->Condition.notify_all();
    return true;
}

bool TPortTerminaison::CesserSurveillance(int ADescripteur, bool AEcriture) const {
    TFonctionPret fonction; // dropped outside the lock: it may hold the last reference to its owner
    std::lock_guard verrou(FEtat->Mutex);
    auto it = FEtat->Surveillances.find(ADescripteur);
    if (it == FEtat->Surveillances.end())
        return false;
    fonction = std::move(AEcriture ? it->second.Ecriture : it->second.Lecture);
    if (!fonction)
        return false;
    FEtat->Appliquer(ADescripteur, it->second);
    if (!it->second.Lecture && !it->second.Ecriture)
        FEtat->Surveillances.erase(it);
    return true;
}

uint32_t TPortTerminaison::Attendre(TPaquetTerminaison& APaquet, int64_t ADelaiMs) const {
    using THorloge = std::chrono::steady_clock;
    const bool infini = ADelaiMs < 0;
    const THorloge::time_point echeance = THorloge::now() + std::chrono::milliseconds(infini ? 0 : ADelaiMs);
    std::unique_lock verrou(FEtat->Mutex);
    bool premierTour = true;
    for (;;) {
        if (FEtat->Ferme)
            return cCodePortFerme;
        if (!FEtat->Paquets.empty()) {
            APaquet = FEtat->Paquets.front();
            FEtat->Paquets.pop_front();
            return 0;
        }
        int64_t reste = -1;
        if (!infini) {
            reste = std::chrono::duration_cast<std::chrono::milliseconds>(echeance - THorloge::now()).count();
            if (reste < 0)
                reste = 0;
            if (reste == 0 && !premierTour)
                return cCodeDelaiPortEcoule;
        }
        premierTour = false;

        if (FEtat->Surveillances.empty()) {
            auto pret = [this] { return FEtat->Ferme || !FEtat->Paquets.empty() || !FEtat->Surveillances.empty(); };
            if (infini)
                FEtat->Condition.wait(verrou, pret);
            else
                FEtat->Condition.wait_until(verrou, echeance, pret);
            continue;
        }

        // Watched descriptors: the wait is epoll's, and posted packets write the wake-up descriptor.
        epoll_event evenements[32];
        ++FEtat->NbAttentesEpoll;
        verrou.unlock();
        const int n = ::epoll_wait(FEtat->Epoll, evenements, 32, reste > 0x7FFFFFFF ? 0x7FFFFFFF : int(reste));
        const int erreur = errno;
        verrou.lock();
        --FEtat->NbAttentesEpoll;
        if (n < 0) {
            if (erreur == EINTR)
                continue;
            return cCodePortFerme;
        }
        // The functions of the ready descriptors leave their watch and run outside the lock.
        struct TPret {
            int Descripteur;
            bool Ecriture;
            TFonctionPret Fonction;
        };
        std::vector<TPret> prets;
        for (int k = 0; k < n; ++k) {
            const epoll_event& e = evenements[k];
            if (e.data.u64 == cCleReveil) {
                uint64_t valeur;
                while (::read(FEtat->Reveil, &valeur, sizeof valeur) > 0) {
                }
                FEtat->ReveilEcrit = false;
                continue;
            }
            const int fd = static_cast<int>(e.data.u64);
            auto it = FEtat->Surveillances.find(fd);
            if (it == FEtat->Surveillances.end())
                continue;
            const bool echec = e.events & (EPOLLERR | EPOLLHUP);
            if ((e.events & EPOLLIN || echec) && it->second.Lecture) {
                prets.push_back({fd, false, std::move(it->second.Lecture)});
                it->second.Lecture = nullptr;
            }
            if ((e.events & EPOLLOUT || echec) && it->second.Ecriture) {
                prets.push_back({fd, true, std::move(it->second.Ecriture)});
                it->second.Ecriture = nullptr;
            }
            FEtat->Appliquer(fd, it->second);
            if (!it->second.Lecture && !it->second.Ecriture)
                FEtat->Surveillances.erase(it);
        }
        if (prets.empty())
            continue;
        verrou.unlock();
        std::vector<TPaquetTerminaison> paquets;
        for (TPret& p : prets) {
            TPaquetTerminaison paquet;
            if (p.Fonction(paquet)) {
                if (paquet.Overlapped)
                    paquets.push_back(paquet);
                p.Fonction = nullptr;
            }
        }
        verrou.lock();
        for (TPret& p : prets) {
            if (!p.Fonction)
                continue;
            // Not ready after all: watched again, unless a new watch took the direction meanwhile.
            TSurveillance& s = FEtat->Surveillances[p.Descripteur];
            TFonctionPret& fonction = p.Ecriture ? s.Ecriture : s.Lecture;
            if (!fonction) {
                fonction = std::move(p.Fonction);
                if (!FEtat->Appliquer(p.Descripteur, s)) {
                    fonction = nullptr;
                    if (!s.Lecture && !s.Ecriture)
                        FEtat->Surveillances.erase(p.Descripteur);
                }
            }
        }
        if (!FEtat->Ferme)
            for (const TPaquetTerminaison& p : paquets)
                FEtat->Paquets.push_back(p);
    }
}

size_t TPortTerminaison::NbPaquetsEnAttente() const {
    std::lock_guard verrou(FEtat->Mutex);
    return FEtat->Paquets.size();
}

} // namespace qv::plateforme
