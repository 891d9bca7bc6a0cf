#include "platform/fichiers/FichiersSysteme.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"
#include "platform/systeme/tests/EnvironnementEssai.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace qv::plateforme;
using qv::essai::EcrireFichier;
using qv::essai::LireFichier;
using qv::essai::TDossierTemporaire;
using qv::essai::TFuseauHoraireEssai;
namespace fs = std::filesystem;

namespace {

constexpr auto L = TypeAccesFichier::Lecture;
constexpr auto E = TypeAccesFichier::Ecriture;
constexpr auto LE = TypeAccesFichier::LectureEcriture;
constexpr auto Aucun = TypePartageFichier::AucunRefus;
constexpr auto RefusE = TypePartageFichier::RefusEcriture;
constexpr auto RefusL = TypePartageFichier::RefusLecture;
constexpr auto Excl = TypePartageFichier::Exclusif;

struct CasPartage {
    TypeAccesFichier AccesPremier;
    TypePartageFichier PartagePremier;
    TypeAccesFichier AccesSecond;
    TypePartageFichier PartageSecond;
    bool SecondOuvert;
};

} // namespace

TEST(FichierSysteme, LesModesDePartageDecidentDuSecondOuvrant) {
    const CasPartage cas[] = {
        {L, Aucun, L, Aucun, true},   {L, Aucun, E, Aucun, true},    {L, RefusE, L, Aucun, true},
        {L, RefusE, E, Aucun, false}, {L, RefusE, LE, Aucun, false}, {E, Aucun, L, RefusE, false},
        {E, Aucun, E, RefusE, false}, {L, RefusL, E, Aucun, true},   {L, RefusL, L, Aucun, false},
        {E, Aucun, L, RefusL, true},  {L, Aucun, L, RefusL, false},  {LE, Excl, L, Aucun, false},
        {L, Aucun, L, Excl, false},   {E, RefusE, E, RefusE, false}, {L, RefusE, L, RefusE, true},
    };
    TDossierTemporaire d;
    const std::string nom = d / "f";
    EcrireFichier(nom, "x");
    int i = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(i++);
        TFichierSysteme premier, second;
        ASSERT_TRUE(
            premier.Ouvrir(nom, c.AccesPremier, TypeOuvertureFichier::Existant, c.PartagePremier).Reussi());
        auto r = second.Ouvrir(nom, c.AccesSecond, TypeOuvertureFichier::Existant, c.PartageSecond);
        EXPECT_EQ(r.Reussi(), c.SecondOuvert);
        if (!c.SecondOuvert) {
            EXPECT_EQ(r.Code, CErreurPartage);
            EXPECT_STREQ(r.Fonction, "open");
            EXPECT_FALSE(second.EstOuvert());
            // The refusal left nothing behind: once the first holder goes, the same opening succeeds.
            premier.Fermer();
            EXPECT_TRUE(
                second.Ouvrir(nom, c.AccesSecond, TypeOuvertureFichier::Existant, c.PartageSecond).Reussi());
        }
    }
}

TEST(FichierSysteme, UneCreationRefuseeNeVidePasLeFichier) {
    TDossierTemporaire d;
    const std::string nom = d / "f";
    EcrireFichier(nom, "contenu");
    TFichierSysteme gardien;
    ASSERT_TRUE(gardien.Ouvrir(nom, L, TypeOuvertureFichier::Existant, RefusE).Reussi());
    TFichierSysteme autre;
    auto r = autre.Ouvrir(nom, E, TypeOuvertureFichier::Creer, Aucun);
    EXPECT_EQ(r.Code, CErreurPartage);
    EXPECT_EQ(LireFichier(nom), "contenu");
    gardien.Fermer();
    ASSERT_TRUE(autre.Ouvrir(nom, E, TypeOuvertureFichier::Creer, Aucun).Reussi());
    EXPECT_EQ(LireFichier(nom), "");
}

TEST(FichierSysteme, ErreursDOuverture) {
    TDossierTemporaire d;
    TFichierSysteme f;
    auto r = f.Ouvrir(d / "absent", L, TypeOuvertureFichier::Existant, Aucun);
    EXPECT_EQ(r.Code, ENOENT);
    EXPECT_STREQ(r.Fonction, "open");
    r = f.Ouvrir(d.Chemin(), L, TypeOuvertureFichier::Existant, Aucun);
    EXPECT_EQ(r.Code, EISDIR);
    EXPECT_FALSE(f.EstOuvert());
    EcrireFichier(d / "present", "x");
    r = f.Ouvrir(d / "present", E, TypeOuvertureFichier::CreerNouveau, Aucun);
    EXPECT_EQ(r.Code, EEXIST);
    EXPECT_EQ(LireFichier(d / "present"), "x");
}

