#include "CommunProduits/base/DossierSpecial.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/Registre.h"
#include "DossiersEssai.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;
using namespace qv::essai;
namespace fs = std::filesystem;

namespace {

// Every test of this program works on temporary roots and registry trees: the application
// objects that other tests create derive their folders too, and must leave the machine alone.
class TEnvironnementGlobalDossiers : public ::testing::Environment {
public:
    void SetUp() override { FDossiers = std::make_unique<TEnvironnementDossiers>(); }
    void TearDown() override { FDossiers.reset(); }
    // A death test's child ends without TearDown and destroys the environments at exit: the folder
    // is the parent's, and stays.
    ~TEnvironnementGlobalDossiers() override {
        if (FDossiers)
            FDossiers->Abandonner();
    }

private:
    std::unique_ptr<TEnvironnementDossiers> FDossiers;
};
[[maybe_unused]] ::testing::Environment* const GEnvironnementDossiers =
    ::testing::AddGlobalTestEnvironment(new TEnvironnementGlobalDossiers);

using R = TypeRacineRegistre;

TRef<IInformationApplication> Information(TypeProduitVantrel AProduit = pvKalendra,
                                          TypeGenreApplicationVantrel AGenre = GAI_ServeurHttp,
                                          TypeVersion AVersion = {2026, 0, 1},
                                          TypePaysDistribution APays = FRANCE) {
    return Creer<TInformationApplication>("P", AProduit, AGenre, std::move(AVersion), 1, APays, meAucun);
}

std::string DossierProgramme() {
    return fs::path(CheminProgramme()).parent_path().string();
}

class DossierSpecial : public ::testing::Test {
protected:
    void Surcharger(const std::string& ANom, const std::string& AValeur) {
        EcrireChaineRegistre(R::Machine, CCleSurchargeRepertoires, ANom, AValeur);
    }
    TEnvironnementDossiers FDossiers;
};

} // namespace

TEST_F(DossierSpecial, DossiersParNiveau) {
    Surcharger(CSurchargeDonneesCommunes, FDossiers / "commun/");
    auto d = Creer<TDossierSpecial>(Information(), nullptr, nullptr);
    const std::string c = FDossiers / "commun/Vantrel/";
    struct Cas {
        TypeNiveauDossierSpecial niveau;
        std::string attendu;
    } cas[] = {
        {NDS_Societe, c},
        {NDS_Produit, c + "P/"},
        {NDS_Application, c + "P/PONTREL/"},
        {NDS_ApplicationCommun, c + "P/PONTREL/TOUTES VERSIONS/"},
        // The year equals the first number: the folder does not repeat it.
        {NDS_AppliVersionnee, c + "P/PONTREL/VERSION 2026-0/"},
    };
    for (const auto& k : cas) {
        EXPECT_EQ(d->Dossier(CRacineDonneesCommunes, k.niveau, 0, ""), k.attendu) << int(k.niveau);
        EXPECT_FALSE(fs::exists(k.attendu)) << "created without the option: " << k.attendu;
    }
    EXPECT_EQ(d->DossierApplication("AUTRE", CRacineDonneesCommunes, NDS_ApplicationCommun, 0, ""),
              c + "P/AUTRE/TOUTES VERSIONS/");
    // Country, sub-folder, creation.
    std::string pays =
        d->Dossier(CRacineDonneesCommunes, NDS_Application, CDossierAvecPays | CDossierCreer, "Modeles");
    EXPECT_EQ(pays, c + "P/PONTREL/FR/Modeles/");
    EXPECT_TRUE(fs::is_directory(pays));
}

