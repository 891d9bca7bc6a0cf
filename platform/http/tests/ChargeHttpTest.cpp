// Load on loopback: a thousand kept-alive connections and fifty slow senders at once. Bounded in
// count and time; stops by itself.
#include "platform/http/ServiceHttp.h"

#include "OutilsTestHttp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <thread>

using namespace qv::plateforme;
using namespace qv::plateforme::test;

namespace {

#ifdef QV_SANITISEUR_ADRESSES
constexpr long cMemoireMaxKio = 256 * 1024;
#else
constexpr long cMemoireMaxKio = 64 * 1024;
#endif

long MemoireResidenteKo() {
    std::ifstream f("/proc/self/status");
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind("VmRSS:", 0) == 0)
            return std::stol(ligne.substr(6));
    return 0;
}

// The server's loop: many receives outstanding, bodies read, every request answered "ok".
class TServeurCharge {
public:
    TServeurCharge(uint64_t AFile, TPortTerminaison APort) : FFile(AFile), FPort(std::move(APort)) {
        FThread = std::thread([this] { Boucler(); });
    }
    ~TServeurCharge() {
        FArret = true;
        FThread.join();
    }
    std::atomic<int> Reponses{0};
    std::atomic<int> CorpsInterrompus{0};

private:
    enum TGenre { Reception, Corps, Envoi };
    struct TOp {
        TOverlapped Ov;
        TGenre Genre;
        uint64_t Id = 0;
        std::vector<uint64_t> Tampon;
    };
    TOp* Nouvelle(TGenre AGenre, uint64_t AId, size_t ATaille) {
        auto op = std::make_unique<TOp>();
        op->Genre = AGenre;
        op->Id = AId;
        op->Tampon.assign(ATaille / 8, 0);
        TOp* p = op.get();
        FOps[&p->Ov] = std::move(op);
        return p;
    }
    void Lancer(TOp* AOp, uint32_t ACode) {
        if (ACode != cErreurES_EnCours)
            FOps.erase(&AOp->Ov);
    }
    void Recevoir() {
        TOp* op = Nouvelle(Reception, 0, 16384);
        Lancer(op, HttpRecevoirRequete(FFile, 0, op->Tampon.data(), 16384, &op->Ov));
    }
    void LireCorps(uint64_t AId) {
        TOp* op = Nouvelle(Corps, AId, 16384);
        Lancer(op, HttpRecevoirCorps(FFile, AId, op->Tampon.data(), 16384, &op->Ov));
    }
    void Repondre(uint64_t AId) {
        TReponseHttp r;
        r.Statut = 200;
        TMorceauDonneesHttp m{"ok", 2};
        r.NbMorceaux = 1;
        r.Morceaux = &m;
        TOp* op = Nouvelle(Envoi, AId, 0);
        Lancer(op, HttpEnvoyerReponse(FFile, AId, 0, r, &op->Ov));
    }
    void Boucler() {
        for (int i = 0; i < 64; ++i)
            Recevoir();
        while (!FArret) {
            TPaquetTerminaison p;
            if (FPort.Attendre(p, 50) != 0)
                continue;
            auto it = FOps.find(p.Overlapped);
            if (it == FOps.end())
                continue;
            std::unique_ptr<TOp> op = std::move(it->second);
            FOps.erase(it);
            switch (op->Genre) {
            case Reception: {
                Recevoir();
                if (p.Code != 0)
                    break;
                const auto* r = reinterpret_cast<const TRequeteHttp*>(op->Tampon.data());
                if (r->Drapeaux & cRequeteAvecCorps)
                    LireCorps(r->IdRequete);
                else
                    Repondre(r->IdRequete);
                break;
            }
            case Corps:
                if (p.Code == cErreurAucune)
                    LireCorps(op->Id);
                else if (p.Code == cErreurFinFlux)
                    Repondre(op->Id);
                else
                    ++CorpsInterrompus;
                break;
            case Envoi:
                if (p.Code == 0)
                    ++Reponses;
                break;
            }
        }
    }
    uint64_t FFile;
    TPortTerminaison FPort;
    std::atomic<bool> FArret{false};
    std::map<TOverlapped*, std::unique_ptr<TOp>> FOps;
    std::thread FThread;
};

struct TClient {
    int Fd = -1;
    bool Lent = false;
    int Etape = 0; // fast: 0 and 1 waiting for their response, 2 done; slow: 0 until closed
    std::string Recu;
};

} // namespace

