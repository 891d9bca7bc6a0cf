#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Guid.h"
#include "OutilsEssai.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"
#include "platform/systeme/tests/EnfantEssai.h"
#include "platform/systeme/tests/EnvironnementEssai.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace qv;
using qv::essai::EcrireFichier;
using qv::essai::ExecuterSansPrivileges;
using qv::essai::LireFichier;
using qv::essai::MessageLeve;
using qv::essai::TDossierTemporaire;
using qv::essai::TFuseauHoraireEssai;
using qv::essai::TVariableEnvironnement;
namespace fs = std::filesystem;

namespace {

const std::string SAbsent = "Erreur interne (open, 0x00000002) : No such file or directory";
const std::string SPartage = "Erreur interne (open, 0x00000010) : Device or resource busy";

} // namespace

// --- File stream ---------------------------------------------------------------------------------

TEST(TFluxFichier, EcritLitEtTronque) {
    TDossierTemporaire d;
    TFluxFichier f(d / "f", TypeOuvertureFichier::Creer, TypeAccesFichier::LectureEcriture);
    EXPECT_EQ(f.Ecrire("abcdef", 6), 6u);
    EXPECT_EQ(f.GetPosition(), 6);
    EXPECT_EQ(f.GetTaille(), 6);
    f.SetPosition(2);
    char t[8] = {};
    EXPECT_EQ(f.Lire(t, sizeof t), 4u);
    EXPECT_EQ(std::string(t, 4), "cdef");
    EXPECT_EQ(f.Lire(t, sizeof t), 0u);
    f.SetTaille(3);
    EXPECT_EQ(f.GetPosition(), 3); // moved back inside the file
    f.Ecrire("Z", 1);
    f.Synchroniser();
    EXPECT_EQ(LireFichier(d / "f"), "abcZ");
}

TEST(TFluxFichier, ErreursSystemeAvecLeurMessage) {
    TDossierTemporaire d;
    EXPECT_EQ(MessageLeve([&] {
                  TFluxFichier f(d / "absent", TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture);
              }),
              SAbsent);
    EcrireFichier(d / "f", "x");
    TFluxFichier gardien(d / "f", TypeOuvertureFichier::Existant, TypeAccesFichier::Ecriture,
                         TypePartageFichier::RefusEcriture);
    EXPECT_EQ(MessageLeve([&] {
                  TFluxFichier f(d / "f", TypeOuvertureFichier::Existant, TypeAccesFichier::Ecriture);
              }),
              SPartage);
    TFluxFichier lecteur(d / "f", TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture);
    EXPECT_EQ(MessageLeve([&] { lecteur.Ecrire("y", 1); }),
              "Erreur interne (pwrite, 0x00000009) : Bad file descriptor");
}

// --- TFile ---------------------------------------------------------------------------------------

TEST(TFile, SameFile) {
    TDossierTemporaire d;
    std::string grand(200000, 'a');
    std::string grandModifie = grand;
    grandModifie.back() = 'b'; // difference past the first read block
    struct Cas {
        std::string A, B;
        bool Attendu;
    };
    const Cas cas[] = {
        {"abc", "abc", true}, {"abc", "abd", false}, {"abc", "abcd", false},
        {"", "", true},       {grand, grand, true},  {grand, grandModifie, false},
    };
    for (const auto& c : cas) {
        EcrireFichier(d / "a", c.A);
        EcrireFichier(d / "b", c.B);
        EXPECT_EQ(TFile::SameFile(d / "a", d / "b"), c.Attendu) << c.A.size() << " " << c.B.size();
    }
    EXPECT_EQ(MessageLeve([&] { TFile::SameFile(d / "a", d / "absent"); }), SAbsent);
}

TEST(TFile, LastWriteTimeEnHeureLocale) {
    TDossierTemporaire d;
    EcrireFichier(d / "f", "x");
    // 2024-03-01 12:00:00.5 UTC
    struct timespec temps[2] = {{1709294400, 500000000}, {1709294400, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (d / "f").c_str(), temps, 0), 0);
    double t;
    {
        TFuseauHoraireEssai fuseau("XYZ-2");
        t = TFile::LastWriteTime(d / "f");
    }
    // 1 March 2024 is day 45352; 14:00:00.5 local.
    EXPECT_NEAR(t, 45352.0 + (14.0 * 3600 + 0.5) / 86400.0, 1e-9);
    EXPECT_EQ(TFile::LastWriteTime(d / "absent"), 0);
    EXPECT_EQ(TFile::LastWriteTime(""), 0);
}

