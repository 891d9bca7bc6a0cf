#include "web-server/administration/ServiceRapportErreur.h"

#include "CommunProduits/security/ClientHttp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

using namespace qv;

TEST(ServiceRapportErreur, DocumentEchappe) {
    TInfosRapportErreur r;
    r.NomClasse = "EErreur";
    r.CauseTechnique = "a < b & \"c\"";
    r.Commentaire = "été";
    const std::string d = DocumentRapportErreur(r);
    EXPECT_NE(d.find("<RapportErreur>"), std::string::npos);
    EXPECT_NE(d.find("<ClassName>EErreur</ClassName>"), std::string::npos);
    EXPECT_NE(d.find("<CauseTechnique>a &lt; b &amp; \"c\"</CauseTechnique>"), std::string::npos);
    EXPECT_NE(d.find("<Commentaire>été</Commentaire>"), std::string::npos);
}

// The report reaches a listener on loopback as an XML POST.
TEST(ServiceRapportErreur, EnvoiSurLaBoucleLocale) {
    const int ecoute = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(ecoute, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(ecoute, 1), 0);
    socklen_t l = sizeof a;
    ::getsockname(ecoute, reinterpret_cast<sockaddr*>(&a), &l);
    const uint16_t port = ntohs(a.sin_port);

    // Reads the request until its body holds the closing element, then answers 200.
    auto recu = std::async(std::launch::async, [ecoute] {
        std::string requete;
        pollfd p{ecoute, POLLIN, 0};
        if (::poll(&p, 1, 30000) != 1)
            return requete;
        const int c = ::accept(ecoute, nullptr, nullptr);
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        char tampon[4096];
        while (requete.find("</RapportErreur>") == std::string::npos && std::chrono::steady_clock::now() < fin) {
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 1000) != 1)
                continue;
            const ssize_t n = ::read(c, tampon, sizeof tampon);
            if (n <= 0)
                break;
            requete.append(tampon, size_t(n));
        }
        const char reponse[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        [[maybe_unused]] ssize_t e = ::write(c, reponse, sizeof reponse - 1);
        ::close(c);
        return requete;
    });

    TSessionClientsHttp sessions(TypeInfoCreationSessionClientsHttp{});
    {
        auto service = Creer<TServiceRapportErreur>(sessions, "http://127.0.0.1:" + std::to_string(port) + "/rapport");
        TInfosRapportErreur r;
        r.NomClasse = "EErreur";
        service->Envoyer(r);
    } // waits for the post
    ASSERT_EQ(recu.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const std::string requete = recu.get();
    ::close(ecoute);
    EXPECT_EQ(requete.rfind("POST /rapport HTTP/1.1\r\n", 0), 0u) << requete;
    EXPECT_NE(requete.find("Content-Type: text/xml; charset=utf-8"), std::string::npos);
    EXPECT_NE(requete.find("<ClassName>EErreur</ClassName>"), std::string::npos);
}

TEST(ServiceRapportErreur, SansAdresseRienNEstEnvoye) {
    TSessionClientsHttp sessions(TypeInfoCreationSessionClientsHttp{});
    auto service = Creer<TServiceRapportErreur>(sessions, "");
    service->Envoyer({}); // nothing to join, nothing raised
    SUCCEED();
}
