// The development form of a web project: its spaces built from the sources and the files they serve.
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/FichiersTexte.h"
#include "web-server/project/OptionsFichiersInternet.h"
#include "web-server/project/ProjetHttpDebug.h"
#include "web-server/project/tests/ClientEssai.h"
#include "web-server/project/tests/ProjetDevEssai.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;

namespace {

// The web-file options of one test, put back afterwards.
struct TOptionsEssai {
    TOptionsEssai() : FAnciennes(OptionsCommunProduitsFichiersInternet) {}
    ~TOptionsEssai() { OptionsCommunProduitsFichiersInternet = FAnciennes; }
    TypeOptionsCommunProduitsFichiersInternet* operator->() { return &OptionsCommunProduitsFichiersInternet; }

private:
    TypeOptionsCommunProduitsFichiersInternet FAnciennes;
};

std::string Texte(const std::unique_ptr<TFlux>& AFlux) {
    if (!AFlux)
        return "<nul>";
    std::string t;
    AFlux->SetPosition(0);
    LireTexteFlux(*AFlux, t, TEncodage::UTF8());
    return t;
}

std::vector<std::string> Urls(const std::vector<TypeUrlFichier>& AListe) {
    std::vector<std::string> r;
    for (const TypeUrlFichier& u : AListe)
        r.push_back(u.Url);
    return r;
}

// Two roots: "lib" (position 0) and "src" (position 1); the space "bureau" (number 1) enters by
// main.js in the group "boot".
struct TProjetEssai : essai::TSourcesDev {
    TProjetEssai() {
        Ecrire("lib/outils.js", "function outils() { return 1; }\r\n");
        Ecrire("src/app/main.js", "require('outils');\r\nrequire('tard') /*qv-import groupe=Differe, defer*/\r\n"
                                  "require('theme.css')\r\nrequire('x/vue.css')\r\nvar a = 1; // fin\r\n");
        Ecrire("src/app/tard.js", "/*[NO_MODULE]*/ var  tard = 2;\r\n");
        Ecrire("src/style/theme.css", "body { color : red; }\r\n");
        Ecrire("src/x/vue.css", ".vue { background: url(\"FichiersRessource/icone.png\"); }\r\n");
        Xml = Ecrire("decl.xml", "<declarations><chemin>" + *this / "lib" + "</chemin><chemin>" + *this / "src" +
                                     "</chemin><cheminCssRegroupement>espace\\css\\</cheminCssRegroupement>"
                                     "<espace nom=\"Bureau\" valeur=\"1\"><f nom=\"boot\">main.js</f></espace>"
                                     "</declarations>");
    }

    std::unique_ptr<TProjetHttpDebug> Projet(TypeListe<std::string>* AErreurs = nullptr) const {
        auto p = std::make_unique<TProjetHttpDebug>(Xml, TFichiersVirtuelsProjetHttp{}, nullptr, false, false,
                                                    TPaquetRessources::DepuisOctets(TPaquetRessources::Empaqueter({})));
        p->Construire(AErreurs);
        return p;
    }

    std::string Xml;
};

TEspaceHttpDebug& Bureau(TProjetHttpDebug& AProjet) {
    auto* e = dynamic_cast<TEspaceHttpDebug*>(AProjet.EspaceDeNom("bureau"));
    if (!e)
        throw std::runtime_error("espace bureau absent");
    return *e;
}

} // namespace

