#include "CommunProduits/base/Images.h"

#include "CommunProduits/base/Format.h"
#include "platform/canvas/Canevas.h"

#include <filesystem>
#include <new>

namespace qv {

namespace {

struct TNomCode {
    uint32_t Code;
    const char* Nom;
};

constexpr TNomCode CNomsErreurs[] = {
    {0x88982F04u, "WINCODEC_ERR_WRONGSTATE"},
    {0x88982F05u, "WINCODEC_ERR_VALUEOUTOFRANGE"},
    {0x88982F07u, "WINCODEC_ERR_UNKNOWNIMAGEFORMAT"},
    {0x88982F0Bu, "WINCODEC_ERR_UNSUPPORTEDVERSION"},
    {0x88982F0Cu, "WINCODEC_ERR_NOTINITIALIZED"},
    {0x88982F0Du, "WINCODEC_ERR_ALREADYLOCKED"},
    {0x88982F40u, "WINCODEC_ERR_PROPERTYNOTFOUND"},
    {0x88982F41u, "WINCODEC_ERR_PROPERTYNOTSUPPORTED"},
    {0x88982F42u, "WINCODEC_ERR_PROPERTYSIZE"},
    {0x88982F43u, "WINCODEC_ERR_CODECPRESENT"},
    {0x88982F44u, "WINCODEC_ERR_CODECNOTHUMBNAIL"},
    {0x88982F45u, "WINCODEC_ERR_PALETTEUNAVAILABLE"},
    {0x88982F46u, "WINCODEC_ERR_CODECTOOMANYSCANLINES"},
    {0x88982F48u, "WINCODEC_ERR_INTERNALERROR"},
    {0x88982F49u, "WINCODEC_ERR_SOURCERECTDOESNOTMATCHDIMENSIONS"},
    {0x88982F50u, "WINCODEC_ERR_COMPONENTNOTFOUND"},
    {0x88982F51u, "WINCODEC_ERR_IMAGESIZEOUTOFRANGE"},
    {0x88982F52u, "WINCODEC_ERR_TOOMUCHMETADATA"},
    {0x88982F60u, "WINCODEC_ERR_BADIMAGE"},
    {0x88982F61u, "WINCODEC_ERR_BADHEADER"},
    {0x88982F62u, "WINCODEC_ERR_FRAMEMISSING"},
    {0x88982F63u, "WINCODEC_ERR_BADMETADATAHEADER"},
    {0x88982F70u, "WINCODEC_ERR_BADSTREAMDATA"},
    {0x88982F71u, "WINCODEC_ERR_STREAMWRITE"},
    {0x88982F72u, "WINCODEC_ERR_STREAMREAD"},
    {0x88982F73u, "WINCODEC_ERR_STREAMNOTAVAILABLE"},
    {0x88982F80u, "WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT"},
    {0x88982F81u, "WINCODEC_ERR_UNSUPPORTEDOPERATION"},
    {0x88982F8Au, "WINCODEC_ERR_INVALIDREGISTRATION"},
    {0x88982F8Bu, "WINCODEC_ERR_COMPONENTINITIALIZEFAILURE"},
    {0x88982F8Cu, "WINCODEC_ERR_INSUFFICIENTBUFFER"},
    {0x88982F8Du, "WINCODEC_ERR_DUPLICATEMETADATAPRESENT"},
    {0x88982F8Eu, "WINCODEC_ERR_PROPERTYUNEXPECTEDTYPE"},
    {0x88982F8Fu, "WINCODEC_ERR_UNEXPECTEDSIZE"},
    {0x88982F90u, "WINCODEC_ERR_INVALIDQUERYREQUEST"},
    {0x88982F91u, "WINCODEC_ERR_UNEXPECTEDMETADATATYPE"},
    {0x88982F92u, "WINCODEC_ERR_REQUESTONLYVALIDATMETADATAROOT"},
    {0x88982F93u, "WINCODEC_ERR_INVALIDQUERYCHARACTER"},
    {0x88982F94u, "WINCODEC_ERR_WIN32ERROR"},
    {0x88982F95u, "WINCODEC_ERR_INVALIDPROGRESSIVELEVEL"},
    {0x80004001u, "WINCODEC_ERR_NOTIMPLEMENTED"},
    {0x80004004u, "WINCODEC_ERR_ABORTED"},
    {0x80004005u, "WINCODEC_ERR_GENERIC_ERROR"},
    {0x80070005u, "WINCODEC_ERR_ACCESSDENIED"},
    {0x8007000Eu, "WINCODEC_ERR_OUTOFMEMORY"},
    {0x80070057u, "WINCODEC_ERR_INVALIDPARAMETER"},
    {0x80070216u, "WINCODEC_ERR_VALUEOVERFLOW"},
    {0x898u, "FACILITY_WINCODEC_ERR"},
    {0x2000u, "WINCODEC_ERR_BASE"},
};

constexpr int32_t Code(uint32_t ACode) {
    return static_cast<int32_t>(ACode);
}

// The code standing for a failure of the imaging layer.
int32_t CodeErreurImage(plateforme::TypeErreurImage AGenre) {
    using G = plateforme::TypeErreurImage;
    switch (AGenre) {
    case G::FormatInconnu:
    case G::FormatNonPrisEnCharge:
        return Code(0x88982F50u); // component not found
    case G::DonneesCorrompues:
        return Code(0x88982F60u); // bad image
    case G::TailleHorsLimites:
        return Code(0x88982F51u); // image size out of range
    case G::Parametre:
        return Code(0x80070057u); // invalid parameter
    case G::Fichier:
        return Code(0x88982F72u); // stream read
    }
    return Code(0x80004005u);
}

[[noreturn]] void LeverErreurWic(int32_t ACode) {
    throw Exception(MessageErreurWic(ACode));
}

// Runs AEtape; a failure of the imaging layer, or of memory, raises the message of its code.
template <class F> auto EtapeWic(F&& AEtape) {
    try {
        return AEtape();
    } catch (const plateforme::EImage& e) {
        LeverErreurWic(CodeErreurImage(e.Genre()));
    } catch (const std::bad_alloc&) {
        LeverErreurWic(Code(0x8007000Eu));
    }
}

TypeFormatImage FormatDeFichier(plateforme::TypeFormatFichierImage AFormat) {
    using F = plateforme::TypeFormatFichierImage;
    switch (AFormat) {
    case F::Png:
        return TypeFormatImage::fiPng;
    case F::Jpeg:
        return TypeFormatImage::fiJpeg;
    case F::Bmp:
        return TypeFormatImage::fiBmp;
    case F::Gif:
        return TypeFormatImage::fiGif;
    case F::Tiff:
        return TypeFormatImage::fiTiff;
    case F::JpegXr:
        return TypeFormatImage::fiWmPhoto;
    case F::Inconnu:
        break;
    }
    return TypeFormatImage::fiAutre;
}

// height × new width / width, to the nearest integer, a half to the even one.
int32_t Proportion(int32_t AValeur, int32_t ANouveau, int32_t AAncien) {
    const int64_t n = static_cast<int64_t>(AValeur) * ANouveau;
    int64_t q = n / AAncien;
    const int64_t r = n % AAncien;
    if (2 * r > AAncien || (2 * r == AAncien && (q & 1)))
        ++q;
    return static_cast<int32_t>(q);
}

plateforme::TypeInterpolation Interpolation(int32_t AMode) {
    if (AMode < 0 || AMode > 4)
        return plateforme::TypeInterpolation::Cubique;
    return static_cast<plateforme::TypeInterpolation>(AMode);
}

// The plain stretch standing in for the resampler: the pixels drawn stretched on a new surface.
std::shared_ptr<const plateforme::TImagePixels> Etirer(const plateforme::TImagePixels& APixels,
                                                       int32_t ALargeur, int32_t AHauteur) {
    plateforme::TImagePixels r(ALargeur, AHauteur); // same limits as the resampler's
    plateforme::TSurface s(ALargeur, AHauteur);
    plateforme::TCanevas c(&s);
    c.DessinerPixels({APixels.Donnees(), APixels.Largeur(), APixels.Hauteur()}, {0, 0, ALargeur, AHauteur});
    const std::vector<uint32_t> p = s.Pixels();
    std::copy(p.begin(), p.end(), r.Donnees());
    return std::make_shared<const plateforme::TImagePixels>(std::move(r));
}

} // namespace

std::string NomErreurWic(int32_t ACode) {
    for (const TNomCode& n : CNomsErreurs)
        if (static_cast<int32_t>(n.Code) == ACode)
            return n.Nom;
    return "Unknown WinCodec Error";
}

std::string MessageErreurWic(int32_t ACode) {
    return Formater(ChargerChaine(SErreurWic), {NomErreurWic(ACode)});
}

// ---- The image ----

void TImageWic::ChargerDepuisOctets(std::span<const uint8_t> AOctets) {
    auto pixels = std::make_shared<const plateforme::TImagePixels>(plateforme::DecoderImage(AOctets));
    FFormat = FormatDeFichier(plateforme::ReconnaitreFormat(AOctets));
    FPixels = std::move(pixels);
    FOctets.assign(AOctets.begin(), AOctets.end());
    FOctetsAJour = true;
}

void TImageWic::SetFormat(TypeFormatImage AFormat) {
    if (AFormat != FFormat)
        FOctetsAJour = false;
    FFormat = AFormat;
}

void TImageWic::SetBitmap(std::shared_ptr<const plateforme::TImagePixels> APixels) {
    FPixels = std::move(APixels);
    FOctetsAJour = false;
}

const std::vector<uint8_t>& TImageWic::Octets() {
    if (FOctetsAJour)
        return FOctets;
    if (EstVide()) {
        FOctets.clear();
    } else if (FFormat == TypeFormatImage::fiJpeg) {
        FOctets = plateforme::EncoderJpeg(*FPixels);
    } else if (FFormat == TypeFormatImage::fiPng || FFormat == TypeFormatImage::fiAutre) {
        FOctets = plateforme::EncoderPng(*FPixels);
    } else {
        throw plateforme::EImage(plateforme::TypeErreurImage::FormatNonPrisEnCharge,
                                 "Format d'image non pris en charge pour l'écriture");
    }
    FOctetsAJour = true;
    return FOctets;
}

// ---- Operations ----

std::unique_ptr<TImageWic> ChargerImageWic(const std::string& ANomFichier) {
    std::error_code e;
    if (!std::filesystem::is_regular_file(ANomFichier, e))
        return nullptr;
    try {
        auto image = std::make_unique<TImageWic>();
        image->ChargerDepuisOctets(plateforme::LireFichierImage(ANomFichier));
        return image;
    } catch (const plateforme::EImage&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void FixerFormatImageWic(TImageWic* AImage, TypeFormatImage AFormat) {
    if (!AImage || AImage->Format() == TypeFormatImage::fiAutre)
        return;
    AImage->SetFormat(AFormat);
}

bool TransformerImageWic(TImageWic* AImage, uint32_t AOptions) {
    if (!AImage)
        return false;
    if (AImage->EstVide())
        LeverErreurWic(Code(0x88982F0Cu)); // nothing to turn: not initialised
    auto pixels = EtapeWic([&] {
        return std::make_shared<const plateforme::TImagePixels>(
            plateforme::Transformer(*AImage->GetBitmap(), AOptions));
    });
    AImage->SetBitmap(std::move(pixels));
    return true;
}

bool RedimensionnerImageWic(TImageWic* AImage, int32_t ALargeur, int32_t AHauteur, int32_t AInterpolation) {
    if (!AImage || AImage->Largeur() == 0 || AImage->Hauteur() == 0 ||
        (AImage->Largeur() == ALargeur && AImage->Hauteur() == AHauteur))
        return false;
    const TypeFormatImage format = AImage->Format();
    try {
        auto pixels = EtapeWic([&] {
            return std::make_shared<const plateforme::TImagePixels>(plateforme::Redimensionner(
                *AImage->GetBitmap(), ALargeur, AHauteur, Interpolation(AInterpolation)));
        });
        AImage->SetBitmap(std::move(pixels));
        return true;
    } catch (const Exception&) {
        // A size the stretch cannot take either raises from here.
        AImage->SetBitmap(Etirer(*AImage->GetBitmap(), ALargeur, AHauteur));
        AImage->SetFormat(format);
        return false;
    }
}

bool RedimensionnerLargeur(TImageWic* AImage, int32_t ALargeur, int32_t AInterpolation) {
    if (!AImage || AImage->Largeur() == 0)
        return false;
    return RedimensionnerImageWic(AImage, ALargeur,
                                  Proportion(AImage->Hauteur(), ALargeur, AImage->Largeur()), AInterpolation);
}

bool RedimensionnerHauteur(TImageWic* AImage, int32_t AHauteur, int32_t AInterpolation) {
    if (!AImage || AImage->Hauteur() == 0)
        return false;
    return RedimensionnerImageWic(AImage, Proportion(AImage->Largeur(), AHauteur, AImage->Hauteur()),
                                  AHauteur, AInterpolation);
}

bool RedimensionnerDansBoite(TImageWic* AImage, int32_t ALargeur, int32_t AHauteur, int32_t AInterpolation) {
    if (!AImage || AImage->EstVide() || ALargeur <= 0 || AHauteur <= 0)
        return false;
    // width / box width < height / box height, without division.
    if (static_cast<int64_t>(AImage->Largeur()) * AHauteur <
        static_cast<int64_t>(AImage->Hauteur()) * ALargeur)
        return RedimensionnerHauteur(AImage, AHauteur, AInterpolation);
    return RedimensionnerLargeur(AImage, ALargeur, AInterpolation);
}

bool CopieWicPourTaille(TImageWic& AGraphique, int32_t ALargeur, int32_t AHauteur,
                        std::unique_ptr<TImageWic>& ACopie) {
    ACopie.reset();
    if (ALargeur < 2 || AHauteur < 2 ||
        (ALargeur == AGraphique.Largeur() && AHauteur == AGraphique.Hauteur()))
        return false;
    try {
        auto copie = std::make_unique<TImageWic>();
        copie->ChargerDepuisOctets(AGraphique.Octets());
        ACopie = std::move(copie);
        return true;
    } catch (const plateforme::EImage&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void RemplacerParImage(TImageWic& AGraphique, std::unique_ptr<TImageWic>& AAutre) {
    if (!AAutre)
        return;
    AGraphique.ChargerDepuisOctets(AAutre->Octets());
    AAutre.reset();
}

void RedimensionnerPng(TImageWic& AImage, int32_t ALargeur, int32_t AHauteur) {
    std::unique_ptr<TImageWic> copie;
    if (!CopieWicPourTaille(AImage, ALargeur, AHauteur, copie))
        return;
    RedimensionnerImageWic(copie.get(), ALargeur, AHauteur, CInterpolationCubique);
    RemplacerParImage(AImage, copie);
}

void RedimensionnerGraphique(TImageWic& AGraphique, int32_t ALargeur, int32_t AHauteur) {
    std::unique_ptr<TImageWic> copie;
    if (!CopieWicPourTaille(AGraphique, ALargeur, AHauteur, copie))
        return;
    RedimensionnerDansBoite(copie.get(), ALargeur, AHauteur, CInterpolationCubique);
    RemplacerParImage(AGraphique, copie);
}

void CorrigerOrientationExif(TImageWic* AImage) {
    if (!AImage || AImage->EstVide())
        return;
    const uint16_t orientation = EtapeWic([&] { return plateforme::LireOrientationExif(AImage->Octets()); });
    switch (orientation) {
    case 2:
        TransformerImageWic(AImage, CTransformationMiroirHorizontal);
        break;
    case 3:
        TransformerImageWic(AImage, CTransformationRotation180);
        break;
    case 4:
        TransformerImageWic(AImage, CTransformationMiroirVertical);
        break;
    case 6:
        TransformerImageWic(AImage, CTransformationRotation90);
        break;
    case 8:
        TransformerImageWic(AImage, CTransformationRotation270);
        break;
    default:
        // 1, 5, 7, none or any other value: left as it is.
        break;
    }
}

} // namespace qv