TEST_F(DossierSpecial, DossierDeVersionAvecAnneeDEdition) {
    Surcharger(CSurchargeDonneesCommunes, FDossiers / "commun");
    // An old numbering: major 7 stands for 2007, and 512 >> 8 = 2.
    auto ancien =
        Creer<TDossierSpecial>(Information(pvOrvelle, GAI_Client, {7, 512, 3}, BELGIQUE), nullptr, nullptr);
    EXPECT_EQ(ancien->Dossier(CRacineDonneesCommunes, NDS_AppliVersionnee, CDossierAvecPays, ""),
              FDossiers / "commun/Vantrel/P/CLIENT/VERSION 7-2 (2007)/BE/");
    // No version: no year, "VERSION 0-0".
    auto vide = Creer<TDossierSpecial>(Information(pvKalendra, GAI_Client, {}), nullptr, nullptr);
    EXPECT_EQ(vide->Dossier(CRacineDonneesCommunes, NDS_AppliVersionnee, 0, ""),
              FDossiers / "commun/Vantrel/P/CLIENT/VERSION 0-0/");
}

TEST_F(DossierSpecial, RacinesEtSurcharges) {
    // Without overrides: the user's data and documents folders, and the temporary folder.
    fs::create_directories(FDossiers / "tmp");
    FDossiers.Definir("TMPDIR", FDossiers / "tmp");
    auto d = Creer<TDossierSpecial>(Information(), nullptr, nullptr);
    EXPECT_EQ(d->Dossier(CRacineDonneesCommunes, NDS_Societe, 0, ""), FDossiers / "donnees/Vantrel/");
    EXPECT_EQ(d->Dossier(CRacineDocuments, NDS_Societe, 0, ""), FDossiers / "documents/Vantrel/");
    EXPECT_EQ(d->Dossier(CRacineTemporaire, NDS_Produit, 0, ""), FDossiers / "tmp/Vantrel/P/");
    FDossiers.Definir("TMPDIR", std::nullopt);
    EXPECT_EQ(d->Dossier(CRacineTemporaire, NDS_Societe, 0, ""), "/tmp/Vantrel/");

    // The documents override only moves root 1; the value named by the program's folder wins over
    // the machine-wide one. Roots are read when the service is created.
    Surcharger(CSurchargeDocuments, FDossiers / "docs");
    Surcharger(CSurchargeDonneesCommunes, FDossiers / "machine");
    d = Creer<TDossierSpecial>(Information(), nullptr, nullptr);
    EXPECT_EQ(d->Dossier(CRacineDocuments, NDS_Societe, 0, ""), FDossiers / "docs/Vantrel/");
    EXPECT_EQ(d->Dossier(CRacineDonneesCommunes, NDS_Societe, 0, ""), FDossiers / "machine/Vantrel/");
    Surcharger(DossierProgramme(), FDossiers / "programme");
    Surcharger("/un/autre/dossier", FDossiers / "autre");
    d = Creer<TDossierSpecial>(Information(), nullptr, nullptr);
    EXPECT_EQ(d->Dossier(CRacineDonneesCommunes, NDS_Societe, 0, ""), FDossiers / "programme/Vantrel/");
    EXPECT_EQ(d->Dossier(CRacineDocuments, NDS_Societe, 0, ""), FDossiers / "docs/Vantrel/");

    // A relative override is no folder: the next source applies.
    Surcharger(DossierProgramme(), "relatif/dossier");
    d = Creer<TDossierSpecial>(Information(), nullptr, nullptr);
    EXPECT_EQ(d->Dossier(CRacineDonneesCommunes, NDS_Societe, 0, ""), FDossiers / "machine/Vantrel/");
}

TEST_F(DossierSpecial, ServiceDansSonDossierDEtat) {
    TLigneDeCommandeEssai ligne({"-svc"});
    auto d = Creer<TDossierSpecial>(Information(), nullptr, nullptr);
    EXPECT_EQ(d->Dossier(CRacineDonneesCommunes, NDS_Produit, 0, ""), FDossiers / "etat/Vantrel/P/");
    FDossiers.Definir("STATE_DIRECTORY", std::nullopt);
    EXPECT_EQ(DossierDonneesCommunesSysteme(), "/var/lib");
}

