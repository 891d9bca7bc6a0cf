#pragma once
// Pictures in memory: decoding of PNG and JPEG files from outside (sizes bounded before anything is
// allocated, every fault an exception), PNG and JPEG encoding, the EXIF orientation tag, quarter
// turns and mirrors, and resampling to a new size. Built on libpng and libjpeg-turbo; the EXIF
// block is read here, with every offset checked against the bytes at hand.
//
//   TImagePixels p = DecoderImage(octets);          // EImage when the bytes are no picture
//   uint16_t o = LireOrientationExif(octets);       // 6: the picture must turn a quarter clockwise
//   p = Transformer(p, trRotation90);
//   p = Redimensionner(p, 320, 240, TypeInterpolation::Cubique);
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::plateforme {

enum class TypeErreurImage : uint8_t {
    // No decoder knows the bytes.
    FormatInconnu,
    // A known format whose data is damaged or cut short.
    DonneesCorrompues,
    // Sides or number of pixels beyond the limits.
    TailleHorsLimites,
    // A format recognised but not decoded, or not encoded, here.
    FormatNonPrisEnCharge,
    // An argument out of its range.
    Parametre,
    // The file cannot be read.
    Fichier,
};

class EImage : public std::runtime_error {
public:
    EImage(TypeErreurImage AGenre, const std::string& AMessage)
        : std::runtime_error(AMessage), FGenre(AGenre) {}
    TypeErreurImage Genre() const noexcept { return FGenre; }

private:
    TypeErreurImage FGenre;
};

// What a picture from outside may cost. The defaults take the photos of any camera.
struct TLimitesImage {
    int32_t LargeurMax = 20000;
    int32_t HauteurMax = 20000;
    int64_t PixelsMax = 64LL * 1024 * 1024;
    // Size of an encoded file.
    int64_t OctetsMax = 256LL * 1024 * 1024;
};

// Pixels 0xAARRGGBB without premultiplied alpha, rows from the top.
class TImagePixels {
public:
    TImagePixels() = default;
    // Transparent black. EImage (TailleHorsLimites) for a side below 1 or beyond the limits.
    TImagePixels(int32_t ALargeur, int32_t AHauteur, const TLimitesImage& ALimites = {});

    int32_t Largeur() const noexcept { return FLargeur; }
    int32_t Hauteur() const noexcept { return FHauteur; }
    bool EstVide() const noexcept { return FLargeur == 0; }
    uint32_t Pixel(int32_t AX, int32_t AY) const noexcept {
        return FPixels[static_cast<size_t>(AY) * FLargeur + AX];
    }
    void SetPixel(int32_t AX, int32_t AY, uint32_t AValeur) noexcept {
        FPixels[static_cast<size_t>(AY) * FLargeur + AX] = AValeur;
    }
    uint32_t* Donnees() noexcept { return FPixels.data(); }
    const uint32_t* Donnees() const noexcept { return FPixels.data(); }
    friend bool operator==(const TImagePixels&, const TImagePixels&) = default;

private:
    int32_t FLargeur = 0;
    int32_t FHauteur = 0;
    std::vector<uint32_t> FPixels;
};

enum class TypeFormatFichierImage : uint8_t { Inconnu, Png, Jpeg, Bmp, Gif, Tiff, JpegXr };

// The format announced by the first bytes.
TypeFormatFichierImage ReconnaitreFormat(std::span<const uint8_t> AOctets) noexcept;

// PNG, JPEG, GIF (its first image) or uncompressed BMP. EImage: FormatInconnu,
// FormatNonPrisEnCharge (another known format), DonneesCorrompues (including a file cut short),
// TailleHorsLimites.
TImagePixels DecoderImage(std::span<const uint8_t> AOctets, const TLimitesImage& ALimites = {});
TImagePixels DecoderGif(std::span<const uint8_t> AOctets, const TLimitesImage& ALimites = {});
TImagePixels DecoderBmp(std::span<const uint8_t> AOctets, const TLimitesImage& ALimites = {});
// The whole file, refused beyond ALimites.OctetsMax. EImage (Fichier) when it cannot be read.
std::vector<uint8_t> LireFichierImage(const std::string& AChemin, const TLimitesImage& ALimites = {});

// Without alpha when every pixel is opaque.
std::vector<uint8_t> EncoderPng(const TImagePixels& AImage);
// 24 bits; translucent pixels are laid over white.
std::vector<uint8_t> EncoderBmp(const TImagePixels& AImage);
// Translucent pixels are laid over white. AQualite 1 to 100.
std::vector<uint8_t> EncoderJpeg(const TImagePixels& AImage, int32_t AQualite = 90);

// The orientation tag (274) of the first image directory of the EXIF block of a JPEG (APP1) or PNG
// (eXIf) file: 1 to 8 as written, 0 when there is none, when it is not a 16-bit unsigned value or
// when the block is damaged.
uint16_t LireOrientationExif(std::span<const uint8_t> AOctets) noexcept;

// Quarter turns clockwise and mirrors, a bit set; the turn is applied first.
enum TTransformationImage : uint32_t {
    trAucune = 0,
    trRotation90 = 1,
    trRotation180 = 2,
    trRotation270 = 3,
    trMiroirHorizontal = 8,
    trMiroirVertical = 16,
};
TImagePixels Transformer(const TImagePixels& AImage, uint32_t ATransformations);

enum class TypeInterpolation : uint8_t {
    PlusProcheVoisin = 0,
    Lineaire = 1,
    Cubique = 2,
    // Mean over the area each new pixel covers.
    Surface = 3,
    CubiqueHauteQualite = 4,
};
// Resampled to exactly that size (alpha weighs the colours). EImage (TailleHorsLimites) for an
// empty image or a side below 1 or beyond the limits.
TImagePixels Redimensionner(const TImagePixels& AImage, int32_t ALargeur, int32_t AHauteur,
                            TypeInterpolation AInterpolation, const TLimitesImage& ALimites = {});

} // namespace qv::plateforme
