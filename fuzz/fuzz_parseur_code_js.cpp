// Script and style text from the source folders: any bytes end in tokens or an EExceptionParsing,
// in both languages and through every minifier step.
#include "web-server/project/OffuscateurJavascript.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    using namespace qv;
    const std::string texte(reinterpret_cast<const char*>(AData), ASize);
    for (auto langage : {TypeLangageOffuscation::TLO_Javascript, TypeLangageOffuscation::TLO_Css}) {
        TOffuscateurJavascript o(langage, nullptr);
        for (TypeOptionsOffuscation options : {0, 0x3F & ~TOO_CommenterZoneDEBUG, TOO_CommenterZoneDEBUG | 1}) {
            try {
                (void)o.OffuscerChaine(texte, "f.js", options, 40);
            } catch (const EExceptionParsing&) {
            }
        }
    }
    return 0;
}
