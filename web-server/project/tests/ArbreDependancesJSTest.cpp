// The dependency tree of a development space and its cut into groups.
#include "web-server/project/ArbreDependancesJS.h"
#include "web-server/project/tests/ProjetDevEssai.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

struct TEspaceConstruit {
    TGroupesDescriptionsFichier Js, Css;
    TRessourcesDescriptionsFichier Ressources;
    std::vector<std::string> Erreurs;

    // "nom@position[d][p>predefer]: fichier fichier", groups in load order.
    std::vector<std::string> Groupes(const TGroupesDescriptionsFichier& AGroupes) const {
        std::vector<std::string> r;
        for (const std::string& g : TArbreDependencesJS::GetGroupessTries(AGroupes)) {
            const TOrdreDescriptionsFichier& o = AGroupes.at(g);
            std::string t = g + "@" + std::to_string(o.OrdreApparition) + (o.Defer ? "d" : "") +
                            (o.EstPreDefer ? "P" : "") + (o.NomPreDefer.empty() ? "" : ">" + o.NomPreDefer) + ":";
            for (const TypeDecriptionFichier& d : o.Liste)
                t += " " + d.Identifiant;
            r.push_back(t);
        }
        return r;
    }
};

// Writes the files, declares one root "src" and the space "e" (desktop) or "m" (phones) with its
// entries, and builds the tree of ANomEspace.
TEspaceConstruit Construire(const std::vector<std::pair<std::string, std::string>>& AFichiers,
                            const std::string& AEntrees, bool AProd = false, const std::string& ANomEspace = "e",
                            const std::vector<std::string>& ARacines = {"src"}) {
    essai::TSourcesDev s;
    for (const auto& [nom, texte] : AFichiers)
        s.Ecrire(nom, texte);
    std::string racines;
    for (const std::string& r : ARacines)
        racines += "<chemin>" + s / r + "</chemin>";
    const std::string xml = s.Ecrire(
        "decl.xml", "<declarations>" + racines +
                        "<espace nom=\"e\" valeur=\"1\">" + AEntrees + "</espace><espace nom=\"m\" valeur=\"2\" "
                        "espaceMobile=\"1\">" + AEntrees + "</espace></declarations>");
    TypeListe<std::string> erreurs;
    TDeclarationProjetHttp d(xml, &erreurs, nullptr, nullptr, nullptr);
    EXPECT_TRUE(d.Start());
    TEspaceConstruit r;
    {
        TArbreDependencesJS arbre(true, &erreurs, true);
        arbre.Demarrer(d, ANomEspace, AProd);
        arbre.RemplirRessources(&r.Ressources);
        arbre.RemplirListeDependances(r.Js, r.Css);
    }
    r.Erreurs = erreurs.EnTableau();
    return r;
}

} // namespace

TEST(ArbreDependencesJS, DependanceSansGroupeSuitLeGroupeDeSonParent) {
    const auto e = Construire({{"src/main.js", "require('lib');\nrequire('theme.css') /*qv-import groupe=autre*/"},
                               {"src/lib.js", "require('outils')"},
                               {"src/outils.js", ""},
                               {"src/theme.css", ""},
                               {"src/page.css", ""}},
                              "<f nom=\"Boot\">main.js</f><f nom=\"x\">page.css</f>");
    EXPECT_TRUE(e.Erreurs.empty()) << e.Erreurs[0];
    EXPECT_EQ(e.Groupes(e.Js), std::vector<std::string>{"boot@0: outils.js lib.js main.js"});
    EXPECT_EQ(e.Groupes(e.Css), std::vector<std::string>{"default@0: theme.css page.css"});
}

TEST(ArbreDependencesJS, FichierDUnGroupeDiffereRemonteDansUnGroupeOrdinaire) {
    // tard is deferred; commun, reached from it first, moves to the ordinary group that loads earlier.
    const auto e = Construire({{"src/main.js", "require('vue') /*qv-import groupe=tard, defer*/\nrequire('base')"},
                               {"src/vue.js", "require('commun')"},
                               {"src/base.js", "require('commun')"},
                               {"src/commun.js", ""}},
                              "<f>main.js</f>");
    EXPECT_TRUE(e.Erreurs.empty());
    EXPECT_EQ(e.Groupes(e.Js), (std::vector<std::string>{"default@0: commun.js base.js main.js", "tard@1d: vue.js"}));
}

TEST(ArbreDependencesJS, FichierDeDeuxGroupesDifferesVaDansUnGroupePreDiffere) {
    const auto e = Construire({{"src/main.js", "require('a') /*qv-import groupe=d1, defer*/\n"
                                               "require('b') /*qv-import groupe=d2, defer*/"},
                               {"src/a.js", "require('lib')"},
                               {"src/b.js", "require('lib')"},
                               {"src/lib.js", ""}},
                              "<f>main.js</f>");
    EXPECT_TRUE(e.Erreurs.empty());
    EXPECT_EQ(e.Groupes(e.Js),
              (std::vector<std::string>{"default@0: main.js", "d1@1d>predefer_default: a.js",
                                        "d2@2d>predefer_default: b.js", "predefer_default@3dP: lib.js"}));
}

