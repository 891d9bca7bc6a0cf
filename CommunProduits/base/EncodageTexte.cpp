#include "CommunProduits/base/EncodageTexte.h"

#include <array>
#include <bit>
#include <cstring>

namespace qv {

void AjouterCodePointUtf8(std::string& AUtf8, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        AUtf8.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        AUtf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
        AUtf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        AUtf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
        AUtf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        AUtf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        AUtf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
        AUtf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        AUtf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        AUtf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

char32_t LireCodePointUtf8(std::string_view s, size_t& i) noexcept {
    auto octet = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = octet(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    size_t n;
    char32_t cp, min;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 1, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 2, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 3, cp = c & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + n >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (size_t k = 1; k <= n; ++k) {
        unsigned char d = octet(i + k);
        if ((d & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = cp << 6 | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += n + 1;
    return cp;
}

bool EstUtf8Valide(std::string_view s) noexcept {
    size_t i = 0;
    while (i < s.size()) {
        // Runs of ASCII, eight bytes at a time.
        while (i + 8 <= s.size()) {
            uint64_t bloc;
            std::memcpy(&bloc, s.data() + i, 8);
            if (const uint64_t hauts = bloc & 0x8080808080808080ull) {
                // Straight to the block's first byte that is not ASCII (little-endian load).
                if constexpr (std::endian::native == std::endian::little)
                    i += static_cast<size_t>(std::countr_zero(hauts)) / 8;
                break;
            }
            i += 8;
        }
        if (i >= s.size())
            break;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Two-byte sequences (accented Latin letters) checked here: any such pair is well-formed.
        if (c >= 0xC2 && c <= 0xDF && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        size_t j = i;
        // A malformed sequence is the only one that yields U+FFFD from a single byte.
        if (LireCodePointUtf8(s, j) == 0xFFFD && j - i == 1)
            return false;
        i = j;
    }
    return true;
}

namespace {

class TEncodageUtf8 final : public TEncodage {
public:
    std::string_view Nom() const noexcept override { return "utf-8"; }
    bool EstUtf8() const noexcept override { return true; }
    std::span<const uint8_t> Preambule() const noexcept override {
        static constexpr uint8_t p[] = {0xEF, 0xBB, 0xBF};
        return p;
    }
    void Encoder(std::string_view AUtf8, std::vector<uint8_t>& AOctets) const override {
        AOctets.insert(AOctets.end(), AUtf8.begin(), AUtf8.end());
    }
    std::string Decoder(std::span<const uint8_t> AOctets) const override {
        std::string_view s(reinterpret_cast<const char*>(AOctets.data()), AOctets.size());
        if (EstUtf8Valide(s))
            return std::string(s);
        std::string r;
        r.reserve(s.size());
        for (size_t i = 0; i < s.size();)
            AjouterCodePointUtf8(r, LireCodePointUtf8(s, i));
        return r;
    }
};

class TEncodageUtf16 final : public TEncodage {
public:
    explicit TEncodageUtf16(bool AGrosBoutiste) : FGrosBoutiste(AGrosBoutiste) {}
    std::string_view Nom() const noexcept override { return FGrosBoutiste ? "utf-16BE" : "utf-16"; }
    std::span<const uint8_t> Preambule() const noexcept override {
        static constexpr uint8_t le[] = {0xFF, 0xFE};
        static constexpr uint8_t be[] = {0xFE, 0xFF};
        return FGrosBoutiste ? std::span<const uint8_t>(be) : std::span<const uint8_t>(le);
    }
    void Encoder(std::string_view AUtf8, std::vector<uint8_t>& AOctets) const override {
        AOctets.reserve(AOctets.size() + 2 * AUtf8.size());
        for (size_t i = 0; i < AUtf8.size();) {
            char32_t c = LireCodePointUtf8(AUtf8, i);
            if (c >= 0x10000) {
                c -= 0x10000;
                Unite(AOctets, static_cast<char16_t>(0xD800 + (c >> 10)));
                Unite(AOctets, static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
            } else {
                Unite(AOctets, static_cast<char16_t>(c));
            }
        }
    }
    std::string Decoder(std::span<const uint8_t> AOctets) const override {
        std::string r;
        r.reserve(AOctets.size() / 2);
        size_t n = AOctets.size() / 2;
        for (size_t k = 0; k < n; ++k) {
            char32_t u = Lire(AOctets, k);
            if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n) {
                char32_t v = Lire(AOctets, k + 1);
                if (v >= 0xDC00 && v <= 0xDFFF) {
                    AjouterCodePointUtf8(r, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                    ++k;
                    continue;
                }
            }
            AjouterCodePointUtf8(r, u); // a lone surrogate becomes U+FFFD
        }
        if (AOctets.size() % 2)
            AjouterCodePointUtf8(r, 0xFFFD);
        return r;
    }

private:
    void Unite(std::vector<uint8_t>& o, char16_t u) const {
        uint8_t b[2] = {static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)};
        if (FGrosBoutiste)
            std::swap(b[0], b[1]);
        o.insert(o.end(), b, b + 2);
    }
    char32_t Lire(std::span<const uint8_t> o, size_t k) const {
        return FGrosBoutiste ? char32_t(o[2 * k] << 8 | o[2 * k + 1])
                             : char32_t(o[2 * k] | o[2 * k + 1] << 8);
    }
    bool FGrosBoutiste;
};

// Windows-1252: 0x80..0x9F carry typographic characters; the five holes map to the C1 controls.
constexpr std::array<char16_t, 32> Cp1252Haut = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

class TEncodageAnsi final : public TEncodage {
public:
    std::string_view Nom() const noexcept override { return "windows-1252"; }
    std::span<const uint8_t> Preambule() const noexcept override { return {}; }
    void Encoder(std::string_view AUtf8, std::vector<uint8_t>& AOctets) const override {
        AOctets.reserve(AOctets.size() + AUtf8.size());
        for (size_t i = 0; i < AUtf8.size();) {
            char32_t c = LireCodePointUtf8(AUtf8, i);
            AOctets.push_back(VersOctet(c));
        }
    }
    std::string Decoder(std::span<const uint8_t> AOctets) const override {
        std::string r;
        r.reserve(AOctets.size());
        for (uint8_t b : AOctets)
            AjouterCodePointUtf8(r, b >= 0x80 && b < 0xA0 ? Cp1252Haut[b - 0x80] : char32_t(b));
        return r;
    }

private:
    static uint8_t VersOctet(char32_t c) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            return static_cast<uint8_t>(c);
        for (size_t k = 0; k < Cp1252Haut.size(); ++k)
            if (Cp1252Haut[k] == c)
                return static_cast<uint8_t>(0x80 + k);
        return '?';
    }
};

} // namespace

const TEncodage& TEncodage::UTF8() noexcept {
    static const TEncodageUtf8 e;
    return e;
}
const TEncodage& TEncodage::Unicode() noexcept {
    static const TEncodageUtf16 e(false);
    return e;
}
const TEncodage& TEncodage::BigEndianUnicode() noexcept {
    static const TEncodageUtf16 e(true);
    return e;
}
const TEncodage& TEncodage::ANSI() noexcept {
    static const TEncodageAnsi e;
    return e;
}

} // namespace qv
