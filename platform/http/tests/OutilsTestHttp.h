#pragma once
// Test helpers: a raw loopback client, commands run with their output, and a server driven
// synchronously from the test thread through the service and a completion port.
#include "platform/http/ServiceHttp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qv::plateforme::test {

// Every wait of these tests is bounded by this generous deadline.
inline constexpr int cDelaiTestMs = 20000;

// A blocking loopback client socket.
class TClientBrut {
public:
    explicit TClientBrut(uint16_t APort) {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(APort);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Connecte = ::connect(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        int un = 1;
        ::setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
    }
    ~TClientBrut() { Fermer(); }
    void Fermer() {
        if (FSocket >= 0)
            ::close(FSocket);
        FSocket = -1;
    }
    bool Envoyer(std::string_view AOctets) {
        while (!AOctets.empty()) {
            const ssize_t n = ::send(FSocket, AOctets.data(), AOctets.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            AOctets.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }
    // Reads until the peer closes, AJusqua appears AOccurrences times, or the deadline.
    std::string Lire(std::string_view AJusqua = {}, int AOccurrences = 1, int ADelaiMs = cDelaiTestMs) {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ADelaiMs);
        for (;;) {
            if (!AJusqua.empty() && Compter(FRecu, AJusqua) >= AOccurrences)
                break;
            const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
            if (reste.count() <= 0)
                break;
            pollfd p{FSocket, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(reste.count())) <= 0)
                break;
            char tampon[65536];
            const ssize_t n = ::recv(FSocket, tampon, sizeof tampon, 0);
            if (n <= 0) {
                Ferme = true;
                break;
            }
            FRecu.append(tampon, static_cast<size_t>(n));
        }
        return FRecu;
    }
    // True when the peer closed within the deadline (what was sent before is kept).
    bool AttendreFermeture(int ADelaiMs = cDelaiTestMs) {
        Lire({}, 1, ADelaiMs);
        return Ferme;
    }
    static int Compter(std::string_view ATexte, std::string_view AMotif) {
        int n = 0;
        for (size_t p = ATexte.find(AMotif); p != std::string_view::npos; p = ATexte.find(AMotif, p + 1))
            ++n;
        return n;
    }
    bool Connecte = false;
    bool Ferme = false;
    std::string FRecu;

private:
    int FSocket = -1;
};

// A loopback socket listening on a free port, standing for another program on that port.
class TPortOccupe {
public:
    TPortOccupe() {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t l = sizeof a;
        if (::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(FSocket, 1) == 0 &&
            ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &l) == 0)
            Port = ntohs(a.sin_port);
    }
    ~TPortOccupe() { Liberer(); }
    void Liberer() {
        if (FSocket >= 0)
            ::close(FSocket);
        FSocket = -1;
    }
    uint16_t Port = 0;

private:
    int FSocket = -1;
};

// Runs a shell command, returns its standard output; AStatut gets its exit status.
inline std::string Executer(const std::string& ACommande, int* AStatut = nullptr) {
    std::string sortie;
    FILE* f = ::popen(ACommande.c_str(), "r");
    if (!f)
        return sortie;
    char tampon[4096];
    size_t n;
    while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0)
        sortie.append(tampon, n);
    const int s = ::pclose(f);
    if (AStatut)
        *AStatut = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return sortie;
}

// One request as the test's server received it.
struct TRequeteRecue {
    uint32_t Code = 0;
    std::vector<uint64_t> Tampon; // aligned storage for the TRequeteHttp
    const TRequeteHttp* R() const { return reinterpret_cast<const TRequeteHttp*>(Tampon.data()); }
};

// A server on the service with its own port; the test thread plays the server's loop.
class TServeurTest {
public:
    explicit TServeurTest(const TParametresServiceHttp& AParametres, std::string APrefixe = "http://+:0/app/") {
        DefinirParametresHttp(&AParametres);
        EXPECT_EQ(HttpInitialiser(), 0u);
        EXPECT_EQ(HttpCreerSessionServeur(Session), 0u);
        EXPECT_EQ(HttpCreerGroupeUrl(Session, Groupe), 0u);
        CodeAjout = HttpAjouterUrlAuGroupe(Groupe, APrefixe);
        EXPECT_EQ(HttpCreerFileRequetes(File), 0u);
        EXPECT_EQ(HttpAssocierPort(File, Port), 0u);
        EXPECT_EQ(HttpLierFileAuGroupe(Groupe, File), 0u);
        PortEcoute = HttpPortEcoute(Groupe);
    }
    ~TServeurTest() {
        HttpFermerFileRequetes(File);
        HttpFermerGroupeUrl(Groupe);
        HttpFermerSessionServeur(Session);
        HttpTerminer();
        DefinirParametresHttp(nullptr);
    }

