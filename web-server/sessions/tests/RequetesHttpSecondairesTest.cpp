#include "web-server/sessions/RequetesHttpSecondaires.h"

#include "CommunProduits/security/ClientHttp.h"
#include "CommunProduits/security/tests/ServeursHttpEssai.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/tests/RequeteEssai.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <thread>

using namespace qv;
using namespace std::chrono_literals;

namespace {

// HTTPS on 127.0.0.1 with the test PKI's certificate: each path answers its own status line,
// with a cookie and a custom header; the request heads are kept.
class TServeurStatutsEssai final : public essai::TServeurEssai {
public:
    TServeurStatutsEssai() : FContexte(essai::ContexteServeurPki()) { Demarrer(); }
    ~TServeurStatutsEssai() override {
        Arreter();
        SSL_CTX_free(FContexte);
    }
    std::vector<std::string> Entetes() {
        std::lock_guard v(FVerrou);
        return FEntetes;
    }

private:
    void Servir(int AConnexion) override {
        essai::ServirTls(FContexte, AConnexion, FArret, [this](const std::string& AEntete, const std::string& ACorps) {
            {
                std::lock_guard v(FVerrou);
                FEntetes.push_back(AEntete);
            }
            static const std::map<std::string, std::string> statuts = {
                {"/ok", "200 OK"}, {"/vide", "204 No Content"}, {"/ailleurs", "302 Found"}};
            const std::string chemin = essai::CheminRequete(AEntete);
            auto i = statuts.find(chemin.substr(0, chemin.find('?')));
            const std::string statut = i != statuts.end() ? i->second : "404 Not Found";
            const std::string corps = statut[0] == '2' && statut != "204 No Content" ? "corps:" + ACorps : "";
            return "HTTP/1.1 " + statut + "\r\nContent-Type: text/plain\r\nSet-Cookie: s=1\r\nX-Essai: valeur\r\n" +
                   "Content-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps;
        });
    }

    SSL_CTX* FContexte;
    std::vector<std::string> FEntetes;
};

struct TFin {
    std::string Corps, TypeMime, Message;
    TypeEntetesReponse Entetes;
    bool AvecException = false;
};

class TServiceEssai final : public TServiceRequeteHttpThreadSecondaire {
public:
    std::optional<TFin> Fin;
    int Apres = 0;

protected:
    void GererFinRequeteHttp(const std::vector<uint8_t>& AReponse, const std::string& ATypeMime,
                             const TypeEntetesReponse& AEntetes, std::exception_ptr AException) override {
        TFin f{std::string(AReponse.begin(), AReponse.end()), ATypeMime, {}, AEntetes, AException != nullptr};
        if (AException) {
            try {
                std::rethrow_exception(AException);
            } catch (const std::exception& e) {
                f.Message = e.what();
            }
        }
        Fin = f;
    }
    void ApresTraitement() override { ++Apres; }
};

class RequetesHttpSecondaires : public ::testing::Test {
protected:
    TServeurStatutsEssai Serveur;
    essai::TFichierAutoritesEssai Autorites;
    std::unique_ptr<TSessionClientsHttp> Sessions;
    TRef<TServiceEssai> Service = Creer<TServiceEssai>();

    void SetUp() override {
        TypeInfoCreationSessionClientsHttp info;
        info.UserAgent = "Vantrel essais";
        info.InfoProxy.GenreConfig = CAccesSansProxy;
        Sessions = std::make_unique<TSessionClientsHttp>(info);
        Sessions->DefinirFichierAutorites(Autorites.Chemin);
    }
    void TearDown() override {
        Service = nullptr;
        TServicesApplication::Finaliser();
    }
    std::string Url(const std::string& AChemin, const std::string& AIdentite = {}) {
        return "https://" + AIdentite + "127.0.0.1:" + std::to_string(Serveur.Port()) + AChemin;
    }
    void Lancer(const std::string& AUrl, std::string AMethode = "GET", std::string AEntetes = {},
                std::string ACorps = {}) {
        Service->LancerRequeteHttp(*Sessions, AUrl, std::move(AMethode), std::move(AEntetes),
                                   std::vector<uint8_t>(ACorps.begin(), ACorps.end()), {"X-Essai", "X-Absent"}, 0,
                                   10000, 10000, 10000);
    }
    // The idle passes of the main thread, until the result has been handled (bounded).
    TFin Attendre() {
        const auto limite = std::chrono::steady_clock::now() + 60s;
        while (!Service->Fin && std::chrono::steady_clock::now() < limite) {
            TServicesApplication::Invoquer(dsiIdle);
            std::this_thread::sleep_for(2ms);
        }
        EXPECT_TRUE(Service->Fin.has_value());
        return Service->Fin.value_or(TFin{});
    }
};

} // namespace

