#pragma once
// Servers of the outgoing HTTP tests, on 127.0.0.1 with a port the system picks:
// - an HTTPS server with the test PKI's server certificate (its chain sent along), answering
//   "/corps" (20,000 bytes), "/echo" (the request's body), "/long" (a header of 600 characters),
//   "/lent" (held until Liberer, or its stop), "/coupe" (its first request closed without an
//   answer) and "/vers/<port>" (a 302 to "https://127.0.0.1:<port>/");
// - a proxy that wants Basic credentials ("essai:secret") and then forwards plain requests and
//   tunnels CONNECT; in its "squid" mode it answers every request with an HTTP/1.0 407 offering
//   NTLM and naming Squid 2.7.
// Every wait is bounded and every thread ends with its server.
#include "CommunProduits/security/tests/PkiEssai.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace qv::essai {

inline int EcouterBouclage(uint16_t& APort) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 64) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l) != 0)
        throw std::runtime_error("listen");
    APort = ntohs(a.sin_port);
    return s;
}

inline bool AttendreLisible(int AFd, int AMs) {
    pollfd p{AFd, POLLIN, 0};
    return ::poll(&p, 1, AMs) > 0;
}

// A listening socket and one thread per connection, all ended by the destructor.
class TServeurEssai {
public:
    TServeurEssai() : FEcoute(EcouterBouclage(FPort)) {}
    virtual ~TServeurEssai() { Arreter(); }
    uint16_t Port() const { return FPort; }

protected:
    void Demarrer() {
        FAccepteur = std::thread([this] {
            while (!FArret) {
                if (!AttendreLisible(FEcoute, 100))
                    continue;
                const int c = ::accept4(FEcoute, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0)
                    continue;
                std::lock_guard v(FVerrou);
                FConnexions.emplace_back([this, c] {
                    Servir(c);
                    ::close(c);
                });
            }
        });
    }
    void Arreter() {
        if (FArret.exchange(true))
            return;
        FCondition.notify_all();
        if (FAccepteur.joinable())
            FAccepteur.join();
        std::lock_guard v(FVerrou);
        for (auto& t : FConnexions)
            t.join();
        ::close(FEcoute);
    }
    virtual void Servir(int AConnexion) = 0;

    std::atomic<bool> FArret{false};
    std::mutex FVerrou;
    std::condition_variable FCondition;

private:
    uint16_t FPort = 0;
    int FEcoute;
    std::thread FAccepteur;
    std::list<std::thread> FConnexions;
};

// Reads one request head and its body (Content-Length only) through ALire; false at the end.
template <class Lire>
bool LireRequete(Lire ALire, std::string& AEntete, std::string& ACorps) {
    std::string tampon;
    char c[4096];
    size_t fin;
    while ((fin = tampon.find("\r\n\r\n")) == std::string::npos) {
        const int n = ALire(c, sizeof c);
        if (n <= 0)
            return false;
        tampon.append(c, static_cast<size_t>(n));
    }
    AEntete = tampon.substr(0, fin + 4);
    ACorps = tampon.substr(fin + 4);
    size_t longueur = 0;
    for (const char* nom : {"Content-Length: ", "content-length: "})
        if (auto p = AEntete.find(nom); p != std::string::npos)
            longueur = std::stoul(AEntete.substr(p + 16));
    while (ACorps.size() < longueur) {
        const int n = ALire(c, sizeof c);
        if (n <= 0)
            return false;
        ACorps.append(c, static_cast<size_t>(n));
    }
    return true;
}

// The path of a request head's first line.
inline std::string CheminRequete(const std::string& AEntete) {
    const size_t d = AEntete.find(' ') + 1;
    return AEntete.substr(d, AEntete.find(' ', d) - d);
}

// Serves one connection over TLS: each request (head, body) goes to ARepondre, whose raw response
// is written back; an empty response, one that says "Connection: close" (once written), the
// client's end or AArret ends the connection.
template <class Repondre>
void ServirTls(SSL_CTX* AContexte, int AConnexion, const std::atomic<bool>& AArret, Repondre ARepondre) {
    if (!AttendreLisible(AConnexion, 10000))
        return;
    SSL* ssl = SSL_new(AContexte);
    SSL_set_fd(ssl, AConnexion);
    if (SSL_accept(ssl) == 1) {
        std::string entete, corps;
        auto lire = [&](char* ATampon, int ATaille) {
            if (SSL_pending(ssl) == 0 && !AttendreLisible(AConnexion, 10000))
                return 0;
            return SSL_read(ssl, ATampon, ATaille);
        };
        while (!AArret && LireRequete(lire, entete, corps)) {
            const std::string r = ARepondre(entete, corps);
            if (r.empty() || SSL_write(ssl, r.data(), static_cast<int>(r.size())) <= 0 ||
                r.substr(0, r.find("\r\n\r\n") + 2).find("\r\nConnection: close\r\n") != std::string::npos)
                break;
        }
    }
    SSL_free(ssl);
}

// A TLS server context with the test PKI's server certificate and its chain; AVersionMin: the
// lowest protocol version accepted (0: the library's default). The caller frees it.
inline SSL_CTX* ContexteServeurPki(int AVersionMin = 0) {
    SSL_CTX* c = SSL_CTX_new(TLS_server_method());
    if (AVersionMin)
        SSL_CTX_set_min_proto_version(c, AVersionMin);
    SSL_CTX_use_certificate(c, Pki().Serveur->Natif());
    SSL_CTX_use_PrivateKey(c, Pki().Serveur->ClePrivee());
    SSL_CTX_add1_chain_cert(c, Pki().Intermediaire->Natif());
    return c;
}

