// Arbitrary bytes taken as the downloaded file of the mobile application versions. Malformed
// input must end in a qv::Exception: any crash, sanitizer report or other exception is a finding.
#include "web-server/sessions/VersionsApplicationMobile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string_view texte(reinterpret_cast<const char*>(AData), ASize);
    for (qv::TypeProduitVantrel produit : {qv::pvKalendra, qv::pvRavelle}) {
        qv::typeVersionApplicationMobile versions;
        try {
            qv::LireVersionsApplicationMobile(texte, produit, versions);
        } catch (const qv::Exception&) {
        }
    }
    return 0;
}