TEST(TFile, GetSize) {
    TDossierTemporaire d;
    EcrireFichier(d / "f", "12345");
    EXPECT_EQ(TFile::GetSize(d / "f"), 5);
    EXPECT_EQ(TFile::GetSize(d / "absent"), 0);
    EXPECT_EQ(TFile::GetSize(d.Chemin()), 0);
}

TEST(TFile, ReplaceIllegalChars) {
    struct Cas {
        const char* Nom;
        char32_t Remplacement;
        const char* Extra;
        const char* Attendu;
    };
    const Cas cas[] = {
        {"a/b:c", U'_', "", "a_b_c"},
        {"a/b:c", 0, "", "abc"},
        {"\\/:*?\"<>|", U'-', "", "---------"},
        {"café noir", U'-', "é ", "caf--noir"},
        {"a/b", U'→', "", "a→b"},
        {"déjà.txt", U'_', "", "déjà.txt"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(TFile::ReplaceIllegalChars(c.Nom, c.Remplacement, c.Extra), c.Attendu) << c.Nom;
}

TEST(TFile, ExpandName) {
    TDossierTemporaire d;
    const fs::path ancien = fs::current_path();
    fs::current_path(d.Chemin());
    EXPECT_EQ(TFile::ExpandName("x.txt"), d / "x.txt");
    fs::current_path(ancien);
    EXPECT_EQ(TFile::ExpandName("sous/x.txt"), "sous/x.txt");
}

TEST(TFile, DroitReelDEcrireDansRepertoire) {
    TDossierTemporaire d;
    EXPECT_TRUE(TFile::DroitReelDEcrireDansRepertoire(d.Chemin()));
    EXPECT_TRUE(fs::is_empty(d.Chemin())); // the probe file is gone
    EXPECT_FALSE(TFile::DroitReelDEcrireDansRepertoire(d / "absent"));
    // A folder's rights, which root ignores: checked without privileges.
    fs::create_directory(d / "ro");
    fs::permissions(d / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(ExecuterSansPrivileges([&] { return TFile::DroitReelDEcrireDansRepertoire(d / "ro") ? 1 : 0; }),
              0);
    EXPECT_TRUE(fs::is_empty(d / "ro"));
}

TEST(TFile, PossibiliteReelleDEcrireLeFichier) {
    TDossierTemporaire d;
    std::string erreur;
    EcrireFichier(d / "f", "contenu");
    EXPECT_TRUE(TFile::PossibiliteReelleDEcrireLeFichier(d / "f", erreur));
    EXPECT_EQ(LireFichier(d / "f"), "contenu");
    EXPECT_FALSE(TFile::PossibiliteReelleDEcrireLeFichier(d / "absent", erreur));
    EXPECT_EQ(erreur, SAbsent);
    EXPECT_FALSE(fs::exists(d / "absent"));
    TFluxFichier gardien(d / "f", TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture,
                         TypePartageFichier::RefusEcriture);
    EXPECT_FALSE(TFile::PossibiliteReelleDEcrireLeFichier(d / "f", erreur));
    EXPECT_EQ(erreur, SPartage);
}

TEST(TFile, GetNomFichierTemporaire) {
    TDossierTemporaire d;
    const std::string nom = TFile::GetNomFichierTemporaire(d.Chemin(), "pre", ".tmp");
    ASSERT_EQ(nom.size(), d.Chemin().size() + 1 + 4 + 38 + 4) << nom;
    EXPECT_EQ(nom.substr(0, d.Chemin().size() + 5), d.Chemin() + "/pre_");
    EXPECT_TRUE(TGuid::TryParse(nom.substr(d.Chemin().size() + 5, 38)).has_value()) << nom;
    EXPECT_EQ(nom.substr(nom.size() - 4), ".tmp");
    EXPECT_FALSE(fs::exists(nom));
    EXPECT_NE(TFile::GetNomFichierTemporaire(d.Chemin(), "pre", ".tmp"), nom);

    std::string parDefaut;
    {
        TVariableEnvironnement tmpdir("TMPDIR", d.Chemin().c_str());
        parDefaut = TFile::GetNomFichierTemporaire("", "x", "");
    }
    EXPECT_EQ(fs::path(parDefaut).parent_path(), d.Chemin());

    // Relative folders come back absolute.
    const fs::path courant = fs::current_path();
    fs::current_path(d.Chemin());
    const std::string relatif = TFile::GetNomFichierTemporaire("sous/../sous", "r", "");
    fs::current_path(courant);
    EXPECT_EQ(fs::path(relatif).parent_path(), d / "sous");
}

TEST(TFile, LeNomTemporaireResteDansLeDossier) {
    TDossierTemporaire d;
    EXPECT_THROW(TFile::GetNomFichierTemporaire(d.Chemin(), "../../etc/x", ".tmp"), EArgumentException);
    EXPECT_THROW(TFile::GetNomFichierTemporaire(d.Chemin(), "/etc/x", ".tmp"), EArgumentException);
    EXPECT_THROW(TFile::CreerFichierTemporaire(d.Chemin(), "../x", ""), EArgumentException);
}

TEST(TFile, CreerFichierTemporaire) {
    TDossierTemporaire d;
    const std::string a = TFile::CreerFichierTemporaire(d.Chemin(), "pre", ".dat");
    const std::string b = TFile::CreerFichierTemporaire(d.Chemin(), "pre", ".dat");
    EXPECT_NE(a, b);
    EXPECT_TRUE(fs::is_regular_file(a));
    EXPECT_EQ(fs::file_size(a), 0u);
    EXPECT_EQ(fs::path(a).parent_path(), d.Chemin());
    EXPECT_EQ(MessageLeve([&] { TFile::CreerFichierTemporaire(d / "absent", "pre", ".dat"); }), SAbsent);
}

// --- TDirectory ----------------------------------------------------------------------------------

TEST(TDirectory, CreateDirectory) {
    TDossierTemporaire d;
    EXPECT_TRUE(TDirectory::CreateDirectory(d / "a/b/c"));
    EXPECT_TRUE(fs::is_directory(d / "a/b/c"));
    EXPECT_TRUE(TDirectory::CreateDirectory(d / "a/b/c")); // already there
    EXPECT_FALSE(TDirectory::CreateDirectory(""));
    EcrireFichier(d / "f", "x");
    EXPECT_FALSE(TDirectory::CreateDirectory(d / "f"));
    EXPECT_FALSE(TDirectory::CreateDirectory(d / "f/sous"));
}

TEST(TDirectory, DeleteRecursifAvecContenuEnLectureSeule) {
    TDossierTemporaire d;
    fs::create_directories(d / "arbre/sous/profond");
    EcrireFichier(d / "arbre/lecture-seule", "x");
    fs::permissions(d / "arbre/lecture-seule", fs::perms::owner_read);
    EcrireFichier(d / "arbre/sous/profond/f", "x");
    EcrireFichier(d / "arbre/.cache", "x");
    fs::permissions(d / "arbre/sous", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(TDirectory::Delete(d / "arbre", true));
    EXPECT_FALSE(fs::exists(d / "arbre"));
}

TEST(TDirectory, DeleteNeSuitJamaisLesLiens) {
    TDossierTemporaire d, dehors;
    EcrireFichier(dehors / "precieux", "x");
    fs::create_directories(d / "arbre/sous");
    fs::create_directory_symlink(dehors.Chemin(), d / "arbre/lienDossier");
    fs::create_directory_symlink(dehors.Chemin(), d / "arbre/sous/lien2");
    fs::create_symlink(dehors / "precieux", d / "arbre/lienFichier");
    EXPECT_TRUE(TDirectory::Delete(d / "arbre", true));
    EXPECT_FALSE(fs::exists(d / "arbre"));
    EXPECT_EQ(LireFichier(dehors / "precieux"), "x");

    // A path that is itself a link is not a folder to delete.
    fs::create_directory_symlink(dehors.Chemin(), d / "lien");
    EXPECT_FALSE(TDirectory::Delete(d / "lien", true));
    EXPECT_TRUE(fs::is_symlink(d / "lien"));
    EXPECT_EQ(LireFichier(dehors / "precieux"), "x");
}

TEST(TDirectory, DeleteNonRecursif) {
    TDossierTemporaire d;
    fs::create_directories(d / "plein");
    EcrireFichier(d / "plein/f", "x");
    fs::create_directories(d / "vide");
    EXPECT_FALSE(TDirectory::Delete(d / "plein"));
    EXPECT_TRUE(fs::exists(d / "plein/f"));
    EXPECT_TRUE(TDirectory::Delete(d / "vide/"));
    EXPECT_FALSE(fs::exists(d / "vide"));
    EXPECT_FALSE(TDirectory::Delete(d / "plein/f", true)); // a file is not a folder
    EXPECT_TRUE(fs::exists(d / "plein/f"));
    EXPECT_FALSE(TDirectory::Delete(d / "absent", true));
}

TEST(TDirectory, DeleteContentSelonLeFiltre) {
    TDossierTemporaire d;
    EcrireFichier(d / "a.log", "x");
    EcrireFichier(d / "B.LOG", "x");
    EcrireFichier(d / "c.txt", "x");
    EcrireFichier(d / "Makefile", "x");
    fs::create_directories(d / "vieux.log/sous");
    EcrireFichier(d / "vieux.log/sous/f.txt", "x");
    EXPECT_TRUE(TDirectory::DeleteContent(d.Chemin(), "*.log"));
    EXPECT_FALSE(fs::exists(d / "a.log"));
    EXPECT_FALSE(fs::exists(d / "B.LOG"));
    EXPECT_FALSE(fs::exists(d / "vieux.log"));
    EXPECT_TRUE(fs::exists(d / "c.txt"));
    EXPECT_TRUE(TDirectory::DeleteContent(d.Chemin(), "*.*"));
    EXPECT_TRUE(fs::is_empty(d.Chemin())); // names without extension too
    EXPECT_TRUE(fs::exists(d.Chemin()));
    EXPECT_TRUE(TDirectory::DeleteContent(d / "absent", "*.*"));
}

TEST(TDirectory, DeleteContentSignaleLesEchecsSansSArreter) {
    TDossierTemporaire d;
    EcrireFichier(d / "verrou1/f", "x");
    EcrireFichier(d / "verrou2/f", "x");
    EcrireFichier(d / "autre", "x");
    // The folder holding the entries cannot be changed: nothing in it can be removed, but the
    // content of the folders below it can, whichever entry fails first. Rights that root ignores:
    // run without privileges.
    fs::permissions(d.Chemin(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(ExecuterSansPrivileges([&] { return TDirectory::DeleteContent(d.Chemin(), "*.*") ? 1 : 0; }),
              0);
    fs::permissions(d.Chemin(), fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(d / "autre"));
    for (const char* dossier : {"verrou1", "verrou2"}) {
        EXPECT_TRUE(fs::exists(d / dossier));
        EXPECT_TRUE(fs::is_empty(d / dossier)) << dossier << ": a failure stopped the deletion";
    }
}

TEST(TDirectory, ExistsGetDirectoriesEtGetFiles) {
    TDossierTemporaire d, dehors;
    fs::create_directories(d / "b");
    fs::create_directories(d / "a");
    fs::create_directories(d / ".git");
    fs::create_directory_symlink(dehors.Chemin(), d / "lien");
    EcrireFichier(d / "z.txt", "x");
    EcrireFichier(d / "Y.TXT", "x");
    EcrireFichier(d / ".cache", "x");
    EcrireFichier(d / "Makefile", "x");
    EXPECT_TRUE(TDirectory::Exists(d.Chemin()));
    EXPECT_TRUE(TDirectory::Exists(d / "lien"));
    EXPECT_FALSE(TDirectory::Exists(d / "z.txt"));
    EXPECT_FALSE(TDirectory::Exists(""));

    EXPECT_EQ(TDirectory::GetDirectories(d.Chemin()), (std::vector<std::string>{"a", "b", "lien"}));
    EXPECT_EQ(TDirectory::GetFiles(d.Chemin(), "*.txt"), (std::vector<std::string>{"Y.TXT", "z.txt"}));
    EXPECT_EQ(TDirectory::GetFiles(d.Chemin()),
              (std::vector<std::string>{".cache", "Makefile", "Y.TXT", "z.txt"}));
    EXPECT_EQ(TDirectory::GetFiles(d.Chemin(), "*.*", false),
              (std::vector<std::string>{".cache", ".git", "Makefile", "Y.TXT", "a", "b", "lien", "z.txt"}));
    EXPECT_TRUE(TDirectory::GetFiles(d / "absent").empty());
}

TEST(TDirectory, ComptesDeFichiers) {
    TDossierTemporaire d;
    EcrireFichier(d / "a.log", "x");
    EcrireFichier(d / "b.txt", "x");
    fs::create_directories(d / "sous/profond");
    EcrireFichier(d / "sous/c.log", "x");
    EcrireFichier(d / "sous/profond/d.LOG", "x");
    fs::create_directories(d / ".cache");
    EcrireFichier(d / ".cache/e.log", "x");
    fs::create_directory_symlink(d.Chemin(), d / "sous/boucle"); // would loop if walked
    EXPECT_EQ(TDirectory::FilesCount(d.Chemin()), 2);
    EXPECT_EQ(TDirectory::AllFilesCount(d.Chemin(), "*.log", false), 1);
    EXPECT_EQ(TDirectory::AllFilesCount(d.Chemin(), "*.log", true), 3);
    EXPECT_EQ(TDirectory::AllFilesCount(d.Chemin(), "*.log;*.txt", true), 4);
    EXPECT_EQ(TDirectory::FilesCount(d / "absent"), 0);
}

namespace {
struct ProgressionEssai {
    int Valeur = 0;
    void Avancer(int APas) { Valeur += APas; }
};
} // namespace

TEST(TDirectory, CopyDirectory) {
    TDossierTemporaire src, dest;
    EcrireFichier(src / "a.txt", "A");
    EcrireFichier(src / ".cache", "C");
    fs::create_directories(src / "sous/vide");
    EcrireFichier(src / "sous/b.txt", "B");
    fs::create_directories(src / ".git");
    EcrireFichier(src / ".git/config", "G");
    fs::create_directories(src / "videRacine");
    fs::create_directory_symlink(src.Chemin(), src / "sous/boucle");
    EcrireFichier(dest / "a.txt", "ancien");

    ProgressionEssai progression;
    TDirectory::CopyDirectory(src.Chemin(), dest / "copie", false, &progression);
    EXPECT_EQ(progression.Valeur, 3);
    EXPECT_EQ(LireFichier(dest / "copie/a.txt"), "A");
    EXPECT_EQ(LireFichier(dest / "copie/.cache"), "C");
    EXPECT_EQ(LireFichier(dest / "copie/sous/b.txt"), "B");
    EXPECT_FALSE(fs::exists(dest / "copie/.git"));
    EXPECT_FALSE(fs::exists(dest / "copie/sous/vide"));
    EXPECT_FALSE(fs::exists(dest / "copie/videRacine"));
    EXPECT_FALSE(fs::exists(dest / "copie/sous/boucle"));

    // Into an existing folder: existing files stay; empty folders are reproduced when asked.
    int fichiers = 0;
    TDirectory::CopyDirectory(src.Chemin(), dest.Chemin(), true, [&] { ++fichiers; });
    EXPECT_EQ(fichiers, 3);
    EXPECT_EQ(LireFichier(dest / "a.txt"), "ancien");
    EXPECT_TRUE(fs::is_directory(dest / "sous/vide"));
    EXPECT_TRUE(fs::is_directory(dest / "videRacine"));
}

TEST(TDirectory, CopyDirectoryDansSaPropreArborescenceSeTermine) {
    TDossierTemporaire d;
    fs::create_directories(d / "sous");
    EcrireFichier(d / "f", "x");
    EcrireFichier(d / "sous/g", "y");
    TDirectory::CopyDirectory(d.Chemin(), d / "sous/copie", true);
    EXPECT_EQ(LireFichier(d / "sous/copie/f"), "x");
    EXPECT_EQ(LireFichier(d / "sous/copie/sous/g"), "y");
    EXPECT_FALSE(fs::exists(d / "sous/copie/sous/copie"));
}

// --- Volumes, memory, disk probes ----------------------------------------------------------------

TEST(TQVPartition, VolumesLocaux) {
    TDossierTemporaire d;
    EXPECT_EQ(TQVPartition::GetVolumeInformation(""), 0u);
    EXPECT_FALSE(TQVPartition::EstDisqueDistant(""));
    EXPECT_FALSE(TQVPartition::EstDisqueDistant(d.Chemin()));
    EXPECT_TRUE(TQVPartition::EstDisqueDistant(d / "absent")); // the system cannot tell
    EXPECT_EQ(TQVPartition::GetVolumeInformation(d / "absent"), 0u);
    EcrireFichier(d / "f", "x");
    EXPECT_EQ(TQVPartition::GetVolumeInformation(d / "f"), TQVPartition::GetVolumeInformation(d.Chemin()));
}

TEST(TMemory, ProcessMemory) {
    EXPECT_GT(TMemory::ProcessMemory(), 0u);
}

TEST(TDisqueInfos, StatutsEtMessages) {
    TDossierTemporaire d;
    fs::create_directories(d / "vide");
    std::string message = "inchangé";
    EXPECT_EQ(TDisqueInfos::GetStatutDisque(d / "vide", &message, true), DS_DiskIsEmpty);
    EXPECT_EQ(message, "No data available (" + d / "vide/)");
    EXPECT_TRUE(TDisqueInfos::LeDisqueEstPret(d / "vide", nullptr, true));

    EcrireFichier(d / "vide/f", "x");
    message = "inchangé";
    EXPECT_EQ(TDisqueInfos::GetStatutDisque(d / "vide/", &message, true), DS_DiskHasFiles);
    EXPECT_EQ(message, "inchangé");

    EXPECT_EQ(TDisqueInfos::GetStatutDisque(d / "absent", &message, true), DS_PathNotFound);
    EXPECT_EQ(message, "No such file or directory (" + d / "absent/)");
    EXPECT_FALSE(TDisqueInfos::LeDisqueEstPret(d / "absent", nullptr, true));
    EXPECT_EQ(TDisqueInfos::GetStatutDisque(d / "vide/f", nullptr, true), DS_PathNotFound);

    // Other failures take the status's own text.
    const std::string tropLong = d / std::string(300, 'n');
    EXPECT_EQ(TDisqueInfos::GetStatutDisque(tropLong, &message, true), DS_UnKnown);
    EXPECT_EQ(message, "Le disque est inaccessible. (" + tropLong + "/)");
}

TEST(TDisqueInfos, UnCheminEstSondeParSonVolume) {
    TDossierTemporaire d;
    std::string message = "inchangé";
    // The mount point holding a file not created yet, in an empty folder, has entries.
    fs::create_directories(d / "vide");
    EXPECT_EQ(TDisqueInfos::GetStatutDisque(d / "vide/nouveau.fic", &message), DS_DiskHasFiles);
    EXPECT_EQ(message, "inchangé");
    EXPECT_TRUE(TDisqueInfos::LeDisqueEstPret(d / "vide/nouveau.fic"));
}

// --- Lists ---------------------------------------------------------------------------------------

namespace {
class FluxTemoin : public TFlux {
public:
    explicit FluxTemoin(bool& ALibere) : FLibere(ALibere) {}
    ~FluxTemoin() override { FLibere = true; }
    size_t Lire(void*, size_t) override { return 0; }
    size_t Ecrire(const void*, size_t n) override { return n; }
    int64_t GetPosition() const override { return 0; }
    void SetPosition(int64_t) override {}
    int64_t GetTaille() const override { return 0; }
    void SetTaille(int64_t) override {}

private:
    bool& FLibere;
};
} // namespace

TEST(TListeFichiers, LibereSeulementLesFluxPossedes) {
    bool possedeLibere = false, empruntLibere = false;
    FluxTemoin emprunte(empruntLibere);
    {
        TListeFichiers liste;
        liste.Ajouter({"/a", new FluxTemoin(possedeLibere), true});
        liste.Ajouter({"/b", &emprunte, false});
        liste.Ajouter({"/c", nullptr, true});
        EXPECT_EQ(liste.Count(), 3u);
        EXPECT_EQ(liste[1].NomFichierComplet, "/b");
    }
    EXPECT_TRUE(possedeLibere);
    EXPECT_FALSE(empruntLibere);
}

TEST(TQVStringList, SaveToFileEnUtf8AvecMarque) {
    TDossierTemporaire d;
    EcrireFichier(d / "f", "ancien contenu plus long");
    TQVStringList l;
    l.Add("a");
    l.Add("été");
    l.SaveToFile(d / "f");
    EXPECT_EQ(LireFichier(d / "f"), "\xEF\xBB\xBF"
                                    "a\r\nété\r\n");
}

// --- Storages ------------------------------------------------------------------------------------

TEST(TStringStorage, TexteEnCodePageAnsi) {
    TStringStorage s;
    s.ad("é€");
    s.ad_();
    s.ad("Ωb");
    s.adln();
    EXPECT_EQ(s.GetAsString(), "é€ ?b\r\n"); // Ω has no place in the ANSI code page
    s.clear();
    EXPECT_EQ(s.GetAsString(), "");
}

namespace {
class DebugCapture : public TDebugStorage {
public:
    explicit DebugCapture(std::vector<std::string>& ALignes) : FLignes(ALignes) {}
    ~DebugCapture() override { FlushReste(); }
    void flush(std::string_view aStr) override { FLignes.emplace_back(aStr); }

private:
    std::vector<std::string>& FLignes;
};
} // namespace

TEST(TDebugStorage, UneSortieParLigneEtLeResteALaDestruction) {
    std::vector<std::string> lignes;
    {
        DebugCapture s(lignes);
        s.ad("a\r\nb");
        EXPECT_EQ(lignes, (std::vector<std::string>{"a"}));
        s.ad_();
        s.ad("c");
        s.adln();
        EXPECT_EQ(lignes, (std::vector<std::string>{"a", "b c"}));
        s.ad("x\ry\n\nz\r\n");
        EXPECT_EQ(lignes, (std::vector<std::string>{"a", "b c", "x", "y", "", "z"}));
        s.ad("reste");
    }
    EXPECT_EQ(lignes.back(), "reste");
    EXPECT_EQ(lignes.size(), 7u);

    lignes.clear();
    { DebugCapture vide(lignes); }
    EXPECT_TRUE(lignes.empty()); // nothing buffered, nothing flushed
}

TEST(TDebugStorage, EcritSurLaSortieDErreur) {
    TDossierTemporaire d;
    const std::string nom = d / "stderr";
    int fichier = ::open(nom.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fichier, 0);
    int ancien = ::dup(STDERR_FILENO);
    ::dup2(fichier, STDERR_FILENO);
    std::string apresAd;
    {
        TDebugStorage s;
        s.ad("un\r\ndeux");
        apresAd = LireFichier(nom);
    }
    ::dup2(ancien, STDERR_FILENO);
    ::close(ancien);
    ::close(fichier);
    EXPECT_EQ(apresAd, "un\n");
    EXPECT_EQ(LireFichier(nom), "un\ndeux\n");
}

TEST(TUTF8StreamStorage, OctetsUtf8SansMarque) {
    TFluxMemoire flux;
    TUTF8StreamStorage s(flux);
    s.ad("");
    EXPECT_EQ(flux.GetTaille(), 0);
    s.ad("é");
    s.ad_();
    s.ad("x");
    s.adln();
    const std::string attendu = "\xC3\xA9 x\r\n";
    EXPECT_EQ(std::string(flux.Octets().begin(), flux.Octets().end()), attendu);
    s.clear();
    s.ad("z");
    // Written from the start again: no gap left where the old content was.
    EXPECT_EQ(std::string(flux.Octets().begin(), flux.Octets().end()), "z");
}

TEST(TFileStorage, CreeVideEtRefuseLesAutresEcrivains) {
    TDossierTemporaire d;
    const std::string nom = d / "journal.log";
    EcrireFichier(nom, "ancien contenu");
    {
        TFileStorage s(nom);
        EXPECT_EQ(LireFichier(nom), "");
        s.ad("ligne é");
        s.adln();
        EXPECT_EQ(MessageLeve([&] { TFileStorage autre(nom); }), SPartage);
        EXPECT_EQ(LireFichier(nom), "ligne \xC3\xA9\r\n"); // the refused opening emptied nothing
        s.clear();
        s.ad("neuf");
    }
    EXPECT_EQ(LireFichier(nom), "neuf");
    {
        TFileStorage suite(nom, TypeOuvertureFichier::Existant);
        suite.ad("+");
    }
    EXPECT_EQ(LireFichier(nom), "neuf+");
    EXPECT_EQ(MessageLeve([&] { TFileStorage s(d / "absent/x.log"); }), SAbsent);
}
