#include "platform/fichiers/EcritureAtomique.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace qv::plateforme;
namespace fs = std::filesystem;

namespace {

struct Dossier {
    std::string Chemin;
    Dossier() {
        std::string m = (fs::temp_directory_path() / "atomique-XXXXXX").string();
        if (!::mkdtemp(m.data()))
            throw std::runtime_error("mkdtemp");
        Chemin = m;
    }
    ~Dossier() {
        std::error_code ec;
        fs::permissions(Chemin, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(Chemin, ec);
    }
};

std::string Lire(const std::string& AFichier) {
    std::ifstream f(AFichier, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

size_t NombreEntrees(const std::string& ADossier) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(ADossier), fs::directory_iterator()));
}

} // namespace

TEST(EcritureAtomique, CreeRemplaceEtGardeLeMode) {
    Dossier d;
    const std::string f = d.Chemin + "/module.bin";
    ASSERT_TRUE(EcrireFichierAtomiquement(f, "premier", 7).Reussi());
    EXPECT_EQ(Lire(f), "premier");
    ::chmod(f.c_str(), 0640);
    // A reader holding the old file keeps reading the old bytes: the name now points to a new file.
    std::ifstream lecteur(f, std::ios::binary);
    ASSERT_TRUE(EcrireFichierAtomiquement(f, "second!!", 8).Reussi());
    std::stringstream ancien;
    ancien << lecteur.rdbuf();
    EXPECT_EQ(ancien.str(), "premier");
    EXPECT_EQ(Lire(f), "second!!");
    struct stat s {};
    ASSERT_EQ(::stat(f.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 07777, 0640u);
    EXPECT_EQ(NombreEntrees(d.Chemin), 1u);
}

TEST(EcritureAtomique, EchecLaisseLAncienFichierSansTemporaire) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root écrit dans un dossier en lecture seule";
    Dossier d;
    const std::string f = d.Chemin + "/module.bin";
    ASSERT_TRUE(EcrireFichierAtomiquement(f, "ancien", 6).Reussi());
    ::chmod(d.Chemin.c_str(), 0500);
    TResultatSysteme r = EcrireFichierAtomiquement(f, "nouveau", 7);
    ::chmod(d.Chemin.c_str(), 0700);
    EXPECT_FALSE(r.Reussi());
    EXPECT_EQ(Lire(f), "ancien");
    EXPECT_EQ(NombreEntrees(d.Chemin), 1u);
}

TEST(EcritureAtomique, DossierAbsentOuNomVide) {
    Dossier d;
    EXPECT_EQ(EcrireFichierAtomiquement(d.Chemin + "/absent/f", "x", 1).Code, ENOENT);
    EXPECT_FALSE(EcrireFichierAtomiquement("", "x", 1).Reussi());
    EXPECT_EQ(NombreEntrees(d.Chemin), 0u);
}

TEST(EcritureAtomique, RenommageRefuseNeLaissePasDeTemporaire) {
    Dossier d;
    const std::string cible = d.Chemin + "/dossier";
    fs::create_directory(cible);
    std::ofstream(cible + "/dedans") << "x";
    TResultatSysteme r = EcrireFichierAtomiquement(cible, "nouveau", 7);
    EXPECT_FALSE(r.Reussi());
    EXPECT_STREQ(r.Fonction, "rename");
    EXPECT_TRUE(fs::is_directory(cible));
    EXPECT_EQ(NombreEntrees(d.Chemin), 1u);
}
