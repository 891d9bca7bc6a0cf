// GIF (first image) and BMP decoding, BMP encoding. Every size is checked against the limits before
// anything is allocated, and every offset against the bytes at hand.
#include "platform/images/Images.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace qv::plateforme {

namespace {

[[noreturn]] void Erreur(TypeErreurImage AGenre, const std::string& AMessage) { throw EImage(AGenre, AMessage); }

void VerifierTaille(int64_t ALargeur, int64_t AHauteur, const TLimitesImage& ALimites) {
    if (ALargeur < 1 || AHauteur < 1 || ALargeur > ALimites.LargeurMax || AHauteur > ALimites.HauteurMax ||
        ALargeur * AHauteur > ALimites.PixelsMax)
        Erreur(TypeErreurImage::TailleHorsLimites,
               "Taille d'image hors limites (" + std::to_string(ALargeur) + " x " + std::to_string(AHauteur) + ")");
}

uint32_t Argb(uint8_t r, uint8_t v, uint8_t b, uint8_t a = 255) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(v) << 8) | b;
}

// ---- GIF ----

struct TSourceGif {
    std::span<const uint8_t> Octets;
    size_t Position = 0;
};

int LireGif(GifFileType* AGif, GifByteType* ABuffer, int ATaille) {
    auto* s = static_cast<TSourceGif*>(AGif->UserData);
    const size_t n = std::min(static_cast<size_t>(std::max(ATaille, 0)), s->Octets.size() - s->Position);
    std::memcpy(ABuffer, s->Octets.data() + s->Position, n);
    s->Position += n;
    return static_cast<int>(n);
}

struct TFermetureGif {
    GifFileType* Gif;
    ~TFermetureGif() {
        int e = 0;
        if (Gif)
            DGifCloseFile(Gif, &e);
    }
};

[[noreturn]] void GifCorrompu() { Erreur(TypeErreurImage::DonneesCorrompues, "Image GIF endommagée"); }

// ---- BMP ----

uint32_t Lu32(std::span<const uint8_t> o, size_t p) {
    return o[p] | (o[p + 1] << 8) | (o[p + 2] << 16) | (static_cast<uint32_t>(o[p + 3]) << 24);
}
uint16_t Lu16(std::span<const uint8_t> o, size_t p) { return static_cast<uint16_t>(o[p] | (o[p + 1] << 8)); }

// A colour channel under a mask, brought to 8 bits.
uint8_t Canal(uint32_t AValeur, uint32_t AMasque) {
    if (AMasque == 0)
        return 0;
    int decalage = 0;
    while (!(AMasque & 1)) {
        AMasque >>= 1;
        ++decalage;
    }
    int bits = 0;
    while (AMasque & 1) {
        AMasque >>= 1;
        ++bits;
    }
    // A mask may cover all 32 bits.
    const uint64_t maximum = (uint64_t{1} << bits) - 1;
    const uint64_t v = (AValeur >> decalage) & maximum;
    if (bits >= 8)
        return static_cast<uint8_t>(v >> (bits - 8));
    return static_cast<uint8_t>(v * 255 / maximum);
}

