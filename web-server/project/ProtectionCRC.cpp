#include "web-server/project/ProtectionCRC.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/security/Hachage.h"

namespace qv {

namespace {
// Shared by every place that computes a tag: the same CRC must give the same URL everywhere.
constexpr const char* CTexteProtection = "5d0c8e47-a2f3-4b19-9c6e-81f7b03d2a64";
} // namespace

std::string TProtectionCRCFichierRessource::CalculerCRC32Protege(uint32_t ACRC32) {
    const std::vector<uint8_t> empreinte = HacherChaineSHA256(std::to_string(ACRC32) + CTexteProtection);
    return OctetsVersHexa(empreinte, true);
}

} // namespace qv
