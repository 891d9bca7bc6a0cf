#include "web-server/core/GestionnaireErreurHttp.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace qv;

namespace {

// The product's side of the page, with texts that need escaping.
class TGestionnaireEssai : public TGestionnaireErreurHttp {
public:
    using TGestionnaireErreurHttp::TGestionnaireErreurHttp;
    void AffecterBase(TBaseXi* ABase) override { Base = ABase; }
    TBaseXi* Base = nullptr;
    std::string SousTitre = "Lycée <Val> & Co";
    std::string Titre = "%s - %s";
    std::string Description = "%sEspace de %s%s";
    std::string StyleRecu;
    bool Exclu = true;

protected:
    std::string GetSousTitre() override { return SousTitre; }
    bool EstExcluDesMoteurs() override { return Exclu; }
    std::string GetTitre(const std::string&) override { return Titre; }
    std::string GetFormatDescription() override { return Description; }
    std::string GetCouleurTheme() override { return "#123456"; }
    std::string GetStyle(const std::string& ARacine) override {
        StyleRecu = ARacine;
        return "body{}";
    }
    std::string GetLangue() override { return "fr"; }
};

TRef<TGestionnaireEssai> Gestionnaire() {
    return Creer<TGestionnaireEssai>(TRef<IInformationApplication>(
        Creer<TInformationApplication>("KALENDRA", pvKalendra, GAI_ServeurHttp, TypeVersion{1, 0}, 0, FRANCE, meAucun)
            .Get()));
}

bool Contient(const std::string& ATexte, const std::string& AMorceau) {
    return ATexte.find(AMorceau) != std::string::npos;
}

} // namespace

TEST(GestionnaireErreurHttp, Page404) {
    auto g = Gestionnaire();
    const std::string produit = g->GetInformationApplication()->GetNomProduit();
    const std::string page = g->ConstruirePageErreur(404, "espace", "");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.substr(0, 17), "<!DOCTYPE html>\r\n");
    EXPECT_TRUE(Contient(page, "<h3 tabindex=\"0\">La page demandée n'existe pas<br/>Erreur 404</h3>\r\n"));
    EXPECT_FALSE(Contient(page, "<p tabindex"));
    // Every resource address under the root with its leading slash.
    EXPECT_TRUE(Contient(page, "src=\"/espace/images/pageserreur/KALENDRA-anim-erreur.json\""));
    EXPECT_TRUE(Contient(page, "href=\"/espace/PageErreur.css\""));
    EXPECT_TRUE(Contient(page, "<script src=\"/espace/lottie-player.js\"></script>"));
    EXPECT_EQ(g->StyleRecu, "/espace");
    EXPECT_TRUE(Contient(page, "<main class=\"erreur-KALENDRA\">"));
    EXPECT_TRUE(Contient(page, "<meta name=\"robots\" content=\"noindex\">"));
    EXPECT_TRUE(Contient(page, "<meta name=\"theme-color\" content=\"#123456\">"));
    EXPECT_TRUE(Contient(page, "<html lang=\"fr\">"));
    // The subclass's texts are escaped wherever they appear.
    EXPECT_TRUE(Contient(page, "<h2><span>Lycée &lt;Val&gt; &amp; Co</span></h2>"));
    EXPECT_TRUE(Contient(page, "<title>" + produit + " - Lycée &lt;Val&gt; &amp; Co</title>"));
    EXPECT_TRUE(Contient(page, "<meta name=\"description\" content=\"Espace de Lycée &lt;Val&gt; &amp; Co\">"));
    EXPECT_FALSE(Contient(page, "<Val>"));
}

TEST(GestionnaireErreurHttp, DetailEtStatutsSansPage) {
    auto g = Gestionnaire();
    const std::string page = g->ConstruirePageErreur(500, "", "Erreur 500 uniquement en DEBUG [a &lt; b]");
    EXPECT_TRUE(Contient(page, "Erreur du serveur " + g->GetInformationApplication()->GetNomProduit() + "<br/>Erreur 500"));
    EXPECT_TRUE(Contient(page, "<p tabindex=\"0\">Erreur 500 uniquement en DEBUG [a &lt; b]</p>"));
    // An empty root: addresses from the site's root.
    EXPECT_TRUE(Contient(page, "src=\"/images/pageserreur/"));
    EXPECT_TRUE(Contient(page, "href=\"/PageErreur.css\""));
    EXPECT_TRUE(Contient(page, "src=\"/lottie-player.js\""));
    for (uint16_t s : {401, 402, 403, 405, 406, 503})
        EXPECT_TRUE(Contient(g->ConstruirePageErreur(s, "/x", ""), "La page demandée est indisponible<br/>Erreur " +
                                                                     std::to_string(s)))
            << s;
    for (uint16_t s : {200, 301, 302, 304, 400, 451})
        EXPECT_EQ(g->ConstruirePageErreur(s, "/x", ""), "") << s;
}

TEST(GestionnaireErreurHttp, TitreVideEtFormatIncorrect) {
    auto g = Gestionnaire();
    g->Titre = "";
    g->SousTitre = "";
    g->Exclu = false;
    std::string page = g->ConstruirePageErreur(403, "/", "");
    EXPECT_FALSE(Contient(page, "<title>"));
    EXPECT_FALSE(Contient(page, "<h2>"));
    EXPECT_FALSE(Contient(page, "DC.creator"));
    EXPECT_TRUE(Contient(page, "content=\"index\""));
    // A title whose directives do not fit its arguments is shown as written.
    g->Titre = "100%d";
    page = g->ConstruirePageErreur(403, "/", "");
    EXPECT_TRUE(Contient(page, "<title>100%d</title>"));
}

TEST(GestionnaireErreurHttp, HorsDuThreadPrincipalPasDePage) {
    auto g = Gestionnaire();
    auto page = std::async(std::launch::async, [&g] { return g->ConstruirePageErreur(404, "", ""); });
    EXPECT_EQ(page.get(), "");
}
