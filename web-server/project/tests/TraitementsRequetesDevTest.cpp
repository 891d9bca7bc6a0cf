// The development pages over loopback with curl: the script test page, the graphic demonstration
// page and the file list, with their development projects built from small source folders.
#include "web-server/project/TraitementsRequetesDev.h"

#include "CommunProduits/base/OptionsDynamiques.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/tests/CurlEssai.h"
#include "web-server/project/ConteneurProjetsHttp.h"
#include "web-server/project/OptionsFichiersInternet.h"
#include "web-server/project/OutilListeFichiersPontrel.h"
#include "web-server/project/ProjetHttpDebug.h"
#include "web-server/project/tests/ProjetDevEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

namespace {

class PagesDeveloppement : public ::testing::Test {
protected:
    void SetUp() override {
        FOptions = OptionsCommunProduitsFichiersInternet;
        FDebug = OptionsLibrairies.debug;
        OptionsCommunProduitsFichiersInternet = {};
        OptionsLibrairies.debug = true;
        // The test project, beside the program.
        S.Ecrire("mocha/main.js", "require('outils');\r\nvar  essai = 1; // commentaire\r\n");
        S.Ecrire("mocha/outils.js", "/*[NO_MODULE]*/ var outils = 2;\r\n");
        S.Ecrire("mocha/page.css", "body { color : red; }\r\n");
        S.Ecrire("wwwroot/espace/declaration/testsMocha.xml",
                 "<declarations><chemin>" + S / "mocha" + "</chemin><espace nom=\"TestMocha\" valeur=\"5\">"
                 "<f>main.js</f><f>page.css</f></espace></declarations>");
        // The client's project, with the demonstration space and the space of the file list.
        S.Ecrire("web/LibExternes/ext.js", "");
        S.Ecrire("web/app/demo.js", "require('ext')");
        S.Ecrire("web.xml", "<declarations><chemin>" + S / "web" + "</chemin>"
                            "<espace nom=\"DemoGraphique\" valeur=\"1\"><f nom=\"demo\">demo.js</f></espace>"
                            "</declarations>");
        Attente = Creer<TAttenteServices>();
        auto aiguilleur = Creer<TAiguilleurHttp>();
        aiguilleur->SetTraitementParDefaut(GRH_Get, Creer<TTraitementRequeteFichierHttpPublie>(&Conteneur));
        InstallerRoutesDeveloppement(*aiguilleur, &Conteneur, S.Chemin(), {});
        Serveur = CreerServeurBouclage(aiguilleur, Attente);
        ASSERT_TRUE(Serveur->GetActif());
    }
    void TearDown() override {
        Serveur->Detruire();
        Serveur = nullptr;
        plateforme::DefinirParametresHttp(nullptr);
        OptionsCommunProduitsFichiersInternet = FOptions;
        OptionsLibrairies.debug = FDebug;
    }
    void AjouterProjetClient(const std::string& AIdentifiant) {
        Conteneur.AjouterProjet(AIdentifiant,
                                std::make_unique<TProjetHttpDebug>(S / "web.xml", TFichiersVirtuelsProjetHttp{}, nullptr,
                                                                   false, false),
                                true);
    }
    std::string Curl(const std::string& AChemin) {
        return CurlPendantBoucle(*Attente, "'http://127.0.0.1:" + std::to_string(Serveur->GetPortEcoute()) + "/app" +
                                               AChemin + "'");
    }
    static std::string Statut(const std::string& AReponse) { return AReponse.substr(0, 12); }
    static std::string Corps(const std::string& AReponse) {
        const size_t p = AReponse.find("\r\n\r\n");
        return p == std::string::npos ? std::string() : AReponse.substr(p + 4);
    }
    static bool Contient(const std::string& ATexte, const std::string& AMorceau) {
        return ATexte.find(AMorceau) != std::string::npos;
    }

    TSourcesDev S;
    TConteneurProjetsHttp Conteneur;
    TRef<TAttenteServices> Attente;
    TRef<TServeurConnexionHttp> Serveur;

private:
    TypeOptionsCommunProduitsFichiersInternet FOptions;
    bool FDebug = false;
};

} // namespace

