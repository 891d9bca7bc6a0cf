#include "CommunProduits/base/Compression.h"

#include "OutilsEssai.h"
#include "platform/compression/Zlib.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

using namespace qv;
using qv::essai::MessageLeve;

namespace {

std::vector<uint8_t> Texte(size_t ATaille) {
    std::vector<uint8_t> r;
    const std::string motif = "{\"cours\":\"Mathématiques\",\"salle\":12,\"semaines\":[1,2,3,5,8]},";
    while (r.size() < ATaille)
        r.insert(r.end(), motif.begin(), motif.end());
    r.resize(ATaille);
    return r;
}

uint32_t LireLE32(const std::vector<uint8_t>& AOctets, size_t APos) {
    return AOctets[APos] | AOctets[APos + 1] << 8 | AOctets[APos + 2] << 16 |
           uint32_t{AOctets[APos + 3]} << 24;
}

// Raw deflate that inflates to AMio MiB of zeros: one flushed block of 1 MiB repeated, then the
// final empty block. Built without compressing the whole output.
std::vector<uint8_t> Bombe(size_t AMio) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 1, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> zeros(1 << 20, 0), bloc(64 * 1024), fin(16);
    z.next_in = zeros.data();
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = bloc.data();
    z.avail_out = static_cast<uInt>(bloc.size());
    EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    bloc.resize(bloc.size() - z.avail_out);
    z.next_out = fin.data();
    z.avail_out = static_cast<uInt>(fin.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    fin.resize(fin.size() - z.avail_out);
    deflateEnd(&z);
    std::vector<uint8_t> r;
    for (size_t i = 0; i < AMio; ++i)
        r.insert(r.end(), bloc.begin(), bloc.end());
    r.insert(r.end(), fin.begin(), fin.end());
    return r;
}

std::vector<uint8_t> Compresse(std::vector<uint8_t> AOctets, int32_t AFormat) {
    CompresserOctets(AOctets, AFormat);
    return AOctets;
}

TEST(CompressionOctets, AllerRetourDansChaqueForme) {
    for (int32_t format : {fcDeflateBrut, fcZlib, fcGzip}) {
        for (size_t taille : {size_t{0}, size_t{1}, size_t{300}, size_t{100000}}) {
            const auto origine = Texte(taille);
            auto octets = origine;
            CompresserOctets(octets, format);
            if (taille == 100000) {
                EXPECT_LT(octets.size(), taille / 10) << format;
            }
            DecompresserOctets(octets, format);
            EXPECT_EQ(octets, origine) << "format " << format << ", " << taille << " octets";
        }
    }
}

TEST(CompressionOctets, EntetesEtFinsDesFormes) {
    // Empty input: the fixed final block alone, wrapped by each form.
    EXPECT_EQ(Compresse({}, fcDeflateBrut), (std::vector<uint8_t>{0x03, 0x00}));
    EXPECT_EQ(Compresse({}, fcZlib), (std::vector<uint8_t>{0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(Compresse({}, fcGzip),
              (std::vector<uint8_t>{0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x03,
                                    0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));

    const auto donnees = Texte(1000);
    // zlib: the header of a 32 KiB window at the fastest level.
    const auto z = Compresse(donnees, fcZlib);
    ASSERT_GE(z.size(), 6u);
    EXPECT_EQ(z[0], 0x78);
    EXPECT_EQ(z[1], 0x01);
    // gzip: magic, deflate, no flags, no time, fastest level, Unix; then the CRC-32 and the size.
    const auto g = Compresse(donnees, fcGzip);
    ASSERT_GE(g.size(), 18u);
    EXPECT_EQ(std::vector<uint8_t>(g.begin(), g.begin() + 10),
              (std::vector<uint8_t>{0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x03}));
    EXPECT_EQ(LireLE32(g, g.size() - 8), plateforme::Crc32Zlib(donnees.data(), donnees.size(), 0));
    EXPECT_EQ(LireLE32(g, g.size() - 4), 1000u);
    // Raw deflate carries neither header nor trailer: it is the body of the zlib form.
    const auto brut = Compresse(donnees, fcDeflateBrut);
    EXPECT_EQ(brut, std::vector<uint8_t>(z.begin() + 2, z.end() - 4));
}

TEST(CompressionOctets, ReconnaissanceAutomatique) {
    const auto donnees = Texte(2000);
    for (int32_t format : {fcZlib, fcGzip}) {
        auto octets = Compresse(donnees, format);
        DecompresserOctets(octets, fcAutomatique);
        EXPECT_EQ(octets, donnees) << format;
    }
    // gzip read as zlib, raw deflate recognised as neither.
    auto g = Compresse(donnees, fcGzip);
    EXPECT_EQ(MessageLeve<EErreurCompression>([&] { DecompresserOctets(g, fcZlib); }),
              "Erreur de Decompression.");
    auto b = Compresse(donnees, fcDeflateBrut);
    EXPECT_EQ(MessageLeve<EErreurCompression>([&] { DecompresserOctets(b, fcAutomatique); }),
              "Erreur de Decompression.");
    // Automatic recognition is for reading only.
    auto a = donnees;
    EXPECT_EQ(MessageLeve<EErreurCompression>([&] { CompresserOctets(a, fcAutomatique); }),
              "Erreur de compression.");
    EXPECT_EQ(a, donnees);
}

TEST(CompressionOctets, AutreNumeroDeForme) {
    // Window bits 0: the zlib form with the window of its header; compression refuses it.
    const auto donnees = Texte(3000);
    auto z = Compresse(donnees, fcZlib);
    DecompresserOctets(z, 9);
    EXPECT_EQ(z, donnees);
    auto a = donnees;
    EXPECT_THROW(CompresserOctets(a, -1), EErreurCompression);
}

TEST(CompressionOctets, DonneesAbimees) {
    const auto donnees = Texte(5000);
    const auto z = Compresse(donnees, fcZlib);
    const auto g = Compresse(donnees, fcGzip);
    struct TCas {
        const char* Nom;
        std::vector<uint8_t> Octets;
        int32_t Format;
    };
    auto altere = [](std::vector<uint8_t> v, size_t p) {
        v[p] ^= 0x55;
        return v;
    };
    const std::vector<TCas> cas = {
        {"vide", {}, fcZlib},
        {"vide brut", {}, fcDeflateBrut},
        {"texte en clair", Texte(50), fcAutomatique},
        {"tronqué", std::vector<uint8_t>(z.begin(), z.end() - 5), fcZlib},
        {"gzip sans fin", std::vector<uint8_t>(g.begin(), g.end() - 1), fcGzip},
        {"somme adler fausse", altere(z, z.size() - 1), fcZlib},
        {"crc gzip faux", altere(g, g.size() - 6), fcGzip},
        {"en-tête faux", altere(z, 1), fcZlib},
        {"dictionnaire demandé", {0x78, 0x20, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00}, fcZlib},
    };
    for (const auto& c : cas) {
        auto octets = c.Octets;
        EXPECT_EQ(MessageLeve<EErreurCompression>([&] { DecompresserOctets(octets, c.Format); }),
                  "Erreur de Decompression.")
            << c.Nom;
        EXPECT_EQ(octets, c.Octets) << c.Nom << ": the array is left as it was";
    }
}

TEST(CompressionOctets, OctetsApresLaFinIgnores) {
    const auto donnees = Texte(700);
    auto z = Compresse(donnees, fcZlib);
    z.insert(z.end(), {'r', 'e', 's', 't', 'e'});
    DecompresserOctets(z, fcZlib);
    EXPECT_EQ(z, donnees);
}

TEST(CompressionOctets, LimiteDeTaille) {
    // 2 MiB of zeros compress to a few KiB: the kind of ratio a hostile peer would use.
    const std::vector<uint8_t> zeros(size_t{2} << 20, 0);
    const auto z = Compresse(zeros, fcGzip);
    ASSERT_LT(z.size(), 16u * 1024);

    auto octets = z;
    DecompresserOctets(octets, fcGzip, zeros.size());
    EXPECT_EQ(octets, zeros);

    octets = z;
    EXPECT_EQ(
        MessageLeve<ELimiteDecompression>([&] { DecompresserOctets(octets, fcGzip, zeros.size() - 1); }),
        "Erreur de Decompression : les données décompressées dépassent 2097151 octets.");
    EXPECT_EQ(octets, z);
    // The limit error is a decompression error for callers that catch only those.
    EXPECT_THROW(DecompresserOctets(octets, fcGzip, 1024), EErreurCompression);

    // The default bound stops a decompression bomb.
    auto b = Bombe(CTailleMaxDecompression / (1 << 20) + 1);
    EXPECT_THROW(DecompresserOctets(b, fcDeflateBrut), ELimiteDecompression);
}

} // namespace
