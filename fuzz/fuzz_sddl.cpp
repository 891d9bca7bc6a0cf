// Arbitrary text read as an SDDL text of access rights. Only the descriptor error may come out, and
// the mode it gives never opens more than read and write, nor less than the owner's.
#include "CommunProduits/security/DroitsWindows.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    try {
        qv::TRef<qv::IDroitsWindows> d =
            qv::CreerDroitsWindows(std::string_view(reinterpret_cast<const char*>(AData), ATaille), false);
        const uint32_t mode = d->GetAttributsSecurite()->Mode;
        if ((mode & ~0666u) != 0 || (mode & 0600u) != 0600u)
            std::abort();
    } catch (const qv::Exception&) {
    }
    return 0;
}
