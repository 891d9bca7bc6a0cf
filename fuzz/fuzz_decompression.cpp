// Arbitrary bytes decompressed in every form, with a small output limit. Only the compression
// errors may come out: any crash, sanitizer report, hang or output past the limit is a finding.
// Whatever decompresses compresses and decompresses back to the same bytes.
#include "CommunProduits/base/Compression.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    constexpr size_t CLimite = 1 << 20;
    // 9: any other number, zlib's window bits 0.
    for (int32_t format : {int32_t{qv::fcDeflateBrut}, int32_t{qv::fcZlib}, int32_t{qv::fcGzip},
                           int32_t{qv::fcAutomatique}, int32_t{9}}) {
        std::vector<uint8_t> octets(AData, AData + ATaille);
        try {
            qv::DecompresserOctets(octets, format, CLimite);
        } catch (const qv::EErreurCompression&) {
            continue;
        }
        if (octets.size() > CLimite)
            std::abort();
        const int32_t formeEcriture = format == qv::fcAutomatique || format == 9 ? qv::fcZlib : format;
        std::vector<uint8_t> copie = octets;
        qv::CompresserOctets(copie, formeEcriture);
        qv::DecompresserOctets(copie, formeEcriture, CLimite);
        if (copie != octets)
            std::abort();
    }
    return 0;
}
