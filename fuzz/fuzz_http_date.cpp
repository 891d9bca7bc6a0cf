// Arbitrary text read as an RFC 1123 date (If-Modified-Since). Only the conversion error may come
// out; a date that reads is written back and read again to the same second.
#include "CommunProduits/base/Exceptions.h"
#include "web-server/core/UtilitaireConnexionHttp.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>

// In UTC every local time exists once, so that the way back is exact.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    using U = qv::TUtilitaireConnexionHttp;
    const std::string_view texte(reinterpret_cast<const char*>(AData), ATaille);
    qv::TDateTime d;
    try {
        d = U::RFC1123_StrToDate(texte);
    } catch (const qv::EConvertError&) {
        return 0;
    }
    // Years 1 and 9999 may leave the calendar once moved to UTC.
    try {
        const std::string ecrit = U::RFC1123_Date(d);
        if (std::fabs(U::RFC1123_StrToDate(ecrit) - d) * 86400 > 1)
            std::abort();
    } catch (const qv::EConvertError&) {
    }
    return 0;
}
