// The connection server as a publication runs it: activated from the main thread, whose wait runs
// the idle services; curl asks over loopback.
#include "web-server/core/ServeurHttp.h"

#include "CommunProduits/base/Compression.h"

#include "platform/http/ServiceHttp.h"
#include "platform/http/tests/OutilsTestHttp.h"
#include "web-server/core/tests/CurlEssai.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>

using namespace qv;
using namespace qv::plateforme;

namespace {

constexpr int cDelaiMs = 20000;

using qv::plateforme::test::Executer;

using essai::TAttenteServices;
using essai::TConditionPret;

class TTexte : public TTraitementRequeteHttp {
public:
    TTexte(std::string ATexte, std::string AType) : FTexte(std::move(ATexte)), FType(std::move(AType)) {}

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override {
        AEchange.SetTypeMime(FType);
        AEchange.SetTexteReponse(FTexte);
    }
    std::string FTexte, FType;
};

// Waits for a condition that nobody fulfils: answered once it expired.
class TAttenteLongue : public TTraitementRequeteHttp {
protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override {
        if (!AEchange.GetTraitementEnCours()) {
            class TC : public TConditionAttenteEchangeConnexionHttp {
            public:
                using TConditionAttenteEchangeConnexionHttp::TConditionAttenteEchangeConnexionHttp;
                bool EstEnAttente() override { return true; }
            };
            Creer<TC>(&AEchange, 300);
            return;
        }
        AEchange.SetTypeMime("text/plain");
        AEchange.SetTexteReponse(AEchange.GetTraitementEnCours()->EstExpiree() ? "expirée" : "?");
    }
};

class TPanne : public TTraitementRequeteHttp {
protected:
    void TraiterRequete(TEchangeConnexionHttp&) override { throw Exception("panne du traitement"); }
};

class TAvecCookie : public TTraitementRequeteHttp {
protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override {
        AEchange.SetCookie("session=1");
        AEchange.SetTypeMime("text/html");
        AEchange.SetTexteReponse("<p>chiffré</p>");
    }
};

class ServeurHttp : public ::testing::Test {
protected:
    void SetUp() override {
        TParametresServiceHttp p;
        p.AdresseEcoute = "127.0.0.1";
        DefinirParametresHttp(&p);
        Attente = Creer<TAttenteServices>();
        Aiguilleur = Creer<TAiguilleurHttp>();
        Aiguilleur->AjouterLien(GRH_Get, "/page", Creer<TTexte>(std::string(3000, 'h'), "text/html"));
        Aiguilleur->AjouterLien(GRH_Head, "/page", Creer<TTexte>(std::string(3000, 'h'), "text/html"));
        Aiguilleur->AjouterLien(GRH_Get, "/image", Creer<TTexte>(std::string(3000, 'i'), "image/png"));
        Aiguilleur->AjouterLien(GRH_Get, "/attente", Creer<TAttenteLongue>());
        Aiguilleur->AjouterLien(GRH_Get, "/panne", Creer<TPanne>());
        Aiguilleur->AjouterLien(GRH_Get, "/cookie", Creer<TAvecCookie>());
        TRef<TTexte> envoi = Creer<TTexte>("reçu", "text/plain");
        envoi->SetTailleMaxUpload(100);
        Aiguilleur->AjouterLien(GRH_Post, "/envoi", envoi);
        auto compresseurs = std::make_shared<TGestionnaireCompresseursHttp>();
        compresseurs->AjouterCompresseur(Creer<TCompresseurGZip>());
        compresseurs->AjouterCompresseur(Creer<TCompresseurDeflate>());
        compresseurs->Actif = true;
        Serveur = Creer<TServeurConnexionHttp>("http://+:0/app/", Aiguilleur, compresseurs, nullptr, nullptr, nullptr,
                                               TServeurConnexionHttp::VerbesParDefaut(), Attente);
        Serveur->SetRacine("/app");
    }
    void TearDown() override {
        Serveur->Detruire();
        EXPECT_FALSE(Serveur->GetActif());
        Serveur = nullptr;
        DefinirParametresHttp(nullptr);
    }
    // Runs curl while this thread plays the main loop.
    std::string Curl(const std::string& AArguments) {
        auto f = std::async(std::launch::async, [&] { return Executer("curl -s --max-time 20 " + AArguments); });
        TRef<TConditionPret> pret =
            Creer<TConditionPret>([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        Attente->Attendre(pret.Get(), 20);
        return f.get();
    }
    std::string Url(const std::string& AChemin) const {
        return "'http://127.0.0.1:" + std::to_string(Serveur->GetPortEcoute()) + AChemin + "'";
    }
    TRef<TAttenteServices> Attente;
    TRef<TAiguilleurHttp> Aiguilleur;
    TRef<TServeurConnexionHttp> Serveur;
};

std::string Entete(const std::string& AEntetes, const std::string& ANom) {
    const std::string cle = "\r\n" + ANom + ": ";
    const size_t p = AEntetes.find(cle);
    if (p == std::string::npos)
        return {};
    const size_t debut = p + cle.size();
    return AEntetes.substr(debut, AEntetes.find("\r\n", debut) - debut);
}

} // namespace

TEST_F(ServeurHttp, ActivationReponsesCompresseesEtEntetesDeSecuriteArret) {
    Serveur->Activer(true);
    ASSERT_TRUE(Serveur->GetActif());
    ASSERT_NE(Serveur->GetPortEcoute(), 0);
    Serveur->Activer(true); // already active: at once

    const std::string page = Curl("-i --compressed " + Url("/app/page"));
    EXPECT_EQ(page.rfind("HTTP/1.1 200", 0), 0u) << page;
    const std::string codage = Entete(page, "Content-Encoding");
    EXPECT_TRUE(codage == "gzip" || codage == "deflate") << codage;
    EXPECT_EQ(Entete(page, "Content-Type"), "text/html; charset=UTF-8");
    EXPECT_EQ(Entete(page, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(Entete(page, "Referrer-Policy"), "strict-origin-when-cross-origin");
    EXPECT_EQ(Entete(page, "Strict-Transport-Security"), ""); // not over HTTP
    EXPECT_EQ(Entete(page, "Cache-Control"), "no-cache");
    EXPECT_EQ(page.substr(page.size() - 3000), std::string(3000, 'h'));

    // An image is never compressed.
    const std::string image = Curl("-i --compressed " + Url("/app/image"));
    EXPECT_EQ(Entete(image, "Content-Encoding"), "");
    EXPECT_EQ(Entete(image, "Content-Length"), "3000");

    // HEAD: the length a GET would get, no body.
    const std::string tete = Curl("-I " + Url("/app/page"));
    EXPECT_EQ(tete.rfind("HTTP/1.1 200", 0), 0u) << tete;
    EXPECT_EQ(Entete(tete, "Content-Length"), "3000");

    Serveur->Activer(false);
    EXPECT_FALSE(Serveur->GetActif());
    EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' " + Url("/app/page")), "000");
}

TEST_F(ServeurHttp, RacineVerbesLimitesEtChemins) {
    Serveur->Activer(true);
    const std::string redirection = Curl("-i " + Url("/app?x=1"));
    EXPECT_EQ(redirection.rfind("HTTP/1.1 301", 0), 0u) << redirection;
    EXPECT_EQ(Entete(redirection, "Location"), "/app/?x=1");

    // A known verb outside the published set: 405 with the allowed ones, never a status 0.
    for (const char* verbe : {"OPTIONS", "DELETE", "PUT"}) {
        const std::string refus = Curl("-i -X " + std::string(verbe) + " " + Url("/app/page"));
        EXPECT_EQ(refus.rfind("HTTP/1.1 405", 0), 0u) << verbe << refus;
        EXPECT_EQ(Entete(refus, "Allow"), "GET, HEAD, POST") << verbe;
    }
    const std::string inconnu = Curl("-i -X BREW " + Url("/app/page"));
    EXPECT_EQ(inconnu.rfind("HTTP/1.1 501 501 Unimplemented", 0), 0u) << inconnu;
    EXPECT_EQ(inconnu.substr(inconnu.size() - 17), "501 Unimplemented");

    EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' " + Url("/app/absente")), "404");
    EXPECT_EQ(Curl("-d 'petit' " + Url("/app/envoi")), "reçu");
    // Above the treatment's upload limit: refused before the body is read.
    EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' -d '" + std::string(500, 'x') + "' " + Url("/app/envoi")), "403");
}

TEST_F(ServeurHttp, TraitementQuiAttendEstRejoueQuandSaConditionFinit) {
    Serveur->Activer(true);
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_EQ(Curl(Url("/app/attente")), "expirée");
    // Re-run by the server's own tick, without other traffic: well within the deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(10));
}

TEST_F(ServeurHttp, EchecDeDemarrageLeveLesErreursDuThread) {
    qv::plateforme::test::TPortOccupe occupe;
    ASSERT_NE(occupe.Port, 0);
    Serveur->SetPrefixeUrl("http://127.0.0.1:" + std::to_string(occupe.Port) + "/app/");
    try {
        Serveur->Activer(true);
        ADD_FAILURE() << "activation attendue en échec";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("HttpAddUrlToUrlGroup"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Les raisons possibles sont"), std::string::npos);
    }
    EXPECT_FALSE(Serveur->GetActif());
}

TEST_F(ServeurHttp, TraitementQuiLeveEstReponduSansArreterLeServeur) {
    Serveur->Activer(true);
    // A 500 goes out as 404 outside the debug option; the server goes on.
    EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' " + Url("/app/panne")), "404");
    EXPECT_EQ(Curl(Url("/app/page")), std::string(3000, 'h'));
}

TEST_F(ServeurHttp, SurHttpsLesPagesRecoiventHstsEtLesCookiesSecure) {
    const std::string dossier = Executer("mktemp -d | tr -d '\\n'");
    ASSERT_FALSE(dossier.empty());
    Executer("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout " + dossier +
             "/cle.pem -out " + dossier + "/cert.pem 2>/dev/null");
    Serveur->Detruire();
    TParametresServiceHttp p;
    p.AdresseEcoute = "127.0.0.1";
    p.Liaisons.push_back({"127.0.0.1:0", dossier + "/cert.pem", dossier + "/cle.pem"});
    DefinirParametresHttp(&p);
    Serveur = Creer<TServeurConnexionHttp>("https://127.0.0.1:0/app/", Aiguilleur, nullptr, nullptr, nullptr, nullptr,
                                           TServeurConnexionHttp::VerbesParDefaut(), Attente);
    Serveur->SetRacine("/app");
    Serveur->Activer(true);
    const std::string reponse =
        Curl("-k -i 'https://127.0.0.1:" + std::to_string(Serveur->GetPortEcoute()) + "/app/cookie'");
    EXPECT_EQ(reponse.rfind("HTTP/1.1 200", 0), 0u) << reponse;
    EXPECT_EQ(Entete(reponse, "Strict-Transport-Security"), "max-age=31536000; includeSubDomains");
    EXPECT_EQ(Entete(reponse, "Set-Cookie"), "session=1; HttpOnly; Secure");
    Executer("rm -rf '" + dossier + "'");
}
