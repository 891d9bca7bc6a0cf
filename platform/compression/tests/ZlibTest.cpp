#include "platform/compression/Zlib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qv::plateforme {
namespace {

std::vector<uint8_t> Octets(std::string_view ATexte) {
    return {ATexte.begin(), ATexte.end()};
}

std::vector<uint8_t> Zlib(const std::vector<uint8_t>& AEntree) {
    std::vector<uint8_t> r;
    EXPECT_EQ(DeflaterZlib(AEntree, 15, 6, 8, 0, r), TypeResultatZlib::Succes);
    return r;
}

TEST(Zlib, Crc32ValeurDeControleEtContinuation) {
    // The check value of the CRC-32 over "123456789".
    const std::string t = "123456789";
    EXPECT_EQ(Crc32Zlib(t.data(), t.size(), 0), 0xCBF43926u);
    const uint32_t debut = Crc32Zlib(t.data(), 4, 0);
    EXPECT_EQ(Crc32Zlib(t.data() + 4, t.size() - 4, debut), 0xCBF43926u);
    EXPECT_EQ(Crc32Zlib(nullptr, 0, 0), 0u);
}

TEST(Zlib, LimiteAuOctetPres) {
    const std::vector<uint8_t> donnees(5000, 'x');
    const auto z = Zlib(donnees);
    std::vector<uint8_t> sortie = {1, 2, 3};
    // Exactly the limit is allowed, whatever the first guess of the size.
    for (size_t pas : {size_t{1}, size_t{256}, size_t{4999}, size_t{5000}, size_t{1} << 20}) {
        ASSERT_EQ(InflaterZlib(z, 15, pas, 5000, sortie), TypeResultatZlib::Succes) << pas;
        EXPECT_EQ(sortie, donnees);
        sortie = {1, 2, 3};
        EXPECT_EQ(InflaterZlib(z, 15, pas, 4999, sortie), TypeResultatZlib::LimiteDepassee) << pas;
        EXPECT_EQ(sortie, (std::vector<uint8_t>{1, 2, 3})) << "unchanged on failure";
    }
}

TEST(Zlib, DictionnairePrealableRefuseSansBoucler) {
    // A zlib header that asks for a preset dictionary (FDICT), then its identifier.
    const std::vector<uint8_t> z = {0x78, 0x20, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00};
    std::vector<uint8_t> sortie;
    EXPECT_EQ(InflaterZlib(z, 15, 16, 1 << 20, sortie), TypeResultatZlib::ErreurDonnees);
}

TEST(Zlib, ParametresRefusesALInitialisation) {
    std::vector<uint8_t> sortie;
    EXPECT_EQ(DeflaterZlib(Octets("abc"), 0, 1, 9, 0, sortie), TypeResultatZlib::ErreurInitialisation);
    EXPECT_EQ(DeflaterZlib(Octets("abc"), 15, 42, 9, 0, sortie), TypeResultatZlib::ErreurInitialisation);
    EXPECT_EQ(InflaterZlib(Octets("abc"), 99, 16, 100, sortie), TypeResultatZlib::ErreurInitialisation);
}

TEST(Zlib, DonneesTronqueesOuVides) {
    const auto z = Zlib(Octets("une phrase assez longue pour être compressée, compressée, compressée"));
    std::vector<uint8_t> sortie;
    for (size_t n = 0; n < z.size(); ++n) {
        std::vector<uint8_t> debut(z.begin(), z.begin() + static_cast<ptrdiff_t>(n));
        EXPECT_EQ(InflaterZlib(debut, 15, 1, 1000, sortie), TypeResultatZlib::ErreurDonnees) << n;
    }
}

} // namespace
} // namespace qv::plateforme
