#include "CommunProduits/base/Guid.h"

#include <cstdio>

namespace qv {

std::optional<TGuid> TGuid::TryParse(std::string_view s) {
    try {
        return Parse(s);
    } catch (const char*) {
        return std::nullopt;
    }
}

std::string TGuid::ToString() const {
    char buf[39];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", D1, D2, D3, D4[0], D4[1],
                  D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
    return buf;
}

void TGuid::VersOctets(uint8_t out[16]) const {
    out[0] = static_cast<uint8_t>(D1);
    out[1] = static_cast<uint8_t>(D1 >> 8);
    out[2] = static_cast<uint8_t>(D1 >> 16);
    out[3] = static_cast<uint8_t>(D1 >> 24);
    out[4] = static_cast<uint8_t>(D2);
    out[5] = static_cast<uint8_t>(D2 >> 8);
    out[6] = static_cast<uint8_t>(D3);
    out[7] = static_cast<uint8_t>(D3 >> 8);
    std::memcpy(out + 8, D4, 8);
}

TGuid TGuid::DepuisOctets(const uint8_t in[16]) {
    TGuid g;
    g.D1 = static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
           static_cast<uint32_t>(in[3]) << 24;
    g.D2 = static_cast<uint16_t>(in[4] | in[5] << 8);
    g.D3 = static_cast<uint16_t>(in[6] | in[7] << 8);
    std::memcpy(g.D4, in + 8, 8);
    return g;
}

} // namespace qv
