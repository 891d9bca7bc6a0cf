#pragma once
// An SMTP server on loopback for the tests: it accepts every mail on a port of its own, keeps the
// envelope and the data of each, and stops with its owner. A mail is recorded before the server
// answers its end of data, so a client that was told "250" finds it recorded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace essai_smtp {

struct TCourrielRecu {
    std::string De;
    std::vector<std::string> Pour;
    std::string Donnees;
};

class TPuitsSmtp {
public:
    TPuitsSmtp() {
        FEcoute = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(FEcoute, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(FEcoute, 4);
        socklen_t l = sizeof a;
        ::getsockname(FEcoute, reinterpret_cast<sockaddr*>(&a), &l);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] { Servir(); });
    }
    ~TPuitsSmtp() {
        FArret = true;
        FThread.join();
        ::close(FEcoute);
    }
    uint16_t Port() const { return FPort; }
    std::vector<TCourrielRecu> Recus() {
        std::lock_guard<std::mutex> verrou(FVerrou);
        return FRecus;
    }
    // The server refuses the recipients (550) from now on.
    std::atomic<bool> RefuserDestinataires{false};

private:
    // A line read with a deadline; false when the peer left or the server stops.
    bool LireLigne(int AClient, std::string& ATampon, std::string& ALigne) {
        for (;;) {
            const size_t fin = ATampon.find("\r\n");
            if (fin != std::string::npos) {
                ALigne = ATampon.substr(0, fin);
                ATampon.erase(0, fin + 2);
                return true;
            }
            pollfd p{AClient, POLLIN, 0};
            if (FArret || ::poll(&p, 1, 100) < 0)
                return false;
            if (!(p.revents & (POLLIN | POLLHUP)))
                continue;
            char t[4096];
            const ssize_t n = ::recv(AClient, t, sizeof t, 0);
            if (n <= 0)
                return false;
            ATampon.append(t, static_cast<size_t>(n));
        }
    }
    static void Repondre(int AClient, const std::string& ATexte) {
        const std::string l = ATexte + "\r\n";
        (void)::send(AClient, l.data(), l.size(), MSG_NOSIGNAL);
    }
    void Session(int AClient) {
        Repondre(AClient, "220 essai ESMTP");
        std::string tampon, ligne;
        TCourrielRecu courriel;
        while (LireLigne(AClient, tampon, ligne)) {
            const std::string verbe = ligne.substr(0, 4);
            if (verbe == "EHLO" || verbe == "HELO") {
                Repondre(AClient, "250 essai");
            } else if (verbe == "MAIL") {
                courriel = {};
                courriel.De = ligne.substr(ligne.find(':') + 1);
                Repondre(AClient, "250 OK");
            } else if (verbe == "RCPT") {
                if (RefuserDestinataires) {
                    Repondre(AClient, "550 destinataire refusé");
                    continue;
                }
                courriel.Pour.push_back(ligne.substr(ligne.find(':') + 1));
                Repondre(AClient, "250 OK");
            } else if (verbe == "DATA") {
                Repondre(AClient, "354 suite");
                while (LireLigne(AClient, tampon, ligne) && ligne != ".")
                    courriel.Donnees += (ligne.rfind("..", 0) == 0 ? ligne.substr(1) : ligne) + "\r\n";
                {
                    std::lock_guard<std::mutex> verrou(FVerrou);
                    FRecus.push_back(courriel);
                }
                Repondre(AClient, "250 OK");
            } else if (verbe == "QUIT") {
                Repondre(AClient, "221 au revoir");
                return;
            } else {
                Repondre(AClient, "250 OK");
            }
        }
    }
    void Servir() {
        while (!FArret) {
            pollfd p{FEcoute, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int client = ::accept(FEcoute, nullptr, nullptr);
            if (client < 0)
                continue;
            Session(client);
            ::close(client);
        }
    }

    int FEcoute = -1;
    uint16_t FPort = 0;
    std::atomic<bool> FArret{false};
    std::thread FThread;
    std::mutex FVerrou;
    std::vector<TCourrielRecu> FRecus;
};

} // namespace essai_smtp
