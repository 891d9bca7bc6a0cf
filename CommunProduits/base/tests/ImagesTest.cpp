#include "CommunProduits/base/Images.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace qv;
using plateforme::TImagePixels;

namespace {

// 4 × 2, each quarter-row pixel its own colour: red green blue white / black yellow cyan magenta.
constexpr uint32_t CCouleurs[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                   0xFF000000, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};

TImagePixels Pixels(int32_t ATaille = 1) {
    // Blocks of ATaille × ATaille pixels so that JPEG keeps their colours.
    TImagePixels p(4 * ATaille, 2 * ATaille);
    for (int32_t y = 0; y < p.Hauteur(); ++y)
        for (int32_t x = 0; x < p.Largeur(); ++x)
            p.SetPixel(x, y, CCouleurs[(y / ATaille) * 4 + x / ATaille]);
    return p;
}

// A JPEG with an EXIF block holding only the orientation, little-endian.
std::vector<uint8_t> JpegOriente(const std::vector<uint8_t>& jpeg, uint16_t AOrientation) {
    const uint8_t tiff[] = {
        'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<uint8_t>(AOrientation),
        0,   0,   0,  0, 0, 0, 0};
    const size_t longueur = 2 + 6 + sizeof tiff;
    std::vector<uint8_t> r = {0xFF, 0xD8, 0xFF, 0xE1, 0, static_cast<uint8_t>(longueur),
                              'E',  'x',  'i',  'f',  0, 0};
    r.insert(r.end(), tiff, tiff + sizeof tiff);
    r.insert(r.end(), jpeg.begin() + 2, jpeg.end());
    return r;
}

std::unique_ptr<TImageWic> Image(const std::vector<uint8_t>& AOctets) {
    auto i = std::make_unique<TImageWic>();
    i->ChargerDepuisOctets(AOctets);
    return i;
}

std::unique_ptr<TImageWic> ImageDeTaille(int32_t l, int32_t h) {
    auto i = std::make_unique<TImageWic>();
    i->SetBitmap(std::make_shared<const TImagePixels>(l, h));
    i->SetFormat(TypeFormatImage::fiPng);
    return i;
}

// The colour at the centre of block (bx, by) of ATaille pixels, to the nearest of the eight.
uint32_t Bloc(const TImageWic& AImage, int32_t bx, int32_t by, int32_t ATaille) {
    const uint32_t p = AImage.GetBitmap()->Pixel(bx * ATaille + ATaille / 2, by * ATaille + ATaille / 2);
    uint32_t r = 0;
    for (int k = 16; k >= 0; k -= 8)
        r = (r << 8) | (((p >> k) & 0xFF) >= 128 ? 0xFF : 0);
    return 0xFF000000 | r;
}

} // namespace

TEST(ImagesWic, MessagesDErreur) {
    const std::pair<uint32_t, const char*> cas[] = {
        {0x88982F04u, "WINCODEC_ERR_WRONGSTATE"},
        {0x88982F40u, "WINCODEC_ERR_PROPERTYNOTFOUND"},
        {0x88982F81u, "WINCODEC_ERR_UNSUPPORTEDOPERATION"},
        {0x88982F95u, "WINCODEC_ERR_INVALIDPROGRESSIVELEVEL"},
        {0x80004005u, "WINCODEC_ERR_GENERIC_ERROR"},
        {0x8007000Eu, "WINCODEC_ERR_OUTOFMEMORY"},
        {0x80070216u, "WINCODEC_ERR_VALUEOVERFLOW"},
        {2200, "FACILITY_WINCODEC_ERR"},
        {8192, "WINCODEC_ERR_BASE"},
        {0x88982F06u, "Unknown WinCodec Error"},
        {0, "Unknown WinCodec Error"},
    };
    for (auto [code, nom] : cas)
        EXPECT_EQ(NomErreurWic(static_cast<int32_t>(code)), nom) << std::hex << code;
    EXPECT_EQ(MessageErreurWic(static_cast<int32_t>(0x88982F60u)),
              "Erreur lors de l'utilisation de windowscodecs.dll (ERR WINCODEC_ERR_BADIMAGE)");
}