TEST(ProjetHttpDebug, EspaceConstruitDepuisLesSources) {
    TOptionsEssai options;
    TProjetEssai s;
    TypeListe<std::string> erreurs;
    const auto p = s.Projet(&erreurs);
    EXPECT_TRUE(p->ProjetValide());
    EXPECT_EQ(erreurs.Count(), 0) << erreurs[0];
    TEspaceHttpDebug& e = Bureau(*p);
    EXPECT_EQ(e.ListeGroupesJs().EnTableau(), std::vector<std::string>{"boot"});
    EXPECT_EQ(e.ListeGroupesDeferJs().EnTableau(), std::vector<std::string>{"differe"});
    EXPECT_EQ(e.ListeGroupesCss().EnTableau(), std::vector<std::string>{"default"});
    EXPECT_TRUE(e.ListeFichiersJS().Contient("main"));
    EXPECT_EQ(p->GetListeNomCompletJs(1).EnTableau(),
              (std::vector<std::string>{s / "lib/outils.js", s / "src/app/main.js", s / "src/app/tard.js"}));
    EXPECT_TRUE(p->GetListeNomCompletJs(7).EnTableau().empty());

    // Grouped: one URL per group, serving its files in order.
    std::vector<TypeUrlFichier> js;
    e.RemplirListeUrlsJS(&js, "boot", "fr");
    EXPECT_EQ(Urls(js), std::vector<std::string>{"bureau_boot.js"});
    EXPECT_TRUE(e.ExisteFichierDIdentifiant("bureau_boot.js"));
    const std::string groupe = Texte(e.GetStreamDUrl("bureau_boot.js"));
    EXPECT_LT(groupe.find("function outils"), groupe.find("var a = 1"));
    EXPECT_NE(groupe.find("fn:'" + MinusculesAscii(s / "src/app/main.js") + "'"), std::string::npos);
    std::vector<TypeUrlFichier> css;
    e.RemplirListeUrlsCss(&css, "default");
    EXPECT_EQ(Urls(css), std::vector<std::string>{"espace/css/bureau.css"});
    EXPECT_NE(Texte(e.GetStreamDUrl("espace\\css\\bureau.css")).find(".vue"), std::string::npos);

    // One by one.
    e.SetAvecRegroupementJS(false);
    e.SetAvecRegroupementCss(false);
    js.clear();
    e.RemplirListeUrlsJS(&js, "boot", "fr");
    EXPECT_EQ(Urls(js), (std::vector<std::string>{"outils.js", "app/main.js"}));
    EXPECT_TRUE(js[1].EstModule);
    EXPECT_EQ(Texte(e.GetStreamDUrl("app\\main.js")).substr(0, 11), "QV.fModule(");
    EXPECT_EQ(Texte(e.GetStreamDUrl("app\\absent.js")), "<nul>");
    css.clear();
    e.RemplirListeUrlsCss(&css, "default");
    EXPECT_EQ(Urls(css), (std::vector<std::string>{"out/css/theme.css", "out/x/vue.css"}));
    // The sheet asked at the depth of the production sheets is found by its shorter form.
    EXPECT_TRUE(e.ExisteFichierDIdentifiant("out\\x\\vue.css"));
    EXPECT_NE(Texte(e.GetStreamDUrl("out\\x\\vue.css")).find(".vue"), std::string::npos);
}

TEST(ProjetHttpDebug, NumeroDeRacineDevantLesScripts) {
    TOptionsEssai options;
    TProjetEssai s;
    options->AvecNumeroRepertoireUrlJS = true;
    const auto p = s.Projet();
    TEspaceHttpDebug& e = Bureau(*p);
    e.SetAvecRegroupementJS(false);
    std::vector<TypeUrlFichier> js;
    e.RemplirListeUrlsJS(&js, "boot", "fr");
    EXPECT_EQ(Urls(js), (std::vector<std::string>{"2/outils.js", "1/app/main.js"}));
    EXPECT_TRUE(e.ExisteFichierDIdentifiant("2\\outils.js"));
    EXPECT_NE(Texte(e.GetStreamDUrl("2\\outils.js")).find("function outils"), std::string::npos);
    options->AvecNumeroRepertoireUrlJS = false;
    EXPECT_FALSE(e.ExisteFichierDIdentifiant("2\\outils.js"));
    EXPECT_EQ(Texte(e.GetStreamDUrl("2\\outils.js")), "<nul>");
}

