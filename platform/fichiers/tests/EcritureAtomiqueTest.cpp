#include "platform/fichiers/EcritureAtomique.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"
#include "platform/systeme/tests/EnfantEssai.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qv::plateforme;
using qv::essai::ExecuterSansPrivileges;
using qv::essai::LireFichier;
using qv::essai::TDossierTemporaire;
namespace fs = std::filesystem;

TEST(EcritureAtomique, CreeRemplaceEtGardeLeMode) {
    TDossierTemporaire d("atomique");
    const std::string f = d.Chemin() + "/module.bin";
    ASSERT_TRUE(EcrireFichierAtomiquement(f, "premier").Reussi());
    EXPECT_EQ(LireFichier(f), "premier");
    ::chmod(f.c_str(), 0640);
    // A reader holding the old file keeps reading the old bytes: the name now points to a new file.
    std::ifstream lecteur(f, std::ios::binary);
    ASSERT_TRUE(EcrireFichierAtomiquement(f, "second!!").Reussi());
    std::stringstream ancien;
    ancien << lecteur.rdbuf();
    EXPECT_EQ(ancien.str(), "premier");
    EXPECT_EQ(LireFichier(f), "second!!");
    struct stat s {};
    ASSERT_EQ(::stat(f.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 07777, 0640u);
    EXPECT_EQ(d.Entrees().size(), 1u);
}

// Each failure is caused in a child process without privileges (root ignores a folder's rights) and
// with its own limits (a file size limit holds for root too).
TEST(EcritureAtomique, EchecLaisseLAncienFichierSansTemporaire) {
    struct TCas {
        const char* Nom;
        const char* Fonction; // the call expected to fail
        bool DossierEnLectureSeule;
        rlim_t TailleMax; // RLIM_INFINITY: none
    };
    const TCas cas[] = {
        // Nothing can be created beside the file.
        {"dossier en lecture seule", "mkostemp", true, RLIM_INFINITY},
        // The temporary file exists when its writing fails: it must go.
        {"fichier trop grand", "write", false, 4},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        TDossierTemporaire d("atomique");
        const std::string f = d.Chemin() + "/module.bin";
        ASSERT_TRUE(EcrireFichierAtomiquement(f, "ancien").Reussi());
        if (c.DossierEnLectureSeule)
            ::chmod(d.Chemin().c_str(), 0500);
        const int code = ExecuterSansPrivileges([&] {
            // Beyond the limit a write answers EFBIG instead of the signal ending the process.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limite{c.TailleMax, c.TailleMax};
            if (c.TailleMax != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &limite) != 0)
                return 3;
            const TResultatSysteme r = EcrireFichierAtomiquement(f, "nouveau contenu");
            if (r.Reussi())
                return 1;
            return std::string_view(r.Fonction) == c.Fonction ? 0 : 2;
        });
        ::chmod(d.Chemin().c_str(), 0700);
        EXPECT_EQ(code, 0) << "1: written anyway, 2: another call failed";
        EXPECT_EQ(LireFichier(f), "ancien");
        EXPECT_EQ(d.Entrees(), std::vector<std::string>{"module.bin"});
    }
}

TEST(EcritureAtomique, DossierAbsentOuNomVide) {
    TDossierTemporaire d("atomique");
    EXPECT_EQ(EcrireFichierAtomiquement(d.Chemin() + "/absent/f", "x").Code, ENOENT);
    EXPECT_FALSE(EcrireFichierAtomiquement("", "x").Reussi());
    EXPECT_EQ(d.Entrees().size(), 0u);
}

TEST(EcritureAtomique, RenommageRefuseNeLaissePasDeTemporaire) {
    TDossierTemporaire d("atomique");
    const std::string cible = d.Chemin() + "/dossier";
    fs::create_directory(cible);
    std::ofstream(cible + "/dedans") << "x";
    TResultatSysteme r = EcrireFichierAtomiquement(cible, "nouveau");
    EXPECT_FALSE(r.Reussi());
    EXPECT_STREQ(r.Fonction, "rename");
    EXPECT_TRUE(fs::is_directory(cible));
    EXPECT_EQ(d.Entrees().size(), 1u);
}

TEST(EcritureAtomique, ModeDUnNouveauFichierOuImpose) {
    TDossierTemporaire d("atomique");
    const std::string f = d.Chemin() + "/prive.xml";
    ASSERT_TRUE(EcrireFichierAtomiquement(f, "a", 0600).Reussi());
    struct stat s {};
    ASSERT_EQ(::stat(f.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 07777, 0600u);
    // The mode for a new file does not touch the mode of a file being replaced...
    ::chmod(f.c_str(), 0640);
    ASSERT_TRUE(EcrireFichierAtomiquement(f, "b", 0600).Reussi());
    ASSERT_EQ(::stat(f.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 07777, 0640u);
    // ...unless it is imposed.
    ASSERT_TRUE(EcrireFichierAtomiquement(f, "c", 0644, TypeDroitsRemplacement::Imposer).Reussi());
    ASSERT_EQ(::stat(f.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 07777, 0644u);
    EXPECT_EQ(LireFichier(f), "c");
}

TEST(EcritureAtomique, OctetsNulsEtContenuVide) {
    TDossierTemporaire d("atomique");
    const std::string f = d.Chemin() + "/module.bin";
    const std::string octets("a\0b\0\xff", 5);
    ASSERT_TRUE(EcrireFichierAtomiquement(f, octets).Reussi());
    EXPECT_EQ(LireFichier(f), octets);
    ASSERT_TRUE(EcrireFichierAtomiquement(f, "").Reussi());
    EXPECT_EQ(LireFichier(f), "");
    EXPECT_EQ(d.Entrees().size(), 1u);
}

TEST(EcritureAtomique, RootGardeLeProprietaire) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "seul root peut donner un fichier à un autre compte";
    TDossierTemporaire d("atomique");
    const std::string f = d.Chemin() + "/registre.xml";
    ASSERT_TRUE(EcrireFichierAtomiquement(f, "a").Reussi());
    ASSERT_EQ(::chown(f.c_str(), 4321, 4322), 0);
    ASSERT_TRUE(EcrireFichierAtomiquement(f, "b").Reussi());
    struct stat s {};
    ASSERT_EQ(::stat(f.c_str(), &s), 0);
    EXPECT_EQ(s.st_uid, 4321u);
    EXPECT_EQ(s.st_gid, 4322u);
    EXPECT_EQ(LireFichier(f), "b");
}

TEST(EcritureAtomique, RenommerSansRemplacerRefuseUnNomPris) {
    TDossierTemporaire d("renommage");
    const std::string a = d.Chemin() + "/a.txt", b = d.Chemin() + "/b.txt", c = d.Chemin() + "/c.txt";
    ASSERT_TRUE(EcrireFichierAtomiquement(a, "A").Reussi());
    ASSERT_TRUE(EcrireFichierAtomiquement(b, "B").Reussi());
    const TResultatSysteme refus = RenommerFichier(a, b, false);
    EXPECT_EQ(refus.Code, EEXIST);
    EXPECT_EQ(LireFichier(a), "A");
    EXPECT_EQ(LireFichier(b), "B");
    ASSERT_TRUE(RenommerFichier(a, c, false).Reussi());
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(LireFichier(c), "A");
    ASSERT_TRUE(RenommerFichier(c, b, true).Reussi());
    EXPECT_EQ(LireFichier(b), "A");
    EXPECT_EQ(RenommerFichier(c, a, false).Code, ENOENT);
}