TEST_F(DossierSpecial, SurchargesDeLApplicationEnregistreesALaCreation) {
    auto surcharges = Creer<TSurchargeRepertoireWindows>();
    surcharges->AjouterSurcharge(CSurchargeDonneesCommunes, FDossiers / "commun");
    surcharges->AjouterSurcharge(CSurchargeDocuments, FDossiers / "docs");
    auto d = Creer<TDossierSpecial>(Information(), nullptr, surcharges);
    EXPECT_TRUE(surcharges->Consultee());
    std::string valeur;
    ASSERT_TRUE(LireChaineRegistre(R::Machine, "Software\\Vantrel\\SurchargeRepertoiresWindows",
                                   "CSIDL_MYDOCUMENTS", valeur));
    EXPECT_EQ(valeur, FDossiers / "docs");
    EXPECT_EQ(d->Dossier(CRacineDonneesCommunes, NDS_Societe, 0, ""), FDossiers / "commun/Vantrel/");
    EXPECT_EQ(d->Dossier(CRacineDocuments, NDS_Societe, 0, ""), FDossiers / "docs/Vantrel/");

    // Even without entries the key is created.
    fs::remove(FDossiers / "etc/vantrel/registre.xml");
    Creer<TDossierSpecial>(Information(), nullptr, Creer<TSurchargeRepertoireWindows>());
    EXPECT_TRUE(plateforme::OuvrirCleRegistre(R::Machine, CCleSurchargeRepertoires, false).Reussi());

    // A machine tree that cannot be opened: nothing written, nothing raised.
    EcrireFichier(FDossiers / "etc/vantrel/registre.xml", "<Registre>");
    EXPECT_NO_THROW(Creer<TDossierSpecial>(Information(), nullptr, surcharges));
    EXPECT_EQ(LireFichier(FDossiers / "etc/vantrel/registre.xml"), "<Registre>");
}

TEST_F(DossierSpecial, InstanceEtNomsVenusDeLExterieur) {
    Surcharger(CSurchargeDonneesCommunes, FDossiers / "commun");
    {
        TLigneDeCommandeEssai ligne({"-instance", "I"});
        auto d = Creer<TDossierSpecial>(Information(), nullptr, nullptr);
        for (auto niveau : {NDS_Societe, NDS_Application, NDS_AppliVersionnee})
            EXPECT_TRUE(
                d->Dossier(CRacineDonneesCommunes, niveau, CDossierAvecPays, "S").ends_with("/FR/S/I/"));
        EXPECT_TRUE(d->Dossier(CRacineTemporaire, NDS_Societe, 0, "").ends_with("/Vantrel/I/"));
    }
    // An instance or context name never leads out of its folder.
    for (const char* instance : {"..", "../../etc", "a/b"}) {
        TLigneDeCommandeEssai ligne({"-instance", instance});
        auto d = Creer<TDossierSpecial>(Information(), nullptr, nullptr);
        std::string dossier = d->Dossier(CRacineDonneesCommunes, NDS_Produit, 0, "");
        std::string parent = FDossiers / "commun/Vantrel/P/";
        ASSERT_TRUE(dossier.starts_with(parent)) << dossier;
        std::string nom = dossier.substr(parent.size());
        EXPECT_EQ(nom.find('/'), nom.size() - 1) << dossier;
        EXPECT_NE(nom, "../") << dossier;
    }
    auto d = Creer<TDossierSpecial>(Information(), nullptr, nullptr);
    EXPECT_THROW(d->Dossier(CRacineDonneesCommunes, NDS_Produit, 0, "../dehors"), EArgumentException);
    EXPECT_THROW(d->Dossier(CRacineDonneesCommunes, NDS_Produit, 0, "/etc"), EArgumentException);
    auto contexte = Creer<TContexteExecution>(0, "../../x");
    EXPECT_EQ(d->DossierContexte(contexte.Get()),
              FDossiers / "commun/Vantrel/P/PONTREL/VERSION 2026-0/FR/Serveurs/.._.._x/");
}

