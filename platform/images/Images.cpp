#include "platform/images/Images.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>

// libjpeg's headers expect FILE and size_t to be declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace qv::plateforme {

namespace {

[[noreturn]] void Erreur(TypeErreurImage AGenre, const std::string& AMessage) {
    throw EImage(AGenre, AMessage);
}

void VerifierTaille(int64_t ALargeur, int64_t AHauteur, const TLimitesImage& ALimites) {
    if (ALargeur < 1 || AHauteur < 1 || ALargeur > ALimites.LargeurMax || AHauteur > ALimites.HauteurMax ||
        ALargeur * AHauteur > ALimites.PixelsMax)
        Erreur(TypeErreurImage::TailleHorsLimites, "Taille d'image hors limites (" +
                                                       std::to_string(ALargeur) + " x " +
                                                       std::to_string(AHauteur) + ")");
}

uint32_t Pixel(uint8_t r, uint8_t v, uint8_t b, uint8_t a = 255) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
           (static_cast<uint32_t>(v) << 8) | b;
}

// ---- PNG ----

struct TLecturePng {
    png_image Image{};
    ~TLecturePng() { png_image_free(&Image); }
};

TImagePixels DecoderPng(std::span<const uint8_t> AOctets, const TLimitesImage& ALimites) {
    TLecturePng l;
    l.Image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&l.Image, AOctets.data(), AOctets.size()))
        Erreur(TypeErreurImage::DonneesCorrompues, std::string("Image PNG incorrecte : ") + l.Image.message);
    VerifierTaille(l.Image.width, l.Image.height, ALimites);
    TImagePixels r(static_cast<int32_t>(l.Image.width), static_cast<int32_t>(l.Image.height), ALimites);
    // In memory B, G, R, A is 0xAARRGGBB on a little-endian machine.
    static_assert(std::endian::native == std::endian::little);
    l.Image.format = PNG_FORMAT_BGRA;
    if (!png_image_finish_read(&l.Image, nullptr, r.Donnees(), 0, nullptr))
        Erreur(TypeErreurImage::DonneesCorrompues, std::string("Image PNG incorrecte : ") + l.Image.message);
    return r;
}

// ---- JPEG ----

// The longest run of scans a progressive file may have: beyond, decoding costs time for nothing.
constexpr int CScansMax = 500;

struct TErreurJpeg {
    jpeg_error_mgr Pub;
    std::jmp_buf Saut;
    char Message[JMSG_LENGTH_MAX];
};

void SortieErreurJpeg(j_common_ptr c) {
    auto* e = reinterpret_cast<TErreurJpeg*>(c->err);
    (*c->err->format_message)(c, e->Message);
    std::longjmp(e->Saut, 1);
}

void MessageJpeg(j_common_ptr c, int ANiveau) {
    // A file cut short is refused rather than shown with grey filling; other warnings pass.
    if (ANiveau < 0 && c->err->msg_code == JWRN_JPEG_EOF) {
        auto* e = reinterpret_cast<TErreurJpeg*>(c->err);
        (*c->err->format_message)(c, e->Message);
        std::longjmp(e->Saut, 1);
    }
}

void ProgressionJpeg(j_common_ptr c) {
    if (c->is_decompressor && reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > CScansMax) {
        auto* e = reinterpret_cast<TErreurJpeg*>(c->err);
        std::snprintf(e->Message, sizeof e->Message, "trop de passes");
        std::longjmp(e->Saut, 1);
    }
}

// Everything that must survive a jump back from libjpeg lives here, not in registers.
struct TLectureJpeg {
    jpeg_decompress_struct Info{};
    TErreurJpeg Erreur{};
    jpeg_progress_mgr Progression{};
    TImagePixels Pixels;
    std::vector<uint8_t> Ligne;
    bool Cree = false;
    bool TailleRefusee = false;
    ~TLectureJpeg() {
        if (Cree)
            jpeg_destroy_decompress(&Info);
    }
};

