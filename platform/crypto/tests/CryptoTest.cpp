#include "platform/crypto/Crypto.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace qv::plateforme;

namespace {
std::string EmpreinteHexa(const std::string& ATexte) {
    std::array<uint8_t, 64> e{};
    size_t n = 99;
    TResultatCrypto r = EmpreinteMd5(ATexte.data(), ATexte.size(), e, n);
    EXPECT_TRUE(r.Reussi()) << r.Fonction;
    std::string h;
    char c[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(c, sizeof c, "%02x", e[i]);
        h += c;
    }
    return h;
}
} // namespace

TEST(EmpreinteMd5, VecteursConnus) {
    struct Cas {
        std::string Texte, Attendu;
    };
    for (const Cas& c :
         {Cas{"", "d41d8cd98f00b204e9800998ecf8427e"}, Cas{"abc", "900150983cd24fb0d6963f7d28e17f72"},
          Cas{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
          Cas{"é", "66ddcd97cfdeabb2f6fb8a999b4bc76f"}})
        EXPECT_EQ(EmpreinteHexa(c.Texte), c.Attendu) << c.Texte;
}

TEST(OctetsAleatoires, RemplitToutLeTamponEtChangeAChaqueFois) {
    // A buffer that stays at its filler in one of its 64 positions after 4 draws would mean the
    // source skips bytes.
    std::vector<uint8_t> ou(64, 0);
    std::set<std::vector<uint8_t>> tirages;
    for (int i = 0; i < 4; ++i) {
        std::vector<uint8_t> t(64, 0xA5);
        ASSERT_TRUE(OctetsAleatoires(t.data(), t.size()).Reussi());
        for (size_t j = 0; j < t.size(); ++j)
            ou[j] |= t[j] != 0xA5;
        tirages.insert(t);
    }
    EXPECT_EQ(tirages.size(), 4u);
    for (size_t j = 0; j < ou.size(); ++j)
        EXPECT_TRUE(ou[j]) << j;
    EXPECT_TRUE(OctetsAleatoires(nullptr, 0).Reussi());
}

TEST(EntierAleatoire, DansLaBorneEtToutesLesValeursSortent) {
    uint32_t v = 7;
    ASSERT_TRUE(EntierAleatoire(0, v).Reussi());
    EXPECT_EQ(v, 0u);
    ASSERT_TRUE(EntierAleatoire(1, v).Reussi());
    EXPECT_EQ(v, 0u);
    std::set<uint32_t> vues;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(EntierAleatoire(10, v).Reussi());
        ASSERT_LT(v, 10u);
        vues.insert(v);
    }
    EXPECT_EQ(vues.size(), 10u);
    // A bound just above half the range redraws about half the time and must still stay inside.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(EntierAleatoire(0x80000001u, v).Reussi());
        ASSERT_LT(v, 0x80000001u);
    }
}

TEST(ReelAleatoire, DansLIntervalleSemiOuvert) {
    double somme = 0;
    for (int i = 0; i < 2000; ++i) {
        double d = -1;
        ASSERT_TRUE(ReelAleatoire(d).Reussi());
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        somme += d;
    }
    // Mean of 2000 uniform draws: 0.5 with a standard deviation of about 0.0065.
    EXPECT_NEAR(somme / 2000, 0.5, 0.05);
}

TEST(EffacerMemoire, MetAZero) {
    char secret[] = "motdepasse";
    EffacerMemoire(secret, sizeof secret);
    for (char c : secret)
        EXPECT_EQ(c, 0);
    EffacerMemoire(nullptr, 4); // no crash
}

TEST(TexteErreurCrypto, DonneUnTexte) {
    EXPECT_FALSE(TexteErreurCrypto(0x1234567).empty());
}

// RFC 4231, test cases 1 and 2; the comparison sees a difference in the last byte.
TEST(Crypto, SceauHmacSha256) {
    const struct {
        std::string Cle, Donnees;
        const char* Attendu;
    } cas[] = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    };
    for (const auto& c : cas) {
        std::array<uint8_t, 32> sceau{};
        ASSERT_TRUE(qv::plateforme::SceauHmacSha256(c.Cle.data(), c.Cle.size(), c.Donnees.data(), c.Donnees.size(), sceau)
                        .Reussi());
        std::string hexa;
        for (uint8_t o : sceau) {
            char t[3];
            std::snprintf(t, sizeof t, "%02x", o);
            hexa += t;
        }
        EXPECT_EQ(hexa, c.Attendu);
    }
    const uint8_t a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 3, 5};
    EXPECT_TRUE(qv::plateforme::OctetsEgauxTempsConstant(a, a, 4));
    EXPECT_FALSE(qv::plateforme::OctetsEgauxTempsConstant(a, b, 4));
    EXPECT_TRUE(qv::plateforme::OctetsEgauxTempsConstant(a, b, 3));
}
