#include "CommunProduits/base/FichiersTemporaires.h"
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/tests/DossierSpecialEssai.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace qv;
using qv::essai::EcrireFichier;
using qv::essai::LireFichier;
using qv::essai::TDossierSpecialEssai;
using qv::essai::TDossierTemporaire;
namespace fs = std::filesystem;

namespace {

class TFournisseurTest : public TImplemente<TObjetInterfacable, IFournisseurLogStatistiques> {
public:
    TFournisseurTest(std::string ADossier, std::vector<std::string> AFichiers)
        : FDossier(std::move(ADossier)), FFichiers(std::move(AFichiers)) {}
    std::vector<std::string> FichiersDuJour(const std::string& ADossier, int32_t ADeltaJour) override {
        Appels.push_back(ADossier + "|" + std::to_string(ADeltaJour));
        return FFichiers;
    }
    std::string NomDossier() override { return FDossier; }
    std::vector<std::string> Appels;

private:
    std::string FDossier;
    std::vector<std::string> FFichiers;
};

class TFichiersTemporairesTest
    : public TImplemente<TObjetInterfacable, IFournisseurFichierTemporaireApplicatif> {
public:
    explicit TFichiersTemporairesTest(std::string ADossier) : FDossier(std::move(ADossier)) {}
    // Created, as the application's provider does (nothing when the folder is missing).
    std::string NouveauNomFichier(const std::string& AExtension) override {
        Donnes.push_back(FDossier + "/copie" + std::to_string(Donnes.size()) + AExtension);
        std::ofstream(Donnes.back(), std::ios::binary);
        return Donnes.back();
    }
    std::string FichierEnCache(const std::string&) override { return {}; }
    std::string NouveauDossier() override { return {}; }
    void AjouterFichierEnCache(const std::string&, const std::string&, int32_t) override {}
    std::vector<std::string> Donnes;

private:
    std::string FDossier;
};

class TJournalAdminTest : public TImplemente<TObjetInterfacable, IAdminJournalEvenement> {
public:
    void AjouterEvenement(const std::vector<std::string>& ACategories, int32_t AStatut,
                          const std::string& AMessage) override {
        ASSERT_EQ(ACategories, std::vector<std::string>{"BASE"});
        EXPECT_EQ(AStatut, 2);
        Messages.push_back(AMessage);
    }
    std::vector<std::string> Messages;
};

// "Encrypts" by prefixing the clear text; fails on a clear text that says so.
struct TChiffreurTest : TChiffreurArchive {
    void Chiffrer(const std::string& AClair, const std::string& ACarte, const std::string& AChiffre,
                  uint8_t AStrategie) override {
        EXPECT_EQ(ACarte, "");
        EXPECT_EQ(AStrategie, 0);
        std::string texte = LireFichier(AClair);
        if (texte == "refus")
            throw Exception("chiffrement refusé");
        EcrireFichier(AChiffre, "CHIFFRE:" + texte);
    }
};

struct Contexte {
    TDossierTemporaire D;
    TRef<TFichiersTemporairesTest> Temporaires;
    TRef<TJournalAdminTest> Admin = Creer<TJournalAdminTest>();
    std::vector<std::pair<int32_t, uint8_t>> Fabrications;
    TRef<TListeFournisseurLogStatistiques> Liste;