TEST(FichierSysteme, LectureEcritureEtTaille) {
    TDossierTemporaire d;
    TFichierSysteme f;
    ASSERT_TRUE(f.Ouvrir(d / "f", LE, TypeOuvertureFichier::Creer, Aucun).Reussi());
    ASSERT_TRUE(f.EcrireA(0, "abcdef", 6).Reussi());
    ASSERT_TRUE(f.EcrireA(10, "Z", 1).Reussi()); // a hole reads as zeros
    uint64_t taille = 0;
    ASSERT_TRUE(f.Taille(taille).Reussi());
    EXPECT_EQ(taille, 11u);
    char tampon[32] = {};
    size_t lus = 0;
    ASSERT_TRUE(f.LireA(4, tampon, sizeof tampon, lus).Reussi());
    EXPECT_EQ(lus, 7u); // short only at the end
    EXPECT_EQ(std::string(tampon, lus), std::string("ef\0\0\0\0Z", 7));
    ASSERT_TRUE(f.DefinirTaille(3).Reussi());
    ASSERT_TRUE(f.Synchroniser().Reussi());
    EXPECT_EQ(LireFichier(d / "f"), "abc");
}

// A file made without a name shows in the folder only once named, with what was written before;
// a name taken is refused and left as it was; a folder that does not exist cannot hold one.
TEST(FichierSysteme, FichierAnonymeNommeApresEcriture) {
    TDossierTemporaire d;
    TFichierSysteme f;
    auto r = f.OuvrirAnonyme(d.Chemin());
    if (r.Code == EOPNOTSUPP || r.Code == EISDIR)
        GTEST_SKIP() << "file system without unnamed files";
    ASSERT_TRUE(r.Reussi()) << r.Code;
    ASSERT_TRUE(f.EcrireA(0, "contenu", 7).Reussi());
    ASSERT_TRUE(f.Synchroniser().Reussi());
    EXPECT_TRUE(fs::is_empty(d.Chemin()));
    EcrireFichier(d / "pris", "x");
    r = f.Nommer(d / "pris");
    EXPECT_EQ(r.Code, EEXIST);
    EXPECT_EQ(LireFichier(d / "pris"), "x");
    ASSERT_TRUE(f.Nommer(d / "nom").Reussi());
    EXPECT_EQ(LireFichier(d / "nom"), "contenu");
    ASSERT_TRUE(f.EcrireA(7, "+", 1).Reussi()); // still the same file once named
    EXPECT_EQ(LireFichier(d / "nom"), "contenu+");
    TFichierSysteme g;
    EXPECT_EQ(g.OuvrirAnonyme(d / "absent").Code, ENOENT);
    EXPECT_FALSE(g.EstOuvert());
}

TEST(DossierSysteme, ListeSansSuivreLesLiensEtRefuseDEntrerParUnLien) {
    TDossierTemporaire d, dehors;
    fs::create_directory(d / "sous");
    EcrireFichier(d / "fichier", "x");
    fs::create_directory_symlink(dehors.Chemin(), d / "lien");
    TDossierSysteme dossier;
    ASSERT_TRUE(dossier.Ouvrir(d.Chemin(), false).Reussi());
    std::vector<TEntreeDossier> entrees;
    ASSERT_TRUE(dossier.Lister(entrees).Reussi());
    std::map<std::string, TypeEntreeDossier> types;
    for (auto& e : entrees)
        types[e.Nom] = e.Type;
    EXPECT_EQ(types.size(), 3u);
    EXPECT_EQ(types["sous"], TypeEntreeDossier::Dossier);
    EXPECT_EQ(types["fichier"], TypeEntreeDossier::Fichier);
    EXPECT_EQ(types["lien"], TypeEntreeDossier::Lien);

    TDossierSysteme sous;
    EXPECT_TRUE(sous.OuvrirSousDossier(dossier, "sous", false).Reussi());
    auto r = sous.OuvrirSousDossier(dossier, "lien", false);
    EXPECT_FALSE(r.Reussi());
    EXPECT_TRUE(r.Code == ELOOP || r.Code == ENOTDIR) << r.Code;
    EXPECT_FALSE(sous.EstOuvert());
    TDossierSysteme parLien;
    EXPECT_FALSE(parLien.Ouvrir(d / "lien", false).Reussi());
    EXPECT_TRUE(parLien.Ouvrir(d / "lien", true).Reussi());

    EXPECT_EQ(dossier.SupprimerDossier("lien").Code, ENOTDIR);
    EXPECT_TRUE(dossier.SupprimerFichier("lien").Reussi());
    EXPECT_TRUE(fs::exists(dehors.Chemin()));
}

