#include "platform/canaux/AdressesSockets.h"
#include "platform/canaux/Canaux.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace qv::plateforme;

namespace {

constexpr int64_t cDelai = 30000;

TPaquetTerminaison Attendre(const TPortTerminaison& APort) {
    TPaquetTerminaison p;
    EXPECT_EQ(APort.Attendre(p, cDelai), 0u);
    return p;
}

std::string CheminTest(const char* ANom) {
    std::string chemin;
    EXPECT_EQ(CheminTubeNomme(std::string("\\\\.\\pipe\\Vantrel\\test\\") + ANom + std::to_string(getpid()), chemin),
              0);
    return chemin;
}

} // namespace

TEST(Canaux, FluxLocalAccepteLitEcritEtVoitLaFinDuFlux) {
    TMoteurCanaux serveur, client;
    TPortTerminaison port;
    const std::string chemin = CheminTest("flux");
    ASSERT_EQ(serveur.EcouterUnix(chemin, false, {}), 0u);
    TOverlapped acceptation, lecture, ecriture;
    THandleCanal canal = cCanalInvalide;
    ASSERT_EQ(serveur.Accepter(port, &acceptation, canal), cCodeCanalEnCours);
    ASSERT_NE(canal, cCanalInvalide);

    THandleCanal distant = cCanalInvalide;
    ASSERT_EQ(client.ConnecterUnix(chemin, false, distant), 0u);
    TPaquetTerminaison p = Attendre(port);
    EXPECT_EQ(p.Overlapped, &acceptation);
    EXPECT_EQ(p.Code, 0u);

    uid_t uid = 1;
    gid_t gid = 1;
    pid_t pid = 0;
    ASSERT_TRUE(serveur.IdentiteDistante(canal, uid, gid, pid));
    EXPECT_EQ(uid, geteuid());
    EXPECT_EQ(pid, getpid());
    EXPECT_TRUE(UtilisateurAutorise(uid, ""));

    const std::string texte = "bonjour";
    ASSERT_EQ(client.Ecrire(distant, port, &ecriture, reinterpret_cast<const uint8_t*>(texte.data()),
                            static_cast<uint32_t>(texte.size())),
              cCodeCanalEnCours);
    p = Attendre(port);
    EXPECT_EQ(p.Overlapped, &ecriture);
    EXPECT_EQ(p.NbOctets, texte.size());
    uint8_t tampon[64];
    ASSERT_EQ(serveur.Lire(canal, port, &lecture, tampon, sizeof tampon), cCodeCanalEnCours);
    p = Attendre(port);
    EXPECT_EQ(p.Overlapped, &lecture);
    EXPECT_EQ(p.Code, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tampon), p.NbOctets), texte);

    ASSERT_EQ(client.Fermer(distant), 0u);
    serveur.Lire(canal, port, &lecture, tampon, sizeof tampon);
    p = Attendre(port);
    EXPECT_EQ(p.Code, 0u);
    EXPECT_EQ(p.NbOctets, 0u);
    EXPECT_EQ(serveur.Fermer(canal), 0u);
    EXPECT_EQ(serveur.Fermer(canal), cCodeCanalHandleInvalide);
    EXPECT_EQ(serveur.FermerEcoute(), 0u);
    EXPECT_NE(access(chemin.c_str(), F_OK), 0);
}

