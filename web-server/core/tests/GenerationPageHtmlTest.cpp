#include "web-server/core/GenerationPageHtml.h"

#include "CommunProduits/base/ObjetJSON.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/tests/RequeteEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

TRef<IInformationApplication> Application() {
    return TRef<IInformationApplication>(
        Creer<TInformationApplication>("KALENDRA", pvKalendra, GAI_ServeurHttp, TypeVersion{1, 0}, 0, FRANCE, meAucun)
            .Get());
}

bool Contient(const std::string& ATexte, const std::string& AMorceau) {
    return ATexte.find(AMorceau) != std::string::npos;
}

class TFonctionnalites : public TImplemente<TObjetInterfacable, IActivationFonctionnalite> {
public:
    bool EstActive(const std::string& ANom) override { return ANom == "DesactiverDOMPurify"; }
};

// The thread's languages are per thread: each test puts them back.
class LangueRequete : public ::testing::Test {
protected:
    void TearDown() override { DefinirLanguesPrefereesThread({}); }
};

} // namespace

TEST(GenerationPageHtml, NoncesDistincts) {
    const std::string a = TGenerationPageHtml::CreateCSPNonce();
    const std::string b = TGenerationPageHtml::CreateCSPNonce();
    EXPECT_NE(a, b);
    for (const std::string& n : {a, b}) {
        ASSERT_EQ(n.size(), 32u);
        EXPECT_EQ(n.find_first_not_of("0123456789ABCDEF"), std::string::npos) << n;
    }
}

TEST(GenerationPageHtml, PolitiqueDeSecurite) {
    EXPECT_EQ(TGenerationPageHtml::GetCSPEspaces("N1", "", "", "", "", ""),
              "default-src 'self';script-src 'self' 'nonce-N1';script-src-attr 'unsafe-inline';"
              "style-src 'self' 'unsafe-inline';img-src * data: blob:;base-uri 'self';form-action 'self';");
    EXPECT_EQ(TGenerationPageHtml::GetCSPEspaces("N1", "https://cdn.example", "wss://x", "blob:", "'none'", "/csp"),
              "default-src 'self';script-src 'self' 'nonce-N1' https://cdn.example;script-src-attr 'unsafe-inline';"
              "style-src 'self' 'unsafe-inline';connect-src 'self' wss://x;img-src * data: blob:;media-src blob:;"
              "base-uri 'self';form-action 'self';frame-ancestors 'none';report-uri /csp;");
}

TEST(GenerationPageHtml, EnteteEtDeclarations) {
    auto app = Application();
    const std::string nom = app->GetNomApplication();
    const std::string e = TGenerationPageHtml::GetEntete(app.Get(), "%s - %s", "Lycée \"Jean\" & Co", "Lyon",
                                                         "Espace élèves", "%s de %s à %s", "#ff0000", true, true, true);
    EXPECT_TRUE(e.starts_with(" <base target=\"_blank\">\r\n <title>"));
    EXPECT_TRUE(Contient(e, " <title>" + nom + " - Lycée &quot;Jean&quot; &amp; Co</title>\r\n"));
    EXPECT_TRUE(Contient(e, "content=\"Espace élèves de Lycée &quot;Jean&quot; &amp; Co à Lyon\""));
    EXPECT_TRUE(Contient(e, " <meta name=\"geo.placename\" content=\"Lyon\">\r\n"));
    EXPECT_TRUE(Contient(e, " <meta name=\"robots\" content=\"noindex\">\r\n"));
    EXPECT_TRUE(Contient(e, "maximum-scale=1.0"));
    EXPECT_TRUE(Contient(e, " <meta name=\"mobile-web-app-capable\" content=\"yes\">\r\n"));
    EXPECT_TRUE(Contient(e, " <meta name=\"theme-color\" content=\"#ff0000\">\r\n"));
    const std::string bureau = TGenerationPageHtml::GetEntete(nullptr, "T", "", "", "", "", "", false, false, false);
    EXPECT_FALSE(Contient(bureau, "description"));
    EXPECT_FALSE(Contient(bureau, "robots"));
    EXPECT_FALSE(Contient(bureau, "mobile-web-app-capable"));
    EXPECT_FALSE(Contient(bureau, "application-name"));
    EXPECT_TRUE(Contient(bureau, " <meta name=\"viewport\" content=\"initial-scale=1.0, width=device-width\">\r\n"));

    EXPECT_EQ(TGenerationPageHtml::GetPrefixeDeclarationTraductions(3, "1234"), "E_3_C_1234_L_1036");
    EXPECT_EQ(TGenerationPageHtml::GetDeclarationFichierJs(3, "1234", "app.js"),
              "<script src=\"E_3_C_1234_L_1036/app.js\"></script>");
    EXPECT_EQ(TGenerationPageHtml::GetDeclarationFichierCss(3, "1234", "a.css", "print"),
              "<link rel=\"stylesheet\" type=\"text/css\" href=\"E_3_C_1234_L_1036/a.css\" media=\"print\">");
    EXPECT_EQ(TGenerationPageHtml::GetDeclarationFichierCss(3, "1234", "a.css", ""),
              "<link rel=\"stylesheet\" type=\"text/css\" href=\"E_3_C_1234_L_1036/a.css\">");
}