void Ecrire32(std::vector<uint8_t>& o, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

TImagePixels DecoderGif(std::span<const uint8_t> AOctets, const TLimitesImage& ALimites) {
    TSourceGif source{AOctets};
    int erreur = 0;
    TFermetureGif f{DGifOpen(&source, LireGif, &erreur)};
    if (!f.Gif)
        GifCorrompu();
    GifFileType* g = f.Gif;
    VerifierTaille(g->SWidth, g->SHeight, ALimites);
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(g, &type) == GIF_ERROR)
            GifCorrompu();
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(g, &code, &ext) == GIF_ERROR)
                GifCorrompu();
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1))
                transparent = ext[4];
            while (ext)
                if (DGifGetExtensionNext(g, &ext) == GIF_ERROR)
                    GifCorrompu();
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(g) == GIF_ERROR)
                GifCorrompu();
            const GifImageDesc& d = g->Image;
            VerifierTaille(d.Width, d.Height, ALimites);
            const ColorMapObject* palette = d.ColorMap ? d.ColorMap : g->SColorMap;
            if (!palette)
                GifCorrompu();
            TImagePixels r(g->SWidth, g->SHeight, ALimites);
            std::vector<GifPixelType> ligne(static_cast<size_t>(d.Width));
            std::vector<int> ordre;
            if (d.Interlace) {
                for (auto [debut, pas] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                    for (int y = debut; y < d.Height; y += pas)
                        ordre.push_back(y);
            } else {
                for (int y = 0; y < d.Height; ++y)
                    ordre.push_back(y);
            }
            for (int y : ordre) {
                if (DGifGetLine(g, ligne.data(), d.Width) == GIF_ERROR)
                    GifCorrompu();
                const int ry = d.Top + y;
                if (ry < 0 || ry >= r.Hauteur())
                    continue;
                for (int x = 0; x < d.Width; ++x) {
                    const int rx = d.Left + x;
                    const int i = ligne[static_cast<size_t>(x)];
                    if (rx < 0 || rx >= r.Largeur() || i == transparent || i >= palette->ColorCount)
                        continue;
                    const GifColorType& c = palette->Colors[i];
                    r.SetPixel(rx, ry, Argb(c.Red, c.Green, c.Blue));
                }
            }
            return r;
        } else if (type == TERMINATE_RECORD_TYPE) {
            GifCorrompu();
        }
    }
}