TEST(ProjetHttpDebug, MinificationEtModules) {
    TOptionsEssai options;
    TProjetEssai s;
    s.Ecrire("decl.xml", "<declarations><nomini>lib</nomini><chemin>" + s / "lib" + "</chemin><chemin>" + s / "src" +
                             "</chemin><espace nom=\"Bureau\" valeur=\"1\"><f>main.js</f></espace></declarations>");
    const auto p = s.Projet();
    TEspaceHttpDebug& e = Bureau(*p);
    e.SetAvecRegroupementJS(false);
    TypeParametresOffuscation o;
    o.ActiverOffuscateurJs = o.SupprimerCommentaires = o.SupprimerCaracteresInutile = true;
    e.SetParametresOffuscation(o);
    // Not minified: served as read, never wrapped.
    EXPECT_EQ(Texte(e.GetStreamDUrl("outils.js")), "function outils() { return 1; }\r\n");
    const std::string main = Texte(e.GetStreamDUrl("app\\main.js"));
    EXPECT_EQ(main.find("// fin"), std::string::npos);
    EXPECT_NE(main.find("fn:'" + MinusculesAscii(s / "src/app/main.js") + "'"), std::string::npos);
    // Minified, but a script that declares itself no module is not wrapped.
    std::vector<TypeUrlFichier> js;
    e.RemplirListeUrlsJS(&js, "differe", "fr");
    ASSERT_EQ(Urls(js), std::vector<std::string>{"app/tard.js"});
    const std::string tard = Texte(e.GetStreamDUrl("app\\tard.js"));
    EXPECT_EQ(tard.find("QV.fModule"), std::string::npos);
    EXPECT_EQ(tard.find("var  tard"), std::string::npos);
}

TEST(ProjetHttpDebug, GroupeInconnuCreeEtVide) {
    TOptionsEssai options;
    TProjetEssai s;
    const auto p = s.Projet();
    TEspaceHttpDebug& e = Bureau(*p);
    EXPECT_FALSE(e.ExisteGroupeDeNom("autre", true));
    std::vector<TypeUrlFichier> js;
    e.RemplirListeUrlsJS(&js, "Autre", "fr");
    EXPECT_EQ(Urls(js), std::vector<std::string>{"bureau_autre.js"});
    EXPECT_TRUE(e.ExisteGroupeDeNom("autre", true));
    EXPECT_EQ(Texte(e.GetStreamDUrl("bureau_autre.js")), "");
    EXPECT_EQ(Texte(e.GetStreamDUrl("autre_boot.js")), "<nul>");
}

TEST(ProjetHttpDebug, DeclarationAbsenteAuChargementEtALActualisation) {
    TOptionsEssai options;
    TProjetEssai s;
    TypeListe<std::string> erreurs;
    auto absent = std::make_unique<TProjetHttpDebug>(s / "absent.xml", TFichiersVirtuelsProjetHttp{}, nullptr, false,
                                                     false);
    absent->Construire(&erreurs);
    EXPECT_FALSE(absent->ProjetValide());
    EXPECT_EQ(erreurs.EnTableau(),
              std::vector<std::string>{"DEBUG : le fichier xml source n'est pas trouvé " + s / "absent.xml"});

    const auto p = s.Projet();
    TEspaceHttpDebug* avant = &Bureau(*p);
    std::filesystem::remove(s.Xml);
    erreurs.Vider();
    p->ActualiserEspace("bureau", &erreurs);
    EXPECT_EQ(erreurs.EnTableau(), std::vector<std::string>{"DEBUG : actualisation espace bureau : le fichier xml "
                                                            "source n'est pas trouvé " + s.Xml});
    EXPECT_EQ(&Bureau(*p), avant);
    EXPECT_EQ(p->GetListeNomCompletJs(1).Count(), 3);
}

TEST(ProjetHttpDebug, ActualisationRelitLesSources) {
    TOptionsEssai options;
    TProjetEssai s;
    const auto p = s.Projet();
    s.Ecrire("src/app/main.js", "require('nouveau');\r\n");
    s.Ecrire("src/app/nouveau.js", "");
    TypeListe<std::string> erreurs;
    p->ActualiserEspace("Bureau", &erreurs);
    EXPECT_EQ(erreurs.Count(), 0);
    EXPECT_EQ(p->GetListeNomCompletJs(1).EnTableau(),
              (std::vector<std::string>{s / "src/app/nouveau.js", s / "src/app/main.js"}));
}