// No C++ object with a destructor is made between the setjmp and the calls into libjpeg.
bool DecoderJpegInterne(TLectureJpeg& l, std::span<const uint8_t> AOctets, const TLimitesImage& ALimites) {
    l.Info.err = jpeg_std_error(&l.Erreur.Pub);
    l.Erreur.Pub.error_exit = SortieErreurJpeg;
    l.Erreur.Pub.emit_message = MessageJpeg;
    if (setjmp(l.Erreur.Saut))
        return false;
    jpeg_create_decompress(&l.Info);
    l.Cree = true;
    l.Progression.progress_monitor = ProgressionJpeg;
    l.Info.progress = &l.Progression;
    jpeg_mem_src(&l.Info, AOctets.data(), static_cast<unsigned long>(AOctets.size()));
    jpeg_read_header(&l.Info, TRUE);
    const int64_t largeur = l.Info.image_width, hauteur = l.Info.image_height;
    if (largeur < 1 || hauteur < 1 || largeur > ALimites.LargeurMax || hauteur > ALimites.HauteurMax ||
        largeur * hauteur > ALimites.PixelsMax) {
        l.TailleRefusee = true;
        return false;
    }
    const bool cmjn = l.Info.jpeg_color_space == JCS_CMYK || l.Info.jpeg_color_space == JCS_YCCK;
    l.Info.out_color_space = cmjn ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&l.Info);
    const int composantes = l.Info.output_components;
    if ((cmjn && composantes != 4) || (!cmjn && composantes != 3) ||
        l.Info.output_width != l.Info.image_width || l.Info.output_height != l.Info.image_height) {
        std::snprintf(l.Erreur.Message, sizeof l.Erreur.Message, "espace de couleurs non pris en charge");
        return false;
    }
    l.Pixels = TImagePixels(static_cast<int32_t>(largeur), static_cast<int32_t>(hauteur), ALimites);
    l.Ligne.resize(static_cast<size_t>(largeur) * composantes);
    // Adobe writes CMYK inverted.
    const bool inverse = cmjn && l.Info.saw_Adobe_marker;
    while (l.Info.output_scanline < l.Info.output_height) {
        const int32_t y = static_cast<int32_t>(l.Info.output_scanline);
        JSAMPROW ligne = l.Ligne.data();
        if (jpeg_read_scanlines(&l.Info, &ligne, 1) != 1)
            break;
        uint32_t* sortie = l.Pixels.Donnees() + static_cast<size_t>(y) * largeur;
        const uint8_t* s = l.Ligne.data();
        for (int64_t x = 0; x < largeur; ++x, s += composantes) {
            if (!cmjn) {
                sortie[x] = Pixel(s[0], s[1], s[2]);
                continue;
            }
            int c = s[0], m = s[1], j = s[2], k = s[3];
            if (!inverse) {
                c = 255 - c;
                m = 255 - m;
                j = 255 - j;
                k = 255 - k;
            }
            sortie[x] = Pixel(static_cast<uint8_t>(c * k / 255), static_cast<uint8_t>(m * k / 255),
                              static_cast<uint8_t>(j * k / 255));
        }
    }
    jpeg_finish_decompress(&l.Info);
    return true;
}

TImagePixels DecoderJpeg(std::span<const uint8_t> AOctets, const TLimitesImage& ALimites) {
    auto l = std::make_unique<TLectureJpeg>();
    if (!DecoderJpegInterne(*l, AOctets, ALimites)) {
        if (l->TailleRefusee)
            VerifierTaille(l->Info.image_width, l->Info.image_height, ALimites);
        Erreur(TypeErreurImage::DonneesCorrompues,
               std::string("Image JPEG incorrecte : ") + l->Erreur.Message);
    }
    return std::move(l->Pixels);
}

