#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Flux.h"

#include "OutilsEssai.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

std::vector<uint8_t> V(std::initializer_list<int> o) {
    std::vector<uint8_t> r;
    for (int b : o)
        r.push_back(static_cast<uint8_t>(b));
    return r;
}

TEST(FluxMemoire, LectureEcriturePosition) {
    TFluxMemoire f;
    EXPECT_EQ(f.Ecrire("abcdef", 6), 6u);
    f.SetTaille(2); // shrunk: the old bytes past the size are gone
    EXPECT_EQ(f.GetPosition(), 2);
    f.SetPosition(4);
    f.Ecrire("Z", 1); // the gap reads as zeros
    EXPECT_EQ(f.Copier(), V({'a', 'b', 0, 0, 'Z'}));
    f.SetTaille(7);
    EXPECT_EQ(f.Copier(), V({'a', 'b', 0, 0, 'Z', 0, 0}));
    f.SetPosition(1);
    char b[10];
    EXPECT_EQ(f.Lire(b, 10), 6u);
    EXPECT_EQ(f.Lire(b, 10), 0u);
    f.SetPosition(100);
    EXPECT_EQ(f.Lire(b, 1), 0u);
    EXPECT_EQ(f.OctetsRestants(), 0);
    f.SetPosition(-5);
    EXPECT_EQ(f.GetPosition(), 0);
    // Grown past its storage after a shrink: the old bytes and the new storage read as zeros.
    f.SetTaille(1);
    f.SetTaille(200);
    EXPECT_EQ(f.Copier(), [] {
        std::vector<uint8_t> v(200, 0);
        v[0] = 'a';
        return v;
    }());
}

TEST(Flux, LireExactementAssembleLesLecturesCourtes) {
    // Three bytes a read at the most.
    essai::TFluxEspion f(V({1, 2, 3, 4, 5, 6, 7, 8}), 3);
    uint8_t b[7] = {};
    f.LireExactement(b, 7);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 7), V({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(f.Lectures, 3);
    f.LireExactement(b, 0);
    // One byte left: asking for two fails.
    EXPECT_THROW(f.LireExactement(b, 2), EReadError);
}

TEST(Encodages, VersOctetsEtRetour) {
    struct TCas {
        const TEncodage* Encodage;
        std::string Texte;
        std::vector<uint8_t> Octets;
    };
    const std::vector<TCas> cas = {
        {&TEncodage::UTF8(), "aé€", V({'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC})},
        {&TEncodage::Unicode(), "aé\U0001F600", V({'a', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE})},
        {&TEncodage::BigEndianUnicode(), "a€", V({0, 'a', 0x20, 0xAC})},
        {&TEncodage::ANSI(), "aé€’ŸÿŽ", V({'a', 0xE9, 0x80, 0x92, 0x9F, 0xFF, 0x8E})},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Encodage->Nom());
        EXPECT_EQ(c.Encodage->VersOctets(c.Texte), c.Octets);
        EXPECT_EQ(c.Encodage->Decoder(c.Octets), c.Texte);
    }
}

TEST(Encodages, Preambules) {
    EXPECT_EQ(
        std::vector<uint8_t>(TEncodage::UTF8().Preambule().begin(), TEncodage::UTF8().Preambule().end()),
        V({0xEF, 0xBB, 0xBF}));
    EXPECT_EQ(std::vector<uint8_t>(TEncodage::Unicode().Preambule().begin(),
                                   TEncodage::Unicode().Preambule().end()),
              V({0xFF, 0xFE}));
    EXPECT_EQ(std::vector<uint8_t>(TEncodage::BigEndianUnicode().Preambule().begin(),
                                   TEncodage::BigEndianUnicode().Preambule().end()),
              V({0xFE, 0xFF}));
    EXPECT_TRUE(TEncodage::ANSI().Preambule().empty());
}

// Bytes from outside always decode to valid UTF-8.
TEST(Encodages, SequencesMalFormees) {
    struct TCas {
        const char* Nom;
        const TEncodage* Encodage;
        std::vector<uint8_t> Octets;
        std::string Attendu;
    };
    const std::vector<TCas> cas = {
        {"lone continuation byte", &TEncodage::UTF8(), V({'a', 0x80, 'b'}), "a\uFFFDb"},
        {"overlong form of '/'", &TEncodage::UTF8(), V({0xC0, 0xAF}), "\uFFFD\uFFFD"},
        {"encoded surrogate", &TEncodage::UTF8(), V({0xED, 0xA0, 0x80}), "\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", &TEncodage::UTF8(), V({0xF4, 0x90, 0x80, 0x80}), "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cut short", &TEncodage::UTF8(), V({'x', 0xE2, 0x82}), "x\uFFFD\uFFFD"},
        {"U+FFFD itself is kept", &TEncodage::UTF8(), V({0xEF, 0xBF, 0xBD}), "\uFFFD"},
        {"lone high surrogate", &TEncodage::Unicode(), V({0x3D, 0xD8, 'a', 0}), "\uFFFDa"},
        {"lone low surrogate", &TEncodage::Unicode(), V({0x00, 0xDE}), "\uFFFD"},
        {"odd byte count", &TEncodage::Unicode(), V({'a', 0, 'b'}), "a\uFFFD"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        std::string r = c.Encodage->Decoder(c.Octets);
        EXPECT_EQ(r, c.Attendu);
        EXPECT_TRUE(EstUtf8Valide(r));
    }
    EXPECT_FALSE(EstUtf8Valide("abcdefgh\xC3"));
    EXPECT_TRUE(EstUtf8Valide("abcdefgh\xC3\xA9ijklmnop"));
}

// A sequence at every place of a run of ASCII, inside or across the blocks that are checked whole:
// a well-formed one is accepted and a broken one refused, wherever it lies.
TEST(Encodages, Utf8ValideQuelleQueSoitLaPlaceDeLaSequence) {
    const struct {
        const char* Sequence;
        bool Valide;
    } sequences[] = {{"\xC3\xA9", true}, {"\xE2\x82\xAC", true}, {"\xF0\x9F\x98\x80", true},
                     {"\xC3", false},     {"\x80", false},         {"\xE2\x82", false},
                     {"\xC0\xAF", false}};
    for (const auto& s : sequences)
        for (size_t avant = 0; avant < 20; ++avant) {
            const std::string texte = std::string(avant, 'a') + s.Sequence + std::string(19 - avant, 'b');
            EXPECT_EQ(EstUtf8Valide(texte), s.Valide) << avant << " " << s.Valide;
            // Two sequences in one block.
            const std::string double_ = std::string(avant % 4, 'a') + "\xC3\xA9" + s.Sequence + "abcdefghijk";
            EXPECT_EQ(EstUtf8Valide(double_), s.Valide) << avant;
        }
}

} // namespace
