#include "platform/service/Notification.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace qv::plateforme {

TCanalNotification::TCanalNotification(std::string_view AAdresse) {
    if (AAdresse.size() < 2 || (AAdresse[0] != '/' && AAdresse[0] != '@')) {
        // "vsock:" and other forms of recent managers are not spoken here.
        FErreur = AAdresse.find(':') != std::string_view::npos ? EAFNOSUPPORT : EINVAL;
        return;
    }
    if (AAdresse.size() >= sizeof FAdresse.sun_path) {
        FErreur = ENAMETOOLONG;
        return;
    }
    FAdresse.sun_family = AF_UNIX;
    std::memcpy(FAdresse.sun_path, AAdresse.data(), AAdresse.size());
    if (AAdresse[0] == '@') {
        // Abstract name: a leading NUL, and the length says where the name ends.
        FAdresse.sun_path[0] = '\0';
        FLongueurAdresse = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + AAdresse.size());
    } else {
        FLongueurAdresse = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + AAdresse.size() + 1);
    }
    FSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0)
        FErreur = errno;
}

TCanalNotification::~TCanalNotification() {
    if (FSocket >= 0)
        ::close(FSocket);
}

std::unique_ptr<TCanalNotification> TCanalNotification::DepuisEnvironnement(int& AErreur) {
    const char* adresse = std::getenv(CVariableSocketNotification);
    if (!adresse || !*adresse) {
        AErreur = ENOENT;
        return nullptr;
    }
    auto canal = std::make_unique<TCanalNotification>(adresse);
    AErreur = canal->Erreur();
    if (AErreur != 0)
        return nullptr;
    return canal;
}

int TCanalNotification::Envoyer(std::string_view AMessage) const {
    if (FErreur != 0)
        return FErreur;
    for (;;) {
        ssize_t n = ::sendto(FSocket, AMessage.data(), AMessage.size(), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&FAdresse), FLongueurAdresse);
        if (n >= 0)
            return static_cast<size_t>(n) == AMessage.size() ? 0 : EMSGSIZE;
        if (errno != EINTR)
            return errno;
    }
}

} // namespace qv::plateforme