TEST_F(RequetesHttpSecondaires, SuccesRenduSurLeThreadPrincipalPuisServiceRetireDesServices) {
    Lancer(Url("/ok?x=1"), "POST", "X-Demande: oui", "donnees");
    EXPECT_TRUE(Service->RequeteEnCours());
    EXPECT_THROW(Lancer(Url("/ok")), Exception) << "one request at a time";
    const TFin f = Attendre();
    EXPECT_FALSE(f.AvecException) << f.Message;
    EXPECT_EQ(f.Corps, "corps:donnees");
    EXPECT_EQ(f.TypeMime, "text/plain");
    EXPECT_EQ(f.Entetes, (TypeEntetesReponse{{"X-Essai", "valeur"}, {"X-Absent", ""}}));
    EXPECT_EQ(Service->Apres, 1);
    EXPECT_FALSE(Service->RequeteEnCours());
    EXPECT_FALSE(TServicesApplication::Enlever(Service.Get())) << "the service left the idle list";
    const auto entetes = Serveur.Entetes();
    ASSERT_EQ(entetes.size(), 1u);
    EXPECT_EQ(entetes[0].rfind("POST /ok?x=1 HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(entetes[0].find("\r\nX-Demande: oui\r\n"), std::string::npos);
    EXPECT_EQ(entetes[0].find("Authorization:"), std::string::npos);

    // The service runs again once the first result is handled.
    Service->Fin.reset();
    Lancer(Url("/vide"));
    EXPECT_FALSE(Attendre().AvecException);
}

TEST_F(RequetesHttpSecondaires, StatutHors2xxDevientUneExceptionAvecLeTexteDuStatut) {
    struct Cas {
        std::string Chemin;
        bool Exception;
        std::string Message;
    };
    for (const Cas& c : {Cas{"/vide", false, ""}, Cas{"/ailleurs", true, "Found"}, Cas{"/absent", true, "Not Found"}}) {
        Service->Fin.reset();
        Lancer(Url(c.Chemin));
        const TFin f = Attendre();
        EXPECT_EQ(f.AvecException, c.Exception) << c.Chemin;
        EXPECT_EQ(f.Message, c.Message) << c.Chemin;
    }
}

TEST_F(RequetesHttpSecondaires, IdentiteDeLUrlEnvoyeeEnAuthentificationBasique) {
    Lancer(Url("/ok", "essai:secret@"), "GET", "X-Avant: 1");
    EXPECT_FALSE(Attendre().AvecException);
    const auto entetes = Serveur.Entetes();
    ASSERT_EQ(entetes.size(), 1u);
    EXPECT_NE(entetes[0].find("\r\nX-Avant: 1\r\n"), std::string::npos);
    EXPECT_NE(entetes[0].find("\r\nAuthorization: Basic ZXNzYWk6c2VjcmV0\r\n"), std::string::npos);
}

TEST_F(RequetesHttpSecondaires, EchecsDuReseauEtUrlInvalideArriventCommeExceptions) {
    uint16_t port = 0;
    ::close(essai::EcouterBouclage(port)); // a port nobody listens on any more
    for (const std::string& url : {"https://127.0.0.1:" + std::to_string(port) + "/ok", std::string("pas une url")}) {
        Service->Fin.reset();
        Lancer(url);
        const TFin f = Attendre();
        EXPECT_TRUE(f.AvecException) << url;
        EXPECT_FALSE(f.Message.empty()) << url;
        EXPECT_EQ(Service->Apres, url[0] == 'h' ? 1 : 2);
    }
}

TEST(ExploitationReponseAccesSiteServeur, ReponseDesQuUnDesTroisTextesEstRempli) {
    std::string u = "x", t = "x", m = "x";
    TRef<TExploitationReponseAccesSiteServeur> e = Creer<TExploitationReponseAccesSiteServeur>();
    EXPECT_FALSE(e->GetReponse(u, t, m));
    EXPECT_EQ(u + t + m, "");
    e->SurErreur("", "indisponible");
    EXPECT_TRUE(e->GetReponse(u, t, m));
    EXPECT_EQ(m, "indisponible");
    TRef<TExploitationReponseAccesSiteServeur> f = Creer<TExploitationReponseAccesSiteServeur>();
    f->SurUrl("https://site/lien");
    EXPECT_TRUE(f->GetReponse(u, t, m));
    EXPECT_EQ(u, "https://site/lien");
}

namespace {
int64_t GHorloge = 0;
int64_t Horloge() { return GHorloge; }
} // namespace

TEST(ConditionAttenteEchangeExploitationReponseAccesSiteServeur, AttendJusquALaReponseOuLExpiration) {
    essai::TRequeteEssai essai;
    // Answer stored: the wait ends.
    {
        auto echange = essai.Creer();
        TRef<TExploitationReponseAccesSiteServeur> e = Creer<TExploitationReponseAccesSiteServeur>();
        echange->Extensions().Ajouter(TRef<IExploitationReponseAccesSiteServeur>(e.Get()));
        GHorloge = 1000;
        TRef<TConditionAttenteEchangeExploitationReponseAccesSiteServeur> c =
            Creer<TConditionAttenteEchangeExploitationReponseAccesSiteServeur>(echange.get(), Horloge);
        c->Activer();
        EXPECT_FALSE(c->EstTermine());
        e->SurUrl("https://site/lien");
        EXPECT_TRUE(c->EstTermine());
        EXPECT_FALSE(c->EstExpiree());
        echange->TerminerTraitement(true);
    }
    // No receiver in the exchange: nothing to wait for.
    {
        auto echange = essai.Creer();
        TRef<TConditionAttenteEchangeExploitationReponseAccesSiteServeur> c =
            Creer<TConditionAttenteEchangeExploitationReponseAccesSiteServeur>(echange.get(), Horloge);
        c->Activer();
        EXPECT_TRUE(c->EstTermine());
        echange->TerminerTraitement(true);
    }
    // An answer that never comes: the wait ends after 300000 ms, not before.
    {
        auto echange = essai.Creer();
        echange->Extensions().Ajouter(
            TRef<IExploitationReponseAccesSiteServeur>(Creer<TExploitationReponseAccesSiteServeur>().Get()));
        GHorloge = 1000;
        TRef<TConditionAttenteEchangeExploitationReponseAccesSiteServeur> c =
            Creer<TConditionAttenteEchangeExploitationReponseAccesSiteServeur>(echange.get(), Horloge);
        c->Activer();
        GHorloge = 1000 + 300000;
        EXPECT_FALSE(c->EstTermine());
        GHorloge = 1000 + 300001;
        EXPECT_TRUE(c->EstTermine());
        EXPECT_TRUE(c->EstExpiree());
        echange->TerminerTraitement(true);
    }
}
