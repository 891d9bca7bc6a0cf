#pragma once
// Double-precision values in a total order, for sorting and keying: every bit pattern has a place,
// not-a-number values included.
#include <cstdint>

namespace qv {

// Classes of values, in increasing order.
enum TypeGenreReel : uint8_t {
    grNaNNegatif,
    grInfiniNegatif,
    grFini, // both signs, zeros included
    grInfiniPositif,
    grNaNPositif,
};

uint64_t ReelVersBits(double AValeur) noexcept;
double BitsVersReel(uint64_t ABits) noexcept;
TypeGenreReel GenreReel(double AValeur) noexcept;

// -1, 0 or 1. Equal patterns are equal; otherwise a lower class sorts first, finite values compare
// numerically (+0 = -0), positive NaNs by their patterns, negative NaNs by their patterns reversed.
int8_t ComparerReelsParBits(double A, double B) noexcept;
inline bool ReelsEgaux(double A, double B) noexcept {
    return ComparerReelsParBits(A, B) == 0;
}
inline bool ReelsDifferents(double A, double B) noexcept {
    return ComparerReelsParBits(A, B) != 0;
}

} // namespace qv
