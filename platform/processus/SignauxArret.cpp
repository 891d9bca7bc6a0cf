#include "platform/processus/SignauxArret.h"

#include "platform/systeme/Systeme.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace qv::plateforme {

TInterceptionSignauxArret::TInterceptionSignauxArret(std::function<void(int)> ASurSignal)
    : FSurSignal(std::move(ASurSignal)) {
    sigset_t masque;
    sigemptyset(&masque);
    sigaddset(&masque, SIGINT);
    sigaddset(&masque, SIGTERM);
    if (int e = ::pthread_sigmask(SIG_BLOCK, &masque, &FMasquePrecedent); e != 0)
        throw std::system_error(e, std::generic_category(), "pthread_sigmask");
    FSignaux = ::signalfd(-1, &masque, SFD_CLOEXEC);
    FArret = ::eventfd(0, EFD_CLOEXEC);
    if (FSignaux < 0 || FArret < 0) {
        int e = errno;
        if (FSignaux >= 0)
            ::close(FSignaux);
        if (FArret >= 0)
            ::close(FArret);
        ::pthread_sigmask(SIG_SETMASK, &FMasquePrecedent, nullptr);
        throw std::system_error(e, std::generic_category(), "signalfd");
    }
    FThread = std::thread([this] { Boucle(); });
}

TInterceptionSignauxArret::~TInterceptionSignauxArret() {
    uint64_t un = 1;
    while (::write(FArret, &un, sizeof un) < 0 && errno == EINTR) {
    }
    FThread.join();
    ::close(FSignaux);
    ::close(FArret);
    ::pthread_sigmask(SIG_SETMASK, &FMasquePrecedent, nullptr);
}

void TInterceptionSignauxArret::Boucle() {
    NommerThread("Signaux arrêt");
    for (;;) {
        pollfd fds[2] = {{FSignaux, POLLIN, 0}, {FArret, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info;
            if (::read(FSignaux, &info, sizeof info) == static_cast<ssize_t>(sizeof info) && FSurSignal) {
                try {
                    FSurSignal(static_cast<int>(info.ssi_signo));
                } catch (...) {
                    // Nothing can report it from here; the next signal is still delivered.
                }
            }
        }
    }
}

} // namespace qv::plateforme
