#include "platform/crypto/ChiffrementSymetrique.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv::plateforme;

namespace {

TEST(ChiffrementSymetrique, LongueursDeCle) {
    struct {
        TAlgorithmeSymetrique Algorithme;
        size_t Taille;
        bool Acceptee;
        size_t Bloc;
    } const cas[] = {
        {TAlgorithmeSymetrique::AesCbc, 16, true, 16},
        {TAlgorithmeSymetrique::AesCbc, 24, true, 16},
        {TAlgorithmeSymetrique::AesCbc, 32, true, 16},
        {TAlgorithmeSymetrique::AesCbc, 0, false, 0},
        {TAlgorithmeSymetrique::AesCbc, 20, false, 0},
        {TAlgorithmeSymetrique::TripleDesCbc, 24, true, 8},
        {TAlgorithmeSymetrique::TripleDesCbc, 16, false, 0},
        {TAlgorithmeSymetrique::TripleDesCbc, 8, false, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Taille);
        const std::vector<uint8_t> cle(c.Taille, 0x33);
        TCleSymetrique objet;
        const TResultatCrypto r = objet.Creer(c.Algorithme, cle.data(), cle.size());
        EXPECT_EQ(r.Reussi(), c.Acceptee);
        EXPECT_EQ(objet.Creee(), c.Acceptee);
        EXPECT_EQ(objet.TailleBloc(), c.Bloc);
        if (!c.Acceptee) {
            EXPECT_NE(TexteErreurCrypto(r.Code).find("invalid key length"), std::string::npos);
        }
    }
}

// The IV given to each call is the one used: no chaining from the previous call.
TEST(ChiffrementSymetrique, ChaqueAppelRepartDeSonIv) {
    const std::vector<uint8_t> cle(16, 0x01), iv1(16, 0x00), iv2(16, 0x02);
    TCleSymetrique objet;
    ASSERT_TRUE(objet.Creer(TAlgorithmeSymetrique::AesCbc, cle.data(), cle.size()).Reussi());
    const std::string clair = "vingt octets de test";
    std::vector<uint8_t> a(48), b(48), c(48);
    size_t na = 0, nb = 0, nc = 0;
    ASSERT_TRUE(objet.Chiffrer(iv1.data(), clair.data(), clair.size(), a.data(), na).Reussi());
    ASSERT_TRUE(objet.Chiffrer(iv2.data(), clair.data(), clair.size(), b.data(), nb).Reussi());
    ASSERT_TRUE(objet.Chiffrer(iv1.data(), clair.data(), clair.size(), c.data(), nc).Reussi());
    EXPECT_EQ(na, 32u);
    EXPECT_EQ(a, c);
    EXPECT_NE(a, b);
    std::vector<uint8_t> d(48);
    size_t nd = 0;
    ASSERT_TRUE(objet.Dechiffrer(iv2.data(), b.data(), nb, d.data(), nd).Reussi());
    EXPECT_EQ(std::string(d.begin(), d.begin() + static_cast<ptrdiff_t>(nd)), clair);
}

TEST(ChiffrementSymetrique, CleAbsenteOuAlgorithmeInconnu) {
    TCleSymetrique objet;
    uint8_t iv[16] = {}, sortie[32];
    size_t n = 7;
    EXPECT_FALSE(objet.Chiffrer(iv, "abc", 3, sortie, n).Reussi());
    EXPECT_EQ(n, 0u);
    std::array<uint8_t, 64> empreinte;
    size_t taille = 9;
    EXPECT_FALSE(EmpreinteNommee("PAS-UN-ALGORITHME", "abc", 3, empreinte, taille).Reussi());
    EXPECT_EQ(taille, 0u);
    EXPECT_TRUE(EmpreinteNommee("SHA384", nullptr, 0, empreinte, taille).Reussi());
    EXPECT_EQ(taille, 48u);
}

} // namespace
