#include "web-server/project/Zippers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace qv;
namespace fs = std::filesystem;

namespace {

class ZippersTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDossier = fs::temp_directory_path() / ("zippers-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDossier);
        fs::create_directories(FDossier);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(FDossier, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(FDossier, ec);
    }
    std::string Chemin(const std::string& ANom) const { return (FDossier / ANom).string(); }
    int Shell(const std::string& ACommande) const {
        return std::system(("cd '" + FDossier.string() + "' && " + ACommande + " >/dev/null 2>&1").c_str());
    }
    static std::string Lire(const std::string& AChemin) {
        std::ifstream f(AChemin, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    static void Ecrire(const std::string& AChemin, const std::string& ATexte) {
        fs::create_directories(fs::path(AChemin).parent_path());
        std::ofstream(AChemin, std::ios::binary) << ATexte;
    }
    static std::vector<uint8_t> Octets(const std::string& ATexte) { return {ATexte.begin(), ATexte.end()}; }

    // An archive in memory with the given entries.
    static std::vector<uint8_t> Archive(const std::vector<std::pair<std::string, std::string>>& AEntrees) {
        plateforme::TArchiveZip z;
        z.CreerEnMemoire();
        for (const auto& [nom, texte] : AEntrees)
            z.AjouterOctets(nom, Octets(texte), 0);
        return z.Fermer();
    }

    fs::path FDossier;
};

} // namespace

TEST(CompresseurZipper, ArchiveAndEntryNames) {
    const std::vector<std::tuple<std::string, bool, std::string>> noms = {
        {"data", true, "data.zip"},         {"data.ZIP", true, "data.ZIP"}, {"data.bak", true, "data.bak.zip"},
        {"data.bak", false, "data.bak"},    {"data", false, "data.zip"},    {"/d.v/data", false, "/d.v/data.zip"},
    };
    for (const auto& [nom, forcer, attendu] : noms)
        EXPECT_EQ(TCompresseurZipper::NomArchive(nom, forcer), attendu) << nom;

    TypeInformationsArchiveStream infos;
    EXPECT_EQ(TCompresseurZipper::NomDansArchive("/data/x/y.pdf", infos, nullptr), "/data/x/y.pdf");
    infos.SetBaseDirectory("/Data");
    EXPECT_EQ(TCompresseurZipper::NomDansArchive("/data/x/y.pdf", infos, nullptr), "x/y.pdf");
    EXPECT_EQ(TCompresseurZipper::NomDansArchive("/autre/y.pdf", infos, nullptr), "/autre/y.pdf");
    EXPECT_EQ(TCompresseurZipper::NomDansArchive("/database/y.pdf", infos, nullptr), "/database/y.pdf");
}

TEST_F(ZippersTest, UnchangedFilesAreCopiedFromTheReference) {
    Ecrire(Chemin("src/a.txt"), std::string(3000, 'a'));
    Ecrire(Chemin("src/b.txt"), "version 1");
    TypeInformationsArchiveStream infos;
    infos.SetBaseDirectory(Chemin("src"));
    {
        TCompresseurZipper c(Chemin("ref"), Creer<TQVZipper>(), nullptr, true);
        EXPECT_TRUE(c.AjouterFichier(Chemin("src/a.txt"), infos, nullptr));
        EXPECT_TRUE(c.AjouterFichier(Chemin("src/b.txt"), infos, nullptr));
        EXPECT_FALSE(c.AjouterFichier(Chemin("src/absent.txt"), infos, nullptr));
        EXPECT_EQ(c.NombreFichiersArchives(), 2);
        c.Zipper()->Fermer();
    }
    TRef<IZipper> reference = Creer<TQVZipper>();
    reference->OuvrirFichier(Chemin("ref.zip"));
    const uint32_t dateReference = [&] {
        plateforme::TArchiveZip l;
        l.OuvrirFichier(Chemin("ref.zip"), plateforme::TArchiveZip::TypeMode::Lecture);
        return l.Entree(0).DateDos;
    }();

    // a.txt keeps its bytes but gets a new date; b.txt changes.
    fs::last_write_time(Chemin("src/a.txt"), fs::last_write_time(Chemin("src/a.txt")) - std::chrono::hours(24 * 40));
    Ecrire(Chemin("src/b.txt"), "version 2");
    {
        TCompresseurZipper c(Chemin("nouveau.zip"), Creer<TQVZipper>(), reference, true);
        EXPECT_TRUE(c.AjouterFichier(Chemin("src/a.txt"), infos, nullptr));
        EXPECT_TRUE(c.AjouterFichier(Chemin("src/b.txt"), infos, nullptr));
        c.Zipper()->Fermer();
    }
    reference->Fermer();
    plateforme::TArchiveZip l;
    l.OuvrirFichier(Chemin("nouveau.zip"), plateforme::TArchiveZip::TypeMode::Lecture);
    ASSERT_EQ(l.NombreEntrees(), 2);
    EXPECT_EQ(l.Entree(0).Nom, "a.txt");
    EXPECT_EQ(l.Entree(0).DateDos, dateReference);
    EXPECT_EQ(l.LireTout(0), Octets(std::string(3000, 'a')));
    EXPECT_NE(l.Entree(1).DateDos, 0u);
    EXPECT_EQ(l.LireTout(1), Octets("version 2"));
    EXPECT_EQ(Shell("unzip -t nouveau.zip"), 0);
}

TEST_F(ZippersTest, ZipperIntoACallersStream) {
    Ecrire(Chemin("f.txt"), "fichier");
    TFluxMemoire flux;
    TRef<IZipper> z = Creer<TQVZipper>();
    z->OuvrirFlux(flux);
    z->AjouterFichier(Chemin("f.txt"), "F.txt");
    z->AjouterFichier(Chemin("f.txt"), "f.TXT");
    TFluxMemoire source(Octets("du flux"));
    source.SetPosition(3);
    z->AjouterFlux("dossier\\flux.txt", source);
    EXPECT_THROW(z->AjouterOctets("f.txt", Octets("doublon")), EZipArchive);
    EXPECT_EQ(z->NombreFichiers(), 2);
    EXPECT_EQ(z->IndiceDe("DOSSIER/FLUX.TXT"), 1);

    TCompresseurZipper c(z, nullptr);
    TypeInformationsArchiveStream infos;
    infos.AvecDerniereModification = true;
    infos.DerniereModification = static_cast<int32_t>((45u << 25) | (6u << 21) | (15u << 16) | (8u << 11));
    TFluxMemoire date(Octets("daté"));
    EXPECT_TRUE(c.AjouterFichierDepuisStream("date.txt", date, infos, nullptr));
    z->Fermer();
    EXPECT_FALSE(z->EstOuvert());

    TRef<IUnZipper> u = Creer<TQVUnZipper>();
    u->OuvrirFlux(flux);
    ASSERT_EQ(u->NombreFichiers(), 3);
    EXPECT_EQ(u->NomFichier(1), "dossier\\flux.txt");
    TFluxMemoire lu;
    u->LireFichierDansFlux("Dossier/Flux.txt", lu);
    EXPECT_EQ(lu.GetTaille(), 7);
    plateforme::TArchiveZip l;
    lu.SetPosition(0);
    flux.SetPosition(0);
    std::vector<uint8_t> octets(static_cast<size_t>(flux.GetTaille()));
    flux.LireExactement(octets.data(), octets.size());
    l.OuvrirOctets(octets);
    EXPECT_EQ(l.Entree(2).DateDos, static_cast<uint32_t>(infos.DerniereModification));
    EXPECT_THROW(u->LireFichierDansFlux("absent", lu), EZipArchive);
}

TEST(Masques, MatchEntryNames) {
    const std::vector<std::tuple<std::string, std::string, bool>> cas = {
        {"docs/a.pdf", "*.PDF", true},           {"A.pdf", "*.PDF", true},
        {"docs/a.pdf", "docs\\*.pdf", true},     {"other/a.pdf", "docs\\*.pdf", false},
        {"docs/a.pdf", "C:\\docs\\*.pdf", true}, {"docs/a.pdf", "\\\\srv\\part\\docs\\*.pdf", true},
        {"docs/a.doc", "*.pdf; *.doc", true},    {"docs/a.txt", "*.pdf; *.doc", false},
        {"sans", "*.*", true},                   {"sans", "*", true},
        {"abc", "a?c", true},                    {"abc", "a?", false},
        {"docs/", "docs", true},                 {"a.pdf", "", false},
        {std::string(60, 'a'), std::string(30, '*') + "b", false},
    };
    for (const auto& [nom, masque, attendu] : cas)
        EXPECT_EQ(CorrespondListeMasques(nom, masque), attendu) << nom << " / " << masque;
    EXPECT_EQ(PourcentageProgression(0, 0), 0);
    EXPECT_EQ(PourcentageProgression(50, 200), 25);
    EXPECT_EQ(PourcentageProgression(200, 200), 100);
}

TEST_F(ZippersTest, ExtractionUnderTheBaseFolder) {
    TFluxMemoire flux(Archive({{"docs/a.pdf", "A"}, {"docs/", ""}, {"b.txt", "B"}, {"vide.txt", ""}}));
    TRef<IUnZipper> u = Creer<TQVUnZipper>();
    u->OuvrirFlux(flux);
    u->Fermer();
    EXPECT_TRUE(u->EstOuvert());
    std::vector<int32_t> pourcentages;
    u->SetSurProgression([&](void*, int32_t p) { pourcentages.push_back(p); });

    u->SetRepertoireBase(Chemin("plat"));
    u->ExtraireTout();
    EXPECT_EQ(Lire(Chemin("plat/a.pdf")), "A");
    EXPECT_FALSE(fs::exists(Chemin("plat/docs")));
    EXPECT_EQ(pourcentages, (std::vector<int32_t>{100, 100, 0}));

    u->SetRepertoireBase(Chemin("arbre"));
    u->SetOptions(TQVUnZipper::COptionSousRepertoires);
    u->ExtraireSelon("*.pdf;docs");
    EXPECT_EQ(Lire(Chemin("arbre/docs/a.pdf")), "A");
    EXPECT_FALSE(fs::exists(Chemin("arbre/b.txt")));

    u->SetRepertoireBase(Chemin("r"));
    u->ExtraireSelon("docs");
    EXPECT_FALSE(fs::exists(Chemin("r/docs")));
    u->SetOptions(TQVUnZipper::COptionSousRepertoires | TQVUnZipper::COptionRepertoires);
    u->ExtraireSelon("docs");
    EXPECT_TRUE(fs::is_directory(Chemin("r/docs")));

    u->ExtraireIndiceSous(2, "autre/nom.txt");
    EXPECT_EQ(Lire(Chemin("r/autre/nom.txt")), "B");
    EXPECT_THROW(u->ExtraireFichier("absent"), EListError);

    u->Selectionner("*.txt", true);
    u->Selectionner("*.txt;*.pdf", false);
    EXPECT_EQ(u->IndicesSelectionnes(), (std::vector<int32_t>{2, 3, 0, 2, 3}));
    EXPECT_TRUE(u->EstSelectionne(0));
    EXPECT_FALSE(u->EstSelectionne(1));
    u->ViderSelection();
    EXPECT_TRUE(u->IndicesSelectionnes().empty());
}

TEST_F(ZippersTest, NamesLeavingTheBaseFolderAreRefused) {
    const std::vector<std::string> noms = {"../evade.txt", "a/../../evade.txt", "/tmp/evade.txt", "C:\\evade.txt",
                                           "..\\evade.txt"};
    for (const std::string& nom : noms) {
        TFluxMemoire flux(Archive({{nom, "x"}}));
        TRef<IUnZipper> u = Creer<TQVUnZipper>();
        u->OuvrirFlux(flux);
        u->SetRepertoireBase(Chemin("base/dans"));
        u->SetOptions(TQVUnZipper::COptionSousRepertoires);
        EXPECT_THROW(u->ExtraireTout(), EZipArchive) << nom;
        EXPECT_THROW(u->ExtraireIndiceSous(0, nom), EZipArchive) << nom;
    }
    EXPECT_FALSE(fs::exists(Chemin("base/evade.txt")));
    EXPECT_FALSE(fs::exists(Chemin("evade.txt")));
    EXPECT_FALSE(fs::exists("/tmp/evade.txt"));

    // A link stored in an archive, and a link planted in the destination beforehand.
    fs::create_directories(Chemin("l"));
    fs::create_symlink("/etc/passwd", Chemin("l/lien"));
    ASSERT_EQ(Shell("cd l && zip -y ../liens.zip lien"), 0);
    TRef<IUnZipper> u = Creer<TQVUnZipper>();
    u->OuvrirFichier(Chemin("liens.zip"));
    u->SetRepertoireBase(Chemin("sortie"));
    EXPECT_THROW(u->ExtraireTout(), EZipArchive);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Chemin("sortie/lien"))));

    fs::create_directories(Chemin("piege"));
    fs::create_symlink(Chemin("ailleurs"), Chemin("piege/docs"));
    TFluxMemoire flux(Archive({{"docs/a.txt", "x"}}));
    TRef<IUnZipper> v = Creer<TQVUnZipper>();
    v->OuvrirFlux(flux);
    v->SetRepertoireBase(Chemin("piege"));
    v->SetOptions(TQVUnZipper::COptionSousRepertoires);
    EXPECT_THROW(v->ExtraireTout(), EZipArchive);
    EXPECT_FALSE(fs::exists(Chemin("ailleurs/a.txt")));
}

