#include "CommunProduits/base/PersistanceParametres.h"
#include "CommunProduits/base/Registre.h"
#include "DossiersEssai.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;
using namespace qv::essai;
namespace fs = std::filesystem;

namespace {

class TPersistanceEssai : public TImplemente<TObjetInterfacable, IPersistanceParametresApplicatif> {
public:
    explicit TPersistanceEssai(TypeNiveauDossierSpecial ANiveau) : FNiveau(ANiveau) {}
    TDocumentXml& GetDocument() override { return FDocument; }
    TypeVersion GetVersion() override { return {}; }
    bool GetCorrompu() override { return false; }
    void EcrireFichier() override {}
    void LireFichier() override {}
    TNoeudXml GetNodeRoot() override { return FDocument.Racine(); }
    bool AtteindreNoeud(const std::string&, TNoeudXml&, bool&, int32_t&) override { return false; }
    TNoeudXml AjouterNoeud(const std::string&, int32_t, bool) override { return {}; }
    void ReInitialiserDocument() override {}
    void EffacerCorruption() override {}
    TypeNiveauDossierSpecial GetNiveauDossierSpecial() override { return FNiveau; }

private:
    TypeNiveauDossierSpecial FNiveau;
    TDocumentXml FDocument;
};

class Modeles : public ::testing::Test {
protected:
    Modeles() {
        EcrireChaineRegistre(TypeRacineRegistre::Machine, CCleSurchargeRepertoires, CSurchargeDonneesCommunes,
                             FDossiers / "commun");
    }
    // The application at 2026.1 (its second number's high byte).
    TRef<IInformationApplication> Information(TypeVersion AVersion = {2026, 256, 4}) {
        return Creer<TInformationApplication>("P", pvKalendra, GAI_ServeurHttp, std::move(AVersion), 1,
                                              FRANCE, meAucun);
    }
    TRef<TRecuperateurConfiguration> Recuperateur(TRef<IInformationApplication> AInformation) {
        return Creer<TRecuperateurConfiguration>(AInformation,
                                                 Creer<TDossierSpecial>(AInformation, nullptr, nullptr));
    }
    void Modele(const std::string& ANom, const std::string& AContenu) {
        EcrireFichier(FModeles + ANom, AContenu);
    }
    static std::string Document(const std::string& AMarque) {
        return "<ROOT><MARQUE>" + AMarque + "</MARQUE></ROOT>";
    }

    TEnvironnementDossiers FDossiers;
    const std::string FApplication = FDossiers / "commun/Vantrel/P/PONTREL/";
    const std::string FModeles = FApplication + "TOUTES VERSIONS/FR/Modeles/";
};

} // namespace

TEST(ListePersistance, UneParNiveau) {
    auto liste = Creer<TListePersistanceParametresApplicatif>();
    EXPECT_FALSE(liste->Persistance(NDS_Application));
    TRef<IPersistanceParametresApplicatif> application = Creer<TPersistanceEssai>(NDS_Application);
    TRef<IPersistanceParametresApplicatif> versionnee = Creer<TPersistanceEssai>(NDS_AppliVersionnee);
    liste->AjouterPersistance(application);
    liste->AjouterPersistance(versionnee);
    EXPECT_EQ(liste->Persistance(NDS_Application).Get(), application.Get());
    EXPECT_EQ(liste->Persistance(NDS_AppliVersionnee).Get(), versionnee.Get());
    EXPECT_FALSE(liste->Persistance(NDS_Produit));
    try {
        liste->AjouterPersistance(Creer<TPersistanceEssai>(NDS_Application));
        ADD_FAILURE() << "second store of a level accepted";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "Doublons non autorisés");
    }
    EXPECT_EQ(liste->Persistance(NDS_Application).Get(), application.Get());
    EXPECT_THROW(liste->AjouterPersistance(nullptr), EArgumentException);
}

TEST_F(Modeles, ModeleDeLaDerniereVersionAnterieure) {
    Modele("2025_1.mxcfg", Document("2025.1"));
    Modele("2026_0.mxcfg", Document("2026.0"));
    Modele("2026_1.mxcfg", Document("2026.1")); // the running version's own model
    Modele("x_1.mxcfg", Document("x"));
    Modele("2026_0_1.mxcfg", Document("trois"));
    Modele("2025-1.mxcfg", Document("tiret"));
    Modele("2026_0.xml", Document("extension"));
    fs::create_directories(FModeles + "2026_0.mxcfg.d");
    auto r = Recuperateur(Information());
    std::string nom;
    ASSERT_TRUE(r->TrouverModele(nom));
    EXPECT_EQ(nom, FModeles + "2026_0.mxcfg");
    auto document = r->RecupererConfiguration();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->Racine().Element("MARQUE").Texte(), "2026.0");
}

