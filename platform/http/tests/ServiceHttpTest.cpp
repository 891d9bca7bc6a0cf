#include "platform/http/LecteurRequeteHttp.h"
#include "platform/http/ServiceHttp.h"

#include "OutilsTestHttp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

using namespace qv::plateforme;
using namespace qv::plateforme::test;

namespace {

std::string Texte(const TChaineHttp& c) {
    return std::string(c.Vue());
}

std::string DossierTemporaire() {
    char modele[] = "/tmp/httptestXXXXXX";
    const char* d = ::mkdtemp(modele);
    return d ? d : "/tmp";
}

} // namespace

TEST(ServiceHttp, CurlRecoitLaReponseEtLeServeurVoitLaRequete) {
    TServeurTest s(ParametresCourts());
    ASSERT_EQ(s.CodeAjout, 0u);
    ASSERT_NE(s.PortEcoute, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(s.PortEcoute) + "/app/page?x=1&y=%20";
    auto client = std::async(std::launch::async, [&] {
        return Executer("curl -s -i --max-time 20 -H 'Cookie: a=1' -H 'Cookie: b=2' -H 'X-Essai: oui' '" + url + "'");
    });
    TRequeteRecue r = s.Recevoir();
    ASSERT_EQ(r.Code, 0u);
    const TRequeteHttp& q = *r.R();
    EXPECT_EQ(q.Verbe, HttpVerbeGET);
    EXPECT_EQ(Texte(q.TexteVerbe), "GET");
    EXPECT_EQ(Texte(q.Chemin), "/app/page");
    EXPECT_EQ(Texte(q.Requete), "?x=1&y=%20");
    EXPECT_EQ(Texte(q.UrlComplete), url);
    EXPECT_EQ(Texte(q.EntetesConnus[HttpEnteteCookie]), "a=1; b=2");
    EXPECT_EQ(Texte(q.EntetesConnus[HttpEnteteHost]), "127.0.0.1:" + std::to_string(s.PortEcoute));
    ASSERT_EQ(q.NbEntetesInconnus, 1u);
    EXPECT_EQ(Texte(q.EntetesInconnus[0].Nom), "X-Essai");
    EXPECT_EQ(TexteAdresseHttp(q.AdresseDistante), "127.0.0.1");
    EXPECT_FALSE(q.Https);
    EXPECT_EQ(q.Drapeaux & cRequeteAvecCorps, 0u);
    EXPECT_EQ(s.Repondre(q.IdRequete, 200, "bonjour", {{"X-Frame-Options", "DENY"}}), 0u);
    const std::string sortie = client.get();
    EXPECT_EQ(sortie.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << sortie;
    EXPECT_NE(sortie.find("X-Frame-Options: DENY\r\n"), std::string::npos);
    EXPECT_NE(sortie.find("Content-Length: 7\r\n"), std::string::npos);
    EXPECT_NE(sortie.find("Date: "), std::string::npos);
    EXPECT_EQ(sortie.substr(sortie.size() - 7), "bonjour");
}

TEST(ServiceHttp, EntetesPlusGrandsQueLeTamponSontRecusApresAgrandissement) {
    TServeurTest s(ParametresCourts());
    const std::string cookie(20000, 'c');
    TClientBrut c(s.PortEcoute);
    ASSERT_TRUE(c.Envoyer("GET /app/ HTTP/1.1\r\nHost: h\r\nCookie: " + cookie + "\r\n\r\n"));
    int grandissements = 0;
    TRequeteRecue r = s.Recevoir(16384, &grandissements);
    ASSERT_EQ(r.Code, 0u);
    EXPECT_EQ(grandissements, 1);
    EXPECT_EQ(Texte(r.R()->EntetesConnus[HttpEnteteCookie]), cookie);
    EXPECT_EQ(s.Repondre(r.R()->IdRequete, 200, "ok"), 0u);
    EXPECT_NE(c.Lire("ok").find("200 OK"), std::string::npos);
}

TEST(ServiceHttp, CorpsEnMorceauxDe16KoAvecCurlEtContinue) {
    TServeurTest s(ParametresCourts());
    const std::string dossier = DossierTemporaire();
    std::string contenu;
    for (int i = 0; i < 40000; ++i)
        contenu += static_cast<char>('a' + i % 26);
    std::ofstream(dossier + "/corps.bin", std::ios::binary) << contenu;
    const std::string url = "http://127.0.0.1:" + std::to_string(s.PortEcoute) + "/app/envoi";
    for (const char* mode : {"", "-H 'Transfer-Encoding: chunked'"}) {
        auto client = std::async(std::launch::async, [&] {
            // curl asks for "100 Continue" before a body of this size.
            return Executer(std::string("curl -s --max-time 20 ") + mode + " --data-binary @" + dossier +
                            "/corps.bin '" + url + "'");
        });
        TRequeteRecue r = s.Recevoir();
        ASSERT_EQ(r.Code, 0u);
        EXPECT_EQ(r.R()->Verbe, HttpVerbePOST);
        EXPECT_NE(r.R()->Drapeaux & cRequeteAvecCorps, 0u);
        uint32_t code = 0;
        int morceaux = 0;
        const std::string corps = s.LireCorps(r.R()->IdRequete, code, &morceaux);
        EXPECT_EQ(code, cErreurFinFlux) << mode;
        EXPECT_EQ(corps, contenu) << mode;
        EXPECT_GE(morceaux, 3) << mode; // 16,384-byte pieces
        EXPECT_EQ(s.Repondre(r.R()->IdRequete, 200, "recu " + std::to_string(corps.size())), 0u);
        EXPECT_EQ(client.get(), "recu 40000") << mode;
    }
    std::system(("rm -rf " + dossier).c_str());
}

TEST(ServiceHttp, RequetesMalFormeesOuHorsLimitesRecoiventLeurStatutSansAtteindreLeServeur) {
    TParametresServiceHttp p = ParametresCourts();
    p.TailleMaxEntetes = 8192;
    p.NbMaxEntetes = 20;
    p.TailleMaxCorps = 1000;
    TServeurTest s(p);
    std::string nombreuxEntetes;
    for (int i = 0; i < 30; ++i)
        nombreuxEntetes += "X-" + std::to_string(i) + ": v\r\n";
    struct TCas {
        std::string Requete;
        const char* Statut;
    } cas[] = {
        {"POST /app/ HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         "400"},
        {"POST /app/ HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\nabc", "400"},
        {"POST /app/ HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc", "400"},
        {"POST /app/ HTTP/1.1\r\nHost: h\r\nContent-Length: 3, 3\r\n\r\nabc", "400"},
        {"POST /app/ HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: gzip\r\n\r\nabc", "400"},
        {"GET /app/ HTTP/1.1\r\n\r\n", "400"},                                  // no Host
        {"GET /app/ HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", "400"},
        {"GET /app/ HTTP/1.1\r\nHost: a/b\r\n\r\n", "400"},
        {"GET app HTTP/1.1\r\nHost: h\r\n\r\n", "400"},
        {"GET /app/ HTTP/1.1\r\nHost: h\r\nX: " + std::string(9000, 'x') + "\r\n\r\n", "431"},
        {"GET /app/ HTTP/1.1\r\nHost: h\r\n" + nombreuxEntetes + "\r\n", "431"},
        {"POST /app/ HTTP/1.1\r\nHost: h\r\nContent-Length: 5000\r\n\r\n", "413"},
        {"GARBAGE\r\n\r\n", "400"},
        {"GET /autre/ HTTP/1.1\r\nHost: h\r\n\r\n", "404"}, // no prefix of this server
    };
    for (const TCas& c : cas) {
        TClientBrut client(s.PortEcoute);
        ASSERT_TRUE(client.Envoyer(c.Requete));
        const std::string reponse = client.Lire("\r\n\r\n");
        EXPECT_EQ(reponse.substr(0, 12), std::string("HTTP/1.1 ") + c.Statut) << c.Requete.substr(0, 80);
        EXPECT_TRUE(client.AttendreFermeture()) << c.Requete.substr(0, 80);
    }
    // None of them reached the server.
    TRequeteRecue r = s.Recevoir(16384, nullptr, 300);
    EXPECT_EQ(r.Code, cErreurDelaiAttente);
}

TEST(ServiceHttp, CorpsDecoupeTropGrandOuMalForme) {
    TParametresServiceHttp p = ParametresCourts();
    p.TailleMaxCorps = 1000;
    TServeurTest s(p);
    struct TCas {
        std::string Corps;
        const char* Statut;
    } cas[] = {
        {"400\r\n" + std::string(0x400, 'z') + "\r\n0\r\n\r\n", "413"},
        {"200\r\n" + std::string(0x200, 'z') + "\r\n200\r\n" + std::string(0x200, 'z') + "\r\n0\r\n\r\n", "413"},
        {"zz\r\nabc\r\n0\r\n\r\n", "400"},
    };
    for (const TCas& c : cas) {
        TClientBrut client(s.PortEcoute);
        ASSERT_TRUE(client.Envoyer("POST /app/ HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n" + c.Corps));
        TRequeteRecue r = s.Recevoir();
        ASSERT_EQ(r.Code, 0u);
        uint32_t code = 0;
        s.LireCorps(r.R()->IdRequete, code);
        EXPECT_EQ(code, cErreurConnexionInvalide);
        EXPECT_EQ(client.Lire("\r\n\r\n").substr(0, 12), std::string("HTTP/1.1 ") + c.Statut);
        EXPECT_TRUE(client.AttendreFermeture());
        // The service answered: the request is no longer the caller's.
        EXPECT_EQ(s.Repondre(r.R()->IdRequete, 200, "x"), cErreurConnexionInvalide);
    }
}

TEST(ServiceHttp, RequetesEnchaineesEtMorceleesSontServiesDansLOrdre) {
    TServeurTest s(ParametresCourts());
    TClientBrut c(s.PortEcoute);
    std::string trois;
    for (const char* chemin : {"/app/1", "/app/2", "/app/3"})
        trois += std::string("GET ") + chemin + " HTTP/1.1\r\nHost: h\r\n\r\n";
    ASSERT_TRUE(c.Envoyer(trois));
    for (int i = 0; i < 3; ++i) {
        TRequeteRecue r = s.Recevoir();
        ASSERT_EQ(r.Code, 0u);
        EXPECT_EQ(s.Repondre(r.R()->IdRequete, 200, "<" + Texte(r.R()->Chemin) + ">"), 0u);
    }
    const std::string reponses = c.Lire("</app/3>");
    const size_t p1 = reponses.find("</app/1>"), p2 = reponses.find("</app/2>"), p3 = reponses.find("</app/3>");
    ASSERT_NE(p3, std::string::npos);
    EXPECT_LT(p1, p2);
    EXPECT_LT(p2, p3);

    // A request split byte by byte, with its body, on the same kept-alive connection.
    const std::string requete = "POST /app/morceaux HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello";
    std::thread envoi([&] {
        for (char ch : requete) {
            c.Envoyer(std::string(1, ch));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    TRequeteRecue r = s.Recevoir();
    ASSERT_EQ(r.Code, 0u);
    uint32_t code = 0;
    EXPECT_EQ(s.LireCorps(r.R()->IdRequete, code), "hello");
    envoi.join();
    EXPECT_EQ(s.Repondre(r.R()->IdRequete, 200, "fin"), 0u);
    EXPECT_NE(c.Lire("fin").find("fin"), std::string::npos);
    EXPECT_FALSE(c.Ferme);
}

TEST(ServiceHttp, LentsEtFermeturesPrecocesSontCoupes) {
    TServeurTest s(ParametresCourts());
    // Headers that never end: cut by the header delay.
    TClientBrut lent(s.PortEcoute);
    ASSERT_TRUE(lent.Envoyer("GET /app/ HTTP/1.1\r\nHost: h\r\n"));
    EXPECT_TRUE(lent.AttendreFermeture());
    // An idle connection: cut by the idle delay.
    TClientBrut muet(s.PortEcoute);
    EXPECT_TRUE(muet.AttendreFermeture());
    EXPECT_EQ(muet.FRecu, "");

    // A body that stalls: the read fails and the client gets 408.
    TClientBrut corpsLent(s.PortEcoute);
    ASSERT_TRUE(corpsLent.Envoyer("POST /app/ HTTP/1.1\r\nHost: h\r\nContent-Length: 100\r\n\r\n0123456789"));
    TRequeteRecue r = s.Recevoir();
    ASSERT_EQ(r.Code, 0u);
    uint32_t code = 0;
    s.LireCorps(r.R()->IdRequete, code);
    EXPECT_EQ(code, cErreurConnexionInvalide);
    EXPECT_EQ(corpsLent.Lire("\r\n").substr(0, 12), "HTTP/1.1 408");

    // A client that leaves during its body.
    {
        TClientBrut parti(s.PortEcoute);
        ASSERT_TRUE(parti.Envoyer("POST /app/ HTTP/1.1\r\nHost: h\r\nContent-Length: 100\r\n\r\nabc"));
        r = s.Recevoir();
        ASSERT_EQ(r.Code, 0u);
    }
    s.LireCorps(r.R()->IdRequete, code);
    EXPECT_EQ(code, cErreurConnexionInvalide);
    EXPECT_EQ(s.Repondre(r.R()->IdRequete, 200, "x"), cErreurConnexionInvalide);
    // The server is still there.
    TClientBrut suivant(s.PortEcoute);
    ASSERT_TRUE(suivant.Envoyer("GET /app/ HTTP/1.1\r\nHost: h\r\n\r\n"));
    r = s.Recevoir();
    ASSERT_EQ(r.Code, 0u);
    EXPECT_EQ(s.Repondre(r.R()->IdRequete, 200, "vivant"), 0u);
    EXPECT_NE(suivant.Lire("vivant").find("vivant"), std::string::npos);
}

TEST(ServiceHttp, FilePleineRepond503EtAnnulationTermineLesReceptions) {
    TParametresServiceHttp p = ParametresCourts();
    p.TailleMaxFileRequetes = 1;
    p.DelaiInactiviteMs = 20000;
    TServeurTest s(p);
    TClientBrut premier(s.PortEcoute), second(s.PortEcoute);
    ASSERT_TRUE(premier.Envoyer("GET /app/1 HTTP/1.1\r\nHost: h\r\n\r\n"));
    ASSERT_TRUE(second.Envoyer("GET /app/2 HTTP/1.1\r\nHost: h\r\n\r\n"));
    // Nobody receives: one waits in the queue, the other, whichever came second, is refused.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(cDelaiTestMs);
    while (premier.FRecu.empty() && second.FRecu.empty() && std::chrono::steady_clock::now() < fin) {
        premier.Lire("\r\n", 1, 20);
        second.Lire("\r\n", 1, 20);
    }
    TClientBrut& refuse = premier.FRecu.empty() ? second : premier;
    EXPECT_EQ(refuse.Lire("\r\n").substr(0, 12), "HTTP/1.1 503");
    TRequeteRecue r = s.Recevoir();
    ASSERT_EQ(r.Code, 0u);
    EXPECT_EQ(Texte(r.R()->Chemin), &refuse == &premier ? "/app/2" : "/app/1");
    EXPECT_EQ(s.Repondre(r.R()->IdRequete, 200, "ok"), 0u);

    std::vector<uint64_t> tampon(2048);
    TOverlapped a, b;
    ASSERT_EQ(HttpRecevoirRequete(s.File, 0, tampon.data(), 8192, &a), cErreurES_EnCours);
    ASSERT_EQ(HttpRecevoirRequete(s.File, 0, tampon.data(), 8192, &b), cErreurES_EnCours);
    EXPECT_EQ(HttpAnnulerES(s.File), 0u);
    EXPECT_EQ(s.Attendre(&a).Code, cErreurOperationAbandonnee);
    EXPECT_EQ(s.Attendre(&b).Code, cErreurOperationAbandonnee);
    EXPECT_EQ(HttpRecevoirRequete(s.File, 0, tampon.data(), 16, &a), cErreurTamponTropPetit);
    EXPECT_EQ(HttpRecevoirRequete(s.File, 12345, tampon.data(), 8192, &a), cErreurConnexionInvalide);
}

TEST(ServiceHttp, ReponsesRefuseesEtReponseAHead) {
    TServeurTest s(ParametresCourts());
    // A header value carrying a line break would split the response: refused, the client gets 500.
    TClientBrut c(s.PortEcoute);
    ASSERT_TRUE(c.Envoyer("GET /app/ HTTP/1.1\r\nHost: h\r\n\r\n"));
    TRequeteRecue r = s.Recevoir();
    ASSERT_EQ(r.Code, 0u);
    EXPECT_EQ(s.Repondre(r.R()->IdRequete, 200, "x", {{"Location", "/a\r\nSet-Cookie: pris=1"}}), cErreurParametre);
    const std::string reponse = c.Lire("\r\n\r\n");
    EXPECT_EQ(reponse.substr(0, 12), "HTTP/1.1 500");
    EXPECT_EQ(reponse.find("pris"), std::string::npos);

    TClientBrut d(s.PortEcoute);
    ASSERT_TRUE(d.Envoyer("GET /app/ HTTP/1.1\r\nHost: h\r\n\r\n"));
    r = s.Recevoir();
    EXPECT_EQ(s.Repondre(r.R()->IdRequete, 0, "x"), cErreurParametre);
    EXPECT_EQ(d.Lire("\r\n\r\n").substr(0, 12), "HTTP/1.1 500");

    TClientBrut h(s.PortEcoute);
    ASSERT_TRUE(h.Envoyer("HEAD /app/ HTTP/1.1\r\nHost: h\r\n\r\n"));
    r = s.Recevoir();
    EXPECT_EQ(r.R()->Verbe, HttpVerbeHEAD);
    EXPECT_EQ(s.Repondre(r.R()->IdRequete, 200, "corps de 17 octets", {}, "close"), 0u);
    EXPECT_TRUE(h.AttendreFermeture());
    EXPECT_NE(h.FRecu.find("Content-Length: 18\r\n"), std::string::npos);
    EXPECT_NE(h.FRecu.find("Connection: close\r\n"), std::string::npos);
    EXPECT_EQ(h.FRecu.substr(h.FRecu.size() - 4), "\r\n\r\n"); // no body
}

TEST(ServiceHttp, EnregistrementDesPrefixes) {
    TParametresServiceHttp p = ParametresCourts();
    DefinirParametresHttp(&p);
    ASSERT_EQ(HttpInitialiser(), 0u);
    uint64_t session = 0, g1 = 0, g2 = 0;
    ASSERT_EQ(HttpCreerSessionServeur(session), 0u);
    ASSERT_EQ(HttpCreerGroupeUrl(session, g1), 0u);
    ASSERT_EQ(HttpCreerGroupeUrl(session, g2), 0u);
    for (const char* faux : {"ftp://+:80/", "http://+:80", "http://+/", "http://+:99999/", "http://:80/", "http://+:80/a?b/"})
        EXPECT_EQ(HttpAjouterUrlAuGroupe(g1, faux), cErreurParametre) << faux;
    // A port taken by another socket.
    TPortOccupe occupe;
    ASSERT_NE(occupe.Port, 0);
    const std::string prefixeOccupe = "http://127.0.0.1:" + std::to_string(occupe.Port) + "/";
    EXPECT_EQ(HttpAjouterUrlAuGroupe(g1, prefixeOccupe), cErreurPartage);
    occupe.Liberer();
    // Registered once only, whatever the case; another path on the same port shares the listener.
    EXPECT_EQ(HttpAjouterUrlAuGroupe(g1, prefixeOccupe), 0u);
    EXPECT_EQ(HttpAjouterUrlAuGroupe(g2, "HTTP://127.0.0.1:" + std::to_string(occupe.Port) + "/"), cErreurDejaExistant);
    EXPECT_EQ(HttpAjouterUrlAuGroupe(g2, prefixeOccupe + "autre/"), 0u);
    EXPECT_EQ(HttpPortEcoute(g2), occupe.Port);
    // https without a certificate binding.
    EXPECT_EQ(HttpAjouterUrlAuGroupe(g2, "https://127.0.0.1:0/"), cErreurIntrouvable);
    EXPECT_EQ(HttpFermerSessionServeur(session), 0u);
    EXPECT_EQ(HttpFermerGroupeUrl(g1), cErreurHandleInvalide); // closed with its session
    EXPECT_EQ(HttpTerminer(), 0u);
    DefinirParametresHttp(nullptr);
    EXPECT_EQ(HttpCreerSessionServeur(session), cErreurHandleInvalide);
}

TEST(ServiceHttp, TlsDouzeEtTreizeSeulementAvecLeCertificatDeLaLiaison) {
    const std::string dossier = DossierTemporaire();
    int statut = -1;
    Executer("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout " + dossier +
                 "/cle.pem -out " + dossier + "/cert.pem 2>/dev/null",
             &statut);
    ASSERT_EQ(statut, 0);
    TParametresServiceHttp p = ParametresCourts();
    p.DelaiEntetesMs = 20000;
    p.Liaisons.push_back({"127.0.0.1:0", dossier + "/cert.pem", dossier + "/cle.pem"});
    TServeurTest s(p, "https://127.0.0.1:0/app/");
    ASSERT_EQ(s.CodeAjout, 0u);
    const std::string url = "https://127.0.0.1:" + std::to_string(s.PortEcoute) + "/app/tls";
    auto client = std::async(std::launch::async, [&] {
        return Executer("curl -s -k --max-time 20 --tlsv1.2 -w ' %{ssl_verify_result}' '" + url + "'");
    });
    TRequeteRecue r = s.Recevoir();
    ASSERT_EQ(r.Code, 0u);
    EXPECT_TRUE(r.R()->Https);
    EXPECT_EQ(Texte(r.R()->UrlComplete), url);
    EXPECT_EQ(s.Repondre(r.R()->IdRequete, 200, "chiffre"), 0u);
    EXPECT_EQ(client.get().substr(0, 7), "chiffre");

    const std::string connecter = "echo | timeout 20 openssl s_client -connect 127.0.0.1:" + std::to_string(s.PortEcoute);
    for (const char* version : {"-tls1_2", "-tls1_3"}) {
        const std::string sortie = Executer(connecter + " " + version + " 2>&1", &statut);
        EXPECT_EQ(statut, 0) << version << sortie;
        EXPECT_NE(sortie.find("CN = localhost"), std::string::npos) << version;
    }
    for (const char* version : {"-tls1", "-tls1_1"}) {
        const std::string sortie = Executer(connecter + " " + version + " 2>&1", &statut);
        EXPECT_NE(statut, 0) << version << sortie;
    }
    std::system(("rm -rf " + dossier).c_str());
}

TEST(ParametresHttp, FichierLuAvecSesLiaisonsEtReservations) {
    const std::string dossier = DossierTemporaire();
    const std::string fichier = dossier + "/http.xml";
    TParametresServiceHttp p;
    std::string erreur;
    ASSERT_TRUE(LireParametresHttp(dossier + "/absent.xml", p, erreur));
    EXPECT_EQ(p.TailleMaxFileRequetes, 1000u);
    std::ofstream(fichier) << "<ServiceHttp><Limites TailleMaxEntetes='4096' DelaiCorpsMs='5' NbThreads='1'/>"
                              "<Liaison Adresse='0.0.0.0:443' Certificat='/c.pem' Cle='/k.pem'/>"
                              "<Reservation Prefixe='http://+:80/a/' Utilisateurs='halvane, www-data'/></ServiceHttp>";
    ASSERT_TRUE(LireParametresHttp(fichier, p, erreur)) << erreur;
    EXPECT_EQ(p.TailleMaxEntetes, 4096u);
    EXPECT_EQ(p.DelaiCorpsMs, 5u);
    EXPECT_EQ(p.NbMaxEntetes, 100u);
    ASSERT_EQ(p.Liaisons.size(), 1u);
    EXPECT_EQ(p.Liaisons[0].Cle, "/k.pem");
    ASSERT_EQ(p.Reservations.size(), 1u);
    EXPECT_EQ(p.Reservations[0].Utilisateurs, (std::vector<std::string>{"halvane", "www-data"}));
    for (const char* faux : {"<ServiceHttp><Limites NbThreads='-1'/></ServiceHttp>",
                             "<ServiceHttp><Limites NbThreads='2x'/></ServiceHttp>", "<Autre/>", "<ServiceHttp>"}) {
        std::ofstream(fichier) << faux;
        EXPECT_FALSE(LireParametresHttp(fichier, p, erreur)) << faux;
    }
    // A wrong file keeps the service from starting rather than running it with guessed limits.
    DefinirFichierParametresHttp(fichier);
    EXPECT_EQ(HttpInitialiser(), cErreurParametre);
    DefinirFichierParametresHttp("/etc/vantrel/http.xml");
    std::system(("rm -rf " + dossier).c_str());
}

TEST(LecteurRequeteHttp, RequeteDisposeeDansLeTamponEtEnTeteDIdentifiantSiTropPetit) {
    TLecteurRequeteHttp l({});
    boost::beast::flat_buffer tampon;
    const std::string texte = "PATCH http://ex.fr/a/b?c HTTP/1.0\r\nHost: h\r\nAccept: x\r\nAccept: y\r\n\r\n";
    boost::asio::buffer_copy(tampon.prepare(texte.size()), boost::asio::buffer(texte));
    tampon.commit(texte.size());
    ASSERT_EQ(l.LireEntetes(tampon), TEtatLectureHttp::EntetesLus);
    EXPECT_FALSE(l.GarderConnexion());
    TDonneesRequeteHttp d;
    l.RemplirDonnees(d, false, {}, {});
    EXPECT_EQ(d.Verbe, HttpVerbeInconnu);
    EXPECT_EQ(d.Hote, "ex.fr");
    EXPECT_EQ(d.Chemin, "/a/b");
    EXPECT_EQ(d.EntetesConnus[HttpEnteteAccept], "x, y");
    const uint32_t besoin = EcrireRequeteHttp(d, 9, 3, nullptr, 0);
    std::vector<uint64_t> petit(sizeof(TRequeteHttp) / 8 + 1, 0xFF);
    EXPECT_EQ(EcrireRequeteHttp(d, 9, 3, petit.data(), sizeof(TRequeteHttp)), besoin);
    EXPECT_EQ(reinterpret_cast<TRequeteHttp*>(petit.data())->IdRequete, 9u);
    EXPECT_EQ(reinterpret_cast<TRequeteHttp*>(petit.data())->UrlComplete.Texte, nullptr);
    std::vector<uint64_t> grand(besoin / 8 + 1);
    ASSERT_EQ(EcrireRequeteHttp(d, 9, 3, grand.data(), besoin), besoin);
    const TRequeteHttp* r = reinterpret_cast<TRequeteHttp*>(grand.data());
    EXPECT_EQ(Texte(r->UrlComplete), "http://ex.fr/a/b?c");
    EXPECT_EQ(Texte(r->TexteVerbe), "PATCH");
    EXPECT_EQ(r->UrlComplete.Texte[r->UrlComplete.Longueur], '\0');
    EXPECT_GE(r->UrlComplete.Texte, reinterpret_cast<const char*>(grand.data()));
    EXPECT_LT(r->UrlComplete.Texte + r->UrlComplete.Longueur, reinterpret_cast<const char*>(grand.data()) + besoin);
}

// The connection's timer waits in steps no longer than the shortest delay: a longer delay
// (keep-alive here) must outlast those steps, and still end the connection.
TEST(ServiceHttp, InactiviteGardeeAuDelaDuPlusCourtDelaiPuisFermee) {
    TParametresServiceHttp p = ParametresCourts();
    p.DelaiEntetesMs = 150;
    p.DelaiInactiviteMs = 4000;
    TServeurTest s(p);
    TClientBrut c(s.PortEcoute);
    for (const char* chemin : {"/app/1", "/app/2"}) {
        ASSERT_TRUE(c.Envoyer(std::string("GET ") + chemin + " HTTP/1.1\r\nHost: h\r\n\r\n"));
        TRequeteRecue r = s.Recevoir();
        ASSERT_EQ(r.Code, 0u) << chemin;
        EXPECT_EQ(Texte(r.R()->Chemin), chemin);
        EXPECT_EQ(s.Repondre(r.R()->IdRequete, 200, chemin), 0u);
        EXPECT_NE(c.Lire(chemin).find(chemin), std::string::npos);
        c.FRecu.clear();
        // Many header delays go by while the connection waits for its next request.
        EXPECT_FALSE(c.AttendreFermeture(1000)) << "fermée avant son délai d'inactivité";
    }
    EXPECT_TRUE(c.AttendreFermeture());
}