class TServeurHttpsEssai final : public TServeurEssai {
public:
    // AVersionMin: the lowest protocol version the server accepts (0: the library's default).
    explicit TServeurHttpsEssai(int AVersionMin = 0) {
        FContexte = ContexteServeurPki(AVersionMin);
        Demarrer();
    }
    ~TServeurHttpsEssai() override {
        Arreter();
        SSL_CTX_free(FContexte);
    }
    void Liberer() {
        std::lock_guard v(FVerrou);
        FLibere = true;
        FCondition.notify_all();
    }
    std::atomic<int> Requetes{0};
    std::string DerniereEntete() {
        std::lock_guard v(FVerrou);
        return FDerniereEntete;
    }

private:
    void Servir(int AConnexion) override {
        ServirTls(FContexte, AConnexion, FArret, [this](const std::string& entete, const std::string& corps) {
            ++Requetes;
            {
                std::lock_guard v(FVerrou);
                FDerniereEntete = entete;
            }
            const std::string chemin = CheminRequete(entete);
            std::string reponse, extra, statut = "200 OK";
            if (chemin == "/coupe" && !FCoupeFaite.exchange(true))
                return std::string();
            if (chemin == "/corps" || chemin == "/coupe") {
                reponse.assign(20000, 'x');
                for (size_t i = 0; i < reponse.size(); i += 100)
                    reponse[i] = static_cast<char>('a' + i / 100 % 26);
            } else if (chemin == "/echo") {
                reponse = corps;
            } else if (chemin.rfind("/vers/", 0) == 0) {
                statut = "302 Found";
                extra = "Location: https://127.0.0.1:" + chemin.substr(6) + "/\r\n";
            } else if (chemin == "/long") {
                extra = "X-Long: " + std::string(600, 'l') + "\r\n";
                reponse = "ok";
            } else if (chemin == "/lent") {
                std::unique_lock v(FVerrou);
                FCondition.wait_for(v, std::chrono::seconds(30), [this] { return FLibere || FArret.load(); });
                reponse = "tard";
            } else {
                reponse = "bonjour";
            }
            return "HTTP/1.1 " + statut + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                   std::to_string(reponse.size()) + "\r\n" + extra + "\r\n" + reponse;
        });
    }

    SSL_CTX* FContexte;
    std::atomic<bool> FCoupeFaite{false};
    bool FLibere = false;
    std::string FDerniereEntete;
};

class TProxyEssai final : public TServeurEssai {
public:
    explicit TProxyEssai(bool ASquid = false) : FSquid(ASquid) { Demarrer(); }
    ~TProxyEssai() override { Arreter(); }
    std::atomic<int> Refus{0};
    std::atomic<int> Tunnels{0};

private:
    static void EcrireTout(int AFd, const std::string& ATexte) {
        for (size_t fait = 0; fait < ATexte.size();) {
            const ssize_t n = ::send(AFd, ATexte.data() + fait, ATexte.size() - fait, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            fait += static_cast<size_t>(n);
        }
    }

    void Servir(int AConnexion) override {
        std::string entete, corps;
        auto lire = [&](char* ATampon, int ATaille) {
            return AttendreLisible(AConnexion, 10000) ? static_cast<int>(::recv(AConnexion, ATampon, ATaille, 0)) : 0;
        };
        while (!FArret && LireRequete(lire, entete, corps)) {
            if (FSquid) {
                ++Refus;
                EcrireTout(AConnexion, "HTTP/1.0 407 Proxy Authentication Required\r\nServer: squid/2.7.STABLE9\r\n"
                                       "Proxy-Authenticate: NTLM\r\nVia: 1.0 proxy (squid/2.7.STABLE9)\r\n"
                                       "Content-Length: 0\r\nConnection: close\r\n\r\n");
                return;
            }
            // "essai:secret"
            if (entete.find("Proxy-Authorization: Basic ZXNzYWk6c2VjcmV0\r\n") == std::string::npos) {
                ++Refus;
                EcrireTout(AConnexion, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                                       "realm=\"essai\"\r\nContent-Length: 0\r\n\r\n");
                continue;
            }
            if (entete.rfind("CONNECT ", 0) != 0) {
                EcrireTout(AConnexion, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
                continue;
            }
            const std::string cible = entete.substr(8, entete.find(' ', 8) - 8);
            const uint16_t port = static_cast<uint16_t>(std::stoi(cible.substr(cible.rfind(':') + 1)));
            const int amont = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(port);
            if (::connect(amont, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(amont);
                return;
            }
            ++Tunnels;
            EcrireTout(AConnexion, "HTTP/1.1 200 Connection established\r\n\r\n");
            if (!corps.empty())
                EcrireTout(amont, corps);
            char tampon[16384];
            while (!FArret) {
                pollfd p[2] = {{AConnexion, POLLIN, 0}, {amont, POLLIN, 0}};
                if (::poll(p, 2, 100) < 0)
                    break;
                bool fini = false;
                for (int i = 0; i < 2 && !fini; ++i)
                    if (p[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                        const ssize_t n = ::recv(p[i].fd, tampon, sizeof tampon, 0);
                        if (n <= 0)
                            fini = true;
                        else
                            EcrireTout(i == 0 ? amont : AConnexion, std::string(tampon, static_cast<size_t>(n)));
                    }
                if (fini)
                    break;
            }
            ::close(amont);
            return;
        }
    }

    bool FSquid;
};

// The test PKI's root in a PEM file, as the trusted authorities of a session.
struct TFichierAutoritesEssai {
    TDossierEssai Dossier;
    std::string Chemin;
    TFichierAutoritesEssai() {
        Chemin = (Dossier.Chemin / "autorites.pem").string();
        FILE* f = fopen(Chemin.c_str(), "w");
        PEM_write_X509(f, Pki().Racine->Natif());
        fclose(f);
    }
};

} // namespace qv::essai