struct TEcritureJpeg {
    jpeg_compress_struct Info{};
    TErreurJpeg Erreur{};
    unsigned char* Tampon = nullptr;
    unsigned long Taille = 0;
    std::vector<uint8_t> Ligne;
    bool Cree = false;
    ~TEcritureJpeg() {
        if (Cree)
            jpeg_destroy_compress(&Info);
        std::free(Tampon);
    }
};

bool EncoderJpegInterne(TEcritureJpeg& e, const TImagePixels& AImage, int32_t AQualite) {
    e.Info.err = jpeg_std_error(&e.Erreur.Pub);
    e.Erreur.Pub.error_exit = SortieErreurJpeg;
    if (setjmp(e.Erreur.Saut))
        return false;
    jpeg_create_compress(&e.Info);
    e.Cree = true;
    jpeg_mem_dest(&e.Info, &e.Tampon, &e.Taille);
    e.Info.image_width = static_cast<JDIMENSION>(AImage.Largeur());
    e.Info.image_height = static_cast<JDIMENSION>(AImage.Hauteur());
    e.Info.input_components = 3;
    e.Info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&e.Info);
    jpeg_set_quality(&e.Info, std::clamp(AQualite, 1, 100), TRUE);
    jpeg_start_compress(&e.Info, TRUE);
    e.Ligne.resize(static_cast<size_t>(AImage.Largeur()) * 3);
    while (e.Info.next_scanline < e.Info.image_height) {
        const int32_t y = static_cast<int32_t>(e.Info.next_scanline);
        for (int32_t x = 0; x < AImage.Largeur(); ++x) {
            const uint32_t p = AImage.Pixel(x, y);
            const uint32_t a = p >> 24;
            for (int k = 0; k < 3; ++k) {
                const uint32_t c = (p >> (16 - 8 * k)) & 0xFF;
                e.Ligne[static_cast<size_t>(x) * 3 + k] =
                    static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
            }
        }
        JSAMPROW ligne = e.Ligne.data();
        jpeg_write_scanlines(&e.Info, &ligne, 1);
    }
    jpeg_finish_compress(&e.Info);
    return true;
}

// ---- EXIF ----

class TLecteurOctets {
public:
    TLecteurOctets(std::span<const uint8_t> AOctets, bool AGrandBoutiste)
        : FOctets(AOctets), FGrand(AGrandBoutiste) {}
    bool U16(size_t APos, uint16_t& AValeur) const {
        if (APos > FOctets.size() || FOctets.size() - APos < 2)
            return false;
        const uint8_t* p = FOctets.data() + APos;
        AValeur = FGrand ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
        return true;
    }
    bool U32(size_t APos, uint32_t& AValeur) const {
        if (APos > FOctets.size() || FOctets.size() - APos < 4)
            return false;
        const uint8_t* p = FOctets.data() + APos;
        AValeur = FGrand ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                         : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
        return true;
    }

private:
    std::span<const uint8_t> FOctets;
    bool FGrand;
};

// The orientation in a TIFF structure (the body of an EXIF block).
uint16_t OrientationTiff(std::span<const uint8_t> ATiff) {
    if (ATiff.size() < 8)
        return 0;
    bool grand;
    if (ATiff[0] == 'I' && ATiff[1] == 'I')
        grand = false;
    else if (ATiff[0] == 'M' && ATiff[1] == 'M')
        grand = true;
    else
        return 0;
    const TLecteurOctets l(ATiff, grand);
    uint16_t magique = 0, nombre = 0;
    uint32_t repertoire = 0;
    if (!l.U16(2, magique) || magique != 42 || !l.U32(4, repertoire) || !l.U16(repertoire, nombre))
        return 0;
    for (uint32_t i = 0; i < nombre; ++i) {
        const size_t entree = static_cast<size_t>(repertoire) + 2 + 12 * static_cast<size_t>(i);
        uint16_t etiquette = 0, type = 0, valeur = 0;
        uint32_t compte = 0;
        if (!l.U16(entree, etiquette) || !l.U16(entree + 2, type) || !l.U32(entree + 4, compte))
            return 0;
        if (etiquette != 274)
            continue;
        // A SHORT, held in the entry itself.
        if (type != 3 || compte < 1 || !l.U16(entree + 8, valeur))
            return 0;
        return valeur;
    }
    return 0;
}

