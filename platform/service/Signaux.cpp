#include "platform/service/Signaux.h"

#include "platform/systeme/Systeme.h"

#include <cerrno>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace qv::plateforme {

uint32_t EvenementConsolePourSignal(int ASignal) noexcept {
    switch (ASignal) {
    case SIGINT:
        return CEvenementCtrlC;
    case SIGQUIT:
        return CEvenementCtrlBreak;
    case SIGHUP:
        return CEvenementFermeture;
    case SIGTERM:
        return CEvenementArretSysteme;
    default:
        return CEvenementAucun;
    }
}

sigset_t SignauxConsole() noexcept {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGHUP);
    sigaddset(&s, SIGQUIT);
    return s;
}

int BloquerSignauxArret() noexcept {
    sigset_t s = SignauxConsole();
    return ::pthread_sigmask(SIG_BLOCK, &s, nullptr);
}

namespace {
sigset_t EnsembleDe(std::initializer_list<int> ASignaux) {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : ASignaux)
        sigaddset(&s, sig);
    return s;
}
} // namespace

TInterceptionSignaux::TInterceptionSignaux(std::initializer_list<int> ASignaux, TSurSignal ASurSignal)
    : TInterceptionSignaux(EnsembleDe(ASignaux), std::move(ASurSignal)) {}

TInterceptionSignaux::TInterceptionSignaux(const sigset_t& ASignaux, TSurSignal ASurSignal)
    : FSurSignal(std::move(ASurSignal)), FSignaux(ASignaux) {
    if (int e = ::pthread_sigmask(SIG_BLOCK, &FSignaux, &FMasquePrecedent); e != 0)
        throw std::system_error(e, std::generic_category(), "pthread_sigmask");
    FDescripteurSignaux = ::signalfd(-1, &FSignaux, SFD_CLOEXEC);
    int e = errno;
    FArret = ::eventfd(0, EFD_CLOEXEC);
    if (FArret < 0)
        e = errno;
    if (FDescripteurSignaux < 0 || FArret < 0) {
        if (FDescripteurSignaux >= 0)
            ::close(FDescripteurSignaux);
        if (FArret >= 0)
            ::close(FArret);
        ::pthread_sigmask(SIG_SETMASK, &FMasquePrecedent, nullptr);
        throw std::system_error(e, std::generic_category(), "signalfd");
    }
    FThread = std::thread([this] { Boucle(); });
}

TInterceptionSignaux::~TInterceptionSignaux() {
    uint64_t un = 1;
    while (::write(FArret, &un, sizeof un) < 0 && errno == EINTR) {
    }
    FThread.join();
    ::close(FDescripteurSignaux);
    ::close(FArret);
    ::pthread_sigmask(SIG_SETMASK, &FMasquePrecedent, nullptr);
}

void TInterceptionSignaux::ActionParDefaut(int ASignal) {
    // The signal is blocked everywhere: give it back its default disposition, unblock it on this
    // thread alone and send it to this thread, so that the default action takes place as if
    // nobody had intercepted it.
    struct sigaction defaut {};
    defaut.sa_handler = SIG_DFL;
    sigemptyset(&defaut.sa_mask);
    ::sigaction(ASignal, &defaut, nullptr);
    sigset_t un;
    sigemptyset(&un);
    sigaddset(&un, ASignal);
    ::pthread_sigmask(SIG_UNBLOCK, &un, nullptr);
    ::pthread_kill(::pthread_self(), ASignal);
    // Signals whose default action is not to end the process come back here.
    ::pthread_sigmask(SIG_BLOCK, &un, nullptr);
}

void TInterceptionSignaux::Boucle() {
    NommerThread("Signaux arrêt");
    // The reading thread inherited the blocked signals; keep them so.
    for (;;) {
        pollfd fds[2] = {{FDescripteurSignaux, POLLIN, 0}, {FArret, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        signalfd_siginfo info;
        if (::read(FDescripteurSignaux, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
            continue;
        int sig = static_cast<int>(info.ssi_signo);
        bool traite = false;
        try {
            traite = FSurSignal && FSurSignal(sig);
        } catch (...) {
            traite = false;
        }
        if (!traite)
            ActionParDefaut(sig);
    }
}

} // namespace qv::plateforme