TEST(Canaux, FichierDeSocketOuvertAuProprietaireEtAuGroupeSeulement) {
    TMoteurCanaux serveur;
    const std::string chemin = CheminTest("droits");
    ASSERT_EQ(serveur.EcouterUnix(chemin, false, {}), 0u);
    struct stat etat {};
    ASSERT_EQ(lstat(chemin.c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 0007, 0u);
    // A second server on a live name is refused; a stale file is replaced.
    TMoteurCanaux second;
    EXPECT_EQ(second.EcouterUnix(chemin, false, {}), cCodeCanalTubeOccupe);
    serveur.FermerEcoute();
    EXPECT_EQ(second.EcouterUnix(chemin, false, {}), 0u);
}

TEST(Canaux, ModeMessageRendUnMessageLongEnMorceauxPuisLeSuivantEntier) {
    TMoteurCanaux serveur, client;
    TPortTerminaison port;
    const std::string chemin = CheminTest("messages");
    ASSERT_EQ(serveur.EcouterUnix(chemin, true, {}), 0u);
    TOverlapped acceptation, lecture, ecriture;
    THandleCanal canal, distant;
    ASSERT_EQ(serveur.Accepter(port, &acceptation, canal), cCodeCanalEnCours);
    ASSERT_EQ(client.ConnecterUnix(chemin, true, distant), 0u);
    EXPECT_EQ(Attendre(port).Code, 0u);

    std::vector<uint8_t> long_(40000), court = {1, 2, 3};
    for (size_t k = 0; k < long_.size(); ++k)
        long_[k] = static_cast<uint8_t>(k * 7);
    ASSERT_TRUE(client.DefinirTaillesTampons(distant, 0, 1 << 20));
    client.Ecrire(distant, port, &ecriture, long_.data(), static_cast<uint32_t>(long_.size()));
    EXPECT_EQ(Attendre(port).Code, 0u);
    client.Ecrire(distant, port, &ecriture, court.data(), static_cast<uint32_t>(court.size()));
    EXPECT_EQ(Attendre(port).Code, 0u);

    std::vector<uint8_t> recu, tampon(16384);
    uint32_t code;
    do {
        serveur.Lire(canal, port, &lecture, tampon.data(), 16384);
        TPaquetTerminaison p = Attendre(port);
        code = p.Code;
        ASSERT_TRUE(code == 0 || code == cCodeCanalDonneesSuivent) << code;
        recu.insert(recu.end(), tampon.begin(), tampon.begin() + p.NbOctets);
    } while (code == cCodeCanalDonneesSuivent);
    EXPECT_EQ(recu, long_);
    serveur.Lire(canal, port, &lecture, tampon.data(), 16384);
    TPaquetTerminaison p = Attendre(port);
    EXPECT_EQ(p.Code, 0u);
    EXPECT_EQ(std::vector<uint8_t>(tampon.begin(), tampon.begin() + p.NbOctets), court);
}

TEST(Canaux, AnnulerEtFermerTerminentLesOperationsEnAttente) {
    TMoteurCanaux serveur, client;
    TPortTerminaison port;
    const std::string chemin = CheminTest("annuler");
    ASSERT_EQ(serveur.EcouterUnix(chemin, false, {}), 0u);
    TOverlapped acceptation, autre, lecture;
    THandleCanal canal, enAttente, distant;
    serveur.Accepter(port, &acceptation, canal);
    ASSERT_EQ(client.ConnecterUnix(chemin, false, distant), 0u);
    EXPECT_EQ(Attendre(port).Code, 0u);
    serveur.Accepter(port, &autre, enAttente);
    uint8_t tampon[16];
    serveur.Lire(canal, port, &lecture, tampon, sizeof tampon);
    EXPECT_EQ(serveur.Annuler(canal), 0u);
    TPaquetTerminaison p = Attendre(port);
    EXPECT_EQ(p.Overlapped, &lecture);
    EXPECT_EQ(p.Code, cCodeCanalAnnule);
    EXPECT_EQ(serveur.Fermer(enAttente), 0u);
    p = Attendre(port);
    EXPECT_EQ(p.Overlapped, &autre);
    EXPECT_EQ(p.Code, cCodeCanalAnnule);
}

namespace {

// A connected local stream pair on one port, the client's socket sending through a small buffer.
struct TPaireFlux {
    TMoteurCanaux Serveur, Client;
    TPortTerminaison Port;
    THandleCanal Canal = cCanalInvalide, Distant = cCanalInvalide;
    TOverlapped Acceptation;
    explicit TPaireFlux(const char* ANom) {
        const std::string chemin = CheminTest(ANom);
        EXPECT_EQ(Serveur.EcouterUnix(chemin, false, {}), 0u);
        EXPECT_EQ(Serveur.Accepter(Port, &Acceptation, Canal), cCodeCanalEnCours);
        EXPECT_EQ(Client.ConnecterUnix(chemin, false, Distant), 0u);
        EXPECT_EQ(Attendre(Port).Code, 0u);
        EXPECT_TRUE(Client.DefinirTaillesTampons(Distant, 0, 4096));
        EXPECT_TRUE(Serveur.DefinirTaillesTampons(Canal, 4096, 0));
    }
};

std::vector<uint8_t> Motif(size_t ATaille, uint8_t AGraine) {
    std::vector<uint8_t> v(ATaille);
    for (size_t k = 0; k < v.size(); ++k)
        v[k] = static_cast<uint8_t>(k * 31 + AGraine + k / 4093);
    return v;
}

} // namespace

TEST(Canaux, EcrituresQuiAttendentLeSocketFinissentDansLeurOrdre) {
    TPaireFlux paire("ordre");
    // Three writes, each far larger than the socket takes, started before anything is read.
    std::vector<std::vector<uint8_t>> blocs = {Motif(300000, 1), Motif(5, 2), Motif(200000, 3)};
    TOverlapped ecritures[3], lecture;
    for (size_t k = 0; k < blocs.size(); ++k)
        ASSERT_EQ(paire.Client.Ecrire(paire.Distant, paire.Port, &ecritures[k], blocs[k].data(),
                                      static_cast<uint32_t>(blocs[k].size())),
                  cCodeCanalEnCours);
    std::vector<uint8_t> attendu, recu, tampon(65536);
    for (const auto& b : blocs)
        attendu.insert(attendu.end(), b.begin(), b.end());
    std::vector<TOverlapped*> finies;
    ASSERT_EQ(paire.Serveur.Lire(paire.Canal, paire.Port, &lecture, tampon.data(), 65536), cCodeCanalEnCours);
    while (recu.size() < attendu.size() || finies.size() < blocs.size()) {
        TPaquetTerminaison p;
        ASSERT_EQ(paire.Port.Attendre(p, cDelai), 0u) << recu.size() << " " << finies.size();
        ASSERT_EQ(p.Code, 0u);
        if (p.Overlapped == &lecture) {
            ASSERT_GT(p.NbOctets, 0u);
            recu.insert(recu.end(), tampon.begin(), tampon.begin() + p.NbOctets);
            if (recu.size() < attendu.size())
                paire.Serveur.Lire(paire.Canal, paire.Port, &lecture, tampon.data(), 65536);
        } else {
            const size_t k = static_cast<size_t>(p.Overlapped - ecritures);
            ASSERT_LT(k, blocs.size());
            EXPECT_EQ(p.NbOctets, blocs[k].size());
            finies.push_back(p.Overlapped);
        }
    }
    EXPECT_EQ(finies, (std::vector<TOverlapped*>{&ecritures[0], &ecritures[1], &ecritures[2]}));
    EXPECT_TRUE(recu == attendu);
}

TEST(Canaux, AnnulerEtFermerTerminentLesEcrituresQuiAttendentLeSocket) {
    for (const bool fermer : {false, true}) {
        TPaireFlux paire(fermer ? "fermer-ecritures" : "annuler-ecritures");
        const std::vector<uint8_t> bloc = Motif(1 << 20, 9);
        TOverlapped a, b;
        paire.Client.Ecrire(paire.Distant, paire.Port, &a, bloc.data(), static_cast<uint32_t>(bloc.size()));
        paire.Client.Ecrire(paire.Distant, paire.Port, &b, bloc.data(), static_cast<uint32_t>(bloc.size()));
        EXPECT_EQ(fermer ? paire.Client.Fermer(paire.Distant) : paire.Client.Annuler(paire.Distant), 0u);
        TPaquetTerminaison p = Attendre(paire.Port);
        EXPECT_EQ(p.Overlapped, &a);
        EXPECT_EQ(p.Code, cCodeCanalAnnule);
        EXPECT_LT(p.NbOctets, bloc.size());
        p = Attendre(paire.Port);
        EXPECT_EQ(p.Overlapped, &b);
        EXPECT_EQ(p.Code, cCodeCanalAnnule);
        EXPECT_EQ(p.NbOctets, 0u);
        EXPECT_EQ(paire.Port.Attendre(p, 0), cCodeDelaiPortEcoule);
    }
}

TEST(Canaux, MoteurDetruitPendantUneLectureLaissePortEtDescripteursSains) {
    TPortTerminaison port;
    uint8_t tampon[16];
    TOverlapped lecture;
    {
        TPaireFlux paire("detruit");
        ASSERT_EQ(paire.Serveur.Lire(paire.Canal, port, &lecture, tampon, sizeof tampon), cCodeCanalEnCours);
    }
    // No packet for an operation of a destroyed engine, and a new socket (often with the same
    // descriptor number) is watched afresh.
    TPaquetTerminaison p;
    EXPECT_EQ(port.Attendre(p, 30), cCodeDelaiPortEcoule);
    TPaireFlux paire("detruit-2");
    ASSERT_EQ(paire.Serveur.Lire(paire.Canal, port, &lecture, tampon, sizeof tampon), cCodeCanalEnCours);
    const uint8_t octet = 42;
    TOverlapped ecriture;
    paire.Client.Ecrire(paire.Distant, paire.Port, &ecriture, &octet, 1);
    p = Attendre(port);
    EXPECT_EQ(p.Overlapped, &lecture);
    EXPECT_EQ(p.NbOctets, 1u);
    EXPECT_EQ(tampon[0], 42);
}

TEST(Canaux, TcpSurBouclageAvecPortLibreEtAdresses) {
    TMoteurCanaux serveur;
    TPortTerminaison port;
    sockaddr_storage adresse{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&adresse);
    v4->sin_family = AF_INET;
    v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(serveur.EcouterTcp(adresse, 16), 0u);
    sockaddr_storage ecoute{};
    ASSERT_TRUE(serveur.AdresseEcoute(ecoute));
    const uint16_t numero = ntohs(reinterpret_cast<sockaddr_in*>(&ecoute)->sin_port);
    ASSERT_NE(numero, 0);

    TOverlapped acceptation, lecture;
    THandleCanal canal;
    serveur.Accepter(port, &acceptation, canal);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&ecoute), sizeof(sockaddr_in)), 0);
    EXPECT_EQ(Attendre(port).Code, 0u);
    sockaddr_storage locale, distante;
    ASSERT_TRUE(serveur.AdressesTcp(canal, locale, distante));
    EXPECT_EQ(distante.ss_family, AF_INET);
    EXPECT_EQ(reinterpret_cast<sockaddr_in*>(&locale)->sin_port, htons(numero));

    // A reset by the peer is reported as such.
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd);
    uint8_t tampon[16];
    serveur.Lire(canal, port, &lecture, tampon, sizeof tampon);
    TPaquetTerminaison p = Attendre(port);
    EXPECT_EQ(p.Code, cCodeCanalConnexionReinitialisee);

    TMoteurCanaux second;
    EXPECT_EQ(second.EcouterTcp(ecoute, 16), cCodeCanalAdresseUtilisee);
}

