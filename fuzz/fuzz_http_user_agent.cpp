// Arbitrary text read as a User-Agent header. Only a record may come out: any crash, sanitizer
// report or failed search is a finding; the record keeps the header and a version of three
// numbers or the one-number 0.
#include "web-server/core/UserAgent.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    const std::string_view entete(reinterpret_cast<const char*>(AData), ATaille);
    const qv::TypeUserAgent ua = qv::TUtilitaireUserAgent::GetUserAgent(entete);
    if (ua.UserAgentString != entete)
        std::abort();
    const size_t n = ua.VersionNavigateur.Numeros.size();
    if (n != 3 && !(n == 1 && ua.VersionNavigateur.Numeros[0] == 0))
        std::abort();
    (void)qv::TUtilitaireUserAgent::GetNavigateur(ua);
    (void)qv::_THttpNavigateur().EstCompatible(ua, qv::ce_Espace);
    return 0;
}
