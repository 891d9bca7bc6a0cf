#include "platform/boucle/Boucle.h"

#include "platform/boucle/Horloge.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace qv::plateforme {

namespace {

// Epoll keys: 0 for the wake-up descriptor, timer identifiers below cCleDescripteur, watched
// descriptors at cCleDescripteur + descriptor.
constexpr uint64_t cCleReveil = 0;
constexpr uint64_t cCleDescripteur = uint64_t(1) << 62;

void SignalerEventFd(int AEventFd) {
    uint64_t un = 1;
    // Fails only when the counter is saturated, in which case it is set anyway.
    while (::write(AEventFd, &un, sizeof un) < 0 && errno == EINTR) {
    }
}

bool Consommer(int AEventFd) {
    uint64_t v = 0;
    return ::read(AEventFd, &v, sizeof v) == static_cast<ssize_t>(sizeof v);
}

// Milliseconds left before AEcheance for a poll-like call (-1: no limit).
int DelaiRestant(int64_t AEcheance) {
    if (AEcheance < 0)
        return -1;
    int64_t reste = AEcheance - CompteurMonotoneMillisecondes();
    if (reste <= 0)
        return 0;
    return reste > INT_MAX ? INT_MAX : static_cast<int>(reste);
}

int64_t Echeance(int64_t ADelaiMs) {
    return ADelaiMs < 0 ? -1 : CompteurMonotoneMillisecondes() + ADelaiMs;
}

itimerspec Periode(uint32_t AIntervalleMs) {
    itimerspec v{};
    v.it_interval.tv_sec = AIntervalleMs / 1000;
    v.it_interval.tv_nsec = static_cast<long>(AIntervalleMs % 1000) * 1000000;
    v.it_value = v.it_interval;
    return v;
}

} // namespace

bool EstThreadInitialProcessus() noexcept {
    return ::gettid() == ::getpid();
}

TFileMessagesThread::TFileMessagesThread() {
    FEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (FEpoll < 0) {
        FErreur = errno;
        return;
    }
    FReveil = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FReveil < 0) {
        FErreur = errno;
        return;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = cCleReveil;
    if (::epoll_ctl(FEpoll, EPOLL_CTL_ADD, FReveil, &ev) < 0)
        FErreur = errno;
}

TFileMessagesThread::~TFileMessagesThread() {
    for (auto& [cle, source] : FSources)
        if (source.Minuterie)
            ::close(source.Descripteur);
    if (FReveil >= 0)
        ::close(FReveil);
    if (FEpoll >= 0)
        ::close(FEpoll);
}

bool TFileMessagesThread::Poster(const TMessageBoucle& AMessage) {
    if (FErreur)
        return false;
    bool signaler;
    {
        std::lock_guard verrou(FMutex);
        FMessages.push_back(AMessage);
        signaler = FProprietaireBloque;
    }
    // Only a blocked (or about to block) owner needs the descriptor; otherwise it will see the
    // queue before blocking.
    if (signaler)
        SignalerEventFd(FReveil);
    return true;
}

void TFileMessagesThread::Reveiller() {
    if (FErreur)
        return;
    bool signaler;
    {
        std::lock_guard verrou(FMutex);
        FReveilDemande = true;
        signaler = FProprietaireBloque;
    }
    if (signaler)
        SignalerEventFd(FReveil);
}

void TFileMessagesThread::ViderReveil() {
    while (Consommer(FReveil)) {
    }
}

void TFileMessagesThread::Collecter(std::unique_lock<std::mutex>&) {
    // Without timers or descriptors there is nothing to collect: the wake-up descriptor is
    // drained by the wait it ends.
    if (FSources.empty())
        return;
    epoll_event evs[32];
    int n = ::epoll_wait(FEpoll, evs, 32, 0);
    Enregistrer(evs, n);
}

void TFileMessagesThread::Enregistrer(const epoll_event* AEvenements, int ANombre) {
    for (int i = 0; i < ANombre; ++i) {
        uint64_t cle = AEvenements[i].data.u64;
        if (cle == cCleReveil) {
            ViderReveil();
            continue;
        }
        auto it = FSources.find(cle);
        if (it == FSources.end())
            continue;
        TSource& s = it->second;
        if (s.Minuterie) {
            // Reading resets the expiration count; ticks merge while one is queued.
            if (!Consommer(s.Descripteur) || s.MessageEnFile)
                continue;
            s.MessageEnFile = true;
            FMessages.push_back({cMessageMinuterie, cle, 0});
        } else if (!s.MessageEnFile) {
            // Edge-triggered: reported once per change, whichever wait sees it.
            s.MessageEnFile = true;
            FMessages.push_back({cMessageDescripteur, static_cast<uint64_t>(s.Descripteur),
                                 static_cast<int64_t>(AEvenements[i].events)});
        }
    }
}

bool TFileMessagesThread::PrendreMessage(TMessageBoucle& AMessage) {
    if (FErreur)
        return false;
    std::unique_lock verrou(FMutex);
    if (FMessages.empty())
        Collecter(verrou);
    if (FMessages.empty())
        return false;
    AMessage = FMessages.front();
    FMessages.pop_front();
    if (AMessage.Code == cMessageMinuterie) {
        if (auto it = FSources.find(AMessage.Param1); it != FSources.end()) {
            // Periods that ended while the tick was queued are part of it.
            Consommer(it->second.Descripteur);
            it->second.MessageEnFile = false;
        }
    } else if (AMessage.Code == cMessageDescripteur) {
        if (auto it = FSources.find(cCleDescripteur + AMessage.Param1); it != FSources.end())
            it->second.MessageEnFile = false;
    }
    return true;
}

