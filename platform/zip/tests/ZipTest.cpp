#include "platform/zip/Zip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace qv::plateforme;
namespace fs = std::filesystem;

namespace {

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDossier = fs::temp_directory_path() / ("zip-test-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDossier);
        fs::create_directories(FDossier);
    }
    void TearDown() override { fs::remove_all(FDossier); }

    std::string Chemin(const std::string& ANom) const { return (FDossier / ANom).string(); }
    int Shell(const std::string& ACommande) const {
        return std::system(("cd '" + FDossier.string() + "' && " + ACommande + " >/dev/null 2>&1").c_str());
    }
    static std::vector<uint8_t> Lire(const std::string& AChemin) {
        std::ifstream f(AChemin, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    static void Ecrire(const std::string& AChemin, const std::vector<uint8_t>& AOctets) {
        std::ofstream(AChemin, std::ios::binary).write(reinterpret_cast<const char*>(AOctets.data()),
                                                      static_cast<std::streamsize>(AOctets.size()));
    }
    static std::vector<uint8_t> Octets(const std::string& ATexte) { return {ATexte.begin(), ATexte.end()}; }

    fs::path FDossier;
};

int64_t Indice(const TArchiveZip& AZip, const std::string& ANom) {
    for (int64_t i = 0; i < AZip.NombreEntrees(); ++i)
        if (AZip.Entree(i).Nom == ANom)
            return i;
    return -1;
}

} // namespace

TEST_F(ZipTest, WrittenArchiveIsReadBackHereAndByUnzip) {
    const uint32_t date = VersDateDos(DepuisDateDos((44u << 25) | (3u << 21) | (9u << 16) | (10u << 11) | (30u << 5)));
    const std::string texte(20000, 'x');
    Ecrire(Chemin("disque.txt"), Octets("sur le disque"));
    TArchiveZip z;
    z.CreerEnMemoire();
    z.AjouterOctets("docs/a.txt", Octets(texte), date);
    z.AjouterOctets("été/ça.txt", Octets("accents"), date);
    z.AjouterOctets("vide.txt", {}, date);
    z.AjouterFichier("d.txt", Chemin("disque.txt"));
    const std::vector<uint8_t> zip = z.Fermer();
    Ecrire(Chemin("a.zip"), zip);
    EXPECT_EQ(Shell("unzip -t a.zip"), 0);
    ASSERT_EQ(Shell("mkdir x && cd x && unzip ../a.zip"), 0);
    EXPECT_EQ(Lire(Chemin("x/docs/a.txt")), Octets(texte));
    EXPECT_EQ(Lire(Chemin("x/été/ça.txt")), Octets("accents"));

    TArchiveZip l;
    l.OuvrirOctets(zip);
    ASSERT_EQ(l.NombreEntrees(), 4);
    const TEntreeZip e = l.Entree(0);
    EXPECT_EQ(e.Nom, "docs/a.txt");
    EXPECT_EQ(e.Methode, 8);
    EXPECT_EQ(e.Taille, texte.size());
    EXPECT_LT(e.TailleCompressee, 1000u);
    EXPECT_EQ(e.DateDos, date);
    EXPECT_EQ(l.LireTout(0), Octets(texte));
    EXPECT_EQ(l.Entree(1).Nom, "été/ça.txt");
    EXPECT_TRUE(l.LireTout(2).empty());
    EXPECT_EQ(l.LireTout(3), Octets("sur le disque"));
}

TEST_F(ZipTest, ReadsArchivesMadeByZipIncludingZip64AndUtf8Names) {
    fs::create_directories(FDossier / "src" / "sous");
    Ecrire(Chemin("src/sous/données.txt"), Octets("bonjour"));
    Ecrire(Chemin("src/b.bin"), std::vector<uint8_t>(100000, 7));
    for (const std::string option : {"", "-fz"}) {
        fs::remove(Chemin("z.zip"));
        ASSERT_EQ(Shell("cd src && zip -r " + option + " ../z.zip ."), 0) << option;
        TArchiveZip l;
        l.OuvrirFichier(Chemin("z.zip"), TArchiveZip::TypeMode::Lecture);
        const int64_t i = Indice(l, "sous/données.txt");
        ASSERT_GE(i, 0) << option;
        EXPECT_EQ(l.LireTout(i), Octets("bonjour"));
        EXPECT_EQ(l.LireTout(Indice(l, "b.bin")), std::vector<uint8_t>(100000, 7));
    }
}

TEST_F(ZipTest, DamagedDataIsRefused) {
    Ecrire(Chemin("s.txt"), Octets("contenu stocke sans compression"));
    ASSERT_EQ(Shell("zip -0 s.zip s.txt"), 0);
    std::vector<uint8_t> zip = Lire(Chemin("s.zip"));
    const std::string marque = "stocke";
    auto p = std::search(zip.begin(), zip.end(), marque.begin(), marque.end());
    ASSERT_NE(p, zip.end());
    *p = 'S';
    TArchiveZip l;
    l.OuvrirOctets(zip);
    try {
        l.LireTout(0);
        FAIL() << "CRC-32 mismatch not seen";
    } catch (const EZip& e) {
        EXPECT_EQ(e.Genre(), TypeErreurZip::Donnees) << e.what();
    }

    for (size_t coupe : {zip.size() - 10, size_t{30}, size_t{0}}) {
        TArchiveZip t;
        EXPECT_THROW(t.OuvrirOctets(std::vector<uint8_t>(zip.begin(), zip.begin() + static_cast<long>(coupe))), EZip)
            << coupe;
    }
}

TEST_F(ZipTest, EntryBeyondTheLimitIsNotInflated) {
    TArchiveZip z;
    z.CreerEnMemoire();
    z.AjouterOctets("zeros", std::vector<uint8_t>(8 << 20, 0), 0);
    z.AjouterOctets("petit", Octets("ok"), 0);
    const std::vector<uint8_t> zip = z.Fermer();
    EXPECT_LT(zip.size(), 100000u);
    TLimitesZip limites;
    limites.TailleEntreeMax = 1 << 20;
    TArchiveZip l;
    l.OuvrirOctets(zip, limites);
    size_t recus = 0;
    try {
        l.Lire(0, [&](std::span<const uint8_t> b) { recus += b.size(); });
        FAIL();
    } catch (const EZip& e) {
        EXPECT_EQ(e.Genre(), TypeErreurZip::TailleHorsLimites);
    }
    EXPECT_EQ(recus, 0u);
    EXPECT_EQ(l.LireTout(1), Octets("ok"));
}

TEST_F(ZipTest, CompressedCopyKeepsBytesCrcAndDate) {
    const uint32_t date = VersDateDos(DepuisDateDos((40u << 25) | (1u << 21) | (2u << 16)));
    TArchiveZip src;
    src.CreerEnMemoire();
    src.AjouterOctets("a.txt", Octets(std::string(5000, 'a') + "fin"), date);
    TArchiveZip ref;
    ref.OuvrirOctets(src.Fermer());

    TArchiveZip z;
    z.OuvrirFichier(Chemin("c.zip"), TArchiveZip::TypeMode::Ecriture);
    z.AjouterCopieCompressee("copie/b.txt", ref, 0);
    z.Fermer();

    TArchiveZip l;
    l.OuvrirFichier(Chemin("c.zip"), TArchiveZip::TypeMode::Lecture);
    const TEntreeZip a = ref.Entree(0), b = l.Entree(0);
    EXPECT_EQ(b.Nom, "copie/b.txt");
    EXPECT_EQ(b.Crc32, a.Crc32);
    EXPECT_EQ(b.TailleCompressee, a.TailleCompressee);
    EXPECT_EQ(b.DateDos, date);
    EXPECT_EQ(l.LireTout(0), ref.LireTout(0));
    EXPECT_EQ(Shell("unzip -t c.zip"), 0);
}

TEST_F(ZipTest, ModesNamesAndEmptyArchive) {
    TArchiveZip z;
    EXPECT_THROW(z.AjouterOctets("a", {}, 0), EZip);
    z.CreerEnMemoire();
    EXPECT_THROW(z.AjouterOctets("", {}, 0), EZip);
    z.AjouterOctets("a", Octets("1"), 0);
    try {
        z.AjouterOctets("a", Octets("2"), 0);
        FAIL();
    } catch (const EZip& e) {
        EXPECT_EQ(e.Genre(), TypeErreurZip::Existe);
    }
    EXPECT_THROW(z.LireTout(0), EZip);
    z.Abandonner();

    TArchiveZip v;
    v.OuvrirFichier(Chemin("v.zip"), TArchiveZip::TypeMode::Ecriture);
    v.Fermer();
    EXPECT_EQ(Lire(Chemin("v.zip")).size(), 22u);
    TArchiveZip l;
    l.OuvrirFichier(Chemin("v.zip"), TArchiveZip::TypeMode::Lecture);
    EXPECT_EQ(l.NombreEntrees(), 0);
    EXPECT_THROW(l.AjouterOctets("a", {}, 0), EZip);

    // Appending keeps what was there.
    v.OuvrirFichier(Chemin("v.zip"), TArchiveZip::TypeMode::LectureEcriture);
    v.AjouterOctets("un", Octets("1"), 0);
    v.Fermer();
    v.OuvrirFichier(Chemin("v.zip"), TArchiveZip::TypeMode::LectureEcriture);
    v.AjouterOctets("deux", Octets("2"), 0);
    v.Fermer();
    l.OuvrirFichier(Chemin("v.zip"), TArchiveZip::TypeMode::Lecture);
    ASSERT_EQ(l.NombreEntrees(), 2);
    EXPECT_EQ(l.LireTout(0), Octets("1"));
    EXPECT_EQ(l.LireTout(1), Octets("2"));
}