TEST_F(PagesDeveloppement, PageDesTestsDeScripts) {
    const std::string r = Curl("/testsmocha");
    ASSERT_EQ(Statut(r), "HTTP/1.1 200");
    const std::string politique = EnteteReponse(r, "Content-Security-Policy-Report-Only");
    const size_t n = politique.find("'nonce-");
    ASSERT_NE(n, std::string::npos) << politique;
    const std::string nonce = politique.substr(n + 7, 32);
    const std::string page = Corps(r);
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\r\n<html lang=\"fr\">\r\n<head id=\"head\">\r\n")) << page;
    // Every file under its own tag, in load order.
    EXPECT_TRUE(Contient(page, "/outils.js")) << page;
    EXPECT_LT(page.find("/outils.js"), page.find("/main.js"));
    EXPECT_TRUE(Contient(page, "out/css/page.css")) << page;
    EXPECT_TRUE(Contient(page, "<script nonce=\"" + nonce + "\">QV.estTestMocha = true;</script>\r\n</head>\r\n"
                               "<body></body>\r\n</html>\r\n"));
    EXPECT_TRUE(Conteneur.ExisteProjet("testsmocha", false));

    // The scripts as the page loads them, then minified after "off=1".
    const std::string clair = Corps(Curl("/E_5/main.js"));
    EXPECT_TRUE(Contient(clair, "var  essai = 1; // commentaire")) << clair;
    ASSERT_EQ(Statut(Curl("/testsmocha?off=1")), "HTTP/1.1 200");
    const std::string court = Corps(Curl("/E_5/main.js"));
    EXPECT_FALSE(Contient(court, "commentaire")) << court;
    EXPECT_TRUE(Contient(court, "QV.fModule(")) << court;
    // Any other value leaves the switches as the rebuilt space has them: the options' own.
    ASSERT_EQ(Statut(Curl("/TestsMocha?off=0")), "HTTP/1.1 200");
    EXPECT_TRUE(Contient(Corps(Curl("/E_5/main.js")), "commentaire"));

    // Each request rebuilds the space from the sources.
    S.Ecrire("mocha/nouveau.js", "");
    S.Ecrire("mocha/main.js", "require('nouveau');\r\n");
    EXPECT_TRUE(Contient(Corps(Curl("/testsmocha")), "/nouveau.js"));
}

TEST_F(PagesDeveloppement, PageDesTestsSansEspaceOuHorsFiltre) {
    EXPECT_EQ(Statut(Curl("/mobile.testsmocha")), "HTTP/1.1 404");
    EXPECT_EQ(Statut(Curl("/testsmocha/")), "HTTP/1.1 404");
}

TEST_F(PagesDeveloppement, PageDeDemonstrationGraphique) {
    AjouterProjetClient("WebEspaces");
    OptionsCommunProduitsFichiersInternet.ActiverLectureRessource = false;
    OptionsCommunProduitsFichiersInternet.ActualisationProjetSurRechargement = true;
    std::string r = Curl("/Demo.Graphique");
    ASSERT_EQ(Statut(r), "HTTP/1.1 200");
    EXPECT_TRUE(Contient(Corps(r), "demographique_demo.js")) << Corps(r);
    EXPECT_NE(EnteteReponse(r, "Content-Security-Policy-Report-Only"), "");
    EXPECT_EQ(Statut(Curl("/mobile.demo.graphique")), "HTTP/1.1 404");
    EXPECT_EQ(Statut(Curl("/demo.graphique/")), "HTTP/1.1 404");

    // In debug mode the page reloads the space from the disk; outside it, with the page's own
    // option, it does not.
    S.Ecrire("web/app/autre.js", "");
    S.Ecrire("web.xml", "<declarations><chemin>" + S / "web" + "</chemin>"
                        "<espace nom=\"DemoGraphique\" valeur=\"1\"><f nom=\"autre\">autre.js</f></espace>"
                        "</declarations>");
    OptionsLibrairies.debug = false;
    OptionsCommunProduitsFichiersInternet.ActiverDemoGraphique = true;
    r = Corps(Curl("/demo.graphique"));
    EXPECT_TRUE(Contient(r, "demographique_demo.js"));
    EXPECT_FALSE(Contient(r, "demographique_autre.js"));
    OptionsLibrairies.debug = true;
    EXPECT_TRUE(Contient(Corps(Curl("/demo.graphique")), "demographique_autre.js"));

    OptionsLibrairies.debug = false;
    OptionsCommunProduitsFichiersInternet.ActiverDemoGraphique = false;
    EXPECT_EQ(Statut(Curl("/demo.graphique")), "HTTP/1.1 404");
}