TEST(DossierSysteme, RendreModifiableDonneLesDroitsAuProprietaire) {
    TDossierTemporaire d;
    fs::create_directory(d / "ro");
    EcrireFichier(d / "ro/f", "x");
    ::chmod((d / "ro").c_str(), 0500);
    TDossierSysteme dossier, sous;
    ASSERT_TRUE(dossier.Ouvrir(d.Chemin(), false).Reussi());
    ASSERT_TRUE(sous.OuvrirSousDossier(dossier, "ro", true).Reussi());
    struct stat st {};
    ASSERT_EQ(::stat((d / "ro").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(sous.SupprimerFichier("f").Reussi());
}

TEST(DossierSysteme, SondeEtPointDeMontage) {
    TDossierTemporaire d;
    bool entrees = true;
    ASSERT_TRUE(SonderDossier(d.Chemin(), entrees).Reussi());
    EXPECT_FALSE(entrees);
    EcrireFichier(d / ".cache", "x");
    ASSERT_TRUE(SonderDossier(d.Chemin(), entrees).Reussi());
    EXPECT_TRUE(entrees);
    EXPECT_EQ(SonderDossier(d / "absent", entrees).Code, ENOENT);
    EXPECT_EQ(SonderDossier(d / ".cache", entrees).Code, ENOTDIR);

    std::string point, pointDossier;
    ASSERT_TRUE(PointDeMontage(d.Chemin(), pointDossier).Reussi());
    EXPECT_EQ(pointDossier.back(), '/');
    EXPECT_EQ(d.Chemin().rfind(pointDossier.substr(0, pointDossier.size() - 1), 0), 0u)
        << pointDossier << " " << d.Chemin();
    // A path not created yet lies on the volume of its nearest existing parent.
    ASSERT_TRUE(PointDeMontage(d / "a/b/c.txt", point).Reussi());
    EXPECT_EQ(point, pointDossier);
    ASSERT_TRUE(PointDeMontage("/proc/self/status", point).Reussi());
    EXPECT_EQ(point, "/proc/");
    ASSERT_TRUE(PointDeMontage("/", point).Reussi());
    EXPECT_EQ(point, "/");
}

TEST(Volumes, UnDossierLocalNEstPasDistant) {
    TDossierTemporaire d;
    TInfosVolume infos;
    ASSERT_TRUE(LireInfosVolume(d.Chemin(), infos).Reussi());
    EXPECT_FALSE(infos.Distant);
    EXPECT_EQ(LireInfosVolume(d / "absent", infos).Code, ENOENT);
}

TEST(HeureLocale, DecalageSelonLeFuseau) {
    {
        TFuseauHoraireEssai tz("XYZ-2");
        EXPECT_EQ(DecalageHeureLocale(1709294400), 7200);
    }
    {
        TFuseauHoraireEssai tz("UTC0");
        EXPECT_EQ(DecalageHeureLocale(1709294400), 0);
    }
    {
        // Central European rules: winter +1 h, summer +2 h.
        TFuseauHoraireEssai tz("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(DecalageHeureLocale(1704110400), 3600); // 2024-01-01
        EXPECT_EQ(DecalageHeureLocale(1719835200), 7200); // 2024-07-01
    }
}

TEST(Processus, CheminExecutableEtMemoirePrivee) {
    std::string exe;
    ASSERT_TRUE(CheminExecutable(exe).Reussi());
    EXPECT_EQ(fs::path(exe).filename(), "platform_fichiers_tests");

    uint64_t avant = 0, apres = 0;
    ASSERT_TRUE(MemoirePriveeProcessus(avant).Reussi());
    EXPECT_GT(avant, 0u);
    const size_t taille = 32u << 20;
    char* bloc = static_cast<char*>(std::malloc(taille));
    ASSERT_NE(bloc, nullptr);
    std::memset(bloc, 1, taille);
    ASSERT_TRUE(MemoirePriveeProcessus(apres).Reussi());
    EXPECT_GE(apres, avant + taille / 2);
    volatile char garde = bloc[taille - 1];
    (void)garde;
    std::free(bloc);
}

TEST(SortieDebogueur, UneLigneParAppelSurLaSortieDErreur) {
    TDossierTemporaire d;
    const std::string nom = d / "stderr";
    int fichier = ::open(nom.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fichier, 0);
    int ancien = ::dup(STDERR_FILENO);
    ::dup2(fichier, STDERR_FILENO);
    EcrireSortieDebogueur("première");
    EcrireSortieDebogueur("");
    ::dup2(ancien, STDERR_FILENO);
    ::close(ancien);
    ::close(fichier);
    EXPECT_EQ(LireFichier(nom), "première\n\n");
}