uint16_t OrientationJpeg(std::span<const uint8_t> o) {
    size_t p = 2;
    while (p + 4 <= o.size()) {
        if (o[p] != 0xFF)
            return 0;
        while (p < o.size() && o[p] == 0xFF)
            ++p;
        if (p >= o.size())
            return 0;
        const uint8_t marqueur = o[p++];
        if (marqueur == 0xD8 || marqueur == 0x01 || (marqueur >= 0xD0 && marqueur <= 0xD7))
            continue;
        if (marqueur == 0xDA || marqueur == 0xD9 || p + 2 > o.size())
            return 0; // the picture data starts: no metadata after it
        const size_t longueur = static_cast<size_t>(o[p]) << 8 | o[p + 1];
        if (longueur < 2 || longueur > o.size() - p)
            return 0;
        const std::span<const uint8_t> segment = o.subspan(p + 2, longueur - 2);
        static constexpr uint8_t CExif[6] = {'E', 'x', 'i', 'f', 0, 0};
        if (marqueur == 0xE1 && segment.size() >= 6 && std::memcmp(segment.data(), CExif, 6) == 0)
            return OrientationTiff(segment.subspan(6));
        p += longueur;
    }
    return 0;
}

uint16_t OrientationPng(std::span<const uint8_t> o) {
    size_t p = 8;
    while (o.size() - p >= 12) {
        const size_t longueur = static_cast<size_t>(o[p]) << 24 | static_cast<size_t>(o[p + 1]) << 16 |
                                static_cast<size_t>(o[p + 2]) << 8 | o[p + 3];
        const uint8_t* type = o.data() + p + 4;
        if (longueur > o.size() - p - 12)
            return 0;
        if (std::memcmp(type, "eXIf", 4) == 0)
            return OrientationTiff(o.subspan(p + 8, longueur));
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            return 0;
        p += 12 + longueur;
    }
    return 0;
}

// ---- Resampling ----

struct TPoids {
    int32_t Debut = 0;
    std::vector<float> Poids;
};

double Noyau(TypeInterpolation AMode, double x) {
    x = std::fabs(x);
    switch (AMode) {
    case TypeInterpolation::Lineaire:
        return x < 1 ? 1 - x : 0;
    case TypeInterpolation::Surface:
        return x < 0.5 ? 1 : (x == 0.5 ? 0.5 : 0);
    case TypeInterpolation::Cubique:
    case TypeInterpolation::CubiqueHauteQualite: {
        constexpr double a = -0.5;
        if (x < 1)
            return ((a + 2) * x - (a + 3)) * x * x + 1;
        if (x < 2)
            return ((a * x - 5 * a) * x + 8 * a) * x - 4 * a;
        return 0;
    }
    case TypeInterpolation::PlusProcheVoisin:
        break;
    }
    return 0;
}

double Support(TypeInterpolation AMode) {
    switch (AMode) {
    case TypeInterpolation::Lineaire:
        return 1;
    case TypeInterpolation::Surface:
        return 0.5;
    case TypeInterpolation::Cubique:
    case TypeInterpolation::CubiqueHauteQualite:
        return 2;
    case TypeInterpolation::PlusProcheVoisin:
        break;
    }
    return 0.5;
}

