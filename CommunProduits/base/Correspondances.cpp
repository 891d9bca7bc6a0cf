#include "CommunProduits/base/Correspondances.h"

#include <algorithm>

namespace qv {

namespace {

// The code point that starts at APos, or -1 for a malformed sequence.
int32_t PointDeCode(std::string_view ATexte, size_t APos) noexcept {
    const auto o = [&](size_t i) { return static_cast<uint8_t>(ATexte[i]); };
    const uint8_t b = o(APos);
    int32_t n, cp;
    if (b < 0x80)
        return b;
    if (b >= 0xC2 && b < 0xE0)
        n = 1, cp = b & 0x1F;
    else if (b >= 0xE0 && b < 0xF0)
        n = 2, cp = b & 0x0F;
    else if (b >= 0xF0 && b < 0xF5)
        n = 3, cp = b & 0x07;
    else
        return -1;
    if (APos + static_cast<size_t>(n) >= ATexte.size())
        return -1;
    for (int32_t i = 1; i <= n; ++i) {
        const uint8_t c = o(APos + static_cast<size_t>(i));
        if ((c & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (c & 0x3F);
    }
    return cp;
}

// The first UTF-16 unit of a code point: itself, or its high surrogate.
int32_t PremiereUnite(int32_t APointDeCode) noexcept {
    return APointDeCode < 0x10000 ? APointDeCode : 0xD800 + ((APointDeCode - 0x10000) >> 10);
}

} // namespace

int32_t ComparerChainesOrdinalUtf16(std::string_view A, std::string_view B) noexcept {
    const auto difference = std::mismatch(A.begin(), A.end(), B.begin(), B.end());
    const auto i = static_cast<size_t>(difference.first - A.begin());
    if (i == A.size() || i == B.size())
        return (A.size() > B.size()) - (A.size() < B.size());
    // The byte order is the code point order, which is the UTF-16 order except between a character
    // above U+FFFF (a surrogate pair, D800 to DBFF first) and one from U+E000 to U+FFFF.
    size_t debut = i;
    while (debut > 0 && (static_cast<uint8_t>(A[debut]) & 0xC0) == 0x80)
        --debut;
    const int32_t a = PointDeCode(A, debut), b = PointDeCode(B, debut);
    if (a >= 0 && b >= 0 && a != b) {
        const int32_t ua = PremiereUnite(a), ub = PremiereUnite(b);
        if (ua != ub)
            return ua < ub ? -1 : 1;
        return a < b ? -1 : 1;
    }
    const auto oa = static_cast<uint8_t>(A[i]), ob = static_cast<uint8_t>(B[i]);
    return oa < ob ? -1 : 1;
}

} // namespace qv