    // The packet of AOv, within the deadline; Code 258 when none came.
    TPaquetTerminaison Attendre(TOverlapped* AOv, int ADelaiMs = cDelaiTestMs) {
        TPaquetTerminaison p;
        const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ADelaiMs);
        for (;;) {
            const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
            if (reste.count() <= 0 || Port.Attendre(p, reste.count()) != 0)
                return {cErreurDelaiAttente, 0, nullptr};
            if (p.Overlapped == AOv)
                return p;
            Autres.push_back(p);
        }
    }

    // The next request, growing the buffer when its headers do not fit (AGrandissements counts it).
    TRequeteRecue Recevoir(uint32_t ATaille = 16384, int* AGrandissements = nullptr, int ADelaiMs = cDelaiTestMs) {
        TRequeteRecue r;
        r.Tampon.assign(ATaille / 8 + 1, 0);
        uint64_t id = 0;
        for (int essai = 0; essai < 4; ++essai) {
            TOverlapped ov;
            const uint32_t taille = static_cast<uint32_t>(r.Tampon.size() * 8);
            uint32_t c = HttpRecevoirRequete(File, id, r.Tampon.data(), taille, &ov);
            if (c != cErreurES_EnCours) {
                r.Code = c;
                return r;
            }
            TPaquetTerminaison p = Attendre(&ov, ADelaiMs);
            r.Code = p.Code;
            if (p.Code != cErreurDonneesSupplementaires)
                return r;
            if (AGrandissements)
                ++*AGrandissements;
            id = r.R()->IdRequete;
            r.Tampon.resize(r.Tampon.size() + p.NbOctets / 8 + 1, 0);
        }
        return r;
    }

    // The whole body; ACode gets the last completion code (38 when complete).
    std::string LireCorps(uint64_t AId, uint32_t& ACode, int* ANbMorceaux = nullptr) {
        std::string corps;
        std::vector<char> tampon(16384);
        for (int i = 0; i < 100000; ++i) {
            TOverlapped ov;
            ACode = HttpRecevoirCorps(File, AId, tampon.data(), static_cast<uint32_t>(tampon.size()), &ov);
            if (ACode != cErreurES_EnCours)
                return corps;
            TPaquetTerminaison p = Attendre(&ov);
            ACode = p.Code;
            if (p.Code == cErreurAucune || p.Code == cErreurFinFlux) {
                corps.append(tampon.data(), p.NbOctets);
                if (ANbMorceaux)
                    ++*ANbMorceaux;
            }
            if (p.Code != cErreurAucune)
                return corps;
        }
        return corps;
    }

    // Sends a response and waits for its completion; returns the completion's code.
    uint32_t Repondre(uint64_t AId, uint16_t AStatut, std::string_view ACorps,
                      std::vector<std::pair<std::string, std::string>> AInconnus = {}, const char* AConnexion = nullptr) {
        TReponseHttp r;
        r.Statut = AStatut;
        static const char raison[] = "OK";
        r.Raison = {2, raison};
        const std::string longueur = std::to_string(ACorps.size());
        r.EntetesConnus[HttpEnteteContentLength] = {static_cast<uint32_t>(longueur.size()), longueur.data()};
        static const char type[] = "text/plain";
        r.EntetesConnus[HttpEnteteContentType] = {sizeof type - 1, type};
        if (AConnexion)
            r.EntetesConnus[HttpEnteteConnection] = {static_cast<uint32_t>(std::strlen(AConnexion)), AConnexion};
        std::vector<TEnteteInconnuHttp> inconnus;
        for (auto& [n, v] : AInconnus)
            inconnus.push_back({{static_cast<uint32_t>(n.size()), n.data()}, {static_cast<uint32_t>(v.size()), v.data()}});
        r.NbEntetesInconnus = static_cast<uint32_t>(inconnus.size());
        r.EntetesInconnus = inconnus.data();
        TMorceauDonneesHttp m{ACorps.data(), static_cast<uint32_t>(ACorps.size())};
        r.NbMorceaux = ACorps.empty() ? 0 : 1;
        r.Morceaux = &m;
        TOverlapped ov;
        const uint32_t c = HttpEnvoyerReponse(File, AId, cEnvoiDonneesTampon, r, &ov);
        if (c != cErreurES_EnCours)
            return c;
        return Attendre(&ov).Code;
    }

    TPortTerminaison Port;
    uint64_t Session = 0, Groupe = 0, File = 0;
    uint32_t CodeAjout = 0;
    uint16_t PortEcoute = 0;
    std::vector<TPaquetTerminaison> Autres;
};

// Short limits so that time-outs show within a test.
inline TParametresServiceHttp ParametresCourts() {
    TParametresServiceHttp p;
    p.DelaiEntetesMs = 600;
    p.DelaiInactiviteMs = 600;
    p.DelaiCorpsMs = 600;
    p.DelaiEnvoiMs = 5000;
    p.AdresseEcoute = "127.0.0.1";
    return p;
}

} // namespace qv::plateforme::test
