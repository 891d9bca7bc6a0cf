// An arbitrary source text given its protected block: the block is set once (the text around it
// kept), and setting it again finds it unchanged.
#include "web-server/core/PartieProtegeeHttp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    using G = qv::TGenerationPartieProtegeeHttp;
    if (ATaille == 0)
        return 0;
    const bool scss = AData[0] & 1;
    const std::string_view texte(reinterpret_cast<const char*>(AData) + 1, ATaille - 1);
    const std::string_view contenu = "enum T {\r\n  a = 0\r\n}";
    std::string premier, second;
    if (!G::Reecrire(texte, contenu, scss, premier))
        premier = std::string(texte);
    if (G::Reecrire(premier, contenu, scss, second))
        std::abort();
    return 0;
}
