// Decoding of pictures from outside: any bytes, within small limits, end in a picture or an EImage.
#include "platform/images/Images.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    using namespace qv::plateforme;
    const std::span<const uint8_t> octets(AData, ASize);
    TLimitesImage limites;
    limites.LargeurMax = 2048;
    limites.HauteurMax = 2048;
    limites.PixelsMax = 1024 * 1024;
    (void)LireOrientationExif(octets);
    try {
        const TImagePixels p = DecoderImage(octets, limites);
        if (p.Largeur() < 1 || p.Hauteur() < 1 || p.Largeur() > limites.LargeurMax ||
            p.Hauteur() > limites.HauteurMax)
            __builtin_trap();
        // A small picture goes once through the other operations.
        if (static_cast<int64_t>(p.Largeur()) * p.Hauteur() <= 4096) {
            (void)Transformer(p, trRotation90 | trMiroirVertical);
            (void)Redimensionner(p, 7, 5, TypeInterpolation::Cubique, limites);
        }
    } catch (const EImage&) {
    }
    return 0;
}
