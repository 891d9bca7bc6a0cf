// The web projects of a server over the packed test client: a space's page tags, the files by URL
// with their version tags and contents, the production switch and the pending load errors.
#include "web-server/project/ConteneurProjetsHttp.h"

#include "ClientEssai.h"
#include "CommunProduits/base/ValeursSimples.h"
#include "web-server/project/DeclarationProjet.h"
#include "web-server/project/OptionsFichiersInternet.h"
#include "web-server/project/ProtectionCRC.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace qv;

namespace {

const std::string BOM = "\xEF\xBB\xBF";

std::string FichierEssai(const std::string& ARelatif) {
    std::ifstream f(essai::DossierClientEssai() + "/" + ARelatif, std::ios::binary);
    std::string r{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    EXPECT_FALSE(r.empty()) << ARelatif;
    return r;
}

std::string Tag(const std::string& ATexte) {
    return TProtectionCRCFichierRessource::CalculerCRC32Protege(TMethodesMathematique::Crc32_Old(ATexte));
}

std::string Lire(const std::unique_ptr<TFlux>& AFlux) {
    if (!AFlux)
        return "<null>";
    std::string r(static_cast<size_t>(AFlux->GetTaille()), '\0');
    AFlux->SetPosition(0);
    r.resize(AFlux->Lire(r.data(), r.size()));
    return r;
}

TPaquetRessources::TEntree EntreeWeb(const std::string& ANom, const std::string& AContenu) {
    return {CGenreRcData, TDeclarationProjetHttp::GetNomRC(ANom, CInstanceRessourcesWeb), 0,
            std::vector<uint8_t>(AContenu.begin(), AContenu.end())};
}

TBlocTraductionRacineHttp Catalogue() {
    TBlocTraductionRacineHttp b;
    b.Ajouter("differe", "plus", "Plus tard");
    return b;
}

class ConteneurProjets : public ::testing::Test {
protected:
    void SetUp() override {
        OptionsCommunProduitsFichiersInternet = {};
        Traductions = Creer<TImplFichierVirtuelTraductions>(Catalogue, true);
        Paquet = essai::PaquetClientEssaiAvecImages();
    }
    void TearDown() override { OptionsCommunProduitsFichiersInternet = {}; }

    std::unique_ptr<TProjetHttpProd> Production(bool AAvecRegroupements, const std::string& AInstance = "Essai") {
        return std::make_unique<TProjetHttpProd>(AInstance, AAvecRegroupements,
                                                 TFichiersVirtuelsProjetHttp{Traductions}, Paquet);
    }
    std::string TagTraductions() {
        return Traductions->GetCRC(7, "essai", TypeEnsemble<std::string>::CreerDepuisValeurs({"differe", "outils", "principal"}));
    }

    TRef<TImplFichierVirtuelTraductions> Traductions;
    TRefPaquet Paquet;
    TConteneurProjetsHttp Conteneur;
};

TEST_F(ConteneurProjets, BalisesDeLaPageAvecRegroupements) {
    Conteneur.AjouterProjet("Essai", Production(true), true);
    EXPECT_EQ(Conteneur.MessageErreursChargement(false), "");

    const std::string outils = FichierEssai("espace/js/outils.js");
    const std::string principal = FichierEssai("espace/js/principal.js");
    const std::string tagPrincipal = Tag(outils + ";\r\n" + principal + ";\r\n");
    const std::string tagPre = Tag(outils + ";\r\n");
    const std::string tagTardif = Tag(FichierEssai("espace/js/differe.js") + ";\r\n");
    const std::string tagStyle = Tag(FichierEssai("espace/css/style.css") + "\r\n");

    EXPECT_EQ(Conteneur.ConstruireHtmlCss("Essai"),
              "<link rel=\"stylesheet\" type=\"text/css\" href=\"E_7_C_" + tagStyle +
                  "_L_1036/espace/css/essai.css\">\r\n");
    // The pre-deferred group reaches the page only in front of the group attached to it.
    EXPECT_EQ(Conteneur.ConstruireHtmlJs("ESSAI", true, "fr", "N0NCE"),
              "<script src=\"E_7_C_" + tagPrincipal + "_L_1036/essai_principal.js\"></script>\r\n"
              "<script nonce=\"N0NCE\">\r\n(function(){\r\n"
              "const {deferLoadingScript} = require('deferLoadingScript.js')\r\n"
              "deferLoadingScript.add ('tardif', ['E_7_C_" + tagPre + "_L_1036/essai_pre.js','E_7_C_" +
                  TagTraductions() + "_L_1036/traductions.js','E_7_C_" + tagTardif +
                  "_L_1036/essai_tardif.js']);\r\n"
              "}())\r\n</script>\r\n");
    EXPECT_EQ(Conteneur.ConstruireHtmlJs("essai", false, "fr", "N0NCE"),
              "<script src=\"E_7_C_" + tagPrincipal + "_L_1036/essai_principal.js\"></script>\r\n");
    EXPECT_EQ(Conteneur.ConstruireHtmlJs("inconnu", true, "fr", "N"), "");
    EXPECT_EQ(Conteneur.ConstruireHtmlCss("inconnu"), "");

    EXPECT_EQ(Conteneur.GetListeGroupesJS("Essai", false).EnTableau(), std::vector<std::string>{"principal"});
    EXPECT_EQ(Conteneur.GetListeGroupesJS("Essai", true).EnTableau(),
              (std::vector<std::string>{"principal", "pre", "tardif"}));
    EXPECT_EQ(Conteneur.NumeroEspaceDeNom("ESSAI"), 7u);
    EXPECT_EQ(Conteneur.NomEspaceDeNumero(7), "essai");
    EXPECT_EQ(Conteneur.NomEspaceDeNumero(3), "");
}

TEST_F(ConteneurProjets, FichiersParUrlAvecRegroupements) {
    Conteneur.AjouterProjet("Essai", Production(true), true);
    const std::string outils = FichierEssai("espace/js/outils.js");
    const std::string principal = FichierEssai("espace/js/principal.js");
    const std::string photo = FichierEssai("images/photo.png");
    const std::string tagPhoto = TProtectionCRCFichierRessource::CalculerCRC32Protege(
        Crc32FichierWeb(std::span(reinterpret_cast<const uint8_t*>(photo.data()), photo.size())));
    const std::string module = TDeclarationProjetHttp::ConstruireChaineFichier(
        Traductions->GetContenu(7, "essai", TypeEnsemble<std::string>::CreerDepuisValeurs({"differe", "outils", "principal"})),
        "Traductions.js", false);

    struct Cas {
        uint32_t espace;
        const char* url;
        bool existe;
        std::string tag;
        std::string contenu;
    };
    const Cas cas[] = {
        {7, "essai_principal.js", true, "", BOM + outils + ";\r\n" + principal + ";\r\n"},
        {7, "ESSAI_PRE.JS", true, "", "<null>"}, // the grouped URLs are lower case
        {7, "essai_pre.js", true, "", BOM + outils + ";\r\n"},
        {7, "espace\\css\\essai.css", true, "", BOM + FichierEssai("espace/css/style.css") + "\r\n"},
        {7, "Traductions.js", true, "", BOM + module},
        {7, "autre_principal.js", false, "", "<null>"},
        {7, "essai_inconnu.js", false, "", "<null>"},
        // Single files of a grouping space are not served; the project's own files are.
        {7, "espace\\js\\outils.js", false, "", "<null>"},
        {7, "images\\photo.png", true, tagPhoto, photo},
        {3, "Lib\\Externe.js", true,
         TProtectionCRCFichierRessource::CalculerCRC32Protege(
             Crc32FichierWeb(std::span(reinterpret_cast<const uint8_t*>(FichierEssai("lib/externe.js").data()),
                                       FichierEssai("lib/externe.js").size()))),
         FichierEssai("lib/externe.js")},
        {3, "essai_principal.js", false, "", "<null>"},
    };
    for (const Cas& c : cas) {
        std::string tag = "avant";
        EXPECT_EQ(Conteneur.ExisteFichierDUrl(c.espace, c.url, tag), c.existe) << c.url;
        EXPECT_EQ(tag, c.tag) << c.url;
        EXPECT_EQ(Conteneur.ExisteFichierDUrl(c.espace, c.url), c.existe) << c.url;
        EXPECT_EQ(Lire(Conteneur.GetStreamDUrl(c.espace, c.url)), c.contenu) << c.url;
    }
    // Without a space, every space of every active project is asked.
    EXPECT_EQ(Lire(Conteneur.GetStreamDUrl("essai_pre.js")), BOM + outils + ";\r\n");

    // Grouped texts are built once per group and kind, and served again from the cache.
    auto* espace = dynamic_cast<TEspaceHttpProd*>(Conteneur.GetEspace("essai"));
    ASSERT_NE(espace, nullptr);
    const size_t enCache = espace->NombreGroupesEnCache();
    EXPECT_GE(enCache, 1u);
    const std::string groupe = Lire(Conteneur.GetStreamDUrl("essai_pre.js"));
    EXPECT_EQ(Lire(Conteneur.GetStreamDUrl("essai_pre.js")), groupe);
    EXPECT_EQ(espace->NombreGroupesEnCache(), enCache);
    Conteneur.ArreterServeur();
    EXPECT_EQ(espace->NombreGroupesEnCache(), 0u);
    EXPECT_EQ(Lire(Conteneur.GetStreamDUrl("essai_pre.js")), groupe);
    EXPECT_EQ(espace->NombreGroupesEnCache(), 1u);
}

TEST_F(ConteneurProjets, SansRegroupementChaqueFichierEstNomme) {
    Conteneur.AjouterProjet("Essai", Production(false), true);
    const std::string p = "_L_1036/";
    EXPECT_EQ(Conteneur.ConstruireHtmlCss("essai"),
              "<link rel=\"stylesheet\" type=\"text/css\" href=\"E_7_C_" + p + "espace/css/style.css\">\r\n");
    EXPECT_EQ(Conteneur.ConstruireHtmlJs("essai", true, "fr", "N"),
              "<script src=\"E_7_C_" + p + "espace/js/outils.js\"></script>\r\n"
              "<script src=\"E_7_C_" + p + "espace/js/principal.js\"></script>\r\n"
              "<script nonce=\"N\">\r\n(function(){\r\n"
              "const {deferLoadingScript} = require('deferLoadingScript.js')\r\n"
              "deferLoadingScript.add ('tardif', ['E_7_C_" + p + "espace/js/outils.js','E_7_C_" + TagTraductions() +
                  p + "traductions.js','E_7_C_" + p + "espace/js/differe.js']);\r\n"
              "}())\r\n</script>\r\n");
    EXPECT_TRUE(Conteneur.ExisteFichierDUrl(7, "Espace\\JS\\Outils.js"));
    EXPECT_FALSE(Conteneur.ExisteFichierDUrl(7, "essai_principal.js"));
    EXPECT_EQ(Lire(Conteneur.GetStreamDUrl(7, "espace\\js\\outils.js")), BOM + FichierEssai("espace/js/outils.js"));
}

TEST_F(ConteneurProjets, TraductionsInactivesJamaisServies) {
    Traductions = Creer<TImplFichierVirtuelTraductions>(TFonctionCreationBlocTraduction(), true);
    Conteneur.AjouterProjet("Essai", Production(true), true);
    EXPECT_FALSE(Conteneur.ExisteFichierDUrl(7, "traductions.js"));
    EXPECT_EQ(Lire(Conteneur.GetStreamDUrl(7, "traductions.js")), "<null>");
    // Still named by its group, without a tag.
    EXPECT_NE(Conteneur.ConstruireHtmlJs("essai", true, "fr", "N").find("'E_7_C__L_1036/traductions.js'"),
              std::string::npos);
}

TEST_F(ConteneurProjets, ImagesDuProgramme) {
    Conteneur.AjouterProjet("Essai", Production(true), true);
    TProjetHttp* p = Conteneur.GetProjet("Essai");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Lire(p->GetRessourceDUrl("FichiersRessource\\Icone-Essai.png")), FichierEssai("images/photo.png"));
    EXPECT_EQ(Lire(Conteneur.GetStreamDUrl("FichiersRessource\\icone-essai.png")), FichierEssai("images/photo.png"));
    EXPECT_EQ(Lire(p->GetRessourceDUrl("FichiersRessource\\flèche.cur")), std::string("\0\0\2\0\1\0", 6));
    // Not listed by the declaration, or listed without a picture.
    EXPECT_EQ(Lire(p->GetRessourceDUrl("FichiersRessource\\photo.png")), "<null>");
    EXPECT_EQ(Lire(p->GetRessourceDUrl("images\\autre.png")), "<null>");
}

TEST_F(ConteneurProjets, LignesDErreurDuChargement) {
    Conteneur.AjouterProjet("EssaiCasse", Production(true, "EssaiCasse"), true);
    Conteneur.AjouterProjet("Absent", Production(true, "Absent"), true);
    EXPECT_EQ(Conteneur.MessageErreursChargement(false),
              "Erreur pré-compilation : principal.js : ligne 3\r\n"
              "Fichier corrompus : espace\\js\\outils.js\r\n"
              "Essai fichier js d'ordre 5 non trouvé\r\n"
              "Essai fichier css d'ordre 9 non trouvé\r\n\r\n"
              "PROD : Fichier source declarationProjets_Absent.json non trouvé\r\n\r\n");
    EXPECT_EQ(Conteneur.ErreursChargement().size(), 2u);
    // In production the page's script stays empty and the errors pending.
    EXPECT_EQ(Conteneur.ConstruireScriptJSErreursProjet(), "");
    EXPECT_EQ(Conteneur.MessageErreursChargement(true).empty(), false);
    EXPECT_EQ(Conteneur.MessageErreursChargement(false), "");

    // The file without a resource stays out of the script group, the corrupted one is served.
    const std::string outils = FichierEssai("espace/js/outils.js");
    const std::string principal = FichierEssai("espace/js/principal.js");
    EXPECT_EQ(Lire(Conteneur.GetStreamDUrl(7, "essai_principal.js")), BOM + outils + ";\r\n" + principal + ";\r\n");
    EXPECT_TRUE(Conteneur.GetEspace("essai")->ListeFichiersJS().Contient("absent"));
}

TEST_F(ConteneurProjets, EspaceMobileEtFichierManquant) {
    const std::string declaration = R"({"cheminCssRegroupement":"css\\",
        "requires":[{"n":"NamespaceQV.js","c":0},{"n":"js\\perdu.js","c":0},{"n":"js\\vide.js","c":0}],
        "espaces":[{"nom":"Mobile","numero":2,"espaceMobile":true,
                    "groupesJS":[{"nom":"DEFAULT","require":[0,1,2,3]}]}]})";
    std::vector<TPaquetRessources::TEntree> entrees{EntreeWeb("declarationProjets_M.json", declaration),
                                                    EntreeWeb("NamespaceQV.js", "var QV={};"),
                                                    EntreeWeb("js\\vide.js", "")};
    // The declared checksums are those of the packed bytes, except for the empty file.
    auto paquet = TPaquetRessources::DepuisOctets(TPaquetRessources::Empaqueter(entrees));
    Conteneur.AjouterProjet("M", std::make_unique<TProjetHttpProd>("M", true, TFichiersVirtuelsProjetHttp{}, paquet), true);
    EXPECT_EQ(Conteneur.MessageErreursChargement(true),
              "Fichier corrompus : NamespaceQV.js\r\n"
              "Fichier corrompus : js\\vide.js\r\n"
              "Mobile fichier js d'ordre 3 non trouvé\r\n\r\n");
    // The default group is the space's own name; the empty file adds nothing, the missing one is
    // out of the group but its base name is known.
    EXPECT_EQ(Lire(Conteneur.GetStreamDUrl(2, "mobile.js")), BOM + "var QV={};\r\nQV.estMobile=true;;\r\n");
    EXPECT_EQ(Conteneur.GetEspace("mobile")->ListeFichiersJS().EnTableau(),
              (std::vector<std::string>{"NamespaceQV", "perdu", "vide"}));
    EXPECT_EQ(Conteneur.ConstruireHtmlJs("mobile", true, "fr", "N"),
              "<script src=\"E_2_C_" + Tag("var QV={};\r\nQV.estMobile=true;;\r\n") +
                  "_L_1036/mobile.js\"></script>\r\n");
}