// For each new pixel along one axis: the old pixels it takes and their weights (sum 1).
std::vector<TPoids> Ponderations(int32_t AAncien, int32_t ANouveau, TypeInterpolation AMode) {
    std::vector<TPoids> r(static_cast<size_t>(ANouveau));
    const double echelle = static_cast<double>(AAncien) / ANouveau;
    for (int32_t i = 0; i < ANouveau; ++i) {
        const double centre = (i + 0.5) * echelle;
        if (AMode == TypeInterpolation::PlusProcheVoisin) {
            r[i].Debut = std::clamp(static_cast<int32_t>(std::floor(centre)), 0, AAncien - 1);
            r[i].Poids = {1.0f};
            continue;
        }
        const double etirement = std::max(1.0, echelle);
        const double support = Support(AMode) * etirement;
        const int32_t debut = std::max(0, static_cast<int32_t>(std::floor(centre - support)));
        const int32_t fin = std::min(AAncien - 1, static_cast<int32_t>(std::ceil(centre + support)));
        std::vector<double> poids;
        double somme = 0;
        for (int32_t j = debut; j <= fin; ++j) {
            const double w = Noyau(AMode, (j + 0.5 - centre) / etirement);
            poids.push_back(w);
            somme += w;
        }
        if (somme == 0) {
            r[i].Debut = std::clamp(static_cast<int32_t>(std::floor(centre)), 0, AAncien - 1);
            r[i].Poids = {1.0f};
            continue;
        }
        r[i].Debut = debut;
        for (double w : poids)
            r[i].Poids.push_back(static_cast<float>(w / somme));
    }
    return r;
}

} // namespace

TImagePixels::TImagePixels(int32_t ALargeur, int32_t AHauteur, const TLimitesImage& ALimites) {
    VerifierTaille(ALargeur, AHauteur, ALimites);
    FPixels.assign(static_cast<size_t>(ALargeur) * AHauteur, 0);
    FLargeur = ALargeur;
    FHauteur = AHauteur;
}

