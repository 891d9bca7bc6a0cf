#pragma once
// 128-bit interface and class identifiers, written "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct TGuid {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {};

    // Parses the braced form at compile time when given a literal; throws on a malformed text
    // (a compile error in a constant expression).
    static constexpr TGuid Parse(std::string_view s) {
        if (s.size() != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' || s[19] != '-' ||
            s[24] != '-')
            throw "GUID mal formé";
        TGuid g;
        g.D1 = static_cast<uint32_t>(Hex(s, 1, 8));
        g.D2 = static_cast<uint16_t>(Hex(s, 10, 4));
        g.D3 = static_cast<uint16_t>(Hex(s, 15, 4));
        g.D4[0] = static_cast<uint8_t>(Hex(s, 20, 2));
        g.D4[1] = static_cast<uint8_t>(Hex(s, 22, 2));
        for (int i = 0; i < 6; ++i)
            g.D4[2 + i] = static_cast<uint8_t>(Hex(s, 25 + 2 * i, 2));
        return g;
    }
    // Non-throwing form for texts that come from outside.
    static std::optional<TGuid> TryParse(std::string_view s);

    // Braced upper-case text form.
    std::string ToString() const;
    bool EstNul() const { return *this == TGuid{}; }

    // 16 bytes in memory order (D1..D3 little-endian), the form written into streams.
    void VersOctets(uint8_t out[16]) const;
    static TGuid DepuisOctets(const uint8_t in[16]);

    friend constexpr bool operator==(const TGuid& a, const TGuid& b) {
        if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.D4[i] != b.D4[i])
                return false;
        return true;
    }
    friend constexpr bool operator<(const TGuid& a, const TGuid& b) {
        if (a.D1 != b.D1)
            return a.D1 < b.D1;
        if (a.D2 != b.D2)
            return a.D2 < b.D2;
        if (a.D3 != b.D3)
            return a.D3 < b.D3;
        for (int i = 0; i < 8; ++i)
            if (a.D4[i] != b.D4[i])
                return a.D4[i] < b.D4[i];
        return false;
    }

private:
    static constexpr uint64_t Hex(std::string_view s, size_t pos, size_t n) {
        uint64_t v = 0;
        for (size_t i = pos; i < pos + n; ++i) {
            char c = s[i];
            int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                             : -1;
            if (d < 0)
                throw "GUID mal formé";
            v = v * 16 + static_cast<uint64_t>(d);
        }
        return v;
    }
};

struct TGuidHash {
    size_t operator()(const TGuid& g) const noexcept {
        uint64_t a, b;
        static_assert(sizeof(TGuid) == 16);
        std::memcpy(&a, &g, 8);
        std::memcpy(&b, reinterpret_cast<const char*>(&g) + 8, 8);
        uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2));
        return static_cast<size_t>(h ^ (h >> 31));
    }
};

} // namespace qv

template <> struct std::hash<qv::TGuid> : qv::TGuidHash {};