TEST(ChargeHttp, MilleConnexionsGardeesEtCinquanteLentesEnMemeTemps) {
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < 4096) {
        lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, 8192);
        ::setrlimit(RLIMIT_NOFILE, &lim);
    }
    ::getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < 2400)
        GTEST_SKIP() << "too few descriptors allowed: " << lim.rlim_cur;

    TParametresServiceHttp p = ParametresCourts();
    p.DelaiEntetesMs = 1500;
    p.DelaiCorpsMs = 1500;
    p.DelaiInactiviteMs = 30000;
    p.TailleMaxFileRequetes = 5000;
    TServeurTest s(p);
    ASSERT_NE(s.PortEcoute, 0);
    const long memoireAvant = MemoireResidenteKo();
    TServeurCharge serveur(s.File, s.Port);

    constexpr int cRapides = 1000, cLents = 50;
    std::vector<TClient> clients(cRapides + cLents);
    const int ep = ::epoll_create1(0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(s.PortEcoute);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string requete = "GET /app/charge HTTP/1.1\r\nHost: h\r\n\r\n";
    for (size_t i = 0; i < clients.size(); ++i) {
        TClient& c = clients[i];
        c.Lent = i >= cRapides;
        c.Fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(c.Fd, 0);
        ASSERT_EQ(::connect(c.Fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::fcntl(c.Fd, F_SETFL, O_NONBLOCK);
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = i;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, c.Fd, &e);
        // Slow ones: half never end their headers, half never end their body.
        const std::string debut = !c.Lent ? requete
                                  : i % 2  ? std::string("GET /app/lent HTTP/1.1\r\nHost: h\r\n")
                                           : std::string("POST /app/lent HTTP/1.1\r\nHost: h\r\nContent-Length: 1000\r\n\r\nx");
        ASSERT_EQ(::send(c.Fd, debut.data(), debut.size(), MSG_NOSIGNAL), static_cast<ssize_t>(debut.size()));
    }
    int rapidesFinis = 0, lentsCoupes = 0;
    const auto debut = std::chrono::steady_clock::now();
    const auto fin = debut + std::chrono::seconds(45);
    epoll_event evenements[256];
    while ((rapidesFinis < cRapides || lentsCoupes < cLents) && std::chrono::steady_clock::now() < fin) {
        const int n = ::epoll_wait(ep, evenements, 256, 100);
        for (int k = 0; k < n; ++k) {
            TClient& c = clients[evenements[k].data.u64];
            char tampon[4096];
            ssize_t lu;
            bool ferme = false;
            while ((lu = ::recv(c.Fd, tampon, sizeof tampon, 0)) > 0)
                c.Recu.append(tampon, static_cast<size_t>(lu));
            if (lu == 0 || (lu < 0 && errno != EAGAIN))
                ferme = true;
            if (c.Lent) {
                if (ferme && c.Etape == 0) {
                    c.Etape = 1;
                    ++lentsCoupes;
                    ::epoll_ctl(ep, EPOLL_CTL_DEL, c.Fd, nullptr);
                }
                continue;
            }
            // Each response is "...\r\n\r\nok".
            while (c.Etape < 2) {
                const size_t p = c.Recu.find("\r\n\r\n");
                if (p == std::string::npos || c.Recu.size() < p + 6)
                    break;
                EXPECT_EQ(c.Recu.substr(0, 12), "HTTP/1.1 200");
                EXPECT_EQ(c.Recu.substr(p + 4, 2), "ok");
                c.Recu.erase(0, p + 6);
                if (++c.Etape == 1)
                    ::send(c.Fd, requete.data(), requete.size(), MSG_NOSIGNAL); // the same connection again
                else
                    ++rapidesFinis;
            }
            EXPECT_FALSE(ferme && c.Etape < 2) << "connexion rapide fermée";
            if (ferme)
                ::epoll_ctl(ep, EPOLL_CTL_DEL, c.Fd, nullptr);
        }
    }
    const auto duree = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - debut);
    EXPECT_EQ(rapidesFinis, cRapides);
    EXPECT_EQ(lentsCoupes, cLents);
    // The server's loop may see the last completions after the clients saw their ends.
    const auto finServeur = std::chrono::steady_clock::now() + std::chrono::milliseconds(cDelaiTestMs);
    while ((serveur.Reponses.load() < 2 * cRapides || serveur.CorpsInterrompus.load() < cLents / 2) &&
           std::chrono::steady_clock::now() < finServeur)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(serveur.Reponses.load(), 2 * cRapides);
    EXPECT_EQ(serveur.CorpsInterrompus.load(), cLents / 2);
    // Memory: what 1,050 connections with their buffers need, far below 64 MiB (the address
    // sanitizer keeps freed blocks in quarantine and adds its shadow: four times that there).
    const long memoireApres = MemoireResidenteKo();
    EXPECT_LT(memoireApres - memoireAvant, cMemoireMaxKio) << memoireAvant << " -> " << memoireApres;
    std::printf("charge : %d requêtes sur %d connexions gardées, %d lentes coupées, en %lld ms ; mémoire +%ld Kio\n",
                2 * cRapides, cRapides, cLents, static_cast<long long>(duree.count()), memoireApres - memoireAvant);
    for (TClient& c : clients)
        ::close(c.Fd);
    ::close(ep);
    // Every connection is released once its client left.
    const auto finFermeture = std::chrono::steady_clock::now() + std::chrono::milliseconds(cDelaiTestMs);
    while (HttpNbConnexions() > 0 && std::chrono::steady_clock::now() < finFermeture)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(HttpNbConnexions(), 0u);
}