TEST(GenerationPageHtml, ScriptEtCorps) {
    TJSONObject params;
    params.AjouterEntier("h", 42);
    auto f = Creer<TFonctionnalites>();
    const std::string s = TGenerationPageHtml::GetScriptEspaces(&params, 7, "ABC", "var x=1;", f.Get(), true);
    EXPECT_TRUE(s.starts_with(" <script nonce=\"ABC\">(function(){\r\nvar x=1;\r\nQV.identLogClientleger"));
    EXPECT_TRUE(Contient(s, "QV.DOMPurifyDisabled=true;\r\n"));
    EXPECT_TRUE(Contient(s, "try{parent.document.getElementById(\"Cadres\").rows=\"0,*,0\";}catch(e){}\r\n"));
    EXPECT_TRUE(Contient(s, "Start ({\"h\":42});} catch (e) {QV.sendLogFailStart (7, e)}});\r\n"));
    EXPECT_TRUE(s.ends_with("}())\r\n</script>"));
    const std::string sansParams = TGenerationPageHtml::GetScriptEspaces(nullptr, 1, "N", "", nullptr, false);
    EXPECT_TRUE(Contient(sansParams, "Start ({});"));
    EXPECT_FALSE(Contient(sansParams, "DOMPurify"));
    EXPECT_FALSE(Contient(sansParams, "Cadres"));
    EXPECT_EQ(TGenerationPageHtml::GetBodyEspaces("<i></i>", true),
              " <body id=\"id_body\" class=\"EspaceMobileVantrel\">\r\n  <noscript>Java script non activé.\r\nVeuillez "
              "le réactiver.</noscript>\r\n  <div id=\"div\" data-role=\"page\"></div>\r\n  <i></i> </body>\r\n");
    EXPECT_TRUE(Contient(TGenerationPageHtml::GetBodyHebergement(), "class=\"BloquerInterface NePasImprimer\""));
}

TEST(GenerationPageHtml, PageDErreur) {
    auto app = Application();
    const std::string p = TGenerationPageHtml::GetPageErreur("Titre", "", "Lycée <A>", "espace", app.Get(), false);
    EXPECT_TRUE(p.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<!DOCTYPE html>\r\n\r\n<html lang=\"fr\">"));
    EXPECT_TRUE(Contient(p, "src=\"/espace/images/pageserreur/KALENDRA-anim-erreur.json\""));
    EXPECT_TRUE(Contient(p, "<h3>Titre</h3>\r\n</div>"));
    EXPECT_FALSE(Contient(p, "<p>"));
    EXPECT_FALSE(Contient(p, "Cadres"));
    EXPECT_TRUE(Contient(p, "<h2><span>Lycée &lt;A&gt;</span></h2>"));
    EXPECT_TRUE(p.ends_with("<script src=\"/espace/lottie-player.js\"></script>\r\n</html>"));
    const std::string q = TGenerationPageHtml::GetPageErreur("T", "Message", "", "/x", app.Get(), true);
    EXPECT_TRUE(Contient(q, "<p>Message</p>\r\n"));
    EXPECT_TRUE(Contient(q, "<script>parent.document.getElementById(\"Cadres\").rows=\"0,*,0\"</script>"));
    EXPECT_FALSE(Contient(q, "<h2>"));
    EXPECT_TRUE(Contient(q, "href=\"/x/PageErreur.css\""));
}

TEST_F(LangueRequete, CookieDeLangue) {
    struct Cas {
        const char* Cookie;
        bool Choisie;
        uint16_t Langue;
        bool Supprime;
    };
    const Cas cas[] = {
        {"qvlang=1031", true, 1031, false},
        {"a=1; qvlang=1031; b=2", true, 1031, false},
        {"qvlang=abc", false, 1036, true},
        {"qvlang=1033", false, 1036, true}, // a language the server does not have
        {"autre=1", false, 1036, false},
        {"", false, 1036, false},
    };
    auto changement = Creer<TChangementLangueHttp>(std::set<TypeIdLangue>{1036, 1031});
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Cookie);
        TRequeteEssai r;
        r.Entete(HttpEnteteCookie, c.Cookie);
        auto e = r.Creer();
        std::vector<TypeIdLangue> avant;
        EXPECT_EQ(changement->AppliquerLangueRequete(*e, avant), c.Choisie);
        EXPECT_EQ(e->GetLangue(), c.Langue);
        EXPECT_EQ(e->GetEnteteReponse(HttpEnteteSetCookie) == std::string(CCookieLangueSupprime), c.Supprime);
        if (c.Choisie) {
            EXPECT_EQ(LanguesPrefereesAvecRepli().front(), c.Langue);
        }
        changement->RestaurerLangue(avant);
        EXPECT_EQ(LanguesPrefereesAvecRepli(), avant);
    }
}

TEST_F(LangueRequete, UneSeuleLangueEtEchecDuChangement) {
    TRequeteEssai r;
    r.Entete(HttpEnteteCookie, "qvlang=abc");
    auto e = r.Creer();
    std::vector<TypeIdLangue> avant;
    // One language: the cookie is neither read nor removed.
    EXPECT_FALSE(Creer<TChangementLangueHttp>(std::set<TypeIdLangue>{1036})->AppliquerLangueRequete(*e, avant));
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteSetCookie), "");
    // A language the thread refuses: the previous languages stay and the cookie goes.
    TRequeteEssai refus;
    refus.Entete(HttpEnteteCookie, "qvlang=1024");
    auto e2 = refus.Creer();
    const std::vector<TypeIdLangue> initiales = LanguesPrefereesAvecRepli();
    EXPECT_FALSE(Creer<TChangementLangueHttp>(std::set<TypeIdLangue>{1036, 1024})->AppliquerLangueRequete(*e2, avant));
    EXPECT_EQ(e2->GetEnteteReponse(HttpEnteteSetCookie), CCookieLangueSupprime);
    EXPECT_EQ(LanguesPrefereesAvecRepli(), initiales);
}
