// The connection server as a publication runs it: activated from the main thread, whose wait runs
// the idle services; curl asks over loopback.
#include "web-server/core/ServeurHttp.h"

#include "CommunProduits/base/Compression.h"

#include "platform/http/ServiceHttp.h"
#include "web-server/core/tests/CurlEssai.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qv;
using namespace qv::plateforme;
using qv::essai::TAttenteServices;
using qv::essai::TConditionPret;

namespace {

constexpr int cDelaiMs = 20000;

std::string Executer(const std::string& ACommande) {
    std::string sortie;
    FILE* f = ::popen(ACommande.c_str(), "r");
    char tampon[4096];
    size_t n;
    while (f && (n = std::fread(tampon, 1, sizeof tampon, f)) > 0)
        sortie.append(tampon, n);
    if (f)
        ::pclose(f);
    return sortie;
}

// The main thread's wait of the service program: between blocks it runs the idle services.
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
    const int occupe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(occupe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(occupe, 1), 0);
    socklen_t l = sizeof a;
    ::getsockname(occupe, reinterpret_cast<sockaddr*>(&a), &l);
    Serveur->SetPrefixeUrl("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/app/");
    try {
        Serveur->Activer(true);
        ADD_FAILURE() << "activation attendue en échec";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("HttpAddUrlToUrlGroup"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Les raisons possibles sont"), std::string::npos);
    }
    EXPECT_FALSE(Serveur->GetActif());
    ::close(occupe);
}
