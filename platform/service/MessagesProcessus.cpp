#include "platform/service/MessagesProcessus.h"

#include "platform/systeme/Systeme.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace qv::plateforme {

namespace {

constexpr char CMagique[4] = {'Q', 'V', 'M', 'P'};
constexpr size_t CEntete = sizeof CMagique + 16;

bool Adresse(const std::string& AChemin, sockaddr_un& AAdresse, socklen_t& ALongueur) {
    if (AChemin.empty() || AChemin.size() >= sizeof AAdresse.sun_path)
        return false;
    AAdresse = {};
    AAdresse.sun_family = AF_UNIX;
    std::memcpy(AAdresse.sun_path, AChemin.data(), AChemin.size());
    ALongueur = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + AChemin.size() + 1);
    return true;
}

void EcrireEntier(char* ADestination, uint64_t AValeur) {
    for (int i = 0; i < 8; ++i)
        ADestination[i] = static_cast<char>((AValeur >> (8 * i)) & 0xFF);
}

uint64_t LireEntier(const char* ASource) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t{static_cast<unsigned char>(ASource[i])} << (8 * i);
    return v;
}

} // namespace

std::string CheminRecepteurProcessus(const std::string& ADossier, pid_t APid) {
    std::string d = ADossier;
    if (!d.empty() && d.back() != '/')
        d += '/';
    return d + std::to_string(APid) + ".msg";
}

uint32_t SessionProcessus() noexcept {
    pid_t s = ::getsid(0);
    return s > 0 ? static_cast<uint32_t>(s) : 0;
}

TRecepteurMessagesProcessus::TRecepteurMessagesProcessus(std::string AChemin, TSurMessage ASurMessage)
    : FChemin(std::move(AChemin)), FSurMessage(std::move(ASurMessage)) {
    sockaddr_un adresse;
    socklen_t longueur;
    if (!Adresse(FChemin, adresse, longueur))
        throw std::system_error(ENAMETOOLONG, std::generic_category(), "bind " + FChemin);
    FSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0)
        throw std::system_error(errno, std::generic_category(), "socket");
    // Before bind: no datagram may arrive without its sender's credentials.
    int un = 1;
    if (::setsockopt(FSocket, SOL_SOCKET, SO_PASSCRED, &un, sizeof un) != 0) {
        int e = errno;
        ::close(FSocket);
        throw std::system_error(e, std::generic_category(), "setsockopt SO_PASSCRED");
    }
    ::unlink(FChemin.c_str());
    if (::bind(FSocket, reinterpret_cast<const sockaddr*>(&adresse), longueur) != 0) {
        int e = errno;
        ::close(FSocket);
        throw std::system_error(e, std::generic_category(), "bind " + FChemin);
    }
    FArret = ::eventfd(0, EFD_CLOEXEC);
    if (FArret < 0) {
        int e = errno;
        ::close(FSocket);
        ::unlink(FChemin.c_str());
        throw std::system_error(e, std::generic_category(), "eventfd");
    }
    FThread = std::thread([this] { Boucle(); });
}

TRecepteurMessagesProcessus::~TRecepteurMessagesProcessus() {
    uint64_t un = 1;
    while (::write(FArret, &un, sizeof un) < 0 && errno == EINTR) {
    }
    FThread.join();
    ::close(FArret);
    ::close(FSocket);
    ::unlink(FChemin.c_str());
}

void TRecepteurMessagesProcessus::Boucle() {
    NommerThread("Messages processus");
    for (;;) {
        pollfd fds[2] = {{FSocket, POLLIN, 0}, {FArret, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN)
            Lire();
    }
}

void TRecepteurMessagesProcessus::Lire() {
    char tampon[CEntete + CLongueurMaxNomMessage + 1];
    alignas(cmsghdr) char controle[CMSG_SPACE(sizeof(ucred))];
    iovec iov{tampon, sizeof tampon};
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = controle;
    m.msg_controllen = sizeof controle;
    ssize_t n = ::recvmsg(FSocket, &m, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0)
        return;
    const ucred* credits = nullptr;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
            c->cmsg_len >= CMSG_LEN(sizeof(ucred)))
            credits = reinterpret_cast<const ucred*>(CMSG_DATA(c));
    // Only the user's own programs (or root's) may send requests to this program.
    if (!credits || (credits->uid != ::geteuid() && credits->uid != 0))
        return;
    if ((m.msg_flags & MSG_TRUNC) || static_cast<size_t>(n) <= CEntete ||
        std::memcmp(tampon, CMagique, sizeof CMagique) != 0)
        return;
    TMessageProcessus message;
    message.Param1 = LireEntier(tampon + 4);
    message.Param2 = static_cast<int64_t>(LireEntier(tampon + 12));
    message.Nom.assign(tampon + CEntete, static_cast<size_t>(n) - CEntete);
    message.Expediteur = credits->pid;
    if (message.Nom.size() > CLongueurMaxNomMessage)
        return;
    try {
        if (FSurMessage)
            FSurMessage(message);
    } catch (...) {
        // Nothing to report to from this thread; the next message is still read.
    }
}

int EnvoyerMessageProcessus(const std::string& AChemin, const TMessageProcessus& AMessage) {
    if (AMessage.Nom.empty() || AMessage.Nom.size() > CLongueurMaxNomMessage)
        return EINVAL;
    sockaddr_un adresse;
    socklen_t longueur;
    if (!Adresse(AChemin, adresse, longueur))
        return ENAMETOOLONG;
    std::string datagramme(CMagique, sizeof CMagique);
    datagramme.resize(CEntete);
    EcrireEntier(datagramme.data() + 4, AMessage.Param1);
    EcrireEntier(datagramme.data() + 12, static_cast<uint64_t>(AMessage.Param2));
    datagramme += AMessage.Nom;
    int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return errno;
    int e = 0;
    // A full receiver queue does not hold the sender up: the message is given up.
    while (::sendto(s, datagramme.data(), datagramme.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr*>(&adresse), longueur) < 0) {
        if (errno != EINTR) {
            e = errno;
            break;
        }
    }
    ::close(s);
    return e;
}

int DiffuserMessageProcessus(const std::string& ADossier, const TMessageProcessus& AMessage) {
    DIR* d = ::opendir(ADossier.c_str());
    if (!d)
        return 0;
    std::string moi = std::to_string(::getpid()) + ".msg";
    int atteints = 0;
    while (dirent* e = ::readdir(d)) {
        std::string nom = e->d_name;
        if (nom.size() <= 4 || nom.compare(nom.size() - 4, 4, ".msg") != 0 || nom == moi ||
            nom.find_first_not_of("0123456789") != nom.size() - 4)
            continue;
        std::string chemin = ADossier + (ADossier.back() == '/' ? "" : "/") + nom;
        // The socket of a program that died is left alone: removing it could race with a new
        // program of the same pid binding it again; that program replaces it anyway.
        if (EnvoyerMessageProcessus(chemin, AMessage) == 0)
            ++atteints;
    }
    ::closedir(d);
    return atteints;
}

} // namespace qv::plateforme
