// Socket channels over real loopback TCP (port 0), the address filter and the socket utilities.
#include "CommunProduits/communication/CanauxSockets.h"
#include "CommunProduits/communication/ThreadCommunication.h"
#include "CommunProduits/communication/tests/AbonneEssai.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/un.h>
#include <unistd.h>

using namespace qv;
using namespace qv::essai;

namespace {

sockaddr_storage Adresse(const std::string& ATexte) {
    return TexteVersAdresse(AF_UNSPEC, ATexte);
}

TypePlageIp Plage(const char* ADebut, const char* AFin) {
    return {TexteEnAdresseIp(ADebut), TexteEnAdresseIp(AFin)};
}

struct TServeurTcp {
    TRef<TAbonneEssai> Abonne = Creer<TAbonneEssai>();
    TRef<TFiltreSocketsParAdresseIp> Filtre = Creer<TFiltreSocketsParAdresseIp>();
    TRef<TPointDAttacheServeurSockets> PointDAttache;
    std::unique_ptr<TThreadCommunication> Thread;
    sockaddr_storage Ecoute{};
    bool Actif = false;

    explicit TServeurTcp(const std::string& AAdresse) {
        PointDAttache = Creer<TPointDAttacheServeurSockets>(Adresse(AAdresse), Filtre.Get(), SOMAXCONN);
        Thread = std::make_unique<TThreadCommunication>(PointDAttache.Get(), Abonne.Get(), true);
        Thread->Demarrer();
        EXPECT_TRUE(Abonne->Attendre([](const auto& E) {
            return TAbonneEssai::Compter(E, "activation") + TAbonneEssai::Compter(E, "desactivation") > 0;
        }));
        Actif = !Abonne->DeGenre("activation").empty();
        if (Actif) {
            EXPECT_TRUE(PointDAttache->AdresseEcoute(Ecoute));
        }
    }
    ~TServeurTcp() {
        Thread->DemanderArret(true);
        EXPECT_FALSE(Thread->Attendre());
    }
    // A raw client from the given loopback address family.
    int Connecter() {
        const int fd = socket(Ecoute.ss_family == AF_INET ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage cible = Ecoute;
        if (cible.ss_family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&cible);
            if (IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr))
                v6->sin6_addr = in6addr_loopback;
        }
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&cible),
                          cible.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6)),
                  0);
        return fd;
    }
    int ConnecterIpv4(uint16_t APort) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(APort);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return fd;
    }
};

bool FermeParLAutreCote(int AFd) {
    for (;;) {
        pollfd p{AFd, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0)
            return false;
        uint8_t t[256];
        if (recv(AFd, t, sizeof t, 0) <= 0)
            return true;
    }
}

} // namespace

TEST(FiltreSocketsParAdresseIp, DecideSelonLesPlagesEtLeMode) {
    struct TCas {
        const char* Nom;
        std::vector<TypePlageIp> Plages;
        bool Autorisees;
        bool Defaut; // the filter as created
        std::vector<std::pair<const char*, bool>> Adresses;
    };
    const std::vector<TCas> cas = {
        {"initial: bouclage seulement", {}, false, true,
         {{"127.0.0.1:1", true}, {"[::1]:1", true}, {"[::ffff:127.0.0.1]:1", true}, {"10.0.0.1:1", false},
          {"[::ffff:10.0.0.1]:1", false}, {"[2001:db8::1]:1", false}}},
        {"autorisation d'un reseau local", {Plage("192.168.1.0", "192.168.1.255")}, true, false,
         {{"192.168.1.7:1", true}, {"[::ffff:192.168.1.7]:1", true}, {"192.168.2.7:1", false},
          {"127.0.0.1:1", false}}},
        {"refus d'une plage", {Plage("10.0.0.0", "10.255.255.255")}, false, false,
         {{"10.1.2.3:1", false}, {"[::ffff:10.1.2.3]:1", false}, {"11.0.0.1:1", true}, {"[::1]:1", true}}},
        {"aucune plage en refus: tout passe", {}, false, false, {{"8.8.8.8:1", true}, {"[2001:db8::1]:1", true}}},
        {"aucune plage en autorisation: rien ne passe", {}, true, false,
         {{"127.0.0.1:1", false}, {"[::1]:1", false}}},
    };
    for (const TCas& c : cas) {
        auto filtre = Creer<TFiltreSocketsParAdresseIp>();
        if (!c.Defaut)
            filtre->DefinirPlages(c.Plages, c.Autorisees);
        for (const auto& [texte, accepte] : c.Adresses)
            EXPECT_EQ(filtre->Accepter(Adresse(texte)), accepte) << c.Nom << " " << texte;
    }
    sockaddr_storage locale{};
    locale.ss_family = AF_UNIX;
    EXPECT_FALSE(Creer<TFiltreSocketsParAdresseIp>()->Accepter(locale));
}

