#include "platform/clienthttp/MoteurHttp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>

using namespace qv::plateforme;
using namespace std::chrono_literals;

namespace {

int Ecouter(uint16_t& APort) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(s, 8);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
    APort = ntohs(a.sin_port);
    return s;
}

// Starts a request and gives its end as a future.
std::future<TReponseCurl> Lancer(TMoteurHttp& AMoteur, TRequeteCurl ARequete, uint64_t* AId = nullptr) {
    auto promesse = std::make_shared<std::promise<TReponseCurl>>();
    auto futur = promesse->get_future();
    const uint64_t id = AMoteur.Demarrer(std::move(ARequete), [promesse](TReponseCurl&& R) { promesse->set_value(std::move(R)); });
    if (AId)
        *AId = id;
    return futur;
}

// Answers each of the connections, in turn, with the given raw responses.
class TServeurReponses {
public:
    explicit TServeurReponses(std::vector<std::string> AReponses) : FEcoute(Ecouter(FPort)) {
        FThread = std::thread([this, r = std::move(AReponses)] {
            for (const std::string& reponse : r) {
                pollfd p{FEcoute, POLLIN, 0};
                if (::poll(&p, 1, 20000) <= 0)
                    return;
                const int c = ::accept(FEcoute, nullptr, nullptr);
                std::string requete;
                char t[4096];
                while (requete.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t n = ::recv(c, t, sizeof t, 0);
                    if (n <= 0)
                        break;
                    requete.append(t, static_cast<size_t>(n));
                }
                ::send(c, reponse.data(), reponse.size(), MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }
    ~TServeurReponses() {
        FThread.join();
        ::close(FEcoute);
    }
    uint16_t Port() const { return FPort; }

private:
    uint16_t FPort = 0;
    int FEcoute;
    std::thread FThread;
};

} // namespace

TEST(MoteurHttp, ReponseEnEntierEtEntetesDeLaDerniere) {
    TServeurReponses serveur(
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nX-Essai: oui\r\nContent-Length: 5\r\n\r\nabcde"});
    TMoteurHttp moteur;
    TRequeteCurl r;
    r.Url = "http://127.0.0.1:" + std::to_string(serveur.Port()) + "/x";
    r.Methode = "PUT";
    r.Corps = {1, 2, 3};
    auto f = Lancer(moteur, r);
    ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
    const TReponseCurl rep = f.get();
    EXPECT_EQ(rep.Code, 0) << rep.Erreur;
    EXPECT_EQ(rep.Statut, 201);
    EXPECT_EQ(rep.Version, "HTTP/1.1");
    EXPECT_EQ(rep.TexteStatut, "Created");
    EXPECT_EQ(std::string(rep.Corps.begin(), rep.Corps.end()), "abcde");
    EXPECT_EQ(rep.Entetes.find("100 Continue"), std::string::npos);
    EXPECT_NE(rep.Entetes.find("X-Essai: oui\r\n"), std::string::npos);
}

TEST(MoteurHttp, ErreursEtInterruption) {
    TMoteurHttp moteur;
    uint16_t port = 0;
    ::close(Ecouter(port));
    TRequeteCurl r;
    r.Url = "http://127.0.0.1:" + std::to_string(port) + "/";
    auto refus = Lancer(moteur, r);
    ASSERT_EQ(refus.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(refus.get().Genre, TGenreErreurHttp::Connexion);
    // Only http and https are spoken.
    r.Url = "file:///etc/passwd";
    auto fichier = Lancer(moteur, r);
    ASSERT_EQ(fichier.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(fichier.get().Genre, TGenreErreurHttp::UrlInvalide);

    // A server that never answers: the request ends when interrupted.
    const int ecoute = Ecouter(port);
    r.Url = "http://127.0.0.1:" + std::to_string(port) + "/";
    uint64_t id = 0;
    auto attente = Lancer(moteur, r, &id);
    pollfd p{ecoute, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 30000), 1);
    const int c = ::accept(ecoute, nullptr, nullptr);
    moteur.Interrompre(id);
    ASSERT_EQ(attente.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(attente.get().Interrompue);
    ::close(c);
    ::close(ecoute);
}

TEST(MoteurHttp, CorpsBorne) {
    const std::string corps(5000, 'x');
    // With and without the length announced.
    TServeurReponses serveur({"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + corps,
                              "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + corps,
                              "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + corps});
    TMoteurHttp moteur;
    for (int64_t limite : {1000, 1000, 5000}) {
        TRequeteCurl r;
        r.Url = "http://127.0.0.1:" + std::to_string(serveur.Port()) + "/f";
        r.TailleMaxCorps = limite;
        auto f = Lancer(moteur, r);
        ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
        const TReponseCurl rep = f.get();
        if (limite < 5000) {
            EXPECT_NE(rep.Code, 0);
            EXPECT_LE(rep.Corps.size(), 1000u);
        } else {
            EXPECT_EQ(rep.Code, 0) << rep.Erreur;
            EXPECT_EQ(rep.Corps.size(), 5000u);
        }
    }
}

TEST(MoteurHttp, RedirectionsHttpsSeulement) {
    uint16_t cible = 0;
    const int ecouteCible = Ecouter(cible);
    TServeurReponses serveur({"HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" + std::to_string(cible) +
                              "/y\r\nContent-Length: 0\r\n\r\n"});
    TMoteurHttp moteur;
    TRequeteCurl r;
    r.Url = "http://127.0.0.1:" + std::to_string(serveur.Port()) + "/x";
    r.RedirectionsHttpsSeulement = true;
    auto f = Lancer(moteur, r);
    ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
    const TReponseCurl rep = f.get();
    // The plain-HTTP target is not followed.
    EXPECT_NE(rep.Code, 0);
    pollfd p{ecouteCible, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0);
    ::close(ecouteCible);
}
