#include "CommunProduits/security/EmpreintesSecrets.h"

#include "CommunProduits/base/Exceptions.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

using namespace qv;

TEST(EmpreintesSecrets, FormeStockeeEtVerification) {
    const std::vector<uint8_t> e = CalculerEmpreinteSecret("4821", 1000);
    ASSERT_EQ(e.size(), 6u + 16u + 32u);
    EXPECT_EQ(e[0], 1);
    EXPECT_EQ(e[1] | e[2] << 8 | e[3] << 16 | e[4] << 24, 1000);
    EXPECT_EQ(e[5], 16);
    // The digest is PBKDF2-HMAC-SHA256 of the secret under the stored salt, as OpenSSL makes it.
    std::vector<uint8_t> attendu(32);
    ASSERT_EQ(PKCS5_PBKDF2_HMAC("4821", 4, e.data() + 6, 16, 1000, EVP_sha256(), 32, attendu.data()), 1);
    EXPECT_EQ(std::vector<uint8_t>(e.end() - 32, e.end()), attendu);

    EXPECT_TRUE(VerifierEmpreinteSecret(e, "4821"));
    EXPECT_FALSE(VerifierEmpreinteSecret(e, "4822"));
    EXPECT_FALSE(VerifierEmpreinteSecret(e, ""));
    // A fresh salt each time: equal secrets do not give equal fingerprints.
    const std::vector<uint8_t> e2 = CalculerEmpreinteSecret("4821", 1000);
    EXPECT_NE(e2, e);
    EXPECT_TRUE(VerifierEmpreinteSecret(e2, "4821"));
    EXPECT_EQ(CalculerEmpreinteSecret("x").at(1) | CalculerEmpreinteSecret("x").at(2) << 8, 20000 & 0xFFFF);
    EXPECT_THROW(CalculerEmpreinteSecret("x", 999), ERangeError);
    EXPECT_THROW(CalculerEmpreinteSecret("x", 1000001), ERangeError);
}

TEST(EmpreintesSecrets, FormesStockeesRefusees) {
    const std::vector<uint8_t> bonne = CalculerEmpreinteSecret("secret", 1000);
    TypeEmpreinteSecret lue;
    ASSERT_TRUE(TryLireEmpreinteSecret(bonne, lue));
    EXPECT_EQ(lue.Iterations, 1000u);
    EXPECT_EQ(lue.Sel, std::vector<uint8_t>(bonne.begin() + 6, bonne.begin() + 22));

    struct TCas {
        const char* Nom;
        std::function<void(std::vector<uint8_t>&)> Abimer;
    };
    const TCas cas[] = {
        {"vide", [](std::vector<uint8_t>& o) { o.clear(); }},
        {"version", [](std::vector<uint8_t>& o) { o[0] = 2; }},
        {"trop courte", [](std::vector<uint8_t>& o) { o.pop_back(); }},
        {"trop longue", [](std::vector<uint8_t>& o) { o.push_back(0); }},
        {"sel trop court", [](std::vector<uint8_t>& o) { o[5] = 15; }},
        {"sel trop long", [](std::vector<uint8_t>& o) { o[5] = 65; }},
        {"iterations trop peu", [](std::vector<uint8_t>& o) { o[1] = 0xE7, o[2] = 0x03; }},
        {"iterations sans fin", [](std::vector<uint8_t>& o) { o[4] = 0xFF; }},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        std::vector<uint8_t> o = bonne;
        c.Abimer(o);
        EXPECT_FALSE(TryLireEmpreinteSecret(o, lue));
        EXPECT_EQ(lue.Iterations, 0u);
        EXPECT_FALSE(VerifierEmpreinteSecret(o, "secret"));
    }
    // A changed digest or salt no longer matches.
    for (size_t i : {size_t{6}, bonne.size() - 1}) {
        std::vector<uint8_t> o = bonne;
        o[i] ^= 0x40;
        EXPECT_TRUE(TryLireEmpreinteSecret(o, lue));
        EXPECT_FALSE(VerifierEmpreinteSecret(o, "secret"));
    }
}