TEST_F(ZippersTest, DamagedEntryLeavesNoFileAndStopsTheRun) {
    Ecrire(Chemin("s/1.txt"), "premier contenu");
    Ecrire(Chemin("s/2.txt"), "second contenu stocke");
    ASSERT_EQ(Shell("cd s && zip -0 ../d.zip 1.txt 2.txt"), 0);
    std::string zip = Lire(Chemin("d.zip"));
    const size_t p = zip.find("stocke");
    ASSERT_NE(p, std::string::npos);
    zip[p] = 'S';
    TFluxMemoire flux(Octets(zip));
    TRef<IUnZipper> u = Creer<TQVUnZipper>();
    u->OuvrirFlux(flux);
    u->SetRepertoireBase(Chemin("out"));
    EXPECT_THROW(u->ExtraireTout(), EZipArchive);
    EXPECT_EQ(Lire(Chemin("out/1.txt")), "premier contenu");
    EXPECT_FALSE(fs::exists(Chemin("out/2.txt")));

    TRef<IUnZipper> ferme = Creer<TQVUnZipper>();
    try {
        ferme->ExtraireTout();
        FAIL();
    } catch (const EZipArchive& e) {
        EXPECT_STREQ(e.what(), "Le fichier doit être ouvert en lecture");
    }
}