TEST(EspaceHttp, NomsDeGroupeEtUrls) {
    for (const char* nom : {"", " default ", "DEFAULT", "\tDefault\r\n"})
        EXPECT_EQ(TEspaceHttp::NomGroupeNormalise(nom), "default") << nom;
    EXPECT_EQ(TEspaceHttp::NomGroupeNormalise(" Agenda "), "agenda");
    EXPECT_EQ(TEspaceHttp::UrlDeChemin("Espace\\CSS\\Essai.css"), "espace/css/essai.css");
}

// A development project of the tests: one space of the given number, and load errors on demand.
class TProjetDev : public TProjetHttp {
public:
    TProjetDev(uint32_t ANumero, std::vector<std::string> AErreurs, bool* ALibere = nullptr)
        : TProjetHttp({}, TPaquetRessources::Vide()), FNumero(ANumero), FErreurs(std::move(AErreurs)),
          FLibere(ALibere) {
        FEstProjetProd = false;
    }
    ~TProjetDev() override {
        if (FLibere)
            *FLibere = true;
    }
    void Construire(TypeListe<std::string>* AErreurs) override {
        ++Constructions;
        FInitialise = true;
        FRequiresParEspace["essai"] = std::make_unique<TEspaceHttpProd>("essai", FNumero, false, true,
                                                                        TFichiersVirtuelsProjetHttp{},
                                                                        TPaquetRessources::Vide());
        FNomParNumero[FNumero] = "essai";
        for (const std::string& e : FErreurs)
            AErreurs->Ajouter(e);
    }
    void ActualiserEspace(const std::string& ANomEspace, TypeListe<std::string>* AErreurs) override {
        Actualisations.push_back(ANomEspace);
        AErreurs->Ajouter("rechargé");
    }
    bool ExisteRessourceDUrl(const std::string&, std::string& ACRC32) override {
        ACRC32.clear();
        return false;
    }
    std::unique_ptr<TFlux> GetRessourceDUrl(const std::string&) override { return nullptr; }
    bool ProjetValide() override { return FInitialise; }

