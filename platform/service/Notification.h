#pragma once
// The readiness protocol of the service manager (systemd, Type=notify): newline-separated
// "VARIABLE=value" assignments sent as one datagram to the Unix socket named by NOTIFY_SOCKET
// ("/path" or "@name" for the abstract namespace). Spoken here directly: no library needed.
#include <memory>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>

namespace qv::plateforme {

inline constexpr const char* CVariableSocketNotification = "NOTIFY_SOCKET";

class TCanalNotification {
public:
    // AAdresse: "/chemin" or "@nom". Erreur() says why the channel is unusable (EINVAL for an
    // empty or relative address, ENAMETOOLONG, EAFNOSUPPORT for other socket kinds).
    explicit TCanalNotification(std::string_view AAdresse);
    ~TCanalNotification();
    TCanalNotification(const TCanalNotification&) = delete;
    TCanalNotification& operator=(const TCanalNotification&) = delete;

    // The channel named by NOTIFY_SOCKET; null with AErreur = ENOENT when the variable is absent
    // (the process was not started by the service manager), or the channel's error.
    static std::unique_ptr<TCanalNotification> DepuisEnvironnement(int& AErreur);

    int Erreur() const noexcept { return FErreur; }
    // Any thread. 0 when the datagram went out, else the error code.
    int Envoyer(std::string_view AMessage) const;

private:
    int FErreur = 0;
    int FSocket = -1;
    sockaddr_un FAdresse{};
    socklen_t FLongueurAdresse = 0;
};

} // namespace qv::plateforme
