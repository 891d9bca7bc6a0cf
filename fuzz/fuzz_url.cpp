// Arbitrary text read as a URL. Nothing may come out; a URL that is read and written again reads
// back to the same parts, and a written URL carries no control character.
#include "CommunProduits/security/UrlDecomposee.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    const std::string_view texte(reinterpret_cast<const char*>(AData), ATaille);
    qv::TypeUrlDecomposee url;
    if (!url.TrySetUrlComplete(texte))
        return 0;
    url.AuthentificationBasique();
    std::string ecrite;
    if (!url.TryGetUrlComplete(ecrite))
        return 0;
    for (char c : ecrite)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            std::abort();
    qv::TypeUrlDecomposee relue;
    if (!relue.TrySetUrlComplete(ecrite) || !(relue == url))
        std::abort();
    return 0;
}