TEST_F(Modeles, ChoixDuModele) {
    struct Cas {
        std::vector<std::string> fichiers;
        const char* attendu; // "" when none is retained
    } cas[] = {
        {{"2025-1.mxcfg", "2024_9.mxcfg"}, "2025-1.mxcfg"}, // "-" separates too
        {{"2026_1.mxcfg", "2027_0.mxcfg"}, ""},             // not below the running version
        {{"2026.mxcfg", "-1_0.mxcfg", "2025_.mxcfg", "a_b.mxcfg"}, ""},
        {{"99999999999_0.mxcfg", "2025_3.MXCFG"}, "2025_3.MXCFG"},
        {{}, ""},
    };
    for (const auto& c : cas) {
        fs::remove_all(FModeles);
        for (const std::string& f : c.fichiers)
            Modele(f, Document(f));
        auto r = Recuperateur(Information());
        std::string nom;
        EXPECT_EQ(r->TrouverModele(nom), *c.attendu != 0) << c.attendu;
        if (*c.attendu) {
            EXPECT_EQ(nom, FModeles + c.attendu);
        }
        auto document = r->RecupererConfiguration();
        EXPECT_EQ(static_cast<bool>(document), *c.attendu != 0);
    }
    // Without application information the running version is empty: nothing is below it.
    Modele("2025_1.mxcfg", Document("x"));
    EXPECT_FALSE(Recuperateur(nullptr)->RecupererConfiguration());
}

TEST_F(Modeles, ModeleIllisibleNeDonneRien) {
    for (const char* contenu : {"<ROOT>", "<AUTRE/>", ""}) {
        Modele("2026_0.mxcfg", contenu);
        EXPECT_FALSE(Recuperateur(Information())->RecupererConfiguration()) << contenu;
    }
}

TEST_F(Modeles, EnregistrementDuModeleDeLaVersion) {
    auto r = Recuperateur(Information());
    EXPECT_EQ(r->DossierModeles(), FModeles);
    EXPECT_EQ(r->NomFichierModele(), FModeles + "2026_1.mxcfg");
    TDocumentXml document;
    document.CreerRacine("ROOT").AjouterElement("MARQUE").DefinirTexte("enregistré");
    r->EnregistrerConfiguration(document);
    TDocumentXml relu;
    ASSERT_TRUE(relu.ChargerFichier(FModeles + "2026_1.mxcfg").Reussi);
    EXPECT_EQ(relu.Racine().Element("MARQUE").Texte(), "enregistré");
    // The next version retrieves it.
    auto suivante = Recuperateur(Information({2027, 0}));
    auto recupere = suivante->RecupererConfiguration();
    ASSERT_TRUE(recupere);
    EXPECT_EQ(recupere->Racine().Element("MARQUE").Texte(), "enregistré");

    // Without application information the name is the folder alone: nothing is written, nothing raises.
    auto sans = Recuperateur(nullptr);
    EXPECT_EQ(sans->NomFichierModele(), FDossiers / "commun/Vantrel/TOUTES VERSIONS/Modeles/");
    EXPECT_NO_THROW(sans->EnregistrerConfiguration(document));
    // Without special folders: the root folder.
    EXPECT_EQ(Creer<TRecuperateurConfiguration>(Information(), nullptr)->DossierModeles(), "/");
}

TEST_F(Modeles, AnciensModelesDeplaces) {
    EcrireFichier(FApplication + "2025_1.mxcfg", Document("ancien 2025.1"));
    EcrireFichier(FApplication + "2026_0.mxcfg", Document("ancien 2026.0"));
    EcrireFichier(FApplication + "reglages.xcfg", "autre");
    fs::create_directories(FApplication + "dossier.mxcfg");
    Modele("2026_0.mxcfg", Document("nouveau 2026.0"));
    auto r = Recuperateur(Information());
    EXPECT_FALSE(fs::exists(FApplication + "2025_1.mxcfg"));
    EXPECT_FALSE(fs::exists(FApplication + "2026_0.mxcfg"));
    EXPECT_TRUE(fs::exists(FApplication + "reglages.xcfg"));
    EXPECT_TRUE(fs::is_directory(FApplication + "dossier.mxcfg"));
    EXPECT_EQ(LireFichier(FModeles + "2025_1.mxcfg"), Document("ancien 2025.1"));
    // The moved model replaces the one of the same name.
    EXPECT_EQ(LireFichier(FModeles + "2026_0.mxcfg"), Document("ancien 2026.0"));
}

TEST(ModificateurNomFichier, RemplacementDansLeNomSansExtension) {
    struct Cas {
        const char* ancien;
        const char* nouveau;
        const char* nom;
        const char* attendu;
    } cas[] = {
        {"Base", "Copie", "base_base.xml", "Copie_base.xml"},
        {"Base", "Copie", "maBASE.Base", "maCopie.Base"}, // not in the extension
        {"xml", "Copie", "base.xml", "base.xml"},
        {"Base", "", "base.xml", "base.xml"},
        {"Base", "Copie", "sans", "sans"},
        {"Base", "Copie", "base", "Copie"},
        {"", "Copie", "base.xml", "base.xml"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(Creer<TModificateurNomFichierStd>(c.ancien, c.nouveau)->ModifierNomFichier(c.nom),
                  c.attendu)
            << c.nom;
}
