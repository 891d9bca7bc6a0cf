#include "CommunProduits/base/FichiersTexte.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

using namespace qv;
using qv::essai::TDossierTemporaire;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> OctetsFichier(const std::string& ANom) {
    std::ifstream f(ANom, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void EcrireFichier(const std::string& ANom, const std::vector<uint8_t>& AOctets) {
    std::ofstream f(ANom, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(AOctets.data()), static_cast<std::streamsize>(AOctets.size()));
}

std::vector<uint8_t> Octets(std::span<const uint8_t> s) {
    return {s.begin(), s.end()};
}

// A stream that claims more bytes than it gives, or stores fewer than it is given.
class TFluxMenteur : public TFlux {
public:
    size_t Lire(void* ABuffer, size_t ACompte) override {
        size_t n = std::min<size_t>(ACompte, 2);
        std::memset(ABuffer, 'a', n);
        FPosition += static_cast<int64_t>(n);
        return FPosition > 2 ? 0 : n;
    }
    size_t Ecrire(const void*, size_t ACompte) override { return ACompte / 2; }
    int64_t GetPosition() const override { return FPosition; }
    void SetPosition(int64_t APosition) override { FPosition = APosition; }
    int64_t GetTaille() const override { return 10; }
    void SetTaille(int64_t) override {}

private:
    int64_t FPosition = 0;
};

struct TCasEncodage {
    const char* Nom;
    const TEncodage& Encodage;
    std::string Texte;
    std::vector<uint8_t> Attendu;
};

const std::vector<TCasEncodage>& CasEncodages() {
    static const std::vector<TCasEncodage> cas = {
        {"UTF-8",
         EncodageDeFichier(TEF_Utf8),
         "aé€😀",
         {0xEF, 0xBB, 0xBF, 0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}},
        {"UTF-16 LE",
         EncodageDeFichier(TEF_Unicode),
         "aé€😀",
         {0xFF, 0xFE, 0x61, 0x00, 0xE9, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}},
        {"UTF-16 BE",
         TEncodage::BigEndianUnicode(),
         "aé€😀",
         {0xFE, 0xFF, 0x00, 0x61, 0x00, 0xE9, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00}},
        {"ANSI", EncodageDeFichier(TEF_ANSI), "aé€Œ", {0x61, 0xE9, 0x80, 0x8C}},
    };
    return cas;
}

} // namespace

// Exact bytes written, and the text read back whatever the default when a mark is present.
TEST(FichiersTexte, AllerRetourDansChaqueEncodage) {
    TDossierTemporaire d;
    for (const TCasEncodage& c : CasEncodages()) {
        SCOPED_TRACE(c.Nom);
        const std::string nom = d / "texte.txt";
        {
            TFichierTexte f(nom, TypeOuvertureFichier::Creer, TypeAccesFichier::LectureEcriture);
            EXPECT_EQ(f.EcrireContenu(c.Texte, c.Encodage), static_cast<int64_t>(c.Attendu.size()));
        }
        EXPECT_EQ(OctetsFichier(nom), c.Attendu);
        const TEncodage& autre = c.Encodage.Preambule().empty() ? c.Encodage : TEncodage::ANSI();
        TFichierTexte f(nom, TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture);
        std::string lu;
        EXPECT_EQ(f.LireContenu(lu, autre), static_cast<int64_t>(c.Attendu.size()));
        EXPECT_EQ(lu, c.Texte);

        TFluxMemoireTexte m;
        EXPECT_EQ(m.EcrireContenu(c.Texte, c.Encodage), static_cast<int64_t>(c.Attendu.size()));
        EXPECT_EQ(Octets(m.Octets()), c.Attendu);
        std::string luMemoire;
        m.LireContenu(luMemoire, autre);
        EXPECT_EQ(luMemoire, c.Texte);
    }
}

TEST(FichiersTexte, MarqueUtf8AvecDefautAnsi) {
    TFluxMemoireTexte m(std::vector<uint8_t>{0xEF, 0xBB, 0xBF, 0xC3, 0xA9});
    std::string lu;
    EXPECT_EQ(m.LireContenu(lu, TEncodage::ANSI()), 5);
    EXPECT_EQ(lu, "é");
}

TEST(FichiersTexte, SansMarqueToutEstDecodeParLeDefaut) {
    const std::vector<uint8_t> octets = {0xE9, 0x74, 0xE9};
    TFluxMemoireTexte m(octets);
    std::string lu;
    EXPECT_EQ(m.LireContenu(lu, TEncodage::ANSI()), 3);
    EXPECT_EQ(lu, "été");
    m.LireContenu(lu, TEncodage::UTF8());
    EXPECT_EQ(lu, "\uFFFDt\uFFFD");
    // A lone FF is not a mark: no byte is skipped.
    TFluxMemoireTexte seul(std::vector<uint8_t>{0xFF, 0x41});
    seul.LireContenu(lu, TEncodage::ANSI());
    EXPECT_EQ(lu, "ÿA");
}

TEST(FichiersTexte, TexteVideEtFluxVide) {
    TDossierTemporaire d;
    const std::string nom = d / "vide.txt";
    EcrireFichier(nom, {1, 2, 3, 4});
    TFichierTexte f(nom, TypeOuvertureFichier::Existant, TypeAccesFichier::LectureEcriture);
    EXPECT_EQ(f.EcrireContenu("", TEncodage::UTF8()), 0);
    EXPECT_EQ(f.GetTaille(), 0);
    EXPECT_TRUE(OctetsFichier(nom).empty()) << "no byte-order mark for an empty text";
    std::string lu = "ancien";
    EXPECT_EQ(f.LireContenu(lu, TEncodage::UTF8()), 0);
    EXPECT_EQ(lu, "");
}

TEST(FichiersTexte, LectureDepuisLeDebutApresLecturePartielle) {
    TFluxMemoireTexte m;
    m.EcrireContenu("abcdef", TEncodage::UTF8());
    char tampon[5];
    m.SetPosition(1);
    ASSERT_EQ(m.Lire(tampon, sizeof tampon), 5u);
    std::string lu;
    EXPECT_EQ(m.LireContenu(lu, TEncodage::ANSI()), 9);
    EXPECT_EQ(lu, "abcdef");
}

TEST(FichiersTexte, TexteCourtSurFichierLong) {
    TDossierTemporaire d;
    const std::string nom = d / "long.txt";
    TFichierTexte f(nom, TypeOuvertureFichier::Creer, TypeAccesFichier::LectureEcriture);
    f.EcrireContenu("un texte bien plus long", TEncodage::Unicode());
    f.SetPosition(7);
    EXPECT_EQ(f.EcrireContenu("abc", TEncodage::UTF8()), 6);
    EXPECT_EQ(OctetsFichier(nom), (std::vector<uint8_t>{0xEF, 0xBB, 0xBF, 0x61, 0x62, 0x63}));
}

TEST(FichiersTexte, ErreursDuFluxTransmises) {
    TDossierTemporaire d;
    EXPECT_THROW(TFichierTexte(d / "absent.txt", TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture),
                 Exception);
    TFluxMenteur menteur;
    std::string lu;
    EXPECT_THROW(LireTexteFlux(menteur, lu, TEncodage::UTF8()), EReadError);
    EXPECT_THROW(EcrireTexteFlux(menteur, "abcd", TEncodage::UTF8()), EWriteError);
}

TEST(FichiersTexte, RessourceEnLectureSeule) {
    static const uint8_t octets[] = {0xFF, 0xFE, 0x4E, 0x00, 0x6F, 0x00, 0xEB, 0x00, 0x6C, 0x00};
    TRessourceTexte r(octets);
    std::string lu;
    EXPECT_EQ(r.LireContenu(lu, TEncodage::UTF8()), 10);
    EXPECT_EQ(lu, "Noël");
    EXPECT_THROW(EcrireTexteFlux(r, "x", TEncodage::UTF8()), EWriteError);
    EXPECT_EQ(r.Ecrire("x", 1), 0u);
    r.LireContenu(lu, TEncodage::UTF8());
    EXPECT_EQ(lu, "Noël") << "the resource is unchanged";
}
