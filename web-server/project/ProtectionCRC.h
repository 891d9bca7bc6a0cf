#pragma once
// The version tag of a published file or group: not its CRC-32 itself but a digest of it salted
// with one fixed text of the system, so that the tags do not reveal the checksums.
#include <cstdint>
#include <string>

namespace qv {

class TProtectionCRCFichierRessource {
public:
    TProtectionCRCFichierRessource() = delete;

    // SHA-256 of the CRC in decimal followed by the fixed text, 64 upper-case hexadecimal digits.
    static std::string CalculerCRC32Protege(uint32_t ACRC32);
};

} // namespace qv
