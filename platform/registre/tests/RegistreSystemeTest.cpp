#include "platform/registre/RegistreSysteme.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"
#include "platform/systeme/tests/EnvironnementEssai.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qv::plateforme;
using qv::essai::LireFichier;
using qv::essai::TDossierTemporaire;
namespace fs = std::filesystem;

namespace {

using R = TypeRacineRegistre;

// Both trees in a temporary folder for the length of a test.
class Registre : public ::testing::Test {
protected:
    void SetUp() override {
        DefinirFichierRegistre(R::Machine, FDossier + "/etc/vantrel/registre.xml");
        DefinirFichierRegistre(R::Utilisateur, FDossier + "/config/vantrel/registre.xml");
    }
    void TearDown() override {
        DefinirFichierRegistre(R::Machine, {});
        DefinirFichierRegistre(R::Utilisateur, {});
    }
    static std::string Chaine(R ARacine, std::string_view AChemin, std::string_view ANom,
                              int* ACode = nullptr) {
        TValeurRegistre v;
        TResultatRegistre r = LireValeurRegistre(ARacine, AChemin, ANom, v);
        if (ACode)
            *ACode = r.Code;
        EXPECT_TRUE(!r.Reussi() || v.Type == TypeValeurRegistre::Chaine) << ANom;
        return v.Chaine;
    }
    TDossierTemporaire FTemporaire{"registre"};
    const std::string FDossier = FTemporaire.Chemin();
};

} // namespace

TEST_F(Registre, ValeursEcritesPuisRelues) {
    ASSERT_TRUE(
        EcrireValeurRegistre(R::Machine, "Software\\Vantrel\\Traces", "Trace", TValeurRegistre::DEntier(7))
            .Reussi());
    ASSERT_TRUE(EcrireValeurRegistre(R::Utilisateur, "\\Software\\Vantrel\\EnvironnementDeploiement",
                                     "/opt/halvane/Halvane", TValeurRegistre::DeChaine("staging"))
                    .Reussi());

    TValeurRegistre v;
    ASSERT_TRUE(LireValeurRegistre(R::Machine, "Software\\Vantrel\\Traces", "Trace", v).Reussi());
    EXPECT_EQ(v.Type, TypeValeurRegistre::Entier32);
    EXPECT_EQ(v.Entier, 7u);
    // Key and value names ignore case; a leading or doubled "\" is nothing.
    EXPECT_EQ(
        Chaine(R::Utilisateur, "SOFTWARE\\\\vantrel\\EnvironnementDeploiement\\", "/OPT/halvane/Halvane"),
        "staging");
    // The two trees are apart.
    int code = 0;
    Chaine(R::Machine, "Software\\Vantrel\\EnvironnementDeploiement", "/opt/halvane/Halvane", &code);
    EXPECT_EQ(code, ENOENT);
    EXPECT_TRUE(fs::exists(FDossier + "/etc/vantrel/registre.xml"));
    EXPECT_TRUE(fs::exists(FDossier + "/config/vantrel/registre.xml"));

    // Rewriting a value under another case keeps one value, with its first name.
    ASSERT_TRUE(
        EcrireValeurRegistre(R::Machine, "software\\vantrel\\traces", "TRACE", TValeurRegistre::DeChaine("x"))
            .Reussi());
    EXPECT_EQ(Chaine(R::Machine, "Software\\Vantrel\\Traces", "trace"), "x");
    std::string texte = LireFichier(FDossier + "/etc/vantrel/registre.xml");
    EXPECT_NE(texte.find("Nom=\"Trace\""), std::string::npos) << texte;
    EXPECT_EQ(texte.find("TRACE"), std::string::npos) << texte;
}

TEST_F(Registre, AbsencesEtCles) {
    int code = 0;
    Chaine(R::Machine, "Software", "x", &code);
    EXPECT_EQ(code, ENOENT); // no file yet
    EXPECT_EQ(OuvrirCleRegistre(R::Machine, "Software\\Vantrel", false).Code, ENOENT);

    ASSERT_TRUE(
        OuvrirCleRegistre(R::Machine, "Software\\Vantrel\\SurchargeRepertoiresWindows", true).Reussi());
    EXPECT_TRUE(OuvrirCleRegistre(R::Machine, "Software\\Vantrel", false).Reussi());
    EXPECT_EQ(OuvrirCleRegistre(R::Machine, "Software\\Autre", false).Code, ENOENT);
    Chaine(R::Machine, "Software\\Vantrel\\SurchargeRepertoiresWindows", "CSIDL_COMMON_APPDATA", &code);
    EXPECT_EQ(code, ENOENT);

    ASSERT_TRUE(EcrireValeurRegistre(R::Machine, "A", "v", TValeurRegistre::DeChaine("1")).Reussi());
    ASSERT_TRUE(SupprimerValeurRegistre(R::Machine, "a", "V").Reussi());
    Chaine(R::Machine, "A", "v", &code);
    EXPECT_EQ(code, ENOENT);
    EXPECT_EQ(SupprimerValeurRegistre(R::Machine, "A", "v").Code, ENOENT);
}