    int Constructions = 0;
    std::vector<std::string> Actualisations;

private:
    uint32_t FNumero;
    std::vector<std::string> FErreurs;
    bool* FLibere;
    bool FInitialise = false;
};

TEST_F(ConteneurProjets, InterrupteurDeProduction) {
    Conteneur.AjouterProjet("Essai", Production(true), true);
    Conteneur.AjouterProjet("Essai", std::make_unique<TProjetDev>(9, std::vector<std::string>{}), true);
    Conteneur.AjouterProjet("Seul", std::make_unique<TProjetDev>(11, std::vector<std::string>{}), true);
    EXPECT_TRUE(Conteneur.ExisteProjet("Essai", true));
    EXPECT_TRUE(Conteneur.ExisteProjet("Essai", false));
    EXPECT_FALSE(Conteneur.ExisteProjet("Seul", true));

    Conteneur.SetEnProduction(true);
    EXPECT_EQ(Conteneur.GetEspace("essai")->Numero(), 7u);
    EXPECT_TRUE(Conteneur.GetProjet("Essai")->EstProjetProd());
    EXPECT_TRUE(Conteneur.ExisteFichierDUrl(11, "essai.js")) << "a development project alone stays active";
    EXPECT_FALSE(Conteneur.ExisteFichierDUrl(9, "essai.js"));

    Conteneur.SetEnProduction(false);
    EXPECT_EQ(Conteneur.GetEspace("essai")->Numero(), 9u);
    EXPECT_FALSE(Conteneur.GetProjet("Essai")->EstProjetProd());
    EXPECT_TRUE(Conteneur.GetProjet("Seul") != nullptr);
    EXPECT_TRUE(Conteneur.ExisteFichierDUrl(11, "essai.js"));
    EXPECT_FALSE(Conteneur.ExisteFichierDUrl(7, "essai_principal.js"));
    EXPECT_EQ(Conteneur.ConstruireHtmlCss("essai"), "") << "the development space has no style group";

    // The same key replaces (and frees) the earlier project.
    bool libere = false;
    Conteneur.AjouterProjet("Seul", std::make_unique<TProjetDev>(12, std::vector<std::string>{}, &libere), true);
    Conteneur.AjouterProjet("Seul", std::make_unique<TProjetDev>(13, std::vector<std::string>{}), true);
    EXPECT_TRUE(libere);
    Conteneur.AjouterProjet("Nul", nullptr, true);
    EXPECT_FALSE(Conteneur.ExisteProjet("Nul", true));
}

