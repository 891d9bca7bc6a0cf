// The development declaration and its catalogue of the source folders.
#include "web-server/project/DeclarationProjet.h"
#include "web-server/project/tests/ProjetDevEssai.h"

#include <gtest/gtest.h>

#include "CommunProduits/base/Chaines.h"

#include <filesystem>

using namespace qv;

namespace {

class TGenerationRequireEssai : public TImplemente<TObjetInterfacable, ITraitementGenerationRequire> {
public:
    void FichierAjoute(TDescriptionFichierEtRequire*, const std::string& AIdentifiant) override {
        Ajoutes.push_back(AIdentifiant);
    }
    void IdentifiantModifie(const std::string& AAncien, const std::string& ANouveau) override {
        Modifies.push_back(AAncien + ">" + ANouveau);
    }
    std::vector<TypeRequire> GenererRequires(const std::string&, TDescriptionFichierEtRequire*,
                                             const TypeListe<std::string>&,
                                             const std::map<std::string, std::unique_ptr<TDescriptionFichierEtRequire>>&,
                                             const TFonctionRechercheIdentifiant&) override {
        return {};
    }
    std::vector<std::string> Ajoutes, Modifies;
};

class TGenerationTraductionEssai : public TImplemente<TObjetInterfacable, ITraitementGenerationTraduction> {
public:
    void Generer(const TypeListe<std::string>& AListe) override {
        Liste = AListe.EnTableau();
        if (Echouer)
            throw std::runtime_error("clés illisibles");
    }
    std::vector<std::string> Liste;
    bool Echouer = false;
};

std::string Xml(const std::string& ACorps) { return "<?xml version=\"1.0\"?>\n<declarations>" + ACorps + "</declarations>"; }

std::vector<std::string> Lignes(const TypeListe<std::string>& AErreurs) { return AErreurs.EnTableau(); }

} // namespace

TEST(DeclarationProjetDev, NomsEnDoubleDeviennentCheminsRelatifs) {
    essai::TSourcesDev s;
    s.Ecrire("src/x/a.js", "");
    s.Ecrire("src/y/a.js", "");
    s.Ecrire("src/z/a.js", "");
    s.Ecrire("src/main.js", "");
    const std::string xml = s.Ecrire("decl.xml", Xml("<chemin>" + s / "src" + "</chemin>"));
    TypeListe<std::string> erreurs;
    auto gen = Creer<TGenerationRequireEssai>();
    TDeclarationProjetHttp d(xml, &erreurs, nullptr, gen, nullptr);
    ASSERT_TRUE(d.Start());
    EXPECT_EQ(erreurs.Count(), 0);
    TDescriptionFichierEtRequire* desc = nullptr;
    bool modifiee = false;
    EXPECT_FALSE(d.RechercheIdentifiant("a.js", false, desc, modifiee));
    for (const char* id : {"x\\a.js", "y\\a.js", "z\\a.js"}) {
        ASSERT_TRUE(d.RechercheIdentifiant(id, false, desc, modifiee)) << id;
        EXPECT_EQ(desc->CheminCompletCasse, s / ("src/" + std::string(id, 1) + "/a.js"));
        EXPECT_EQ(desc->CheminRelatifCasse, id);
        EXPECT_EQ(desc->IndiceRepertoire, 0);
    }
    EXPECT_TRUE(d.ListeDoublons().Contient("a.js"));
    EXPECT_EQ(gen->Modifies, std::vector<std::string>{"a.js>x\\a.js"});
    // A relative path with a leading backslash finds the file too.
    EXPECT_TRUE(d.RechercheIdentifiant("\\main.js", false, desc, modifiee));
}

