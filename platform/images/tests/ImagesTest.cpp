#include "platform/images/Images.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace qv::plateforme;

namespace {

// 3 × 2 pixels, all different: the position of each can be followed through a transformation.
TImagePixels Petite() {
    TImagePixels p(3, 2);
    const uint32_t v[6] = {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000, 0xFF500000, 0xFF600000};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            p.SetPixel(x, y, v[y * 3 + x]);
    return p;
}

// Four solid quarters: red, green / blue, white; survives JPEG within a tolerance.
TImagePixels Quartiers(int32_t l, int32_t h) {
    TImagePixels p(l, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < l; ++x)
            p.SetPixel(x, y,
                       y < h / 2 ? (x < l / 2 ? 0xFFFF0000 : 0xFF00FF00)
                                 : (x < l / 2 ? 0xFF0000FF : 0xFFFFFFFF));
    return p;
}

bool Proche(uint32_t a, uint32_t b, int tolerance = 24) {
    for (int k = 0; k < 32; k += 8)
        if (std::abs(static_cast<int>((a >> k) & 0xFF) - static_cast<int>((b >> k) & 0xFF)) > tolerance)
            return false;
    return true;
}

// A TIFF body with one directory holding the tag 274.
std::vector<uint8_t> Tiff(bool grand, uint16_t type, uint16_t valeur) {
    auto u16 = [grand](std::vector<uint8_t>& v, uint16_t x) {
        if (grand)
            v.insert(v.end(), {static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x)});
        else
            v.insert(v.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8)});
    };
    auto u32 = [&](std::vector<uint8_t>& v, uint32_t x) {
        if (grand) {
            u16(v, static_cast<uint16_t>(x >> 16));
            u16(v, static_cast<uint16_t>(x));
        } else {
            u16(v, static_cast<uint16_t>(x));
            u16(v, static_cast<uint16_t>(x >> 16));
        }
    };
    std::vector<uint8_t> t = grand ? std::vector<uint8_t>{'M', 'M'} : std::vector<uint8_t>{'I', 'I'};
    u16(t, 42);
    u32(t, 8);
    u16(t, 2); // two entries: another tag first
    u16(t, 0x010F);
    u16(t, 2);
    u32(t, 4);
    u32(t, 0);
    u16(t, 274);
    u16(t, type);
    u32(t, 1);
    u16(t, valeur);
    u16(t, 0);
    u32(t, 0);
    return t;
}

std::vector<uint8_t> JpegAvecExif(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& tiff) {
    std::vector<uint8_t> r = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0}; // an empty APP0 before
    const size_t longueur = 2 + 6 + tiff.size();
    r.insert(r.end(), {0xFF, 0xE1, static_cast<uint8_t>(longueur >> 8), static_cast<uint8_t>(longueur)});
    r.insert(r.end(), {'E', 'x', 'i', 'f', 0, 0});
    r.insert(r.end(), tiff.begin(), tiff.end());
    r.insert(r.end(), jpeg.begin() + 2, jpeg.end());
    return r;
}

void AjouterChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& donnees) {
    const uint32_t l = static_cast<uint32_t>(donnees.size());
    png.insert(png.end(), {static_cast<uint8_t>(l >> 24), static_cast<uint8_t>(l >> 16),
                           static_cast<uint8_t>(l >> 8), static_cast<uint8_t>(l)});
    std::vector<uint8_t> corps(type, type + 4);
    corps.insert(corps.end(), donnees.begin(), donnees.end());
    png.insert(png.end(), corps.begin(), corps.end());
    const uint32_t crc = static_cast<uint32_t>(crc32(0, corps.data(), static_cast<uInt>(corps.size())));
    png.insert(png.end(), {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16),
                           static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)});
}

// A PNG whose header announces the given size; its data is that of a 1 × 1 picture.
std::vector<uint8_t> PngAnnoncant(uint32_t l, uint32_t h) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr = {static_cast<uint8_t>(l >> 24),
                                 static_cast<uint8_t>(l >> 16),
                                 static_cast<uint8_t>(l >> 8),
                                 static_cast<uint8_t>(l),
                                 static_cast<uint8_t>(h >> 24),
                                 static_cast<uint8_t>(h >> 16),
                                 static_cast<uint8_t>(h >> 8),
                                 static_cast<uint8_t>(h),
                                 8,
                                 2,
                                 0,
                                 0,
                                 0};
    AjouterChunk(png, "IHDR", ihdr);
    const uint8_t brut[4] = {0, 1, 2, 3};
    uLongf taille = 64;
    std::vector<uint8_t> z(taille);
    compress(z.data(), &taille, brut, 4);
    z.resize(taille);
    AjouterChunk(png, "IDAT", z);
    AjouterChunk(png, "IEND", {});
    return png;
}

} // namespace