TEST_F(ConteneurProjets, ErreursDuDeveloppementDansLaPage) {
    Conteneur.AjouterProjet("Dev", std::make_unique<TProjetDev>(9, std::vector<std::string>{"a \"b\" c\\d"}), true);
    Conteneur.SetEnProduction(false);
    EXPECT_EQ(Conteneur.ConstruireScriptJSErreursProjet(), "assert(false, \"a \\\"b\\\" c\\\\d\\n\\n\");");
    EXPECT_TRUE(Conteneur.ErreursChargement().empty()) << "the page consumes them";
    EXPECT_EQ(Conteneur.ConstruireScriptJSErreursProjet(), "");
}

TEST_F(ConteneurProjets, ActualisationSelonLesOptions) {
    auto dev = std::make_unique<TProjetDev>(9, std::vector<std::string>{"ligne"});
    TProjetDev& projet = *dev;
    Conteneur.AjouterProjet("Dev", std::move(dev), false);
    EXPECT_EQ(projet.Constructions, 0) << "a development project is loaded only when asked";
    std::vector<std::pair<std::string, std::string>> messages;
    Conteneur.SetCallbackMessage([&](const std::string& t, const std::string& m) { messages.emplace_back(t, m); });

    // Production: the switch only.
    TConteneurProjetsHttp::GererActualisationProjetSelonOptionsDyn(Conteneur, "Dev", "essai");
    EXPECT_TRUE(Conteneur.EnProduction());
    EXPECT_EQ(projet.Constructions, 0);

    OptionsCommunProduitsFichiersInternet.ActiverLectureRessource = false;
    OptionsCommunProduitsFichiersInternet.ActualisationProjetSurRechargement = true;
    TConteneurProjetsHttp::GererActualisationProjetSelonOptionsDyn(Conteneur, "Dev", "essai");
    EXPECT_FALSE(Conteneur.EnProduction());
    EXPECT_EQ(projet.Constructions, 1);
    EXPECT_FALSE(projet.AvecFichiersProd() == false) << "InclureFichiersDebug off: production files";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::make_pair(std::string("Erreur Projet DEBUG"), std::string("ligne\r\n\r\n")));

    OptionsCommunProduitsFichiersInternet.InclureFichiersDebug = true;
    TConteneurProjetsHttp::GererActualisationProjetSelonOptionsDyn(Conteneur, "Dev", "Essai");
    EXPECT_EQ(projet.Actualisations, std::vector<std::string>{"Essai"});
    EXPECT_FALSE(projet.AvecFichiersProd());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].second, "ligne\r\n\r\nEspace Essai:\r\nrechargé\r\n\r\n") << "errors stay pending";
}

TEST_F(ConteneurProjets, ArretDuServeurVideLesCaches) {
    int constructions = 0;
    Traductions = Creer<TImplFichierVirtuelTraductions>(
        [&] {
            ++constructions;
            return Catalogue();
        },
        true);
    Conteneur.AjouterProjet("Essai", Production(true), true);
    Lire(Conteneur.GetStreamDUrl(7, "traductions.js"));
    Lire(Conteneur.GetStreamDUrl(7, "traductions.js"));
    EXPECT_EQ(constructions, 1);
    Conteneur.ArreterServeur();
    Lire(Conteneur.GetStreamDUrl(7, "traductions.js"));
    EXPECT_EQ(constructions, 2);
    EXPECT_NE(Conteneur.GetEspace("essai"), nullptr) << "the container stays usable";
}

} // namespace
