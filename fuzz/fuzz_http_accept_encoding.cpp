// Arbitrary text read as an Accept-Encoding header. The list must come out sorted by weight,
// highest first, and name "identity" or "*" somewhere.
#include "web-server/core/UtilitaireConnexionHttp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    const std::string_view entete(reinterpret_cast<const char*>(AData), ATaille);
    const auto liste = qv::TUtilitaireConnexionHttp::GetFormatsCompressionAcceptes(entete);
    for (size_t i = 1; i < liste->Count(); ++i)
        if ((*liste)[i].Poids() > (*liste)[i - 1].Poids())
            std::abort();
    if (!liste->Contient("identity") && !liste->Contient("*"))
        std::abort();
    return 0;
}