TypeFormatFichierImage ReconnaitreFormat(std::span<const uint8_t> o) noexcept {
    auto debute = [&o](std::initializer_list<uint8_t> s) {
        return o.size() >= s.size() && std::equal(s.begin(), s.end(), o.begin());
    };
    if (debute({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return TypeFormatFichierImage::Png;
    if (debute({0xFF, 0xD8, 0xFF}))
        return TypeFormatFichierImage::Jpeg;
    if (debute({'B', 'M'}))
        return TypeFormatFichierImage::Bmp;
    if (debute({'G', 'I', 'F', '8'}))
        return TypeFormatFichierImage::Gif;
    if (debute({'I', 'I', 0xBC}))
        return TypeFormatFichierImage::JpegXr;
    if (debute({'I', 'I', 42, 0}) || debute({'M', 'M', 0, 42}))
        return TypeFormatFichierImage::Tiff;
    return TypeFormatFichierImage::Inconnu;
}

TImagePixels DecoderImage(std::span<const uint8_t> AOctets, const TLimitesImage& ALimites) {
    if (static_cast<int64_t>(AOctets.size()) > ALimites.OctetsMax)
        Erreur(TypeErreurImage::TailleHorsLimites, "Fichier image trop volumineux");
    switch (ReconnaitreFormat(AOctets)) {
    case TypeFormatFichierImage::Png:
        return DecoderPng(AOctets, ALimites);
    case TypeFormatFichierImage::Jpeg:
        return DecoderJpeg(AOctets, ALimites);
    case TypeFormatFichierImage::Gif:
        return DecoderGif(AOctets, ALimites);
    case TypeFormatFichierImage::Bmp:
        return DecoderBmp(AOctets, ALimites);
    case TypeFormatFichierImage::Inconnu:
        Erreur(TypeErreurImage::FormatInconnu, "Format d'image inconnu");
    default:
        Erreur(TypeErreurImage::FormatNonPrisEnCharge, "Format d'image non pris en charge");
    }
}

std::vector<uint8_t> LireFichierImage(const std::string& AChemin, const TLimitesImage& ALimites) {
    std::ifstream f(AChemin, std::ios::binary);
    if (!f)
        Erreur(TypeErreurImage::Fichier, "Lecture impossible du fichier " + AChemin);
    f.seekg(0, std::ios::end);
    const std::streamoff taille = f.tellg();
    if (taille < 0)
        Erreur(TypeErreurImage::Fichier, "Lecture impossible du fichier " + AChemin);
    if (taille > ALimites.OctetsMax)
        Erreur(TypeErreurImage::TailleHorsLimites, "Fichier image trop volumineux : " + AChemin);
    std::vector<uint8_t> r(static_cast<size_t>(taille));
    f.seekg(0);
    if (!f.read(reinterpret_cast<char*>(r.data()), taille))
        Erreur(TypeErreurImage::Fichier, "Lecture impossible du fichier " + AChemin);
    return r;
}

std::vector<uint8_t> EncoderPng(const TImagePixels& AImage) {
    if (AImage.EstVide())
        Erreur(TypeErreurImage::Parametre, "Image vide");
    const bool alpha = std::any_of(
        AImage.Donnees(), AImage.Donnees() + static_cast<size_t>(AImage.Largeur()) * AImage.Hauteur(),
        [](uint32_t p) { return (p >> 24) != 255; });
    const int canaux = alpha ? 4 : 3;
    std::vector<uint8_t> octets(static_cast<size_t>(AImage.Largeur()) * AImage.Hauteur() * canaux);
    size_t k = 0;
    for (int32_t y = 0; y < AImage.Hauteur(); ++y)
        for (int32_t x = 0; x < AImage.Largeur(); ++x) {
            const uint32_t p = AImage.Pixel(x, y);
            octets[k++] = static_cast<uint8_t>(p >> 16);
            octets[k++] = static_cast<uint8_t>(p >> 8);
            octets[k++] = static_cast<uint8_t>(p);
            if (alpha)
                octets[k++] = static_cast<uint8_t>(p >> 24);
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(AImage.Largeur());
    image.height = static_cast<png_uint_32>(AImage.Hauteur());
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Written once into a buffer of libpng's upper bound: asking the size first would compress the
    // whole image twice.
    png_alloc_size_t taille = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::vector<uint8_t> r(taille);
    if (!png_image_write_to_memory(&image, r.data(), &taille, 0, octets.data(), 0, nullptr)) {
        // A bigger size back means the bound was short (another zlib); anything else is a failure.
        if (taille <= r.size())
            Erreur(TypeErreurImage::Parametre, std::string("Écriture PNG impossible : ") + image.message);
        r.resize(taille);
        if (!png_image_write_to_memory(&image, r.data(), &taille, 0, octets.data(), 0, nullptr))
            Erreur(TypeErreurImage::Parametre, std::string("Écriture PNG impossible : ") + image.message);
    }
    r.resize(taille);
    return r;
}

std::vector<uint8_t> EncoderJpeg(const TImagePixels& AImage, int32_t AQualite) {
    if (AImage.EstVide())
        Erreur(TypeErreurImage::Parametre, "Image vide");
    auto e = std::make_unique<TEcritureJpeg>();
    if (!EncoderJpegInterne(*e, AImage, AQualite))
        Erreur(TypeErreurImage::Parametre, std::string("Écriture JPEG impossible : ") + e->Erreur.Message);
    return std::vector<uint8_t>(e->Tampon, e->Tampon + e->Taille);
}

uint16_t LireOrientationExif(std::span<const uint8_t> AOctets) noexcept {
    switch (ReconnaitreFormat(AOctets)) {
    case TypeFormatFichierImage::Jpeg:
        return OrientationJpeg(AOctets);
    case TypeFormatFichierImage::Png:
        return OrientationPng(AOctets);
    default:
        return 0;
    }
}

TImagePixels Transformer(const TImagePixels& AImage, uint32_t ATransformations) {
    if (AImage.EstVide())
        return AImage;
    const int32_t l = AImage.Largeur(), h = AImage.Hauteur();
    const uint32_t rotation = ATransformations & 3;
    TImagePixels r;
    if (rotation == 0) {
        r = AImage;
    } else {
        const bool quart = rotation != 2;
        TLimitesImage sansLimite;
        sansLimite.LargeurMax = sansLimite.HauteurMax = INT32_MAX;
        sansLimite.PixelsMax = INT64_MAX;
        r = TImagePixels(quart ? h : l, quart ? l : h, sansLimite);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < l; ++x) {
                const uint32_t p = AImage.Pixel(x, y);
                if (rotation == 1)
                    r.SetPixel(h - 1 - y, x, p);
                else if (rotation == 2)
                    r.SetPixel(l - 1 - x, h - 1 - y, p);
                else
                    r.SetPixel(y, l - 1 - x, p);
            }
    }
    if (ATransformations & trMiroirHorizontal)
        for (int32_t y = 0; y < r.Hauteur(); ++y)
            std::reverse(r.Donnees() + static_cast<size_t>(y) * r.Largeur(),
                         r.Donnees() + static_cast<size_t>(y + 1) * r.Largeur());
    if (ATransformations & trMiroirVertical)
        for (int32_t y = 0; y < r.Hauteur() / 2; ++y)
            std::swap_ranges(r.Donnees() + static_cast<size_t>(y) * r.Largeur(),
                             r.Donnees() + static_cast<size_t>(y + 1) * r.Largeur(),
                             r.Donnees() + static_cast<size_t>(r.Hauteur() - 1 - y) * r.Largeur());
    return r;
}

TImagePixels Redimensionner(const TImagePixels& AImage, int32_t ALargeur, int32_t AHauteur,
                            TypeInterpolation AInterpolation, const TLimitesImage& ALimites) {
    if (AImage.EstVide())
        Erreur(TypeErreurImage::TailleHorsLimites, "Image vide");
    TImagePixels r(ALargeur, AHauteur, ALimites);
    const int32_t l = AImage.Largeur();
    const auto colonnes = Ponderations(l, ALargeur, AInterpolation);
    const auto lignes = Ponderations(AImage.Hauteur(), AHauteur, AInterpolation);
    // One row at a time: the old rows weighed together (colours premultiplied by alpha), then
    // the columns of that row.
    std::vector<float> ligne(static_cast<size_t>(l) * 4);
    for (int32_t y = 0; y < AHauteur; ++y) {
        std::fill(ligne.begin(), ligne.end(), 0.0f);
        const TPoids& pl = lignes[y];
        for (size_t k = 0; k < pl.Poids.size(); ++k) {
            const float w = pl.Poids[k];
            const uint32_t* source =
                AImage.Donnees() + static_cast<size_t>(pl.Debut + static_cast<int32_t>(k)) * l;
            for (int32_t x = 0; x < l; ++x) {
                const uint32_t p = source[x];
                const float a = static_cast<float>(p >> 24);
                float* d = &ligne[static_cast<size_t>(x) * 4];
                d[0] += w * a;
                d[1] += w * a * static_cast<float>((p >> 16) & 0xFF);
                d[2] += w * a * static_cast<float>((p >> 8) & 0xFF);
                d[3] += w * a * static_cast<float>(p & 0xFF);
            }
        }
        uint32_t* sortie = r.Donnees() + static_cast<size_t>(y) * ALargeur;
        for (int32_t x = 0; x < ALargeur; ++x) {
            const TPoids& pc = colonnes[x];
            float s[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < pc.Poids.size(); ++k) {
                const float* d = &ligne[static_cast<size_t>(pc.Debut + static_cast<int32_t>(k)) * 4];
                for (int c = 0; c < 4; ++c)
                    s[c] += pc.Poids[k] * d[c];
            }
            const float a = std::clamp(s[0], 0.0f, 255.0f);
            if (a < 0.5f) {
                sortie[x] = 0;
                continue;
            }
            auto canal = [a](float v) {
                return static_cast<uint8_t>(std::clamp(std::lround(v / a), 0L, 255L));
            };
            sortie[x] = Pixel(canal(s[1]), canal(s[2]), canal(s[3]), static_cast<uint8_t>(std::lround(a)));
        }
    }
    return r;
}

} // namespace qv::plateforme
