#include "web-server/project/DeclarationProjet.h"

#include "ClientEssai.h"
#include "web-server/project/ProtectionCRC.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <unistd.h>

using namespace qv;

namespace {

std::vector<std::string> Lignes(const TypeListe<std::string>& AListe) { return AListe.EnTableau(); }

uint32_t CrcFichierEssai(const std::string& ARelatif) {
    std::ifstream f(essai::DossierClientEssai() + "/" + ARelatif, std::ios::binary);
    const std::vector<uint8_t> o{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    EXPECT_FALSE(o.empty()) << ARelatif;
    return Crc32FichierWeb(o);
}

const TypeGroupeDeclare& Groupe(const std::vector<TypeGroupeDeclare>& AGroupes, const std::string& ANom) {
    for (const auto& g : AGroupes)
        if (g.Nom == ANom)
            return g;
    throw std::runtime_error("groupe absent : " + ANom);
}

} // namespace

TEST(DeclarationProjet, NomsDeRessource) {
    struct Cas {
        const char* fichier;
        const char* instance;
        const char* nom;
    };
    const Cas cas[] = {
        {"images\\icone-pdf.png", "Web", "WEB_IMAGES_ICONE_MOINS_PDF_PNG"},
        {"declarationProjets_webespaces.json", "Web", "WEB_DECLARATIONPROJETS_WEBESPACES_JSON"},
        {"declarationProjets_WebAdminServeurHttp.json", "Web", "WEB_DECLARATIONPROJETS_WEBADMINSERVEURHTTP_JSON"},
        {"a+b-c.min.js", "Web", "WEB_A_PLUS_B_MOINS_C_MIN_JS"},
        {"wwwroot\\espace\\js\\x.js", "Web", "WEB_ESPACE_JS_X_JS"},
        {"lib\\wwwroot\\y.css", "Autre", "AUTRE_LIB_Y_CSS"},
        // Only the instance's case goes: "+" and "-" are replaced after the upper-casing.
        {"Fichier-+.Js", "web", "WEB_FICHIER_MOINS__PLUS__JS"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TDeclarationProjetHttp::GetNomRC(c.fichier, c.instance), c.nom) << c.fichier;
}

TEST(DeclarationProjet, EnveloppeDeModule) {
    struct Cas {
        const char* contenu;
        bool prod;
        const char* attendu;
    };
    const Cas cas[] = {
        {"var a;", true, "QV.fModule({f:function(exports,require,module,global){var a;},fn:'espace/js/a.js'});"},
        {"var a;", false,
         "QV.fModule({f:function(exports,require,module,global){'use strict';var a;\r\n},fn:'espace/js/a.js'});"},
        {"\"use strict\";var a;", false,
         "QV.fModule({f:function(exports,require,module,global){\"use strict\";var a;\r\n},fn:'espace/js/a.js'});"},
        // Only the exact double-quoted directive counts as present.
        {"'use strict';", false,
         "QV.fModule({f:function(exports,require,module,global){'use strict';'use strict';\r\n},fn:'espace/js/a.js'});"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TDeclarationProjetHttp::ConstruireChaineFichier(c.contenu, "espace\\js\\a.js", c.prod), c.attendu)
            << c.contenu << " " << c.prod;
}

TEST(DeclarationProjet, ImagesDesFeuillesDeStyle) {
    const std::string css = ".a{background:url(\"FichiersRessource/Icone-PDF.png\")}\n"
                            ".b{cursor:url(\"../fichiersressource/Fl%C3%A8che.cur\"),auto}\n"
                            ".c{background:url(\"FichiersRessource/photo.gif\")}\n"
                            ".d{background:url('FichiersRessource/simple.png')}\n"
                            ".e{background:url(\"FichiersRessource/mon%20image.PNG\")}\n";
    std::vector<std::pair<std::string, std::string>> vus;
    const TypeEnsemble<std::string> r = TOutilsRechercheProjetHttp::RechercheRessourcesDll(
        css, [&](const std::string& n, const std::string& e) { vus.emplace_back(n, e); });
    EXPECT_EQ(r.EnTableau(), (std::vector<std::string>{"flèche.cur", "icone-pdf.png", "mon image.png"}));
    // The callback gets the lower-cased name as written, not decoded.
    EXPECT_EQ(vus, (std::vector<std::pair<std::string, std::string>>{
                       {"icone-pdf", "png"}, {"mon%20image", "png"}, {"fl%c3%a8che", "cur"}}));
    EXPECT_EQ(TOutilsRechercheProjetHttp::RechercheRessourcesDll("sans image").Count(), 0);
}

TEST(DeclarationProjet, ClientIntact) {
    const TRefPaquet paquet = essai::PaquetClientEssai();
    TypeListe<std::string> erreurs;
    const TDeclarationEmbarquee d = TDeclarationEmbarquee::Lire(*paquet, "Essai", &erreurs);
    EXPECT_TRUE(d.Lue);
    EXPECT_EQ(Lignes(erreurs), std::vector<std::string>{});
    EXPECT_EQ(d.CheminCssRegroupement, "espace\\css\\");
    ASSERT_EQ(d.Requires.size(), 4u);
    EXPECT_EQ(d.Requires[0].CRC32, CrcFichierEssai("espace/js/outils.js"));
    EXPECT_EQ(d.RequiresManquants.Count(), 0);

    // Version tags of the other files: the protected form of their packed checksum.
    EXPECT_EQ(d.RessourcesExistantes, (std::map<std::string, std::string>{
                                          {"images\\photo.png", TProtectionCRCFichierRessource::CalculerCRC32Protege(
                                                                    CrcFichierEssai("images/photo.png"))},
                                          {"lib\\externe.js", TProtectionCRCFichierRessource::CalculerCRC32Protege(
                                                                  CrcFichierEssai("lib/externe.js"))},
                                      }));
    EXPECT_EQ(d.RessourcesDll.EnTableau(), (std::vector<std::string>{"flèche.cur", "icone-essai.png"}));

    ASSERT_EQ(d.Espaces.size(), 1u);
    const TypeEspaceDeclare& e = d.Espaces[0];
    EXPECT_EQ(e.Nom, "Essai");
    EXPECT_EQ(e.Numero, 7u);
    EXPECT_FALSE(e.EspaceMobile);
    const TypeGroupeDeclare& principal = Groupe(e.GroupesJS, "principal");
    EXPECT_FALSE(principal.Defer);
    EXPECT_EQ(principal.Fichiers, (std::vector<std::string>{"espace\\js\\outils.js", "espace\\js\\principal.js"}));
    const TypeGroupeDeclare& tardif = Groupe(e.GroupesJS, "tardif");
    EXPECT_TRUE(tardif.Defer);
    EXPECT_FALSE(tardif.EstPreDefer);
    EXPECT_EQ(tardif.NomPreDefer, "pre");
    EXPECT_EQ(tardif.FichiersVirtuels, std::vector<std::string>{"traductions.js"});
    EXPECT_EQ(Groupe(e.GroupesCSS, "default").Fichiers, std::vector<std::string>{"espace\\css\\style.css"});
    EXPECT_EQ(e.ListeFichiersJS.EnTableau(), (std::vector<std::string>{"differe", "outils", "principal"}));

    // The packed files are found by their declared names, their bytes as on disk.
    const auto photo = LireRessourceWeb(*paquet, "images\\photo.png");
    ASSERT_TRUE(photo);
    EXPECT_EQ(Crc32FichierWeb(*photo), CrcFichierEssai("images/photo.png"));
}

TEST(DeclarationProjet, ClientCasseDonneSesLignesDErreur) {
    const TRefPaquet paquet = essai::PaquetClientEssai();
    TypeListe<std::string> erreurs;
    const TDeclarationEmbarquee d = TDeclarationEmbarquee::Lire(*paquet, "EssaiCasse", &erreurs);
    EXPECT_EQ(Lignes(erreurs), (std::vector<std::string>{
                                   "Erreur pré-compilation : principal.js : ligne 3",
                                   "Fichier corrompus : espace\\js\\outils.js",
                                   "Essai fichier js d'ordre 5 non trouvé",
                                   "Essai fichier css d'ordre 9 non trouvé",
                               }));
    EXPECT_EQ(d.RequiresManquants.EnTableau(), std::vector<std::string>{"espace\\js\\absent.js"});
    const TypeEspaceDeclare& e = d.Espaces.at(0);
    // The corrupted file is still served; the one without a resource leaves the script group only;
    // the out-of-range position is skipped and the positions after it kept.
    EXPECT_EQ(Groupe(e.GroupesJS, "principal").Fichiers,
              (std::vector<std::string>{"espace\\js\\outils.js", "espace\\js\\principal.js"}));
    EXPECT_TRUE(e.ListeFichiersJS.Contient("absent"));
    EXPECT_EQ(Groupe(e.GroupesCSS, "style").Fichiers,
              (std::vector<std::string>{"espace\\css\\style.css", "espace\\js\\absent.js"}));
    EXPECT_EQ(Groupe(e.GroupesJS, "tardif").Fichiers, std::vector<std::string>{"espace\\js\\differe.js"});

    // Without a list nothing is reported, and the same is read.
    const TDeclarationEmbarquee muette = TDeclarationEmbarquee::Lire(*paquet, "EssaiCasse", nullptr);
    EXPECT_EQ(Groupe(muette.Espaces.at(0).GroupesJS, "principal").Fichiers, Groupe(e.GroupesJS, "principal").Fichiers);
}

TEST(DeclarationProjet, DeclarationAbsenteOuIllisible) {
    TypeListe<std::string> erreurs;
    const TDeclarationEmbarquee d = TDeclarationEmbarquee::Lire(*essai::PaquetClientEssai(), "Absent", &erreurs);
    EXPECT_FALSE(d.Lue);
    EXPECT_EQ(Lignes(erreurs), std::vector<std::string>{"PROD : Fichier source declarationProjets_Absent.json non trouvé"});

    struct Cas {
        std::string texte;
        bool lue;
        size_t nombreRequires;
    };
    const Cas cas[] = {
        {"{\"requires\":[", false, 0},
        {"[]", false, 0},
        // A member of the wrong type ends the reading; what came before it is kept.
        {"\xEF\xBB\xBF{\"requires\":[{\"n\":\"a.js\",\"c\":1}],\"ressources\":\"x\",\"espaces\":[]}", true, 1},
    };
    for (const Cas& c : cas) {
        const TRefPaquet p = TPaquetRessources::DepuisOctets(TPaquetRessources::Empaqueter(
            {{CGenreRcData, "WEB_DECLARATIONPROJETS_X_JSON", 0, std::vector<uint8_t>(c.texte.begin(), c.texte.end())}}));
        TypeListe<std::string> e;
        const TDeclarationEmbarquee r = TDeclarationEmbarquee::Lire(*p, "X", &e);
        EXPECT_EQ(r.Lue, c.lue) << c.texte;
        EXPECT_EQ(r.Requires.size(), c.nombreRequires) << c.texte;
        EXPECT_EQ(e.Count(), 0) << c.texte;
    }
}

// The build's packer writes the same resources as the packing the tests use.
TEST(DeclarationProjet, EmpaqueteurDuBuild) {
    namespace fs = std::filesystem;
    fs::path empaqueteur;
    for (fs::path p = fs::read_symlink("/proc/self/exe").parent_path(); p.has_relative_path(); p = p.parent_path())
        if (fs::exists(p / "tools" / "qv_empaqueteur")) {
            empaqueteur = p / "tools" / "qv_empaqueteur";
            break;
        }
    if (empaqueteur.empty())
        GTEST_SKIP() << "packer not built";
    const std::string dossier = essai::DossierClientEssai();
    const fs::path sortie = fs::temp_directory_path() / ("client_essai_" + std::to_string(::getpid()) + ".paquet");
    const std::string commande = "'" + empaqueteur.string() + "' web '" + sortie.string() + "' Essai '" + dossier +
                                 "' '" + dossier + "/declarationProjets_Essai.json'";
    ASSERT_EQ(std::system(commande.c_str()), 0) << commande;
    const TRefPaquet paquet = TPaquetRessources::DepuisFichier(sortie.string());
    fs::remove(sortie);
    TypeListe<std::string> erreurs;
    const TDeclarationEmbarquee d = TDeclarationEmbarquee::Lire(*paquet, "Essai", &erreurs);
    EXPECT_TRUE(d.Lue);
    EXPECT_EQ(Lignes(erreurs), std::vector<std::string>{});
    EXPECT_EQ(d.Requires.at(1).CRC32, CrcFichierEssai("espace/js/principal.js"));
    EXPECT_EQ(paquet->Nombre(), 7u); // six files and the declaration
}
