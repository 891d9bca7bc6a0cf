#include "platform/images/Images.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace qv::plateforme;

namespace {

int EcrireGif(GifFileType* AGif, const GifByteType* AOctets, int ATaille) {
    auto* sortie = static_cast<std::vector<uint8_t>*>(AGif->UserData);
    sortie->insert(sortie->end(), AOctets, AOctets + ATaille);
    return ATaille;
}

// A 4 x 3 GIF: index 0 red, 1 green, 2 blue, 3 transparent; row y holds index (x + y) % 4.
std::vector<uint8_t> Gif(bool AEntrelace) {
    std::vector<uint8_t> sortie;
    int erreur = 0;
    GifFileType* g = EGifOpen(&sortie, EcrireGif, &erreur);
    GifColorType couleurs[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    ColorMapObject* palette = GifMakeMapObject(4, couleurs);
    EGifSetGifVersion(g, true);
    EGifPutScreenDesc(g, 4, 3, 2, 0, palette);
    const GifByteType gce[4] = {1, 0, 0, 3};
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    EGifPutImageDesc(g, 0, 0, 4, 3, AEntrelace, nullptr);
    auto ligne = [](int y) {
        std::vector<GifPixelType> l(4);
        for (int x = 0; x < 4; ++x)
            l[static_cast<size_t>(x)] = static_cast<GifPixelType>((x + y) % 4);
        return l;
    };
    const std::vector<int> ordre = AEntrelace ? std::vector<int>{0, 2, 1} : std::vector<int>{0, 1, 2};
    for (int y : ordre) {
        auto l = ligne(y);
        EGifPutLine(g, l.data(), 4);
    }
    EGifCloseFile(g, &erreur);
    GifFreeMapObject(palette);
    return sortie;
}

} // namespace

TEST(ImagesGif, FirstImageWithTransparencyAndInterlace) {
    const uint32_t attendu[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0u};
    for (bool entrelace : {false, true}) {
        const TImagePixels p = DecoderImage(Gif(entrelace));
        ASSERT_EQ(p.Largeur(), 4);
        ASSERT_EQ(p.Hauteur(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(p.Pixel(x, y), attendu[(x + y) % 4]) << x << "," << y << " entrelacé " << entrelace;
    }
    const auto gif = Gif(false);
    for (size_t coupe : {gif.size() - 4, size_t{20}, size_t{13}}) {
        try {
            DecoderImage(std::vector<uint8_t>(gif.begin(), gif.begin() + static_cast<long>(coupe)));
            ADD_FAILURE() << coupe;
        } catch (const EImage& e) {
            EXPECT_EQ(e.Genre(), TypeErreurImage::DonneesCorrompues) << coupe;
        }
    }
    TLimitesImage petites;
    petites.LargeurMax = 3;
    EXPECT_THROW(DecoderImage(gif, petites), EImage);
}

TEST(ImagesBmp, RoundTripAndDamagedFiles) {
    TImagePixels image(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 40) << 16 | static_cast<uint32_t>(y * 90) << 8 | 7);
    const std::vector<uint8_t> bmp = EncoderBmp(image);
    EXPECT_EQ(bmp.size(), 54u + 16 * 3);
    EXPECT_EQ(DecoderImage(bmp), image);

    // The same picture stored top-down in 32 bits with an all-zero alpha mask.
    std::vector<uint8_t> haut = bmp;
    const int32_t moins3 = -3;
    std::memcpy(&haut[22], &moins3, 4);
    haut[28] = 32;
    haut.resize(54);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint32_t p = image.Pixel(x, y) & 0x00FFFFFFu;
            for (int i = 0; i < 4; ++i)
                haut.push_back(static_cast<uint8_t>(p >> (8 * i)));
        }
    EXPECT_EQ(DecoderImage(haut), image);

    // Bit fields where one mask takes all 32 bits.
    std::vector<uint8_t> champs(haut.begin(), haut.begin() + 54);
    champs[10] = 66;
    champs[30] = 3;
    for (uint32_t masque : {0xFFFFFFFFu, 0u, 0u})
        for (int i = 0; i < 4; ++i)
            champs.push_back(static_cast<uint8_t>(masque >> (8 * i)));
    champs.insert(champs.end(), haut.begin() + 54, haut.end());
    const TImagePixels rouge = DecoderImage(champs);
    EXPECT_EQ(rouge.Pixel(4, 0), 0xFF000000u | ((image.Pixel(4, 0) & 0x00FFFFFFu) >> 24) << 16);
    EXPECT_EQ(rouge.Pixel(0, 2), 0xFF000000u);

    std::vector<uint8_t> rle = bmp;
    rle[30] = 1;
    std::vector<uint8_t> immense = bmp;
    immense[21] = 0x7F;
    const std::vector<std::pair<std::vector<uint8_t>, TypeErreurImage>> cas = {
        {std::vector<uint8_t>(bmp.begin(), bmp.end() - 10), TypeErreurImage::DonneesCorrompues},
        {std::vector<uint8_t>(bmp.begin(), bmp.begin() + 20), TypeErreurImage::DonneesCorrompues},
        {rle, TypeErreurImage::FormatNonPrisEnCharge},
        {immense, TypeErreurImage::TailleHorsLimites},
    };
    for (const auto& [octets, genre] : cas) {
        try {
            DecoderImage(octets);
            ADD_FAILURE();
        } catch (const EImage& e) {
            EXPECT_EQ(e.Genre(), genre) << e.what();
        }
    }
}