TEST(Images, PngAllerRetourExact) {
    TImagePixels p = Petite();
    EXPECT_EQ(DecoderImage(EncoderPng(p)), p);
    p.SetPixel(1, 1, 0x80123456); // with alpha
    p.SetPixel(2, 1, 0x00000000);
    const auto png = EncoderPng(p);
    EXPECT_EQ(ReconnaitreFormat(png), TypeFormatFichierImage::Png);
    EXPECT_EQ(DecoderImage(png), p);
}

TEST(Images, JpegAllerRetourApproche) {
    const TImagePixels p = Quartiers(32, 32);
    const auto jpeg = EncoderJpeg(p);
    EXPECT_EQ(ReconnaitreFormat(jpeg), TypeFormatFichierImage::Jpeg);
    const TImagePixels d = DecoderImage(jpeg);
    ASSERT_EQ(d.Largeur(), 32);
    ASSERT_EQ(d.Hauteur(), 32);
    for (auto [x, y] : {std::pair{4, 4}, {27, 4}, {4, 27}, {27, 27}})
        EXPECT_TRUE(Proche(d.Pixel(x, y), p.Pixel(x, y)))
            << x << "," << y << " " << std::hex << d.Pixel(x, y);
    // Translucent pixels go over white.
    TImagePixels t(16, 16);
    const TImagePixels dt = DecoderImage(EncoderJpeg(t));
    EXPECT_TRUE(Proche(dt.Pixel(8, 8), 0xFFFFFFFF, 4));
}

TEST(Images, OctetsRefuses) {
    struct TCas {
        const char* Nom;
        std::vector<uint8_t> Octets;
        TypeErreurImage Attendu;
    };
    const auto png = EncoderPng(Petite());
    const auto jpeg = EncoderJpeg(Quartiers(64, 64));
    std::vector<uint8_t> pngCrc = png;
    pngCrc[20] ^= 0x55; // inside IHDR: its CRC no longer matches
    std::vector<uint8_t> jpegAbime = jpeg;
    for (size_t i = 200; i < jpegAbime.size() - 2; i += 7)
        jpegAbime[i] = 0xFF;
    const std::vector<TCas> cas = {
        {"vide", {}, TypeErreurImage::FormatInconnu},
        {"texte", {'b', 'o', 'n', 'j', 'o', 'u', 'r'}, TypeErreurImage::FormatInconnu},
        {"tiff", {'I', 'I', 42, 0, 8, 0, 0, 0}, TypeErreurImage::FormatNonPrisEnCharge},
        {"gif coupé", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, TypeErreurImage::DonneesCorrompues},
        {"png coupé", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2),
         TypeErreurImage::DonneesCorrompues},
        {"png signature seule", std::vector<uint8_t>(png.begin(), png.begin() + 8),
         TypeErreurImage::DonneesCorrompues},
        {"png crc faux", pngCrc, TypeErreurImage::DonneesCorrompues},
        {"png immense", PngAnnoncant(1000000, 1000000), TypeErreurImage::TailleHorsLimites},
        {"png trop large", PngAnnoncant(30000, 1), TypeErreurImage::TailleHorsLimites},
        {"png données trop courtes", PngAnnoncant(500, 500), TypeErreurImage::DonneesCorrompues},
        {"jpeg coupé", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2),
         TypeErreurImage::DonneesCorrompues},
        {"jpeg entête seul", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 3),
         TypeErreurImage::DonneesCorrompues},
        {"jpeg abîmé", jpegAbime, TypeErreurImage::DonneesCorrompues},
    };
    for (const TCas& c : cas) {
        try {
            DecoderImage(c.Octets);
            ADD_FAILURE() << c.Nom << " accepté";
        } catch (const EImage& e) {
            EXPECT_EQ(e.Genre(), c.Attendu) << c.Nom << " : " << e.what();
        }
    }
}