TEST(Canaux, IdentiteDuClientLueParLeNoyau) {
    EXPECT_TRUE(UtilisateurAutorise(geteuid(), ""));
    EXPECT_TRUE(UtilisateurAutorise(0, ""));
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    EXPECT_FALSE(UtilisateurAutorise(65534, ""));
    EXPECT_FALSE(UtilisateurAutorise(65534, "groupe-qui-n-existe-pas"));

    // A folder and a socket anyone may reach, so that only the credentials decide.
    char modele[] = "/tmp/canaux-identite-XXXXXX";
    ASSERT_NE(mkdtemp(modele), nullptr);
    ASSERT_EQ(chmod(modele, 0777), 0);
    const std::string chemin = std::string(modele) + "/s";
    TMoteurCanaux serveur;
    TPortTerminaison port;
    ASSERT_EQ(serveur.EcouterUnix(chemin, false, {}), 0u);
    ASSERT_EQ(chmod(chemin.c_str(), 0666), 0);
    TOverlapped acceptation;
    THandleCanal canal;
    serveur.Accepter(port, &acceptation, canal);
    const pid_t enfant = fork();
    if (enfant == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, chemin.data(), chemin.size());
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            _exit(3);
        char c;
        (void)!read(fd, &c, 1); // until the server closes
        _exit(0);
    }
    ASSERT_GT(enfant, 0);
    EXPECT_EQ(Attendre(port).Code, 0u);
    uid_t uid = 0;
    gid_t gid = 0;
    pid_t pid = 0;
    ASSERT_TRUE(serveur.IdentiteDistante(canal, uid, gid, pid));
    EXPECT_EQ(uid, 65534u);
    EXPECT_EQ(pid, enfant);
    EXPECT_FALSE(UtilisateurAutorise(uid, "sudo"));
    serveur.Fermer(canal);
    int statut = 0;
    ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << statut;
    serveur.FermerEcoute();
    rmdir(modele);
}


TEST(AdressesSockets, ProcessusQuiTientUnPort) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    socklen_t taille = sizeof a;
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &taille), 0);
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string moi = exe;
    EXPECT_EQ(NomProcessusPortTcp(ntohs(a.sin_port)), moi.substr(moi.find_last_of('/') + 1));
    close(fd);
    EXPECT_EQ(NomProcessusPortTcp(ntohs(a.sin_port)), "");

    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    DefinirTaillesTamponsSocket(s, 8192, 0);
    int reception = 0, envoi = 0;
    LireTaillesTamponsSocket(s, reception, envoi);
    EXPECT_GE(reception, 8192);
    EXPECT_GT(envoi, 0);
    close(s);
}