TEST(ImagesWic, ChargementDeFichiers) {
    const auto dossier =
        std::filesystem::temp_directory_path() / ("images_wic_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dossier);
    const auto png = plateforme::EncoderPng(Pixels());
    const std::string bon = (dossier / "bon.png").string(), mauvais = (dossier / "mauvais.png").string();
    std::ofstream(bon, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::ofstream(mauvais, std::ios::binary) << "pas une image";

    auto i = ChargerImageWic(bon);
    ASSERT_TRUE(i);
    EXPECT_EQ(i->Largeur(), 4);
    EXPECT_EQ(i->Hauteur(), 2);
    EXPECT_EQ(i->Format(), TypeFormatImage::fiPng);
    EXPECT_EQ(i->Octets(), png); // the bytes loaded
    EXPECT_FALSE(ChargerImageWic(mauvais));
    EXPECT_FALSE(ChargerImageWic((dossier / "absent.png").string()));
    EXPECT_FALSE(ChargerImageWic(dossier.string())); // a folder
    std::filesystem::remove_all(dossier);
}

TEST(ImagesWic, FormatEtOctets) {
    auto i = Image(plateforme::EncoderPng(Pixels(8)));
    FixerFormatImageWic(i.get(), TypeFormatImage::fiJpeg);
    EXPECT_EQ(i->Format(), TypeFormatImage::fiJpeg);
    EXPECT_EQ(plateforme::ReconnaitreFormat(i->Octets()), plateforme::TypeFormatFichierImage::Jpeg);
    FixerFormatImageWic(i.get(), TypeFormatImage::fiGif);
    EXPECT_THROW(i->Octets(), plateforme::EImage); // not encoded here
    FixerFormatImageWic(nullptr, TypeFormatImage::fiPng);
    TImageWic autre; // format "other": left alone
    FixerFormatImageWic(&autre, TypeFormatImage::fiPng);
    EXPECT_EQ(autre.Format(), TypeFormatImage::fiAutre);
    EXPECT_THROW(Image({'x', 'y'}), plateforme::EImage);
}

TEST(ImagesWic, Redimensionnements) {
    struct TCas {
        int32_t L, H, BoiteL, BoiteH, AttenduL, AttenduH;
    };
    const TCas cas[] = {
        {400, 300, 100, 100, 100, 75},
        {50, 40, 100, 100, 100, 80},
        {300, 400, 100, 100, 75, 100},
        {10, 10, 30, 20, 20, 20},
    };
    for (const TCas& c : cas) {
        auto i = ImageDeTaille(c.L, c.H);
        EXPECT_TRUE(RedimensionnerDansBoite(i.get(), c.BoiteL, c.BoiteH, CInterpolationCubique));
        EXPECT_EQ(i->Largeur(), c.AttenduL) << c.L << "x" << c.H;
        EXPECT_EQ(i->Hauteur(), c.AttenduH) << c.L << "x" << c.H;
    }
    // Proportional sides: a half goes to the even neighbour.
    const std::tuple<int32_t, int32_t, int32_t, int32_t> largeurs[] = {
        {10, 5, 3, 2}, // 5 × 3 / 10 = 1.5: 2
        {10, 5, 5, 2}, // 2.5: 2
        {10, 7, 5, 4}, // 3.5: 4
        {3, 2, 2, 1},  // 1.33: 1
    };
    for (auto [l, h, nouvelle, attendue] : largeurs) {
        auto i = ImageDeTaille(l, h);
        RedimensionnerLargeur(i.get(), nouvelle, CInterpolationCubique);
        EXPECT_EQ(i->Hauteur(), attendue) << l << "x" << h << " -> " << nouvelle;
        auto j = ImageDeTaille(h, l);
        RedimensionnerHauteur(j.get(), nouvelle, CInterpolationCubique);
        EXPECT_EQ(j->Largeur(), attendue);
    }
    auto i = ImageDeTaille(20, 10);
    EXPECT_FALSE(RedimensionnerImageWic(i.get(), 20, 10, CInterpolationCubique)); // already that size
    EXPECT_FALSE(RedimensionnerImageWic(nullptr, 5, 5, CInterpolationCubique));
    TImageWic vide;
    EXPECT_FALSE(RedimensionnerImageWic(&vide, 5, 5, CInterpolationCubique));
    // Beyond what the resampler takes, the stretch stands in when it can, else raises.
    EXPECT_THROW(RedimensionnerImageWic(i.get(), 0, 5, CInterpolationCubique), std::exception);
    EXPECT_EQ(i->Largeur(), 20);
}

TEST(ImagesWic, CopiesEtRemplacements) {
    auto g = Image(plateforme::EncoderPng(Pixels(10)));
    std::unique_ptr<TImageWic> copie;
    EXPECT_FALSE(CopieWicPourTaille(*g, 1, 100, copie));
    EXPECT_FALSE(copie);
    EXPECT_FALSE(CopieWicPourTaille(*g, 40, 20, copie)); // its own size
    EXPECT_TRUE(CopieWicPourTaille(*g, 20, 10, copie));
    ASSERT_TRUE(copie);
    EXPECT_EQ(copie->Largeur(), 40);

    RedimensionnerPng(*g, 20, 30); // exactly that size
    EXPECT_EQ(g->Largeur(), 20);
    EXPECT_EQ(g->Hauteur(), 30);
    EXPECT_EQ(plateforme::ReconnaitreFormat(g->Octets()), plateforme::TypeFormatFichierImage::Png);

    auto h = Image(plateforme::EncoderJpeg(Pixels(10)));
    RedimensionnerGraphique(*h, 20, 20); // into the box
    EXPECT_EQ(h->Largeur(), 20);
    EXPECT_EQ(h->Hauteur(), 10);
    EXPECT_EQ(h->Format(), TypeFormatImage::fiJpeg);
    EXPECT_EQ(Bloc(*h, 0, 0, 5), 0xFFFF0000u);
    EXPECT_EQ(Bloc(*h, 3, 1, 5), 0xFFFF00FFu);

    auto autre = Image(plateforme::EncoderPng(Pixels()));
    RemplacerParImage(*h, autre);
    EXPECT_FALSE(autre);
    EXPECT_EQ(h->Largeur(), 4);
    EXPECT_EQ(h->Format(), TypeFormatImage::fiPng);
}

TEST(ImagesWic, TransformationSansImage) {
    EXPECT_FALSE(TransformerImageWic(nullptr, CTransformationRotation90));
    TImageWic vide;
    try {
        TransformerImageWic(&vide, CTransformationRotation90);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Erreur lors de l'utilisation de windowscodecs.dll (ERR WINCODEC_ERR_NOTINITIALIZED)");
    }
}

TEST(ImagesWic, OrientationExifRedresseLImage) {
    constexpr int32_t T = 8; // blocks of 8 pixels survive JPEG
    const auto jpeg = plateforme::EncoderJpeg(Pixels(T));
    // For each orientation: the size after correction and the colour index of the four corner blocks
    // (top left, top right, bottom left, bottom right) of Pixels: 0 1 2 3 / 4 5 6 7.
    struct TCas {
        uint16_t Orientation;
        int32_t L, H;
        int HautGauche, HautDroite, BasGauche, BasDroite;
    };
    const TCas cas[] = {
        {1, 4, 2, 0, 3, 4, 7}, // upright already
        {2, 4, 2, 3, 0, 7, 4}, // mirrored left to right
        {3, 4, 2, 7, 4, 3, 0}, // upside down
        {4, 4, 2, 4, 7, 0, 3}, // mirrored top to bottom
        {5, 4, 2, 0, 3, 4, 7}, // mirrored and turned: left as is
        {6, 2, 4, 4, 0, 7, 3}, // a quarter turn clockwise
        {7, 4, 2, 0, 3, 4, 7}, // left as is
        {8, 2, 4, 3, 7, 0, 4}, // a quarter turn counterclockwise
        {9, 4, 2, 0, 3, 4, 7}, // unknown value
    };
    for (const TCas& c : cas) {
        auto i = Image(JpegOriente(jpeg, c.Orientation));
        CorrigerOrientationExif(i.get());
        ASSERT_EQ(i->Largeur(), c.L * T) << c.Orientation;
        ASSERT_EQ(i->Hauteur(), c.H * T) << c.Orientation;
        EXPECT_EQ(Bloc(*i, 0, 0, T), CCouleurs[c.HautGauche]) << c.Orientation;
        EXPECT_EQ(Bloc(*i, c.L - 1, 0, T), CCouleurs[c.HautDroite]) << c.Orientation;
        EXPECT_EQ(Bloc(*i, 0, c.H - 1, T), CCouleurs[c.BasGauche]) << c.Orientation;
        EXPECT_EQ(Bloc(*i, c.L - 1, c.H - 1, T), CCouleurs[c.BasDroite]) << c.Orientation;
        // Once turned, the image is encoded anew, without the orientation: a second call does nothing.
        const auto avant = *i->GetBitmap();
        CorrigerOrientationExif(i.get());
        EXPECT_EQ(*i->GetBitmap(), avant) << c.Orientation;
    }
    // Without EXIF data: unchanged, no error.
    auto sans = Image(jpeg);
    const auto avant = *sans->GetBitmap();
    CorrigerOrientationExif(sans.get());
    EXPECT_EQ(*sans->GetBitmap(), avant);
    CorrigerOrientationExif(nullptr);
}
