#include "CommunProduits/base/Chemins.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"
#include "platform/systeme/tests/EnvironnementEssai.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace qv;
using qv::essai::TDossierTemporaire;
using qv::essai::TVariableEnvironnement;
namespace fs = std::filesystem;

namespace {

// Runs the test body with another current folder, restored afterwards.
class DossierCourant {
public:
    explicit DossierCourant(const std::string& AChemin) : FAncien(fs::current_path()) {
        fs::current_path(AChemin);
    }
    ~DossierCourant() { fs::current_path(FAncien); }

private:
    fs::path FAncien;
};

} // namespace

TEST(TPath, Make) {
    struct Cas {
        const char* Dossier;
        const char* Nom;
        const char* Attendu;
    };
    const Cas cas[] = {
        {"/data", "x.txt", "/data/x.txt"}, {"/data/", "x.txt", "/data/x.txt"},
        {"/data", "/y.txt", "/y.txt"},     {"", "x.txt", "x.txt"},
        {"rel", "a/b", "rel/a/b"},         {"/data", "", "/data/"},
        {"/data", "../x", "/data/../x"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(TPath::Make(c.Dossier, c.Nom), c.Attendu) << c.Dossier << " + " << c.Nom;
}

TEST(TPath, MakeDeveloppeContreLeDossierCourant) {
    TDossierTemporaire d;
    const std::string reel = fs::canonical(d.Chemin()).string();
    DossierCourant courant(reel);
    EXPECT_EQ(TPath::Make("/a/b", "../c/./d", true), "/a/c/d");
    EXPECT_EQ(TPath::Make("sous", "x.txt", true), reel + "/sous/x.txt");
    EXPECT_EQ(TPath::Make("", "../x.txt", true), fs::path(reel).parent_path().string() + "/x.txt");
    EXPECT_EQ(TPath::Make("/", "../../x", true), "/x");
}

TEST(TPath, MakeDansDossierRefuseLesNomsQuiEnSortent) {
    const char* refuses[] = {"../x", "a/../../x", "/etc/passwd", "..", "./../x"};
    for (const char* nom : refuses) {
        try {
            TPath::MakeDansDossier("/srv/donnees", nom);
            ADD_FAILURE() << nom;
        } catch (const EArgumentException& e) {
            EXPECT_EQ(e.Message(), std::string(nom) + " désigne un chemin hors du dossier /srv/donnees.");
        }
    }
    EXPECT_EQ(TPath::MakeDansDossier("/srv/donnees", "a/../b.txt"), "/srv/donnees/a/../b.txt");
    EXPECT_EQ(TPath::MakeDansDossier("/srv/donnees", "sous/x..y"), "/srv/donnees/sous/x..y");
}

TEST(TPath, Combine) {
    EXPECT_EQ(TPath::Combine({"/a", "b", "/c", "d"}), "/c/d");
    EXPECT_EQ(TPath::Combine({"a/", "b"}), "a/b");
    EXPECT_EQ(TPath::Combine({"", "a", "", "b/", ""}), "a/b/");
    EXPECT_EQ(TPath::Combine({}), "");
    EXPECT_EQ(TPath::Combine({"a", "/"}), "/");
    EXPECT_EQ(TPath::Combine(std::vector<std::string>{"x", "y", "z.txt"}), "x/y/z.txt");
}

TEST(TPath, CombineRefuseLesCaracteresInterdits) {
    for (const char* partie : {"a|b", "a\"b", "<a", "b>"}) {
        try {
            // Checked even in the parts that an absolute part drops afterwards.
            TPath::Combine({"x", partie, "/y"});
            ADD_FAILURE() << partie;
        } catch (const EArgumentException& e) {
            EXPECT_EQ(e.Message(), std::string(partie) + " contient des caractères interdits.");
            EXPECT_STREQ(e.NomClasse(), "EArgumentException");
        }
    }
}

TEST(TPath, Exists) {
    TDossierTemporaire d;
    std::ofstream(d / "f") << "x";
    fs::create_symlink(d / "f", d / "lien");
    fs::create_symlink(d / "absent", d / "lienMort");
    EXPECT_TRUE(TPath::Exists(d / "f"));
    EXPECT_TRUE(TPath::Exists(d.Chemin()));
    EXPECT_TRUE(TPath::Exists(d / "lien"));
    EXPECT_FALSE(TPath::Exists(d / "lienMort"));
    EXPECT_FALSE(TPath::Exists(d / "absent"));
    EXPECT_FALSE(TPath::Exists(""));
}

TEST(TPath, Correspondent) {
    struct Cas {
        const char* Chemin;
        const char* Motifs;
        bool Attendu;
    };
    const Cas cas[] = {
        {"rapport.log", "*.log;*.txt", true},
        {"rapport.txt", "*.log;*.txt", true},
        {"a.tmp", "*.log", false},
        {"a.log", "a.lo", false}, // a text that only starts like the pattern
        {"a.lo", "a.log", false},
        {"x", "*.log", false}, // shorter than the fixed end of the pattern
        {"g", "*.log", false},
        {"RAPPORT.LOG", "*.log", true},
        {"Été.TXT", "été.*", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"axbyc", "a*b*c", true},
        {"axyc", "a*b*c", false},
        {"abc", "*.*", true}, // every name, with or without extension
        {"a", "a.*", true},
        {"ab", "a.*", false},
        {"a.b.c", "a.*", true},
        {"a.log", ";;*.log;", true},
        {"a.log", "", false},
        {"a*", "ab", false}, // "*" in a name is a plain character
        {"abc", "abc*", true},
        {"/x/y/a.log", "/x/*/a.log", true},
        {"/x/y/a.log", "/z/*.log", false},
        {"/x/y/a.log", "*.log", true}, // only one has a folder part: names compared
        {"/x/y/../a.log", "/x/a.log", true},
    };
    for (const auto& c : cas)
        EXPECT_EQ(TPath::Correspondent(c.Chemin, c.Motifs), c.Attendu) << c.Chemin << " ~ " << c.Motifs;
}

TEST(TPath, CorrespondentDeveloppeLesCheminsRelatifs) {
    TDossierTemporaire d;
    const std::string reel = fs::canonical(d.Chemin()).string();
    DossierCourant courant(reel);
    EXPECT_TRUE(TPath::Correspondent("sous/a.log", reel + "/sous/*.log"));
    EXPECT_FALSE(TPath::Correspondent("autre/a.log", reel + "/sous/*.log"));
}

TEST(DossierTemporaireSysteme, SuitTmpdirAvecUnSeparateurFinal) {
    TDossierTemporaire d;
    {
        TVariableEnvironnement v("TMPDIR", d.Chemin().c_str());
        EXPECT_EQ(DossierTemporaireSysteme(), d.Chemin() + "/");
    }
    {
        TVariableEnvironnement v("TMPDIR", nullptr);
        TVariableEnvironnement t1("TMP", nullptr), t2("TEMP", nullptr), t3("TEMPDIR", nullptr);
        EXPECT_EQ(DossierTemporaireSysteme(), "/tmp/");
    }
}

TEST(TypeNomEtPlateformeDossierBin, DispositionDeDeveloppement) {
    struct Cas {
        const char* Module;
        const char* Nom;
        const char* Plateforme;
        const char* Configuration;
    };
    const Cas cas[] = {
        {"/opt/app/halvane", "/opt/app/", "", ""},
        {"/src/bin/Debug/linux64/halvane", "/src/bin/", "linux64", "Debug"},
        {"/src/BIN/Release/LINUX64/halvane", "/src/BIN/", "linux64", "Release"},
        {"/src/obj/Debug/linux64/halvane", "/src/obj/Debug/linux64/", "", ""},
        {"/src/xbin/Debug/linux64/halvane", "/src/xbin/Debug/linux64/", "", ""},
        {"/linux64/halvane", "/linux64/", "", ""},
        {"/bin/linux64/halvane", "/bin/linux64/", "", ""},
    };
    for (const auto& c : cas) {
        TypeNomEtPlateformeDossierBin r;
        r.Init(c.Module);
        EXPECT_EQ(r.Nom, c.Nom) << c.Module;
        EXPECT_EQ(r.Plateforme, c.Plateforme) << c.Module;
        EXPECT_EQ(r.Configuration, c.Configuration) << c.Module;
    }
    TypeNomEtPlateformeDossierBin dejaRempli{"/deja/", "", ""};
    dejaRempli.Init("/src/bin/Debug/linux64/halvane");
    EXPECT_EQ(dejaRempli.Nom, "/deja/");
    EXPECT_EQ(dejaRempli.Plateforme, "");
}

TEST(DossierBin, DossierDeLExecutable) {
    const std::string bin = DossierBin();
    ASSERT_FALSE(bin.empty());
    EXPECT_EQ(bin.back(), '/');
    EXPECT_TRUE(fs::exists(bin + "communproduits_base_tests"));
    EXPECT_EQ(DossierBin(mdbModuleCode), bin);
    EXPECT_EQ(CheminDossierBin("icu"), bin + "icu/");
    EXPECT_EQ(CheminDossierBin(""), bin);
}

TEST(Chemins, ExtensionsDesNomsDeFichiers) {
    struct Cas {
        std::string_view Chemin, Extension, Change;
    } cas[] = {
        {"/bases/Lycee.zez", ".zez", "/bases/Lycee.bak"},
        {"Lycee.tar.gz", ".gz", "Lycee.tar.bak"},
        {"/bases.v2/Lycee", "", "/bases.v2/Lycee.bak"},
        {"/bases/.cachee", ".cachee", "/bases/.bak"},
        {"/bases/Lycee.", ".", "/bases/Lycee.bak"},
        {"", "", ".bak"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(ExtensionFichier(c.Chemin), c.Extension) << c.Chemin;
        EXPECT_EQ(ChangerExtension(c.Chemin, ".bak"), c.Change) << c.Chemin;
    }
}

TEST(Chemins, NomComplet) {
    EXPECT_EQ(NomComplet(""), "");
    EXPECT_EQ(NomComplet("/a/./b/../c"), "/a/c");
    const std::string courant = std::filesystem::current_path().string();
    EXPECT_EQ(NomComplet("x/../y.zez"), courant + "/y.zez");
}
