#include "platform/crypto/EmpreinteIncrementale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace qv::plateforme;

namespace {

std::string Hexa(const std::array<uint8_t, 64>& AEmpreinte, size_t ATaille) {
    static const char chiffres[] = "0123456789abcdef";
    std::string r;
    for (size_t i = 0; i < ATaille; ++i) {
        r += chiffres[AEmpreinte[i] >> 4];
        r += chiffres[AEmpreinte[i] & 15];
    }
    return r;
}

} // namespace

// Published SHA-256 of "abc" and of the 56-byte two-block message, fed in uneven pieces.
TEST(EmpreinteIncrementale, MorceauxDonnentLEmpreintePubliee) {
    const std::string message = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    TEmpreinteIncrementale e;
    std::array<uint8_t, 64> empreinte{};
    size_t taille = 0;
    ASSERT_TRUE(e.Demarrer("SHA256").Reussi());
    for (size_t debut = 0, pas = 1; debut < message.size(); debut += pas, pas += 3)
        ASSERT_TRUE(e.Ajouter(message.data() + debut, std::min(pas, message.size() - debut)).Reussi());
    ASSERT_TRUE(e.Terminer(empreinte, taille).Reussi());
    EXPECT_EQ(Hexa(empreinte, taille), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");

    // The same object starts again from nothing.
    ASSERT_TRUE(e.Demarrer("SHA256").Reussi());
    ASSERT_TRUE(e.Ajouter("abc", 3).Reussi());
    ASSERT_TRUE(e.Terminer(empreinte, taille).Reussi());
    EXPECT_EQ(Hexa(empreinte, taille), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(EmpreinteIncrementale, UsageHorsSequenceEchoue) {
    TEmpreinteIncrementale e;
    std::array<uint8_t, 64> empreinte{};
    size_t taille = 7;
    EXPECT_FALSE(e.Ajouter("x", 1).Reussi());
    EXPECT_FALSE(e.Terminer(empreinte, taille).Reussi());
    EXPECT_EQ(taille, 0u);
    EXPECT_FALSE(e.Demarrer("PAS-UN-ALGORITHME").Reussi());
    EXPECT_FALSE(e.Ajouter("x", 1).Reussi());
}