TEST(CanauxSockets, ConnexionTcpAnnonceeLueEtEcriteSurBouclage) {
    TServeurTcp serveur("127.0.0.1:0");
    ASSERT_TRUE(serveur.Actif);
    const int fd = serveur.Connecter();
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("ouverture"));
    const auto ouverture = serveur.Abonne->DeGenre("ouverture")[0];
    const std::string port = std::to_string(PortIPv4(serveur.Ecoute));
    EXPECT_EQ(ouverture.Texte.rfind("{\"type\":\"tcp\",\"role\":\"server\",\"localaddress\":\"127.0.0.1:" + port +
                                        "\",\"remoteaddress\":\"127.0.0.1:",
                                    0),
              0u)
        << ouverture.Texte;
    const std::vector<uint8_t> trame = EncapsulerMessage(Octets("tcp"));
    ASSERT_EQ(send(fd, trame.data(), trame.size(), MSG_NOSIGNAL), ssize_t(trame.size()));
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("reception"));
    EXPECT_EQ(serveur.Abonne->DeGenre("reception")[0].Donnees, Octets("tcp"));

    // A reset by the peer is its doing: a one-off error, and the channel goes.
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd);
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("fermeture"));
    const auto erreurs = serveur.Abonne->DeGenre("erreur");
    ASSERT_EQ(erreurs.size(), 1u);
    EXPECT_EQ(erreurs[0].Texte.rfind("Erreur de lecture (ReadFile, 0x00002746) : ", 0), 0u) << erreurs[0].Texte;
    EXPECT_EQ(erreurs[0].Gravite, gecPonctuelle);
}

TEST(CanauxSockets, PairRefuseParLeFiltreFermeSansEvenement) {
    TServeurTcp serveur("127.0.0.1:0");
    ASSERT_TRUE(serveur.Actif);
    serveur.Filtre->DefinirPlages({Plage("10.0.0.0", "10.255.255.255")}, true);
    const int refuse = serveur.Connecter();
    EXPECT_TRUE(FermeParLAutreCote(refuse));
    close(refuse);
    // The ranges apply to the next connection.
    serveur.Filtre->DefinirPlages({Plage("127.0.0.0", "127.255.255.255")}, true);
    const int accepte = serveur.Connecter();
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("ouverture"));
    EXPECT_EQ(serveur.Abonne->DeGenre("ouverture").size(), 1u);
    EXPECT_TRUE(serveur.Abonne->DeGenre("fermeture").empty());
    EXPECT_TRUE(serveur.Abonne->DeGenre("erreur").empty());
    // Garbage on a TCP channel closes it as incompatible.
    const std::vector<uint8_t> bruit(40, 0xEE);
    send(accepte, bruit.data(), bruit.size(), MSG_NOSIGNAL);
    EXPECT_TRUE(FermeParLAutreCote(accepte));
    close(accepte);
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("erreur"));
    EXPECT_EQ(serveur.Abonne->DeGenre("erreur")[0].Gravite, gecIncompatibilite);
}

TEST(CanauxSockets, AdresseIpv4DansIpv6JugeeCommeIpv4) {
    TServeurTcp serveur("[::]:0");
    if (!serveur.Actif)
        GTEST_SKIP() << "IPv6 indisponible";
    // IPv4 ranges only: a dual-stack listener sees the IPv4 client as ::ffff:127.0.0.1.
    serveur.Filtre->DefinirPlages({Plage("127.0.0.0", "127.255.255.255")}, true);
    const int fd = serveur.ConnecterIpv4(PortIPv6(serveur.Ecoute));
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("ouverture"));
    EXPECT_NE(serveur.Abonne->DeGenre("ouverture")[0].Texte.find("\"remoteaddress\":\"[::ffff:127.0.0.1]:"),
              std::string::npos);
    close(fd);
}