TEST(DeclarationProjetDev, RecherchePuisExtension) {
    essai::TSourcesDev s;
    s.Ecrire("src/main.js", "");
    s.Ecrire("src/style.css", "");
    s.Ecrire("src/style.css.js", "");
    s.Ecrire("src/vue.ts", "");
    const std::string xml = s.Ecrire("decl.xml", Xml("<chemin>" + s / "src" + "</chemin>"));
    TDeclarationProjetHttp d(xml, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(d.Start());
    struct Cas {
        const char* id;
        bool etendre;
        bool trouve;
        bool modifiee;
        const char* fichier;
    } cas[] = {
        {"Main", true, true, true, "main.js"},       {"main", false, false, false, ""},
        {"style.css", true, true, true, "style.css.js"}, {"style.css", false, true, false, "style.css"},
        {"vue.ts", true, true, false, "vue.ts"},      {"absent", true, false, false, ""},
    };
    for (const Cas& c : cas) {
        TDescriptionFichierEtRequire* desc = nullptr;
        bool modifiee = true;
        EXPECT_EQ(d.RechercheIdentifiant(c.id, c.etendre, desc, modifiee), c.trouve) << c.id;
        EXPECT_EQ(modifiee, c.modifiee) << c.id;
        if (c.trouve) {
            EXPECT_EQ(desc->CheminRelatifCasse, c.fichier) << c.id;
        }
    }
    std::filesystem::remove(s / "src/style.css.js");
    TDeclarationProjetHttp d2(xml, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(d2.Start());
    TDescriptionFichierEtRequire* desc = nullptr;
    bool modifiee = true;
    ASSERT_TRUE(d2.RechercheIdentifiant("style.css", true, desc, modifiee));
    EXPECT_FALSE(modifiee);
    EXPECT_EQ(desc->CheminRelatifCasse, "style.css");
}

TEST(DeclarationProjetDev, ExclusionsNonMinificationEtPartieProtegee) {
    essai::TSourcesDev s;
    s.Ecrire("src/node_modules/m/index.js", "");
    s.Ecrire("src/app/Node_Modules.js", "");
    s.Ecrire("src/doc/README.md", "");
    s.Ecrire("src/app/garde.js.bak", "");
    s.Ecrire("src/app/Vue.tsx", "");
    s.Ecrire("src/out/ts/vue.js", "");
    s.Ecrire("src/vendor/lib.js", "");
    const std::string xml = s.Ecrire(
        "decl.xml", Xml("<exclusion>\\node_modules</exclusion><exclusion>readme.md</exclusion>"
                        "<nomini>Vendor</nomini><chemin>" + s / "src" + "</chemin>"));
    auto partie = Creer<essai::TPartieProtegeeEssai>();
    TDeclarationProjetHttp d(xml, nullptr, partie, nullptr, nullptr);
    ASSERT_TRUE(d.Start());
    std::set<std::string> ids;
    for (const auto& [id, desc] : d.ListeFichiers())
        ids.insert(id);
    EXPECT_EQ(ids, (std::set<std::string>{"node_modules.js", "vue.tsx", "vue.js", "lib.js"}));
    EXPECT_TRUE(d.ListeFichiers().at("lib.js")->NoMinification);
    EXPECT_FALSE(d.ListeFichiers().at("vue.tsx")->NoMinification);
    // Sources are refreshed, outputs of the TypeScript compiler are not; an excluded ".bak" is no source.
    std::set<std::string> proteges(partie->Fichiers.begin(), partie->Fichiers.end());
    EXPECT_EQ(proteges, (std::set<std::string>{s / "src/app/Node_Modules.js", s / "src/app/Vue.tsx",
                                               s / "src/vendor/lib.js"}));
}

TEST(DeclarationProjetDev, FichierAtteintDeuxFoisCatalogueUneFois) {
    essai::TSourcesDev s;
    s.Ecrire("src/lib/outils.js", "");
    const std::string xml =
        s.Ecrire("decl.xml", Xml("<chemin>" + s / "src" + "</chemin><chemin>" + s / "src/lib" + "</chemin>"));
    auto gen = Creer<TGenerationRequireEssai>();
    TDeclarationProjetHttp d(xml, nullptr, nullptr, gen, nullptr);
    ASSERT_TRUE(d.Start());
    EXPECT_EQ(d.ListeFichiers().size(), 1u);
    EXPECT_EQ(gen->Ajoutes, std::vector<std::string>{"outils.js"});
    EXPECT_EQ(d.ListeDoublons().Count(), 0);
}

TEST(DeclarationProjetDev, ReglagesEspacesEtMessages) {
    essai::TSourcesDev s;
    s.Ecrire("src/a.js", "");
    const std::string tsconfig = s.Ecrire("tsconfig.json", "{}");
    const std::string xml = s.Ecrire(
        "decl.xml",
        Xml("<identifiant>essai</identifiant><cheminCssRegroupement>css\\</cheminCssRegroupement>"
            "<compilateurTS>tsc</compilateurTS><tsconfig>" + tsconfig + "</tsconfig><tsconfig>" + s / "absent.json" +
            "</tsconfig><chemin>" + s / "src" + "</chemin>"
            "<espace nom=\"Bureau\" valeur=\"3\"><f nom=\"Boot\">a</f><vide/><f>b</f></espace>"
            "<espace nom=\"Tel\" espaceMobile=\"1\"/>"));
    TypeListe<std::string> erreurs;
    auto trad = Creer<TGenerationTraductionEssai>();
    trad->Echouer = true;
    TDeclarationProjetHttp d(xml, &erreurs, nullptr, nullptr, trad);
    ASSERT_TRUE(d.Start());
    EXPECT_EQ(Lignes(erreurs),
              (std::vector<std::string>{"Le chemin css doit avoir la même profondeur que C_RepertoireOutCSS",
                                        "projet \"essai\" avec tsconfig introuvable - \"" + s / "absent.json" + "\" ",
                                        "Traduction.Generer : clés illisibles"}));
    EXPECT_EQ(trad->Liste, std::vector<std::string>{MinusculesAscii(s / "src/a.js")});
    EXPECT_EQ(d.CheminCss(), "css\\");
    EXPECT_EQ(d.CompilateurTSXml(), "tsc");
    EXPECT_EQ(d.TSConfigsXml().EnTableau(), std::vector<std::string>{"\"" + tsconfig + "\""});
    const TypeDescriptifEspace e = d.GetDescriptifEspace("BUREAU");
    EXPECT_EQ(e.Numero, 3u);
    ASSERT_EQ(e.ListeRequires.size(), 2u);
    EXPECT_EQ(e.ListeRequires[0].NomGroupe, "Boot");
    EXPECT_EQ(e.ListeRequires[0].NomRequire, "a");
    EXPECT_EQ(e.ListeRequires[1].NomGroupe, "");
    const TypeDescriptifEspace t = d.GetDescriptifEspace("tel");
    EXPECT_EQ(t.Numero, 0u);
    EXPECT_TRUE(t.EspaceMobile);
    EXPECT_EQ(d.GetNomDeNumero(3), "bureau");
    EXPECT_EQ(d.GetNomDeNumero(9), "");
    EXPECT_TRUE(d.GetDescriptifEspace("autre").Nom.empty());

    const std::string xml2 = s.Ecrire("decl2.xml", Xml("<cheminCssRegroupement>espace\\css\\</cheminCssRegroupement>"));
    TypeListe<std::string> erreurs2;
    TDeclarationProjetHttp d2(xml2, &erreurs2, nullptr, nullptr, nullptr);
    ASSERT_TRUE(d2.Start());
    EXPECT_EQ(erreurs2.Count(), 0);
}

TEST(DeclarationProjetDev, FichierAbsentIlliscibleOuValeurNonEntiere) {
    essai::TSourcesDev s;
    TypeListe<std::string> erreurs;
    TDeclarationProjetHttp absent(s / "absent.xml", &erreurs, nullptr, nullptr, nullptr);
    EXPECT_FALSE(absent.Start());
    TDeclarationProjetHttp casse(s.Ecrire("casse.xml", "<declarations><chemin>"), &erreurs, nullptr, nullptr, nullptr);
    EXPECT_FALSE(casse.Start());
    EXPECT_EQ(erreurs.Count(), 0);
    TDeclarationProjetHttp valeur(s.Ecrire("v.xml", Xml("<espace nom=\"e\" valeur=\"douze\"/>")), &erreurs, nullptr,
                                  nullptr, nullptr);
    EXPECT_THROW(valeur.Start(), EConvertError);
}

TEST(DeclarationProjetDev, LignesRequire) {
    TExtraireInfosFichier x;
    TypeListe<std::string> erreurs;
    x.ExtraireTexte("// require('commente')\n"
                    "  // require('aussi')\n"
                    "var a = require ('Lib/Outils');\n"
                    "require('')\n"
                    "require(variable)\n"
                    "require('a/b.js') /*qv-import dev*/\n"
                    "require(\"c\") /*qv-import groupe=Tard, defer, espaces=Bureau !mobiles espaces*/\n"
                    "require('d') /*qv-import defer*/\n"
                    "require.ressource('img/x.png') /*qv-import defer*/\n"
                    "require.ressource(`data/y.json`) /*qv-import prod*/\n"
                    "require.autre('z')\n",
                    "/src/f.js", &erreurs);
    EXPECT_TRUE(x.FPrivateJS);
    std::vector<std::string> noms;
    for (const TypeRequire& r : x.FListeRequire)
        noms.push_back(r.NomRacine);
    EXPECT_EQ(noms, (std::vector<std::string>{"lib\\outils", "a\\b.js", "c", "d"}));
    EXPECT_TRUE(x.FListeRequire[1].PourDev);
    EXPECT_FALSE(x.FListeRequire[1].PourBuild(true));
    const TypeRequire& c = x.FListeRequire[2];
    EXPECT_EQ(c.NomBloc, "Tard");
    EXPECT_EQ(c.Espaces.EnTableau(), (std::vector<std::string>{"bureau", "espaces"}));
    EXPECT_EQ(c.EspacesExclus.EnTableau(), std::vector<std::string>{"mobiles"});
    EXPECT_EQ(x.FListeGroupesDefer.EnTableau(), std::vector<std::string>{"tard"});
    ASSERT_EQ(x.FListeRessources.size(), 2u);
    EXPECT_EQ(x.FListeRessources[0].NomRacine, "img\\x.png");
    EXPECT_EQ(x.FListeRessources[1].NomRacine, "data\\y.json");
    EXPECT_TRUE(x.FListeRessources[1].PourProd);
    EXPECT_EQ(Lignes(erreurs),
              (std::vector<std::string>{
                  "Erreur infos supp require, defer marqué sans groupe require('d') /*qv-import defer*/ : /src/f.js",
                  "Erreur infos supp require non connue require.ressource('img/x.png') /*qv-import defer*/ : /src/f.js"}));

    TExtraireInfosFichier y;
    y.ExtraireTexte("/*[NO_MODULE]*/ var x = 1;", "g.js", nullptr);
    EXPECT_FALSE(y.FPrivateJS);
}

TEST(DeclarationProjetDev, DescriptionChargeeUneFoisEtTexteIllisible) {
    essai::TSourcesDev s;
    s.Ecrire("src/a.js", "require('b');\r\n");
    s.Ecrire("src/b.js", "\xc3\x28 require('c');");
    s.Ecrire("src/min/c.js", "require('d');");
    const std::string xml = s.Ecrire("decl.xml", Xml("<nomini>min</nomini><chemin>" + s / "src" + "</chemin>"));
    TypeListe<std::string> erreurs;
    TDeclarationProjetHttp d(xml, &erreurs, nullptr, nullptr, nullptr);
    ASSERT_TRUE(d.Start());
    TDescriptionFichierEtRequire& a = *d.ListeFichiers().at("a.js");
    ASSERT_EQ(a.ListeRequire().size(), 1u);
    s.Ecrire("src/a.js", "");
    EXPECT_EQ(a.ListeRequire().size(), 1u) << "read once";
    EXPECT_TRUE(a.PrivateJS());
    EXPECT_TRUE(d.ListeFichiers().at("b.js")->ListeRequire().empty());
    EXPECT_EQ(Lignes(erreurs), std::vector<std::string>{"Echec lecture fichier b.js"});
    // A file that is not minified keeps empty lists.
    EXPECT_TRUE(d.ListeFichiers().at("c.js")->ListeRequire().empty());
    EXPECT_FALSE(d.ListeFichiers().at("c.js")->PrivateJS());
}

TEST(DeclarationProjetDev, BoucleDeLiensParcourueUneFois) {
    essai::TSourcesDev s;
    s.Ecrire("src/app/a.js", "");
    std::filesystem::create_directory_symlink(s / "src", s / "src/app/boucle");
    const std::string xml = s.Ecrire("decl.xml", Xml("<chemin>" + s / "src" + "</chemin>"));
    TDeclarationProjetHttp d(xml, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(d.Start());
    EXPECT_EQ(d.ListeFichiers().size(), 1u);
    EXPECT_EQ(d.ListeFichiers().begin()->first, "a.js");
}