TImagePixels DecoderBmp(std::span<const uint8_t> o, const TLimitesImage& ALimites) {
    auto corrompu = [] { Erreur(TypeErreurImage::DonneesCorrompues, "Image BMP endommagée"); };
    if (o.size() < 26)
        corrompu();
    const uint32_t debutDonnees = Lu32(o, 10);
    const uint32_t tailleEntete = Lu32(o, 14);
    if (tailleEntete != 12 && (tailleEntete < 40 || tailleEntete > 1024))
        corrompu();
    if (o.size() < 14 + static_cast<size_t>(tailleEntete))
        corrompu();
    int64_t largeur, hauteur;
    uint16_t bits;
    uint32_t compression = 0, couleursUtilisees = 0;
    if (tailleEntete == 12) {
        largeur = Lu16(o, 18);
        hauteur = static_cast<int16_t>(Lu16(o, 20));
        bits = Lu16(o, 24);
    } else {
        largeur = static_cast<int32_t>(Lu32(o, 18));
        hauteur = static_cast<int32_t>(Lu32(o, 22));
        bits = Lu16(o, 28);
        compression = Lu32(o, 30);
        couleursUtilisees = Lu32(o, 46);
    }
    const bool basEnHaut = hauteur > 0;
    hauteur = hauteur < 0 ? -hauteur : hauteur;
    VerifierTaille(largeur, hauteur, ALimites);
    if (compression != 0 && compression != 3 && compression != 6)
        Erreur(TypeErreurImage::FormatNonPrisEnCharge, "Compression BMP non prise en charge");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        Erreur(TypeErreurImage::FormatNonPrisEnCharge, "Profondeur BMP non prise en charge");

    uint32_t masques[4] = {0, 0, 0, 0};
    size_t finEntetes = 14 + tailleEntete;
    if (compression == 3 || compression == 6) {
        const size_t nb = compression == 6 ? 4 : 3;
        if (tailleEntete >= 40 + 4 * nb) {
            for (size_t i = 0; i < nb; ++i)
                masques[i] = Lu32(o, 54 + 4 * i);
        } else {
            if (o.size() < finEntetes + 4 * nb)
                corrompu();
            for (size_t i = 0; i < nb; ++i)
                masques[i] = Lu32(o, finEntetes + 4 * i);
            finEntetes += 4 * nb;
        }
        if (tailleEntete >= 56)
            masques[3] = Lu32(o, 66);
    } else if (bits == 16) {
        masques[0] = 0x7C00, masques[1] = 0x03E0, masques[2] = 0x001F;
    } else if (bits == 32) {
        masques[0] = 0x00FF0000, masques[1] = 0x0000FF00, masques[2] = 0x000000FF;
    }

    std::vector<uint32_t> palette;
    if (bits <= 8) {
        const size_t nb = couleursUtilisees ? std::min<size_t>(couleursUtilisees, 256) : (size_t{1} << bits);
        const size_t taille = tailleEntete == 12 ? 3 : 4;
        if (o.size() < finEntetes + nb * taille)
            corrompu();
        for (size_t i = 0; i < nb; ++i) {
            const size_t p = finEntetes + i * taille;
            palette.push_back(Argb(o[p + 2], o[p + 1], o[p]));
        }
    }

    const uint64_t pas = ((static_cast<uint64_t>(largeur) * bits + 31) / 32) * 4;
    if (debutDonnees > o.size() || pas * static_cast<uint64_t>(hauteur) > o.size() - debutDonnees)
        corrompu();
    TImagePixels r(static_cast<int32_t>(largeur), static_cast<int32_t>(hauteur), ALimites);
    bool alphaVu = false;
    for (int64_t y = 0; y < hauteur; ++y) {
        const uint8_t* ligne = o.data() + debutDonnees + pas * static_cast<uint64_t>(y);
        const int32_t ry = static_cast<int32_t>(basEnHaut ? hauteur - 1 - y : y);
        for (int64_t x = 0; x < largeur; ++x) {
            uint32_t px = 0;
            if (bits <= 8) {
                const uint64_t bit = static_cast<uint64_t>(x) * bits;
                const uint8_t octet = ligne[bit / 8];
                const uint32_t i = (octet >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                px = i < palette.size() ? palette[i] : Argb(0, 0, 0);
            } else if (bits == 24) {
                const uint8_t* p = ligne + x * 3;
                px = Argb(p[2], p[1], p[0]);
            } else {
                const uint32_t v = bits == 16 ? Lu16({ligne, static_cast<size_t>(pas)}, static_cast<size_t>(x * 2))
                                              : Lu32({ligne, static_cast<size_t>(pas)}, static_cast<size_t>(x * 4));
                const uint8_t a = masques[3] ? Canal(v, masques[3]) : 255;
                alphaVu = alphaVu || (masques[3] && a != 0);
                px = Argb(Canal(v, masques[0]), Canal(v, masques[1]), Canal(v, masques[2]), a);
            }
            r.SetPixel(static_cast<int32_t>(x), ry, px);
        }
    }
    // An alpha mask whose values are all 0 is a writer's habit, not a transparent picture.
    if (masques[3] && !alphaVu)
        for (int32_t y = 0; y < r.Hauteur(); ++y)
            for (int32_t x = 0; x < r.Largeur(); ++x)
                r.SetPixel(x, y, r.Pixel(x, y) | 0xFF000000u);
    return r;
}

std::vector<uint8_t> EncoderBmp(const TImagePixels& AImage) {
    if (AImage.EstVide())
        Erreur(TypeErreurImage::Parametre, "Image vide");
    const uint32_t pas = ((static_cast<uint32_t>(AImage.Largeur()) * 24 + 31) / 32) * 4;
    const uint32_t tailleDonnees = pas * static_cast<uint32_t>(AImage.Hauteur());
    std::vector<uint8_t> o = {'B', 'M'};
    Ecrire32(o, 54 + tailleDonnees);
    Ecrire32(o, 0);
    Ecrire32(o, 54);
    Ecrire32(o, 40);
    Ecrire32(o, static_cast<uint32_t>(AImage.Largeur()));
    Ecrire32(o, static_cast<uint32_t>(AImage.Hauteur()));
    o.insert(o.end(), {1, 0, 24, 0});
    Ecrire32(o, 0);
    Ecrire32(o, tailleDonnees);
    Ecrire32(o, 2835);
    Ecrire32(o, 2835);
    Ecrire32(o, 0);
    Ecrire32(o, 0);
    for (int32_t y = AImage.Hauteur() - 1; y >= 0; --y) {
        const size_t debut = o.size();
        for (int32_t x = 0; x < AImage.Largeur(); ++x) {
            const uint32_t p = AImage.Pixel(x, y);
            const uint32_t a = p >> 24;
            // Translucent pixels laid over white, as for JPEG.
            for (int decalage : {0, 8, 16}) {
                const uint32_t c = (p >> decalage) & 0xFF;
                o.push_back(static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255));
            }
        }
        o.resize(debut + pas, 0);
    }
    return o;
}

} // namespace qv::plateforme
