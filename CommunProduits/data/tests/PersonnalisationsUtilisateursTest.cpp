#include "CommunProduits/data/PersonnalisationsUtilisateurs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace qv;
namespace fs = std::filesystem;

namespace {

using Octets = std::vector<uint8_t>;

class PersonnalisationsUtilisateurs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string modele = (fs::temp_directory_path() / "personnalisations_XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(modele.data()));
        FDossier = modele;
        FBase = FDossier + "/Lycee.zz";
        FUtil = FDossier + "/Lycee/UTILISATEURS/03_000004D2_01.util";
        FImp = FDossier + "/Lycee/UTILISATEURS/03_000004D2_01.imp";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(FDossier, ec);
    }
    static void Ecrire(const std::string& ANom, const Octets& AOctets) {
        fs::create_directories(fs::path(ANom).parent_path());
        std::ofstream(ANom, std::ios::binary)
            .write(reinterpret_cast<const char*>(AOctets.data()),
                   static_cast<std::streamsize>(AOctets.size()));
    }
    static Octets Lire(const std::string& ANom) {
        std::ifstream f(ANom, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    Octets Recuperer() { return FGestionnaire.RecupererFlux(FBase, 3, 1234, 1); }

    TGestionnaireFluxPersonnalisationsUtilisateur FGestionnaire;
    std::string FDossier, FBase, FUtil, FImp;
};

} // namespace

TEST(PersonnalisationsUtilisateursNoms, DossierEtFichiers) {
    struct Cas {
        std::string Base;
        uint8_t Genre;
        uint32_t Identifiant;
        uint8_t Client;
        std::string Attendu;
    };
    const Cas cas[] = {
        {"/bases/Lycee.zz", 3, 1234, 1, "/bases/Lycee/UTILISATEURS/03_000004D2_01.util"},
        {"/bases/Lycee.zz", 255, 0x80000001u, 16, "/bases/Lycee/UTILISATEURS/FF_80000001_10.util"},
        {"/bases/Lycee.zz", 0, 0xFFFFFFFFu, 0, "/bases/Lycee/UTILISATEURS/00_FFFFFFFF_00.util"},
        {"/bases/Lycee  .zz", 3, 1234, 1, "/bases/Lycee/UTILISATEURS/03_000004D2_01.util"},
        {"/bases/ \tLycee\x01.zz", 3, 1234, 1, "/bases/Lycee/UTILISATEURS/03_000004D2_01.util"},
        {"/bases/Lycee.2024.zz", 3, 1234, 1, "/bases/Lycee.2024/UTILISATEURS/03_000004D2_01.util"},
        {"/bases.v2/Lycee", 3, 1234, 1, "/bases.v2/Lycee/UTILISATEURS/03_000004D2_01.util"},
        {"Lycee.zz", 3, 1234, 1, "Lycee/UTILISATEURS/03_000004D2_01.util"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Base);
        EXPECT_EQ(TGestionnaireFluxPersonnalisationsUtilisateur::NomFichier(
                      c.Base, c.Genre, c.Identifiant, c.Client, CExtensionFluxUtilisateur),
                  c.Attendu);
    }
    EXPECT_EQ(DossierAnnexesBase("/bases/Lycee .zz"), "/bases/Lycee");
    EXPECT_EQ(MasqueFluxUtilisateurs("/bases/Lycee.zz"), "/bases/Lycee/UTILISATEURS/*.*");
    EXPECT_EQ(TGestionnaireFluxPersonnalisationsUtilisateur::NomFichier("/b/L.zz", 3, 1234, 1,
                                                                        CExtensionFluxImporte),
              "/b/L/UTILISATEURS/03_000004D2_01.imp");
}

TEST_F(PersonnalisationsUtilisateurs, FluxRecupere) {
    EXPECT_TRUE(Recuperer().empty()) << "no file";
    Ecrire(FImp, {7, 8, 9});
    EXPECT_TRUE(Recuperer().empty()) << "an imported file alone is not read";
    Ecrire(FUtil, {1, 2});
    EXPECT_EQ(Recuperer(), (Octets{1, 2, 0x46, 0x69, 0x6D, 0x50, 3, 0, 0, 0, 7, 8, 9}));
    fs::remove(FImp);
    EXPECT_EQ(Recuperer(), (Octets{1, 2}));
    Ecrire(FUtil, {});
    Ecrire(FImp, {});
    EXPECT_EQ(Recuperer(), (Octets{'F', 'i', 'm', 'P', 0, 0, 0, 0}));
    EXPECT_TRUE(FGestionnaire.RecupererFlux(FBase, 3, 1235, 1).empty()) << "another user";
}

TEST_F(PersonnalisationsUtilisateurs, SauverCreeLesDossiersEtOublieLImport) {
    FGestionnaire.SauverFlux({5, 6, 7}, FBase, 3, 1234, 1);
    EXPECT_EQ(Lire(FUtil), (Octets{5, 6, 7}));
    Ecrire(FImp, {9});
    FGestionnaire.SauverFlux({4}, FBase, 3, 1234, 1);
    EXPECT_EQ(Lire(FUtil), (Octets{4}));
    EXPECT_FALSE(fs::exists(FImp));
    EXPECT_EQ(Recuperer(), (Octets{4}));
    std::vector<std::string> entrees;
    for (const auto& e : fs::directory_iterator(fs::path(FUtil).parent_path()))
        entrees.push_back(e.path().filename().string());
    EXPECT_EQ(entrees, std::vector<std::string>{"03_000004D2_01.util"}) << "no temporary file left";
}

TEST_F(PersonnalisationsUtilisateurs, EffacerLaisseLImport) {
    bool absent = false;
    FGestionnaire.EffacerFlux(FBase, 3, 1234, 1, absent);
    EXPECT_TRUE(absent);
    Ecrire(FUtil, {1});
    Ecrire(FImp, {2});
    FGestionnaire.EffacerFlux(FBase, 3, 1234, 1, absent);
    EXPECT_FALSE(absent);
    EXPECT_FALSE(fs::exists(FUtil));
    EXPECT_TRUE(fs::exists(FImp));
    EXPECT_TRUE(Recuperer().empty());
}
