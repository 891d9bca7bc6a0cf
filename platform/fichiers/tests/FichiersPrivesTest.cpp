#include "platform/fichiers/FichiersPrives.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace qv::plateforme;
using qv::essai::TDossierTemporaire;
namespace fs = std::filesystem;

namespace {

mode_t Mode(const std::string& AChemin) {
    struct stat st {};
    EXPECT_EQ(::lstat(AChemin.c_str(), &st), 0) << AChemin;
    return st.st_mode & 07777;
}

// Runs with a permissive mask so that the modes come from the calls, not from the mask.
class MasqueOuvert {
public:
    MasqueOuvert() : FAncien(::umask(0)) {}
    ~MasqueOuvert() { ::umask(FAncien); }

private:
    mode_t FAncien;
};

} // namespace

TEST(FichiersPrives, FichierCreeVideEtPriveUneSeuleFois) {
    TDossierTemporaire d;
    MasqueOuvert masque;
    const std::string f = d / "a.tmp";
    ASSERT_TRUE(CreerFichierPrive(f).Reussi());
    EXPECT_EQ(Mode(f), 0600u);
    EXPECT_EQ(fs::file_size(f), 0u);

    std::ofstream(f) << "contenu";
    const TResultatSysteme r = CreerFichierPrive(f);
    EXPECT_EQ(r.Code, EEXIST);
    EXPECT_EQ(fs::file_size(f), 7u); // an existing file is never emptied
}

TEST(FichiersPrives, LienJamaisSuivi) {
    TDossierTemporaire d;
    const std::string cible = d / "cible";
    const std::string lien = d / "lien";
    fs::create_symlink(cible, lien); // dangling: following it would create the target
    EXPECT_EQ(CreerFichierPrive(lien).Code, EEXIST);
    EXPECT_FALSE(fs::exists(cible));
    EXPECT_EQ(CreerDossierPrive(lien).Code, EEXIST);
    EXPECT_FALSE(fs::exists(cible));
}

TEST(FichiersPrives, DossierCreePrive) {
    TDossierTemporaire d;
    MasqueOuvert masque;
    const std::string s = d / "s";
    ASSERT_TRUE(CreerDossierPrive(s).Reussi());
    EXPECT_EQ(Mode(s), 0700u);
    EXPECT_EQ(CreerDossierPrive(s).Code, EEXIST);
    EXPECT_EQ(CreerDossierPrive(d / "absent/s").Code, ENOENT);
}

TEST(FichiersPrives, RendreDossierPrive) {
    TDossierTemporaire d;
    const std::string s = d / "s";
    fs::create_directory(s);
    ::chmod(s.c_str(), 0777);
    ASSERT_TRUE(RendreDossierPrive(s).Reussi());
    EXPECT_EQ(Mode(s), 0700u);

    const std::string autre = d / "autre";
    fs::create_directory(autre);
    ::chmod(autre.c_str(), 0755);
    fs::create_directory_symlink(autre, d / "lien");
    EXPECT_EQ(RendreDossierPrive(d / "lien").Code, ENOTDIR);
    EXPECT_EQ(Mode(autre), 0755u); // the target of the link is left alone

    std::ofstream(d / "f") << "x";
    EXPECT_EQ(RendreDossierPrive(d / "f").Code, ENOTDIR);
    EXPECT_EQ(RendreDossierPrive(d / "absent").Code, ENOENT);
}

TEST(FichiersPrives, FermerDescripteur) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    FermerDescripteur(fd);
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    FermerDescripteur(-1); // nothing
}
