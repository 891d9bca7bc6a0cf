#include "web-server/project/Extracteurs.h"

#include "fuzz/GestionSansRsa.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace qv;
namespace fs = std::filesystem;

namespace {

class ExtracteursTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDossier = fs::temp_directory_path() / ("extracteurs-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDossier);
        fs::create_directories(FDossier);
    }
    void TearDown() override { fs::remove_all(FDossier); }
    std::string Chemin(const std::string& ANom) const { return (FDossier / ANom).string(); }
    static std::string Lire(const std::string& AChemin) {
        std::ifstream f(AChemin, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    fs::path FDossier;
};

} // namespace

TEST_F(ExtracteursTest, ItemsLandUnderTheRoot) {
    plateforme::TArchiveZip z;
    z.CreerEnMemoire();
    z.AjouterOctets("n/importe/quoi.bin", {'z', 'i', 'p'}, 0);
    TFluxMemoire flux(z.Fermer());
    TRef<IUnZipper> u = Creer<TQVUnZipper>();
    u->OuvrirFlux(flux);
    u->SetOptions(TQVUnZipper::COptionSousRepertoires);

    TRef<IExtracteurItemPersistancePhysique> e = Creer<TExtracteurItemPersistancePhysiqueStd>(Chemin("racine"));
    e->ExtraireDepuisArchive(*u, 0, "Photos/a.jpg");
    EXPECT_EQ(Lire(Chemin("racine/Photos/a.jpg")), "zip");
    EXPECT_EQ(u->GetRepertoireBase(), Chemin("racine"));
    e->ExtraireDepuisOctets({'o', 'k'}, "Docs\\b.pdf");
    EXPECT_EQ(Lire(Chemin("racine/Docs/b.pdf")), "ok");
    e->ExtraireDepuisOctets({'2'}, "Docs\\b.pdf");
    EXPECT_EQ(Lire(Chemin("racine/Docs/b.pdf")), "2");

    for (const std::string nom : {"../dehors.txt", "/tmp/dehors.txt", "a/../../dehors.txt"}) {
        EXPECT_THROW(e->ExtraireDepuisOctets({'x'}, nom), EZipArchive) << nom;
        EXPECT_THROW(e->SimulerExtraction(nom), EZipArchive) << nom;
        EXPECT_THROW(e->ExtraireDepuisArchive(*u, 0, nom), EZipArchive) << nom;
    }
    EXPECT_FALSE(fs::exists(Chemin("dehors.txt")));
}

TEST_F(ExtracteursTest, SimulationWritesNothing) {
    TSimulateurExtraction::SimulerExtractionFichier(Chemin("r"), "sous/dossier/");
    EXPECT_TRUE(fs::is_directory(Chemin("r/sous/dossier")));
    EXPECT_TRUE(fs::is_empty(Chemin("r/sous/dossier")));

    TSimulateurExtraction::SimulerExtractionFichier(Chemin("r"), "sous/nouveau.txt");
    EXPECT_FALSE(fs::exists(Chemin("r/sous/nouveau.txt")));

    std::ofstream(Chemin("r/sous/existant.txt")) << "garde";
    TSimulateurExtraction::SimulerExtractionFichier(Chemin("r"), "sous/existant.txt");
    EXPECT_EQ(Lire(Chemin("r/sous/existant.txt")), "garde");

    std::ofstream(Chemin("fichier")) << "x";
    try {
        TSimulateurExtraction::SimulerExtractionFichier(Chemin("fichier"), "a.txt");
        FAIL();
    } catch (const EZipArchive& e) {
        EXPECT_STREQ(e.what(), "Le répertoire d'extraction n'a pu être créé");
    }
}

TEST_F(ExtracteursTest, ChiffreEcritLeFormatSecuriseCompresse) {
    // An entry stored without compression.
    const std::vector<uint8_t> contenu(4000, 'q');
    plateforme::TArchiveZip z;
    z.CreerEnMemoire();
    z.AjouterOctets("entree.bin", contenu, 0);
    TFluxMemoire flux(z.Fermer());
    TRef<IUnZipper> u = Creer<TQVUnZipper>();
    u->OuvrirFlux(flux);

    TRef<IGestionChiffrementAsymCertificatBasNiveau> gestion(Creer<essai::TGestionSansRsa>().Get());
    TRef<IExtracteurItemPersistancePhysique> e = Creer<TExtracteurItemPersistancePhysiqueChiffree>(
        Chemin("racine"), new TFluxSecuriseChiffrement(gestion, SCC_CertificatConfigure, true, nullptr), true);
    e->ExtraireDepuisArchive(*u, 0, "Docs\\a.bin");
    e->ExtraireDepuisOctets(contenu, "b.bin");
    TFluxSecuriseDechiffrementCertificat lecteur(gestion, true, nullptr, 2);
    for (const char* nom : {"racine/Docs/a.bin", "racine/b.bin"}) {
        SCOPED_TRACE(nom);
        const std::string disque = Lire(Chemin(nom));
        EXPECT_EQ(disque.substr(0, 4), "FSFB");
        EXPECT_LT(disque.size(), contenu.size()) << "compressed";
        EXPECT_EQ(lecteur.DechiffrerDepuisFichier(Chemin(nom))->Copier(), contenu);
    }
    EXPECT_THROW(e->ExtraireDepuisOctets(contenu, "../dehors.bin"), EZipArchive);
    EXPECT_FALSE(fs::exists(Chemin("dehors.bin")));
    // The dry run writes nothing.
    e->SimulerExtraction("c.bin");
    EXPECT_FALSE(fs::exists(Chemin("racine/c.bin")));
}