TEST(ProjetHttpDebug, RessourcesHorsGroupesEtSourcesDeDebogage) {
    TOptionsEssai options;
    TProjetEssai s;
    s.Ecrire("src/app/main.js", "require.ressource('img/logo.png')\r\n");
    s.Ecrire("src/img/logo.png", "PNG");
    s.Ecrire("src/ts/vue.ts", "let a = 1;");
    const auto p = s.Projet();
    std::string crc = "x";
    EXPECT_TRUE(p->ExisteRessourceDUrl(" IMG\\logo.png ", crc));
    EXPECT_EQ(crc, "");
    EXPECT_EQ(Texte(p->GetRessourceDUrl("img\\logo.png")), "PNG");
    EXPECT_FALSE(p->ExisteRessourceDUrl("img\\autre.png", crc));
    EXPECT_EQ(Texte(p->GetRessourceDUrl("..\\..\\decl.xml")), "<nul>");

    EXPECT_FALSE(p->ExisteRessourceDUrl("ts\\vue.ts", crc));
    options->DebugMappingTS = true;
    // Any TypeScript source exists, but only a known resource is served.
    EXPECT_TRUE(p->ExisteRessourceDUrl("quelconque\\absent.ts", crc));
    EXPECT_EQ(Texte(p->GetRessourceDUrl("ts\\vue.ts")), "<nul>");
    options->AvecNumeroRepertoireUrlJS = true;
    EXPECT_EQ(Texte(p->GetRessourceDUrl("1\\img\\logo.png")), "<nul>");
    EXPECT_TRUE(p->ExisteRessourceDUrl("1\\img\\logo.png.js", crc) == false);
}