TEST(ArbreDependencesJS, ProductionDeveloppementEtEspaces) {
    const std::vector<std::pair<std::string, std::string>> fichiers = {
        {"src/main.js", "require('a/b.js') /*qv-import dev*/\n"
                        "require('p') /*qv-import prod*/\n"
                        "require('bureau') /*qv-import espaces=espaces*/\n"
                        "require('tel') /*qv-import espaces=mobiles*/\n"
                        "require('sauf') /*qv-import espaces=!m*/"},
        {"src/a/b.js", ""}, {"src/p.js", ""}, {"src/bureau.js", ""}, {"src/tel.js", ""}, {"src/sauf.js", ""}};
    struct Cas {
        bool prod;
        const char* espace;
        const char* groupe;
    } cas[] = {
        {false, "e", "default@0: a\\b.js bureau.js sauf.js main.js"},
        {true, "e", "default@0: p.js bureau.js sauf.js main.js"},
        {false, "m", "default@0: a\\b.js tel.js main.js"},
    };
    for (const Cas& c : cas) {
        const auto e = Construire(fichiers, "<f>main.js</f>", c.prod, c.espace);
        EXPECT_TRUE(e.Erreurs.empty()) << c.espace;
        EXPECT_EQ(e.Groupes(e.Js), std::vector<std::string>{c.groupe}) << c.prod << c.espace;
    }
}

TEST(ArbreDependencesJS, RessourcesEtMessages) {
    const auto e = Construire(
        {{"src/main.js", "require.ressource('img/logo.png')\nrequire('absent')\nrequire('a')\nrequire('b')\n"
                         "require('c')\nrequire.ressource('img/logo.png')"},
         {"src/a.js", "require.ressource('img/logo.png')\nrequire.ressource('data.json') /*qv-import prod*/"},
         {"src/img/logo.png", ""}, {"src/data.json", ""},
         {"src/x/b.js", ""}, {"src/y/b.js", ""},
         {"src/c.js", "require('d')"}, {"src/d.js", "require('c')"}},
        "<f>main.js</f>");
    EXPECT_EQ(e.Erreurs, (std::vector<std::string>{"Fichier non trouvé : absent [main.js]",
                                                   "Fichier non trouvé : b [main.js] DOUBLON! : il faut preciser le chemin",
                                                   "[main.js] ressource dupliquée : img\\logo.png",
                                                   "Cycles > c.js - d.js - c.js"}));
    ASSERT_EQ(e.Ressources.size(), 1u);
    EXPECT_EQ(e.Ressources.begin()->first, "img\\logo.png");
    EXPECT_EQ(e.Ressources.begin()->second.CheminRelatifCasse, "img\\logo.png");
}

TEST(ArbreDependencesJS, RequireDUneRacinePlusTardive) {
    // A script may require scripts of its own root or of earlier roots only.
    const auto e = Construire({{"lib/main.js", "require('outil')\nrequire('autre') /*qv-import derogation_ordre_repertoire*/"},
                               {"src/outil.js", "require('base')"},
                               {"src/autre.js", ""},
                               {"lib/base.js", ""}},
                              "<f>main.js</f>", false, "e", {"lib", "src"});
    EXPECT_EQ(e.Erreurs, std::vector<std::string>{"main.js a un require de mauvais niveau : outil"});
    EXPECT_EQ(e.Groupes(e.Js), std::vector<std::string>{"default@0: base.js outil.js autre.js main.js"});
}

TEST(ArbreDependencesJS, SortiesTypeScriptEtLeursSources) {
    const auto e = Construire({{"src/out/ts/vue.js", ""},
                               {"src/out/ts/vue.js.map", ""},
                               {"src/ts/vue.tsx", ""},
                               {"src/out/ts/seul.js", ""},
                               {"src/out/ts/seul.js.map", ""},
                               {"src/main.js", "require('vue')\nrequire('seul')"},
                               {"src/style/theme.scss", ""}},
                              "<f>main.js</f>");
    EXPECT_EQ(e.Erreurs, std::vector<std::string>{"seul.js => .ts, .tsx, ou .d.ts source non trouvé"});
    std::vector<std::string> noms;
    for (const auto& [nom, d] : e.Ressources)
        noms.push_back(nom);
    EXPECT_EQ(noms, (std::vector<std::string>{"out\\ts\\seul.js.map", "out\\ts\\vue.js.map", "style\\theme.scss",
                                              "ts\\vue.tsx"}));
}