bool TFileMessagesThread::Attendre(int64_t ADelaiMs) {
    if (FErreur)
        return false;
    {
        std::lock_guard verrou(FMutex);
        if (!FMessages.empty() || FReveilDemande) {
            FReveilDemande = false;
            return true;
        }
        // From here on, posts and wake-ups signal the descriptor.
        FProprietaireBloque = true;
    }
    const int64_t echeance = Echeance(ADelaiMs);
    epoll_event evs[8];
    int n;
    do {
        n = ::epoll_wait(FEpoll, evs, 8, DelaiRestant(echeance));
    } while (n < 0 && errno == EINTR);
    std::lock_guard verrou(FMutex);
    FProprietaireBloque = false;
    if (n <= 0)
        return false;
    // A signal given just before the flag was cleared may still come: it only makes a later
    // wait return once at once, and that wait drains it.
    Enregistrer(evs, n);
    FReveilDemande = false;
    return true;
}

uint64_t TFileMessagesThread::CreerMinuterie(uint32_t AIntervalleMs) {
    if (FErreur)
        return 0;
    int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0)
        return 0;
    std::lock_guard verrou(FMutex);
    const uint64_t id = FProchaineCle++;
    itimerspec v = Periode(AIntervalleMs);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = id;
    if (::timerfd_settime(fd, 0, &v, nullptr) < 0 || ::epoll_ctl(FEpoll, EPOLL_CTL_ADD, fd, &ev) < 0) {
        ::close(fd);
        return 0;
    }
    FSources[id] = TSource{fd, true, false, EPOLLIN};
    return id;
}

bool TFileMessagesThread::ModifierMinuterie(uint64_t AIdentifiant, uint32_t AIntervalleMs) {
    std::lock_guard verrou(FMutex);
    auto it = FSources.find(AIdentifiant);
    if (it == FSources.end() || !it->second.Minuterie)
        return false;
    itimerspec v = Periode(AIntervalleMs);
    return ::timerfd_settime(it->second.Descripteur, 0, &v, nullptr) == 0;
}

void TFileMessagesThread::RetirerMessages(uint32_t ACode, uint64_t AParam1) {
    FMessages.erase(
        std::remove_if(FMessages.begin(), FMessages.end(),
                       [&](const TMessageBoucle& m) { return m.Code == ACode && m.Param1 == AParam1; }),
        FMessages.end());
}

void TFileMessagesThread::SupprimerMinuterie(uint64_t AIdentifiant) {
    std::lock_guard verrou(FMutex);
    auto it = FSources.find(AIdentifiant);
    if (it == FSources.end() || !it->second.Minuterie)
        return;
    ::epoll_ctl(FEpoll, EPOLL_CTL_DEL, it->second.Descripteur, nullptr);
    ::close(it->second.Descripteur);
    FSources.erase(it);
    RetirerMessages(cMessageMinuterie, AIdentifiant);
}

bool TFileMessagesThread::SurveillerDescripteur(int ADescripteur, uint32_t AEvenements) {
    if (FErreur || ADescripteur < 0)
        return false;
    std::lock_guard verrou(FMutex);
    const uint64_t cle = cCleDescripteur + static_cast<uint64_t>(ADescripteur);
    if (FSources.count(cle))
        return false;
    epoll_event ev{};
    ev.events = AEvenements | EPOLLET;
    ev.data.u64 = cle;
    if (::epoll_ctl(FEpoll, EPOLL_CTL_ADD, ADescripteur, &ev) < 0)
        return false;
    FSources[cle] = TSource{ADescripteur, false, false, AEvenements};
    return true;
}

void TFileMessagesThread::CesserSurveillance(int ADescripteur) {
    std::lock_guard verrou(FMutex);
    auto it = FSources.find(cCleDescripteur + static_cast<uint64_t>(ADescripteur));
    if (it == FSources.end())
        return;
    ::epoll_ctl(FEpoll, EPOLL_CTL_DEL, ADescripteur, nullptr);
    FSources.erase(it);
    RetirerMessages(cMessageDescripteur, static_cast<uint64_t>(ADescripteur));
}

// ---------------------------------------------------------------------------------------------

TEvenementAutoReset::TEvenementAutoReset() {
    FDescripteur = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FDescripteur < 0)
        FErreur = errno;
}

TEvenementAutoReset::~TEvenementAutoReset() {
    if (FDescripteur >= 0)
        ::close(FDescripteur);
}

void TEvenementAutoReset::Signaler() {
    if (FDescripteur >= 0)
        SignalerEventFd(FDescripteur);
}

bool TEvenementAutoReset::Attendre(int64_t ADelaiMs) {
    if (FDescripteur < 0)
        return false;
    const int64_t echeance = Echeance(ADelaiMs);
    for (;;) {
        pollfd p{FDescripteur, POLLIN, 0};
        int n = ::poll(&p, 1, DelaiRestant(echeance));
        if (n == 0)
            return false;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Reading resets the event; a waiter that loses the race to another goes back to sleep.
        if (Consommer(FDescripteur))
            return true;
    }
}

} // namespace qv::plateforme