TEST_F(PagesDeveloppement, ListeDesFichiers) {
    // No project "espaces": an empty answer.
    std::string r = Curl("/listefichiers.txt?Espace=1");
    EXPECT_EQ(Statut(r), "HTTP/1.1 200");
    EXPECT_EQ(Corps(r), "");

    AjouterProjetClient("espaces");
    EXPECT_EQ(Corps(Curl("/listefichiers.txt?Espace=1")),
              S / "web/LibExternes/ext.js" + "\r\n" + S / "web/app/demo.js" + "\r\n");
    EXPECT_EQ(Corps(Curl("/listefichiers.txt?Espace=9")), "");

    const std::string xml = Corps(Curl("/listefichiers.txt?Espace=1&Ant=True&baseDir=" + S / "web" +
                                       "&checkRegExp=Error&checkTypes=2&accessControls=off&es3=e"));
    EXPECT_TRUE(Contient(xml, "<warning group=\"accessControls\" level=\"OFF\" />\r\n"
                              "      <warning group=\"ambiguousFunctionDecl\" level=\"WARNING\" />\r\n"
                              "      <warning group=\"checkRegExp\" level=\"ERROR\" />\r\n"
                              "      <warning group=\"checkVars\" level=\"WARNING\" />"))
        << xml;
    EXPECT_TRUE(Contient(xml, "<warning group=\"es3\" level=\"ERROR\" />"));
    EXPECT_TRUE(Contient(xml, "<externs dir=\"" + S / "web/LibExternes/" + "\">\r\n        <file name=\"ext.js\" />\r\n"
                              "      </externs>\r\n      <sources dir=\"" + S / "web/" + "\">\r\n"
                              "        <file name=\"app/demo.js\" />\r\n      </sources>"))
        << xml;
    EXPECT_TRUE(Contient(xml, "compilationLevel=\"simple\""));
}

TEST_F(PagesDeveloppement, RoutesHorsModeDebug) {
    OptionsLibrairies.debug = false;
    auto aiguilleur = Creer<TAiguilleurHttp>();
    InstallerRoutesDeveloppement(*aiguilleur, &Conteneur, S.Chemin(), {});
    ASSERT_EQ(aiguilleur->Filtres(GRH_Get).Count(), 1u);
    EXPECT_NE(dynamic_cast<TFiltreRequeteDemoGraphique*>(&aiguilleur->Filtres(GRH_Get)[0]), nullptr);
    size_t i = 0;
    EXPECT_FALSE(aiguilleur->Liens(GRH_Get).Indice("/listefichiers.txt", i));
    // In debug mode the server of the fixture has all three.
    OptionsLibrairies.debug = true;
    auto complet = Creer<TAiguilleurHttp>();
    InstallerRoutesDeveloppement(*complet, &Conteneur, S.Chemin(), {});
    EXPECT_EQ(complet->Filtres(GRH_Get).Count(), 2u);
    EXPECT_TRUE(complet->Liens(GRH_Get).Indice("/listefichiers.txt", i));
}

TEST(FichiersEspace, NiveauxEtFichierDeConstruction) {
    struct Cas {
        const char* texte;
        uint8_t niveau;
    } cas[] = {{"w", 0}, {"Warning", 0}, {"E", 1}, {"error", 1}, {"O", 255}, {"off", 255},
               {"2", 2}, {"257", 1}, {"x", 0}, {"", 0}};
    for (const Cas& c : cas)
        EXPECT_EQ(NiveauAvertissementDeTexte(c.texte), c.niveau) << c.texte;

    TFichiersEspace f;
    f.Fichiers = {"C:\\Src\\app\\a.js", "c:\\src\\app\\STYLE.CSS", "D:\\autre\\b.js"};
    f.FichiersExternes = {"C:\\Src\\LibExternes\\x.js"};
    EXPECT_EQ(f.SerialiserChaine(), "C:\\Src\\LibExternes\\x.js\r\nC:\\Src\\app\\a.js\r\nc:\\src\\app\\STYLE.CSS\r\n"
                                    "D:\\autre\\b.js\r\n");
    TNiveauxAvertissementCompilateurJS niveaux{};
    niveaux.fill(2);
    const std::string xml = f.SerialiserXML(niveaux, "c:\\src", "sortie.js", 0, "cp.jar");
    EXPECT_EQ(xml, "<?xml version=\"1.0\"?>\r\n"
                   " <project basedir=\".\" default=\"compile\">\r\n"
                   "   <taskdef name=\"jscomp\" classname=\"com.google.javascript.jscomp.ant.CompileTask\" "
                   "classpath=\"cp.jar\" />\r\n"
                   "   <target name=\"compile\">\r\n"
                   "     <jscomp compilationLevel=\"whitespace\" warning=\"verbose\" forcerecompile=\"true\" "
                   "debug=\"false\" output=\"sortie.js\" encoding=\"UTF-8\">\r\n"
                   "      <externs dir=\"c:\\src\\LibExternes\\\">\r\n"
                   "        <file name=\"x.js\" />\r\n"
                   "      </externs>\r\n"
                   "      <sources dir=\"c:\\src\\\">\r\n"
                   "        <file name=\"app\\a.js\" />\r\n"
                   "        <file name=\"D:\\autre\\b.js\" />\r\n"
                   "      </sources>\r\n"
                   "     </jscomp>\r\n"
                   "   </target>\r\n"
                   " </project>\r\n");
    EXPECT_TRUE(f.SerialiserXML(niveaux, "c:\\src", "s.js", 2, "cp").find("\"advanced\"") != std::string::npos);
}