TEST(Images, LimitesAppliqueesAvantLeDecodage) {
    TLimitesImage l;
    l.LargeurMax = 31;
    const auto jpeg = EncoderJpeg(Quartiers(32, 8));
    const auto png = EncoderPng(Quartiers(32, 8));
    for (const auto& o : {jpeg, png}) {
        try {
            DecoderImage(o, l);
            ADD_FAILURE();
        } catch (const EImage& e) {
            EXPECT_EQ(e.Genre(), TypeErreurImage::TailleHorsLimites);
        }
    }
    l = {};
    l.PixelsMax = 255;
    EXPECT_THROW(DecoderImage(png, l), EImage);
    l.PixelsMax = 256;
    EXPECT_EQ(DecoderImage(png, l).Largeur(), 32);
    l.OctetsMax = static_cast<int64_t>(png.size()) - 1;
    EXPECT_THROW(DecoderImage(png, l), EImage);
    EXPECT_THROW(TImagePixels(0, 5), EImage);
}

TEST(Images, LectureDeFichier) {
    const auto dossier =
        std::filesystem::temp_directory_path() / ("images_essai_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dossier);
    const auto chemin = (dossier / "a.png").string();
    const auto png = EncoderPng(Petite());
    std::ofstream(chemin, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    EXPECT_EQ(LireFichierImage(chemin), png);
    TLimitesImage l;
    l.OctetsMax = 10;
    EXPECT_THROW(LireFichierImage(chemin, l), EImage);
    try {
        LireFichierImage((dossier / "absent.png").string());
        ADD_FAILURE();
    } catch (const EImage& e) {
        EXPECT_EQ(e.Genre(), TypeErreurImage::Fichier);
    }
    std::filesystem::remove_all(dossier);
}

TEST(Images, OrientationExif) {
    const auto jpeg = EncoderJpeg(Quartiers(16, 16));
    for (uint16_t o = 1; o <= 8; ++o) {
        EXPECT_EQ(LireOrientationExif(JpegAvecExif(jpeg, Tiff(false, 3, o))), o);
        EXPECT_EQ(LireOrientationExif(JpegAvecExif(jpeg, Tiff(true, 3, o))), o);
    }
    const auto avec = JpegAvecExif(jpeg, Tiff(false, 3, 6));
    EXPECT_EQ(DecoderImage(avec).Largeur(), 16); // still a picture
    EXPECT_EQ(LireOrientationExif(jpeg), 0);
    EXPECT_EQ(LireOrientationExif(JpegAvecExif(jpeg, Tiff(false, 4, 6))), 0); // a LONG, not a SHORT
    EXPECT_EQ(LireOrientationExif({}), 0);

    // Damaged blocks: offsets and lengths outside the bytes.
    std::vector<uint8_t> t = Tiff(false, 3, 6);
    t[4] = 0xF0; // directory beyond the block
    EXPECT_EQ(LireOrientationExif(JpegAvecExif(jpeg, t)), 0);
    t = Tiff(false, 3, 6);
    t[8] = 0xFF; // 255 entries announced, the orientation not among those present
    t[9] = 0x00;
    t[22] = 0x10;
    EXPECT_EQ(LireOrientationExif(JpegAvecExif(jpeg, t)), 0);
    std::vector<uint8_t> coupe = JpegAvecExif(jpeg, Tiff(false, 3, 6));
    coupe.resize(20);
    EXPECT_EQ(LireOrientationExif(coupe), 0);
    std::vector<uint8_t> longueur = JpegAvecExif(jpeg, Tiff(false, 3, 6));
    longueur[10] = 0xFF; // APP1 longer than the file
    EXPECT_EQ(LireOrientationExif(longueur), 0);

    // PNG: the eXIf chunk before the data.
    const auto png = EncoderPng(Petite());
    std::vector<uint8_t> p(png.begin(), png.begin() + 33); // signature and IHDR
    AjouterChunk(p, "eXIf", Tiff(true, 3, 8));
    p.insert(p.end(), png.begin() + 33, png.end());
    EXPECT_EQ(LireOrientationExif(p), 8);
    EXPECT_EQ(DecoderImage(p), Petite());
}

TEST(Images, TransformationsDeplacentLesPixels) {
    // Rows of the result, as indexes 1 to 6 of the pixels of Petite (row by row).
    struct TCas {
        uint32_t Transformation;
        int32_t Largeur;
        std::vector<int> Attendu;
    };
    const std::vector<TCas> cas = {
        {trAucune, 3, {1, 2, 3, 4, 5, 6}},
        {trRotation90, 2, {4, 1, 5, 2, 6, 3}},
        {trRotation180, 3, {6, 5, 4, 3, 2, 1}},
        {trRotation270, 2, {3, 6, 2, 5, 1, 4}},
        {trMiroirHorizontal, 3, {3, 2, 1, 6, 5, 4}},
        {trMiroirVertical, 3, {4, 5, 6, 1, 2, 3}},
        {trRotation90 | trMiroirHorizontal, 2, {1, 4, 2, 5, 3, 6}},
    };
    for (const TCas& c : cas) {
        const TImagePixels r = Transformer(Petite(), c.Transformation);
        ASSERT_EQ(r.Largeur(), c.Largeur) << c.Transformation;
        ASSERT_EQ(r.Largeur() * r.Hauteur(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(r.Donnees()[i], 0xFF000000u | (static_cast<uint32_t>(c.Attendu[i]) << 20))
                << c.Transformation << " position " << i;
    }
}

TEST(Images, RedimensionnementAuxDimensionsDemandees) {
    const TImagePixels q = Quartiers(8, 8);
    for (auto mode :
         {TypeInterpolation::PlusProcheVoisin, TypeInterpolation::Lineaire, TypeInterpolation::Cubique,
          TypeInterpolation::Surface, TypeInterpolation::CubiqueHauteQualite}) {
        const TImagePixels r = Redimensionner(q, 5, 12, mode);
        EXPECT_EQ(r.Largeur(), 5);
        EXPECT_EQ(r.Hauteur(), 12);
        // Corners keep their quarter's colour.
        EXPECT_TRUE(Proche(r.Pixel(0, 0), 0xFFFF0000, 2)) << static_cast<int>(mode);
        EXPECT_TRUE(Proche(r.Pixel(4, 11), 0xFFFFFFFF, 2)) << static_cast<int>(mode);
        // A solid picture stays solid (cubic weights below 0 must not ring).
        TImagePixels uni(7, 3);
        std::fill(uni.Donnees(), uni.Donnees() + 21, 0xFF336699u);
        const TImagePixels u = Redimensionner(uni, 20, 2, mode);
        for (int32_t i = 0; i < 40; ++i)
            ASSERT_EQ(u.Donnees()[i], 0xFF336699u) << static_cast<int>(mode);
    }
    // Halving by area means: each new pixel the mean of its 2 × 2 block.
    TImagePixels d(4, 2);
    const uint32_t v[8] = {0xFF000000, 0xFF0000FF, 0xFFFFFFFF, 0xFFFFFFFF,
                           0xFF0000FF, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF};
    std::copy(v, v + 8, d.Donnees());
    const TImagePixels m = Redimensionner(d, 2, 1, TypeInterpolation::Surface);
    EXPECT_TRUE(Proche(m.Pixel(0, 0), 0xFF000080, 1)) << std::hex << m.Pixel(0, 0);
    EXPECT_EQ(m.Pixel(1, 0), 0xFFFFFFFFu);
    // Doubling by nearest neighbour copies.
    const TImagePixels g = Redimensionner(Petite(), 6, 4, TypeInterpolation::PlusProcheVoisin);
    EXPECT_EQ(g.Pixel(5, 3), Petite().Pixel(2, 1));
    EXPECT_EQ(g.Pixel(2, 1), Petite().Pixel(1, 0));
}

TEST(Images, RedimensionnementSansBavureDesPixelsTransparents) {
    TImagePixels p(2, 1);
    p.SetPixel(0, 0, 0x00FF0000); // transparent red
    p.SetPixel(1, 0, 0xFF0000FF);
    const TImagePixels r = Redimensionner(p, 1, 1, TypeInterpolation::Surface);
    EXPECT_EQ(r.Pixel(0, 0) & 0x00FFFFFF, 0x0000FFu);
    EXPECT_NEAR(static_cast<int>(r.Pixel(0, 0) >> 24), 128, 1);
}

TEST(Images, RedimensionnementRefuseLesTaillesHorsLimites) {
    EXPECT_THROW(Redimensionner(Petite(), 0, 4, TypeInterpolation::Cubique), EImage);
    EXPECT_THROW(Redimensionner(Petite(), 4, -1, TypeInterpolation::Cubique), EImage);
    EXPECT_THROW(Redimensionner(TImagePixels(), 4, 4, TypeInterpolation::Cubique), EImage);
    TLimitesImage l;
    l.PixelsMax = 100;
    EXPECT_THROW(Redimensionner(Petite(), 20, 20, TypeInterpolation::Cubique, l), EImage);
}