TEST_F(DossierSpecial, DossiersDesContextes) {
    Surcharger(CSurchargeDonneesCommunes, FDossiers / "commun");
    const std::string versionne = FDossiers / "commun/Vantrel/P/PONTREL/VERSION 2026-0/";
    struct Cas {
        uint8_t indicateur;
        std::string attendu;
    } cas[] = {
        {0, versionne + "FR/Serveurs/S1/"},
        {1, versionne + "FR/Plannings/S1/"},
        {2, versionne + "FR/Installations/S1/"},
        {3, versionne},
        {4, ""},
    };
    for (const auto& k : cas) {
        fs::remove_all(FDossiers / "commun");
        auto contexte = Creer<TContexteExecution>(k.indicateur, "S1");
        auto d = Creer<TDossierSpecial>(Information(), contexte, nullptr);
        EXPECT_EQ(d->DossierContexte(contexte.Get()), k.attendu) << int(k.indicateur);
        // The versioned folder is created (with its country for kinds 0 to 2).
        EXPECT_EQ(fs::is_directory(versionne), k.indicateur <= 3) << int(k.indicateur);
        EXPECT_EQ(fs::is_directory(versionne + "FR"), k.indicateur < 3) << int(k.indicateur);
        // The context gives the data folder; kind 4 leaves the default.
        EXPECT_EQ(d->DossierDonnees(), k.indicateur < 4 ? k.attendu : versionne + "FR/") << int(k.indicateur);
    }
}

TEST_F(DossierSpecial, DossierDeDonnees) {
    Surcharger(CSurchargeDonneesCommunes, FDossiers / "commun");
    auto d = Creer<TDossierSpecial>(Information(), nullptr, nullptr);
    std::string donnees = FDossiers / "commun/Vantrel/P/PONTREL/VERSION 2026-0/FR/";
    EXPECT_EQ(d->DossierDonnees(), donnees);
    EXPECT_TRUE(fs::is_directory(donnees));

    // The monitoring tool's data does not depend on its version, nor on the country.
    auto veille = Creer<TDossierSpecial>(Information(pvVeillane, GAI_Surveillant), nullptr, nullptr);
    EXPECT_EQ(veille->DossierDonnees(), FDossiers / "commun/Vantrel/P/SURVEILLANT/");
    // Without application information: the maker's folder.
    auto sans = Creer<TDossierSpecial>(nullptr, nullptr, nullptr);
    EXPECT_EQ(sans->DossierDonnees(), FDossiers / "commun/Vantrel/");

    EXPECT_TRUE(d->SetDossierDonnees(FDossiers / "ailleurs/a/b"));
    EXPECT_TRUE(fs::is_directory(FDossiers / "ailleurs/a/b"));
    EXPECT_EQ(d->DossierDonnees(), FDossiers / "ailleurs/a/b");
    EcrireFichier(FDossiers / "fichier", "x");
    EXPECT_FALSE(d->SetDossierDonnees(FDossiers / "fichier/sous"));
    EXPECT_EQ(d->DossierDonnees(), FDossiers / "fichier/sous");
}

TEST_F(DossierSpecial, DossierInterneDesApplications) {
    Surcharger(CSurchargeDonneesCommunes, FDossiers / "commun");
    const std::string base = FDossiers / "commun/Vantrel/_Interne/Applications/";
    EXPECT_EQ(DossierInterneApplications("/opt/x/Halvane.bin"), base + "#opt#x#Halvane/");
    EXPECT_EQ(DossierInterneApplications("/opt/v1.2/Halvane"), base + "#opt#v1.2#Halvane/");
    EXPECT_EQ(DossierInterneApplications("/srv/a:b/Corvane"), base + "#srv#ab#Corvane/");
    std::string programme = CheminProgramme();
    std::string attendu;
    for (char c : programme)
        if (c != ':')
            attendu += c == '/' ? '#' : c;
    EXPECT_EQ(DossierInterneApplications(), base + attendu + "/");
}

TEST_F(DossierSpecial, ServiceDuDictionnaire) {
    auto& dictionnaire = TSingletonDictionnaireExtensions::GetDictionnaireExtensions();
    EXPECT_FALSE(ObtenirDossierSpecial(true));
    EXPECT_THROW(ObtenirDossierSpecial(false), EExtensionNonSupportee_GraveNePasIgnorer);
    TRef<IDossierSpecial> d = Creer<TDossierSpecial>(Information(), nullptr, nullptr);
    dictionnaire.Ajouter(d);
    EXPECT_EQ(ObtenirDossierSpecial(false).Get(), d.Get());
    dictionnaire.SupprimerExtension(IDossierSpecial::IID);
}
