#include "CommunProduits/base/Reels.h"

#include <bit>
#include <cmath>

namespace qv {

uint64_t ReelVersBits(double AValeur) noexcept {
    return std::bit_cast<uint64_t>(AValeur);
}

double BitsVersReel(uint64_t ABits) noexcept {
    return std::bit_cast<double>(ABits);
}

TypeGenreReel GenreReel(double AValeur) noexcept {
    const bool negatif = std::signbit(AValeur);
    if (std::isnan(AValeur))
        return negatif ? grNaNNegatif : grNaNPositif;
    if (std::isinf(AValeur))
        return negatif ? grInfiniNegatif : grInfiniPositif;
    return grFini;
}

int8_t ComparerReelsParBits(double A, double B) noexcept {
    const uint64_t a = ReelVersBits(A), b = ReelVersBits(B);
    if (a == b)
        return 0;
    const TypeGenreReel ga = GenreReel(A), gb = GenreReel(B);
    if (ga != gb)
        return ga < gb ? -1 : 1;
    switch (ga) {
    case grFini:
        return A < B ? -1 : A > B ? 1 : 0;
    case grNaNPositif:
        return a < b ? -1 : 1;
    case grNaNNegatif:
        return a > b ? -1 : 1;
    default: // one pattern per infinity: equal patterns already answered
        return 0;
    }
}

} // namespace qv
