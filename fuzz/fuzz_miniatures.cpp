// Images stored as external files: any bytes end in a thumbnail or an error message, never a crash.
#include "web-server/project/Miniatures.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    using namespace qv;
    plateforme::TLimitesImage limites;
    limites.LargeurMax = 2048;
    limites.HauteurMax = 2048;
    limites.PixelsMax = 1024 * 1024;
    const TypeResultatFabrication r =
        FabriquerMiniature({1, TypeGenreMiniature::GM_100, std::vector<uint8_t>(AData, AData + ASize)}, limites);
    if (r.MessageException.empty() == r.ContenuMiniature.empty())
        __builtin_trap();
    return 0;
}