TEST(CanauxSockets, AdresseDejaUtiliseeFaitEchouerLeDemarrage) {
    TServeurTcp premier("127.0.0.1:0");
    ASSERT_TRUE(premier.Actif);
    TServeurTcp second(AdresseVersTexte(premier.Ecoute));
    EXPECT_FALSE(second.Actif);
    const auto erreurs = second.Abonne->DeGenre("erreur");
    ASSERT_EQ(erreurs.size(), 1u);
    EXPECT_EQ(erreurs[0].Texte.rfind("Communication impossible (0x00002740) : ", 0), 0u) << erreurs[0].Texte;
}

TEST(UtilitairesSockets, AdressesEtPorts) {
    const sockaddr_storage a = TexteVersAdresse(AF_INET, "010.001.000.001:080");
    EXPECT_EQ(AdresseVersTexte(a), "10.1.0.1:80");
    EXPECT_EQ(AdresseVersTexte(TexteVersAdresse(AF_INET, "192.168.000.010")), "192.168.0.10");
    EXPECT_EQ(AdresseVersTexte(TexteVersAdresse(AF_INET6, "[::1]:8080")), "[::1]:8080");
    EXPECT_EQ(PortIPv6(TexteVersAdresse(AF_INET6, "[::1]:8080")), 8080);
    EXPECT_THROW(TexteVersAdresse(AF_INET, "::1"), Exception);
    EXPECT_THROW(TexteVersAdresse(AF_INET, "256.1.1.1"), Exception);
    EXPECT_THROW(TexteVersAdresse(AF_INET, "1.2.3.4:70000"), Exception);
    EXPECT_THROW(PortIPv4(TexteVersAdresse(AF_INET6, "::1")), Exception);
    EXPECT_TRUE(EstAdresseBouclage("127.0.0.2"));
    EXPECT_FALSE(EstAdresseBouclage("10.0.0.1"));
    EXPECT_TRUE(EstAdresseLocale("127.0.0.1", true));
    EXPECT_FALSE(EstAdresseLocale("127.0.0.1", false));
    EXPECT_FALSE(EstAdresseLocale("192.0.2.1", true));

    struct TCas {
        const char* Texte;
        TypeClassePort Classe;
        uint16_t Port;
    };
    for (const TCas& c : std::vector<TCas>{{"", cpAucun, 0},
                                           {"0", cpAucun, 0},
                                           {"70000", cpHorsBornes, 0},
                                           {"80", cpSysteme, 80},
                                           {"8080", cpEnregistre, 8080},
                                           {"50000", cpDynamique, 50000},
                                           {"pas-un-service-connu", cpServiceInconnu, 0}}) {
        uint16_t port = 1;
        EXPECT_EQ(AnalyserPort(c.Texte, port), c.Classe) << c.Texte;
        EXPECT_EQ(port, c.Port) << c.Texte;
    }
    uint16_t port = 0;
    if (AnalyserPort("http", port) != cpServiceInconnu) {
        EXPECT_EQ(port, 80);
        EXPECT_EQ(LirePortValide("http"), 80);
    }
    EXPECT_EQ(LirePortValide("8080"), 8080);
    try {
        LirePortValide("0");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "0 n'est pas un numéro de port valide.");
    }
    EXPECT_THROW(LirePortValide("pas-un-service-connu"), Exception);

    EXPECT_EQ(ServiceParNom("pas-un-service-connu", "tcp"), -1);

    const std::vector<sockaddr_storage> liste = {TexteVersAdresse(AF_INET6, "::1"), TexteVersAdresse(AF_INET, "127.0.0.1")};
    EXPECT_EQ(PremiereAdresseIPv4(liste).ss_family, AF_INET);
    const auto resolues = ResoudreNom("127.0.0.1", "80", 0, AF_UNSPEC, SOCK_STREAM, 0);
    ASSERT_FALSE(resolues.empty());
    EXPECT_EQ(AdresseVersTexte(resolues[0]), "127.0.0.1:80");
}
