#include "platform/crypto/Crypto.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

using namespace qv::plateforme;

TEST(EmpreinteSha256, VecteursConnus) {
    struct Cas {
        std::string Texte, Attendu;
    };
    for (const Cas& c : {Cas{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
                         Cas{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}}) {
        std::array<uint8_t, 32> e{};
        ASSERT_TRUE(EmpreinteSha256(c.Texte.data(), c.Texte.size(), e).Reussi());
        std::string h;
        char x[3];
        for (uint8_t o : e) {
            std::snprintf(x, sizeof x, "%02x", o);
            h += x;
        }
        EXPECT_EQ(h, c.Attendu) << c.Texte;
    }
}