    explicit Contexte(const std::string& ADossierTemporaire = "tmp") {
        fs::create_directories(D / "tmp");
        fs::create_directories(D / "logs");
        Temporaires = Creer<TFichiersTemporairesTest>(D / ADossierTemporaire);
        Liste = Creer<TListeFournisseurLogStatistiques>("Zez", uint8_t{7}, Admin, Temporaires,
                                                        [this](int32_t ATaille, uint8_t AProduit) {
                                                            Fabrications.emplace_back(ATaille, AProduit);
                                                            return std::make_unique<TChiffreurTest>();
                                                        });
    }
};

TEST(TransfertJournaux, FichiersDuJourChiffresDansLeDossierDuFournisseur) {
    Contexte c;
    EcrireFichier(c.D / "logs/2026-03-08.log", "lignes http");
    EcrireFichier(c.D / "logs/2026-03-08.json", "lignes json");
    auto http = Creer<TFournisseurTest>("Http", std::vector<std::string>{c.D / "logs/2026-03-08.log",
                                                                         c.D / "logs/absent.log",
                                                                         c.D / "logs/2026-03-08.json"});
    auto vide = Creer<TFournisseurTest>("Vide", std::vector<std::string>{c.D / "logs/absent.log"});
    c.Liste->Ajouter(http);
    c.Liste->Ajouter(vide);
    c.Liste->TransfererLogJourPrecedentVers(c.D / "dest", 1);

    EXPECT_EQ(c.Fabrications, (std::vector<std::pair<int32_t, uint8_t>>{{0x500000, 7}}));
    EXPECT_EQ(http->Appels, std::vector<std::string>{c.D / "dest|1"});
    EXPECT_EQ(LireFichier(c.D / "dest/Zez/Http/2026-03-08.logs"), "CHIFFRE:lignes http");
    EXPECT_EQ(LireFichier(c.D / "dest/Zez/Http/2026-03-08.jsons"), "CHIFFRE:lignes json");
    // A provider without files of the day gets no folder.
    EXPECT_FALSE(fs::exists(c.D / "dest/Zez/Vide"));
    // The temporary copies kept the extension and are gone.
    ASSERT_EQ(c.Temporaires->Donnes.size(), 2u);
    EXPECT_EQ(fs::path(c.Temporaires->Donnes[0]).extension(), ".log");
    EXPECT_EQ(fs::path(c.Temporaires->Donnes[1]).extension(), ".json");
    EXPECT_TRUE(fs::is_empty(c.D / "tmp"));
    EXPECT_TRUE(c.Admin->Messages.empty());
}

// The application's own provider creates its files before handing their names out: the copy
// goes into the file it was given.
TEST(TransfertJournaux, AvecLeFournisseurDeFichiersTemporairesDeLApplication) {
    TServicesApplication::Finaliser();
    TServicesApplication::SetBouclePrincipaleActive(false);
    {
        TDossierTemporaire d;
        fs::create_directories(d / "logs");
        EcrireFichier(d / "logs/2026-03-08.log", "lignes http");
        auto dossiers = Creer<TDossierSpecialEssai>(d.Chemin());
        auto temporaires = Creer<TFournisseurFichierTemporaireApplicatif>(dossiers.Get(), 60, false);
        auto admin = Creer<TJournalAdminTest>();
        auto liste = Creer<TListeFournisseurLogStatistiques>(
            "Zez", uint8_t{7}, admin, temporaires,
            [](int32_t, uint8_t) { return std::make_unique<TChiffreurTest>(); });
        liste->Ajouter(Creer<TFournisseurTest>("Http", std::vector<std::string>{d / "logs/2026-03-08.log"}));
        liste->TransfererLogJourPrecedentVers(d / "dest", 1);
        EXPECT_TRUE(admin->Messages.empty()) << admin->Messages.front();
        EXPECT_EQ(LireFichier(d / "dest/Zez/Http/2026-03-08.logs"), "CHIFFRE:lignes http");
        EXPECT_TRUE(fs::is_empty(temporaires->DossierProcessus())) << "the clear copy is gone";
    }
    TServicesApplication::Finaliser();
}

TEST(TransfertJournaux, EchecDUnFournisseurSignaleEtSuivantTraite) {
    Contexte c;
    EcrireFichier(c.D / "logs/a.log", "refus");
    EcrireFichier(c.D / "logs/b.log", "b");
    EcrireFichier(c.D / "bloque", "un fichier là où un dossier est attendu");
    c.Liste->Ajouter(Creer<TFournisseurTest>("Refus", std::vector<std::string>{c.D / "logs/a.log"}));
    c.Liste->Ajouter(Creer<TFournisseurTest>("../../evasion", std::vector<std::string>{c.D / "logs/b.log"}));
    c.Liste->Ajouter(Creer<TFournisseurTest>("B", std::vector<std::string>{c.D / "logs/b.log"}));
    c.Liste->TransfererLogJourPrecedentVers(c.D / "dest", 1);
    c.Liste->TransfererLogJourPrecedentVers(c.D / "bloque", 1);

    ASSERT_EQ(c.Admin->Messages.size(), 5u);
    EXPECT_EQ(c.Admin->Messages[0], "TransfererLogHier : chiffrement refusé");
    EXPECT_EQ(c.Admin->Messages[1].rfind("TransfererLogHier : ", 0), 0u);
    EXPECT_NE(c.Admin->Messages[1].find("hors du dossier"), std::string::npos) << c.Admin->Messages[1];
    EXPECT_EQ(c.Admin->Messages[4],
              "TransfererLogHier : Impossible de créer le répertoire " + c.D / "bloque/Zez/B");
    EXPECT_EQ(LireFichier(c.D / "dest/Zez/B/b.logs"), "CHIFFRE:b");
    EXPECT_FALSE(fs::exists(c.D / "evasion"));
    // The clear copy of the refused file did not stay behind.
    EXPECT_TRUE(fs::is_empty(c.D / "tmp"));
}

TEST(TransfertJournaux, CopieTemporaireImpossible) {
    Contexte c("manquant");
    EcrireFichier(c.D / "logs/a.log", "a");
    c.Liste->Ajouter(Creer<TFournisseurTest>("A", std::vector<std::string>{c.D / "logs/a.log"}));
    c.Liste->TransfererLogJourPrecedentVers(c.D / "dest", 1);
    ASSERT_EQ(c.Admin->Messages.size(), 1u);
    EXPECT_EQ(
        c.Admin->Messages[0],
        "TransfererLogHier : Impossible de copier le fichier dans un fichier temporaire (No such file or "
        "directory)");
}

TEST(TransfertJournaux, OperationsDeLaListe) {
    Contexte c;
    auto a = Creer<TFournisseurTest>("A", std::vector<std::string>{});
    auto b = Creer<TFournisseurTest>("B", std::vector<std::string>{});
    EXPECT_EQ(c.Liste->Ajouter(a), 0);
    EXPECT_EQ(c.Liste->Ajouter(b), 1);
    EXPECT_EQ(c.Liste->Ajouter(nullptr), -1);
    EXPECT_EQ(c.Liste->Nombre(), 2);
    EXPECT_EQ(c.Liste->Fournisseur(1).Get(), static_cast<IFournisseurLogStatistiques*>(b.Get()));
    EXPECT_THROW(c.Liste->Fournisseur(2), ERangeError);
    EXPECT_THROW(c.Liste->Fournisseur(-1), ERangeError);
    EXPECT_EQ(c.Liste->Retirer(a.Get()), 0);
    EXPECT_EQ(c.Liste->Retirer(a.Get()), -1);
    EXPECT_EQ(c.Liste->Fournisseur(0)->NomDossier(), "B");
    c.Liste->Vider();
    EXPECT_EQ(c.Liste->Nombre(), 0);
}

} // namespace
