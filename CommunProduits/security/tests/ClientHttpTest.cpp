#include "CommunProduits/security/ClientHttp.h"

#include "CommunProduits/security/tests/ServeursHttpEssai.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace qv;
using namespace std::chrono_literals;

namespace {

// A session that knows the proxy's credentials, or not.
class TSessionEssai final : public TSessionClientsHttp {
public:
    using TSessionClientsHttp::TSessionClientsHttp;
    bool Identifiants = true;
    int DemandesAuth = 0;
    uint32_t SchemasVus = 0;
    int Debuts = 0, Fins = 0;
    void SurDebutRequete() override { ++Debuts; }
    void SurFinRequete() override { ++Fins; }
    bool TryGetInfoAuthProxyRequete(const std::string&, uint32_t ASchemas, uint32_t, TypeInfoAuthHttp& AInfo) override {
        ++DemandesAuth;
        SchemasVus = ASchemas;
        if (!Identifiants)
            return false;
        AInfo.Schema = CSchemaHttpBasique;
        AInfo.Identifiant = TypeLoginOffusque::Create("essai");
        AInfo.MotDePasse = TypeMotDePasseOffusque::Create("secret");
        return true;
    }
};

TypeInfoCreationSessionClientsHttp Creation(uint16_t APortProxy = 0) {
    TypeInfoCreationSessionClientsHttp c;
    c.UserAgent = "Vantrel essais";
    c.InfoProxy.GenreConfig = APortProxy ? CAccesProxyNomme : CAccesSansProxy;
    if (APortProxy)
        c.InfoProxy.ServeurProxy = "127.0.0.1:" + std::to_string(APortProxy);
    return c;
}

// The HTTPS server, a session that trusts the test root, and its client of the server.
struct TMontageHttps {
    essai::TServeurHttpsEssai Serveur;
    essai::TFichierAutoritesEssai Autorites;
    TSessionEssai Session{Creation()};
    TClientHttp Client{Session, "127.0.0.1", Serveur.Port()};
    TMontageHttps() { Session.DefinirFichierAutorites(Autorites.Chemin); }
    std::tuple<essai::TServeurHttpsEssai&, TSessionEssai&, TClientHttp&> Parties() { return {Serveur, Session, Client}; }
};

// Waits (bounded) until ACondition holds.
template <class C> bool Attendre(C ACondition) {
    const auto limite = std::chrono::steady_clock::now() + 30s;
    while (!ACondition()) {
        if (std::chrono::steady_clock::now() > limite)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

} // namespace

TEST(ClientHttp, HttpsDirectCorpsEntierEtEntetes) {
    TMontageHttps m;
    auto [serveur, session, client] = m.Parties();
    {
        TRequeteHttp requete(client, Creer<TAttenteBloquante>(), "GET", "/corps", true, true);
        requete.Executer({}, "X-Essai: 1\r\nX-Injecte: a\rb\r\n");
        EXPECT_EQ(requete.StatutReponse(), "200");
        EXPECT_EQ(requete.StrStatutReponse(), "OK");
        EXPECT_EQ(requete.VersionReponse(), "HTTP/1.1");
        EXPECT_EQ(requete.TypeMimeReponse(), "text/plain");
        ASSERT_EQ(requete.Reponse().size(), 20000u);
        EXPECT_EQ(requete.Reponse()[100], 'b');
        EXPECT_NE(requete.TousLesEntetesReponse().find("Content-Length: 20000\r\n"), std::string::npos);
        const std::string recue = serveur.DerniereEntete();
        EXPECT_NE(recue.find("X-Essai: 1\r\n"), std::string::npos);
        EXPECT_EQ(recue.find("X-Injecte"), std::string::npos);
        EXPECT_NE(recue.find("Pragma: no-cache\r\n"), std::string::npos);
        EXPECT_NE(recue.find("User-Agent: Vantrel essais\r\n"), std::string::npos);
    }
    EXPECT_EQ(session.Debuts, 1);
    EXPECT_EQ(session.Fins, 1);

    // A body given in blocks; a header too long for the properties reads as empty.
    TRequeteHttp post(client, Creer<TAttenteBloquante>(), "POST", "/echo", true, false);
    post.Executer({}, "", false, 10, [](int64_t AEnvoyes) {
        return std::vector<uint8_t>{static_cast<uint8_t>('0' + AEnvoyes), static_cast<uint8_t>('1' + AEnvoyes)};
    });
    EXPECT_EQ(std::string(post.Reponse().begin(), post.Reponse().end()), "0123456789");
    TRequeteHttp longue(client, Creer<TAttenteBloquante>(), "GET", "/long", true, false);
    longue.Executer();
    EXPECT_EQ(longue.GetEnteteHttpParNom("X-Long"), "");
    EXPECT_EQ(longue.GetEnteteHttpParNom("content-type"), "text/plain");
    EXPECT_EQ(longue.TousLesEntetesReponse(), "");
}

TEST(ClientHttp, ServeurNonReconnuRefuse) {
    essai::TServeurHttpsEssai serveur;
    // The test root is not among the system's authorities: the chain is refused.
    TSessionEssai session(Creation());
    TClientHttp client(session, "127.0.0.1", serveur.Port());
    TRequeteHttp requete(client, Creer<TAttenteBloquante>(), "GET", "/corps", true, false);
    try {
        requete.Executer();
        FAIL();
    } catch (const EExceptionWinhttp& e) {
        EXPECT_EQ(e.Code(), CErreurHttpEchecSecurite) << e.what();
    }
    // Nobody listening.
    uint16_t port = 0;
    ::close(essai::EcouterBouclage(port));
    TClientHttp absent(session, "127.0.0.1", port);
    TRequeteHttp r2(absent, Creer<TAttenteBloquante>(), "GET", "/", false, false);
    try {
        r2.Executer();
        FAIL();
    } catch (const EExceptionWinhttp& e) {
        EXPECT_EQ(e.Code(), CErreurHttpConnexionImpossible) << e.what();
    }
}

TEST(ClientHttp, ProxyAvecAuthentification) {
    essai::TServeurHttpsEssai serveur;
    essai::TProxyEssai proxy;
    essai::TFichierAutoritesEssai autorites;
    TSessionEssai session(Creation(proxy.Port()));
    session.DefinirFichierAutorites(autorites.Chemin);
    TClientHttp client(session, "127.0.0.1", serveur.Port());
    TRequeteHttp requete(client, Creer<TAttenteBloquante>(), "GET", "/corps", true, false);
    requete.Executer();
    EXPECT_EQ(requete.StatutReponse(), "200");
    EXPECT_EQ(requete.Reponse().size(), 20000u);
    EXPECT_EQ(requete.NombreEnvois(), 2);
    EXPECT_EQ(session.DemandesAuth, 1);
    EXPECT_EQ(session.SchemasVus, CSchemaHttpBasique);
    EXPECT_GE(proxy.Refus.load(), 1);
    EXPECT_EQ(proxy.Tunnels.load(), 1);

    // Without credentials: the 407 is the answer.
    session.Identifiants = false;
    TRequeteHttp sans(client, Creer<TAttenteBloquante>(), "GET", "/corps", true, false);
    sans.Executer();
    EXPECT_EQ(sans.StatutReponse(), "407");
    EXPECT_EQ(sans.NombreEnvois(), 1);
}

TEST(ClientHttp, ProxyHttp10NtlmNommeSquid) {
    essai::TProxyEssai proxy(true);
    TSessionEssai session(Creation(proxy.Port()));
    session.Identifiants = false;
    TClientHttp client(session, "127.0.0.1", 9);
    TRequeteHttp requete(client, Creer<TAttenteBloquante>(), "GET", "/", false, false);
    try {
        requete.Executer({}, "", true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("L'authentification Windows a échoué car vous utilisez la version 2.7 de "
                                              "Squid qui ne gère pas HTTP version 1.1\r\nEntêtes HTTP :\r\nHTTP/1.0 407",
                                              0),
                  0u)
            << e.what();
    }
}

TEST(ClientHttp, RenvoiApresConnexionFermeeSansReponse) {
    TMontageHttps m;
    auto [serveur, session, client] = m.Parties();
    TRequeteHttp requete(client, Creer<TAttenteBloquante>(), "GET", "/coupe", true, false);
    requete.Executer();
    EXPECT_EQ(requete.StatutReponse(), "200");
    EXPECT_EQ(requete.Reponse().size(), 20000u);
    EXPECT_EQ(requete.NombreEnvois(), 2);
}

TEST(ClientHttp, DelaiDepasseEtInterruption) {
    TMontageHttps m;
    auto [serveur, session, client] = m.Parties();
    {
        TRequeteHttp requete(client, Creer<TAttenteBloquante>(), "GET", "/lent", true, false);
        requete.AffecterTimeOuts(0, 1000, 0, 500);
        try {
            requete.Executer();
            FAIL();
        } catch (const EExceptionWinhttp& e) {
            EXPECT_EQ(e.Code(), CErreurHttpDelaiDepasse) << e.what();
        }
    }
    const int avant = serveur.Requetes.load();
    TRequeteHttp requete(client, Creer<TAttenteBloquante>(), "GET", "/lent", true, false);
    // A structured binding cannot be captured by every compiler: the server by reference.
    auto& serveurLent = serveur;
    std::thread interrupteur([&] {
        // Once the server holds the request.
        if (Attendre([&] { return serveurLent.Requetes.load() > avant; }))
            requete.Interrompre();
    });
    try {
        requete.Executer();
        ADD_FAILURE();
    } catch (const EAbort& e) {
        EXPECT_STREQ(e.what(), "La requête HTTP a été interrompue.");
    }
    interrupteur.join();
    serveur.Liberer();
}

// A server that speaks only TLS 1.3: reached by default, refused by a session capped at TLS 1.2, reached
// again when the system's versions are asked for instead.
TEST(ClientHttp, SansSupportTls1_3) {
    essai::TServeurHttpsEssai serveur(TLS1_3_VERSION);
    essai::TFichierAutoritesEssai autorites;
    struct TCas {
        bool SansTls1_3;
        bool VersionsDuSysteme;
        bool Atteint;
    };
    for (const TCas& cas : {TCas{false, false, true}, TCas{true, false, false}, TCas{true, true, true}}) {
        TypeInfoCreationSessionClientsHttp creation = Creation();
        creation.SansSupportTls1_3 = cas.SansTls1_3;
        creation.UtiliserVersionsTLSDuSysteme = cas.VersionsDuSysteme;
        TSessionEssai session(creation);
        session.DefinirFichierAutorites(autorites.Chemin);
        TClientHttp client(session, "127.0.0.1", serveur.Port());
        TRequeteHttp requete(client, Creer<TAttenteBloquante>(), "GET", "/", true, false);
        requete.DesactiverFonctionsHttp({fhdKeepAlive});
        if (cas.Atteint) {
            requete.Executer();
            EXPECT_EQ(requete.StatutReponse(), "200") << cas.SansTls1_3 << cas.VersionsDuSysteme;
        } else {
            try {
                requete.Executer();
                ADD_FAILURE() << "a TLS 1.2 session reached a TLS 1.3 server";
            } catch (const EExceptionWinhttp& e) {
                EXPECT_NE(e.Code(), 0u) << e.what();
            }
        }
    }
}

TEST(ClientHttp, AuthentificationServeur) {
    TMontageHttps m;
    auto [serveur, session, client] = m.Parties();
    TypeInfoAuthHttp auth;
    auth.Schema = CSchemaHttpBasique;
    auth.Identifiant = TypeLoginOffusque::Create("essai");
    auth.MotDePasse = TypeMotDePasseOffusque::Create("secret");
    {
        TRequeteHttp requete(client, Creer<TAttenteBloquante>(), "GET", "/", true, false);
        requete.SetInfoAuthServeur(auth);
        requete.Executer();
        EXPECT_EQ(requete.StatutReponse(), "200");
        EXPECT_NE(serveur.DerniereEntete().find("Authorization: Basic ZXNzYWk6c2VjcmV0\r\n"), std::string::npos)
            << serveur.DerniereEntete();
    }
    // A redirect to another server: the credentials stay with the first one.
    {
        essai::TServeurHttpsEssai autre;
        TRequeteHttp requete(client, Creer<TAttenteBloquante>(), "GET", "/vers/" + std::to_string(autre.Port()), true,
                             false);
        requete.SetInfoAuthServeur(auth);
        // Closed after the exchange, so that the other server ends without waiting on it.
        requete.DesactiverFonctionsHttp({fhdKeepAlive});
        requete.Executer();
        EXPECT_EQ(requete.StatutReponse(), "200");
        EXPECT_EQ(autre.Requetes.load(), 1);
        EXPECT_NE(serveur.DerniereEntete().find("Authorization: Basic"), std::string::npos);
        EXPECT_EQ(autre.DerniereEntete().find("Authorization:"), std::string::npos) << autre.DerniereEntete();
    }
    // Authentication turned off, or never given: nothing is sent.
    for (bool desactivee : {true, false}) {
        TRequeteHttp requete(client, Creer<TAttenteBloquante>(), "GET", "/", true, false);
        if (desactivee) {
            requete.SetInfoAuthServeur(auth);
            requete.DesactiverFonctionsHttp({fhdAuthentication});
        }
        requete.Executer();
        EXPECT_EQ(requete.StatutReponse(), "200");
        EXPECT_EQ(serveur.DerniereEntete().find("Authorization:"), std::string::npos) << serveur.DerniereEntete();
    }
}