TEST_F(Registre, TextesConservesTelsQuels) {
    const std::string textes[] = {
        "", " espaces autour ", "ligne 1\r\nligne 2\n", "tab\tulation", "<&>\"'", "été", "]]>",
    };
    for (const std::string& t : textes) {
        ASSERT_TRUE(
            EcrireValeurRegistre(R::Utilisateur, "K", "nom\tavec\nretours", TValeurRegistre::DeChaine(t))
                .Reussi());
        EXPECT_EQ(Chaine(R::Utilisateur, "K", "nom\tavec\nretours"), t);
    }
    // A character that XML cannot carry is refused, and the tree is left as it was.
    EXPECT_EQ(EcrireValeurRegistre(R::Utilisateur, "K", "x", TValeurRegistre::DeChaine("a\x01")).Code,
              EINVAL);
    EXPECT_EQ(Chaine(R::Utilisateur, "K", "nom\tavec\nretours"), "]]>");
    int code = 0;
    Chaine(R::Utilisateur, "K", "x", &code);
    EXPECT_EQ(code, ENOENT);
}

TEST_F(Registre, FichierIllisibleJamaisEcrase) {
    std::string fichier = FDossier + "/etc/vantrel/registre.xml";
    ASSERT_TRUE(EcrireValeurRegistre(R::Machine, "K", "v", TValeurRegistre::DeChaine("1")).Reussi());
    for (const char* contenu : {"<Registre><Cle Nom=\"K\">", "<Autre/>"}) {
        std::ofstream(fichier, std::ios::binary | std::ios::trunc) << contenu;
        int code = 0;
        Chaine(R::Machine, "K", "v", &code);
        EXPECT_EQ(code, EINVAL) << contenu;
        EXPECT_EQ(EcrireValeurRegistre(R::Machine, "K", "w", TValeurRegistre::DeChaine("2")).Code, EINVAL);
        EXPECT_EQ(LireFichier(fichier), contenu);
    }
    // An integer value whose text is not a 32-bit number cannot be read.
    std::ofstream(fichier, std::ios::binary | std::ios::trunc)
        << "<Registre><Valeur Nom=\"n\" Type=\"Entier32\">4294967296</Valeur></Registre>";
    TValeurRegistre v;
    EXPECT_EQ(LireValeurRegistre(R::Machine, "", "n", v).Code, EINVAL);
}

TEST_F(Registre, RemplacementAtomiqueEtDroits) {
    ASSERT_TRUE(EcrireValeurRegistre(R::Machine, "K", "v", TValeurRegistre::DeChaine("1")).Reussi());
    ASSERT_TRUE(EcrireValeurRegistre(R::Utilisateur, "K", "v", TValeurRegistre::DeChaine("1")).Reussi());
    struct stat s {};
    ASSERT_EQ(::stat((FDossier + "/etc/vantrel/registre.xml").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat((FDossier + "/config/vantrel/registre.xml").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((FDossier + "/config/vantrel").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0700u);

    // Permissions set by an administrator survive a rewrite.
    ASSERT_EQ(::chmod((FDossier + "/etc/vantrel/registre.xml").c_str(), 0640), 0);
    ASSERT_TRUE(EcrireValeurRegistre(R::Machine, "K", "v", TValeurRegistre::DeChaine("2")).Reussi());
    ASSERT_EQ(::stat((FDossier + "/etc/vantrel/registre.xml").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0640u);
    // No temporary file is left behind.
    std::vector<std::string> noms;
    for (auto& e : fs::directory_iterator(FDossier + "/etc/vantrel"))
        noms.push_back(e.path().filename().string());
    EXPECT_EQ(noms, std::vector<std::string>{"registre.xml"});
}

TEST_F(Registre, EcrituresConcurrentesToutesConservees) {
    constexpr int threads = 6, valeurs = 15;
    std::vector<std::thread> t;
    for (int i = 0; i < threads; ++i)
        t.emplace_back([i] {
            for (int k = 0; k < valeurs; ++k)
                EcrireValeurRegistre(R::Machine, "K\\T" + std::to_string(i), "v" + std::to_string(k),
                                     TValeurRegistre::DEntier(static_cast<uint32_t>(i * 100 + k)));
        });
    for (auto& x : t)
        x.join();
    for (int i = 0; i < threads; ++i)
        for (int k = 0; k < valeurs; ++k) {
            TValeurRegistre v;
            ASSERT_TRUE(LireValeurRegistre(R::Machine, "K\\T" + std::to_string(i), "v" + std::to_string(k), v)
                            .Reussi())
                << i << " " << k;
            EXPECT_EQ(v.Entier, static_cast<uint32_t>(i * 100 + k));
        }
}

TEST(RegistreFichiers, EmplacementsParDefaut) {
    DefinirFichierRegistre(R::Machine, {});
    EXPECT_EQ(FichierRegistre(R::Machine), "/etc/vantrel/registre.xml");
    qv::essai::TVariableEnvironnement configuration("XDG_CONFIG_HOME", "/srv/config");
    DefinirFichierRegistre(R::Utilisateur, {});
    EXPECT_EQ(FichierRegistre(R::Utilisateur), "/srv/config/vantrel/registre.xml");
    DefinirFichierRegistre(R::Utilisateur, "/tmp/autre.xml");
    EXPECT_EQ(FichierRegistre(R::Utilisateur), "/tmp/autre.xml");
    DefinirFichierRegistre(R::Utilisateur, {});
}