TEST(ProjetHttpDebug, ImagesDesFeuillesDeStyleControleesUneFoisParChargement) {
    TOptionsEssai options;
    TProjetEssai s;
    s.Ecrire("src/app/main.js", "require('theme.css')\r\nrequire('x/vue.css')\r\n");
    s.Ecrire("src/style/theme.css", ".a { background: url(\"FichiersRessource/icone.png\"); }\r\n");
    auto p = std::make_unique<TProjetHttpDebug>(s.Xml, TFichiersVirtuelsProjetHttp{}, nullptr, false, true,
                                                TPaquetRessources::DepuisOctets(TPaquetRessources::Empaqueter({})));
    TypeListe<std::string> erreurs;
    p->Construire(&erreurs);
    EXPECT_EQ(erreurs.EnTableau(), std::vector<std::string>{"Ressource dll icone.png non trouvé (theme.css)"});
    EXPECT_TRUE(p->ExisteRessourceDll("icone.png"));
    erreurs.Vider();
    p->ActualiserEspace("bureau", &erreurs);
    EXPECT_EQ(erreurs.EnTableau(), (std::vector<std::string>{"Ressource dll icone.png non trouvé (theme.css)",
                                                             "Ressource dll icone.png non trouvé (vue.css)"}));

    // The program has the picture: nothing to report.
    std::ifstream f(essai::DossierClientEssai() + "/images/photo.png", std::ios::binary);
    std::vector<uint8_t> photo{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    auto avecImage = std::make_unique<TProjetHttpDebug>(
        s.Xml, TFichiersVirtuelsProjetHttp{}, nullptr, false, true,
        TPaquetRessources::DepuisOctets(TPaquetRessources::Empaqueter({{CGenreRessourcePng, "ICONE", 0, photo}})));
    erreurs.Vider();
    avecImage->Construire(&erreurs);
    EXPECT_EQ(erreurs.Count(), 0);
    EXPECT_TRUE(avecImage->ExisteRessourceDll("icone.png"));
}

TEST(ProjetHttpDebug, ConteneurEnDeveloppement) {
    TOptionsEssai options;
    TProjetEssai s;
    TConteneurProjetsHttp c;
    c.SetEnProduction(false);
    c.AjouterProjet("essai", std::make_unique<TProjetHttpDebug>(s.Xml, TFichiersVirtuelsProjetHttp{}, nullptr, false, false),
                    true);
    EXPECT_TRUE(c.ExisteProjet("essai", false));
    const std::string html = c.ConstruireHtmlJs("bureau", true, "fr", "n0nce");
    EXPECT_NE(html.find("bureau_boot.js"), std::string::npos);
    EXPECT_NE(html.find("deferLoadingScript.add ('differe'"), std::string::npos);
    EXPECT_TRUE(c.ExisteFichierDUrl(1, "bureau_boot.js"));
    EXPECT_NE(Texte(c.GetStreamDUrl(1, "bureau_boot.js")).find("function outils"), std::string::npos);
}

namespace {

// A translations file that also takes the catalogued paths.
class TTraductionsEssai : public TImplemente<TObjetInterfacable, IFichierVirtuelProjetHttp, ITraitementGenerationTraduction> {
public:
    std::string GetNom() override { return "Traductions.js"; }
    std::string GetContenu(uint32_t, const std::string&, const TypeEnsemble<std::string>&) override { return ""; }
    std::string GetCRC(uint32_t, const std::string&, const TypeEnsemble<std::string>&) override { return ""; }
    bool EstActif() override { return true; }
    void ViderCache() override {}
    void Generer(const TypeListe<std::string>& AListe) override { Liste = AListe.EnTableau(); }
    std::vector<std::string> Liste;
};

} // namespace

TEST(ProjetHttpDebug, CodeProtegeEtTraductionsSelonLOption) {
    TOptionsEssai options;
    TProjetEssai s;
    auto traductions = Creer<TTraductionsEssai>();
    auto partie = Creer<essai::TPartieProtegeeEssai>();
    const auto construire = [&] {
        TProjetHttpDebug p(s.Xml, TFichiersVirtuelsProjetHttp{traductions}, partie, false, false,
                           TPaquetRessources::DepuisOctets(TPaquetRessources::Empaqueter({})));
        p.Construire(nullptr);
        return p.ProjetValide();
    };
    ASSERT_TRUE(construire());
    EXPECT_TRUE(traductions->Liste.empty());
    EXPECT_TRUE(partie->Fichiers.empty());
    options->GenererCodeProtege = true;
    ASSERT_TRUE(construire());
    EXPECT_EQ(traductions->Liste.size(), 5u);
    std::sort(partie->Fichiers.begin(), partie->Fichiers.end());
    EXPECT_EQ(partie->Fichiers,
              (std::vector<std::string>{s / "lib/outils.js", s / "src/app/main.js", s / "src/app/tard.js"}));
}

TEST(ProjetHttpDebug, CompilateurTypeScriptIntrouvable) {
    TOptionsEssai options;
    TProjetEssai s;
    const std::string tsconfig = s.Ecrire("tsconfig.json", "{}");
    s.Ecrire("decl.xml", "<declarations><compilateurTS>" + s / "absent/tsc" + "</compilateurTS><tsconfig>" + tsconfig +
                             "</tsconfig><chemin>" + s / "src" + "</chemin></declarations>");
    TypeListe<std::string> erreurs;
    s.Projet(&erreurs);
    EXPECT_EQ(erreurs.Count(), 0) << "compiled only when the option asks";
    options->CompilationTSDemarrage = true;
    const auto p = s.Projet(&erreurs);
    ASSERT_EQ(erreurs.Count(), 1);
    EXPECT_TRUE(erreurs[0].starts_with("Exception compilation TS avec message : ")) << erreurs[0];
    EXPECT_TRUE(erreurs[0].ends_with(" - projet : " + s.Xml)) << erreurs[0];
    EXPECT_TRUE(p->ProjetValide());
}
