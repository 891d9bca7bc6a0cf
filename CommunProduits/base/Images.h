#pragma once
// Pictures that users upload or documents embed, resized and turned upright. An image holds its
// encoded bytes, the format it is encoded in, and its pixels; replacing the pixels makes the
// encoded bytes follow (encoded again, in the image's format, when next asked for). Failures of the
// imaging layer in turning and in reading the orientation raise "Erreur lors de l'utilisation de
// windowscodecs.dll (ERR %s)" with the name of the failure's code; failures in resizing fall back
// to a plain stretch and are never raised.
//
//   auto image = ChargerImageWic(chemin);           // nullptr when absent or not a picture
//   CorrigerOrientationExif(image.get());
//   RedimensionnerDansBoite(image.get(), 320, 240, CInterpolationCubique);
//   std::vector<uint8_t> octets = image->Octets();
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Traductions.h"
#include "platform/images/Images.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qv {

QV_CHAINE_RESSOURCE(Images, SErreurWic, "Erreur lors de l'utilisation de windowscodecs.dll (ERR %s)");

// Transform options: quarter turns clockwise, mirrors.
inline constexpr uint32_t CTransformationRotation90 = 1;
inline constexpr uint32_t CTransformationRotation180 = 2;
inline constexpr uint32_t CTransformationRotation270 = 3;
inline constexpr uint32_t CTransformationMiroirHorizontal = 8;
inline constexpr uint32_t CTransformationMiroirVertical = 16;

// Interpolation modes: nearest neighbour, linear, cubic, area, high-quality cubic.
inline constexpr int32_t CInterpolationPlusProcheVoisin = 0;
inline constexpr int32_t CInterpolationLineaire = 1;
inline constexpr int32_t CInterpolationCubique = 2;
inline constexpr int32_t CInterpolationSurface = 3;
inline constexpr int32_t CInterpolationCubiqueHauteQualite = 4;

enum class TypeFormatImage : uint8_t { fiBmp, fiPng, fiJpeg, fiGif, fiTiff, fiWmPhoto, fiAutre };

// The codes of the imaging layer's failures.
inline constexpr int32_t CErrWicProprieteIntrouvable = static_cast<int32_t>(0x88982F40u);
inline constexpr int32_t CErrWicOperationNonPriseEnCharge = static_cast<int32_t>(0x88982F81u);

// The message of a failure's code, with its name ("Unknown WinCodec Error" for an unknown code).
std::string MessageErreurWic(int32_t ACode);
// The name alone.
std::string NomErreurWic(int32_t ACode);

class TImageWic {
public:
    // An empty image, format fiAutre.
    TImageWic() = default;

    // Decoded from the bytes, which become its encoded form. EImage when they are no picture.
    void ChargerDepuisOctets(std::span<const uint8_t> AOctets);

    bool EstVide() const noexcept { return !FPixels || FPixels->EstVide(); }
    int32_t Largeur() const noexcept { return FPixels ? FPixels->Largeur() : 0; }
    int32_t Hauteur() const noexcept { return FPixels ? FPixels->Hauteur() : 0; }
    TypeFormatImage Format() const noexcept { return FFormat; }
    // The format of the next encoding; the pixels stay as they are.
    void SetFormat(TypeFormatImage AFormat);

    // The pixels, read and replaced.
    std::shared_ptr<const plateforme::TImagePixels> GetBitmap() const noexcept { return FPixels; }
    void SetBitmap(std::shared_ptr<const plateforme::TImagePixels> APixels);

    // The encoded bytes: those loaded, or the pixels encoded in the image's format (PNG for
    // fiAutre). EImage (FormatNonPrisEnCharge) for a format that is not encoded here.
    const std::vector<uint8_t>& Octets();

private:
    TypeFormatImage FFormat = TypeFormatImage::fiAutre;
    std::shared_ptr<const plateforme::TImagePixels> FPixels;
    std::vector<uint8_t> FOctets;
    bool FOctetsAJour = false;
};

// A new image from the file; nullptr when the file does not exist or loading fails.
std::unique_ptr<TImageWic> ChargerImageWic(const std::string& ANomFichier);
// Sets the format of the next encoding, unless there is no image or its format is fiAutre.
void FixerFormatImageWic(TImageWic* AImage, TypeFormatImage AFormat);
// Turns or mirrors the image; false when there is none. A failure raises the MessageErreurWic text.
bool TransformerImageWic(TImageWic* AImage, uint32_t AOptions);
// To exactly that size; true only when the resampler did it (false when nothing was to be done, or
// when the plain stretch had to stand in).
bool RedimensionnerImageWic(TImageWic* AImage, int32_t ALargeur, int32_t AHauteur, int32_t AInterpolation);
// To that width, the height in proportion (nearest integer, a half to the even one); and the
// reverse.
bool RedimensionnerLargeur(TImageWic* AImage, int32_t ALargeur, int32_t AInterpolation);
bool RedimensionnerHauteur(TImageWic* AImage, int32_t AHauteur, int32_t AInterpolation);
// Filling the box in one dimension, up or down.
bool RedimensionnerDansBoite(TImageWic* AImage, int32_t ALargeur, int32_t AHauteur, int32_t AInterpolation);
// A copy of the graphic to be resized to that size; false, and no copy, when the size is below 2
// either way, is the graphic's own, or the copy fails.
bool CopieWicPourTaille(TImageWic& AGraphique, int32_t ALargeur, int32_t AHauteur,
                        std::unique_ptr<TImageWic>& ACopie);
// The graphic takes the other's encoded bytes; the other is freed.
void RemplacerParImage(TImageWic& AGraphique, std::unique_ptr<TImageWic>& AAutre);
// To exactly that size (cubic), then back into the graphic.
void RedimensionnerPng(TImageWic& AImage, int32_t ALargeur, int32_t AHauteur);
// Into the box (cubic), then back into the graphic.
void RedimensionnerGraphique(TImageWic& AGraphique, int32_t ALargeur, int32_t AHauteur);
// Turns the image upright as its EXIF orientation asks; nothing without one.
void CorrigerOrientationExif(TImageWic* AImage);

} // namespace qv
