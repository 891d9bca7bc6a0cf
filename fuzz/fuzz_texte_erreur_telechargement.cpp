// The failure text of a download answer: arbitrary body bytes, read as UTF-8 or Windows-1252 as the
// content type says. The text is always valid UTF-8 and starts with the status text.
#include "CommunProduits/base/EncodageTexte.h"
#include "web-server/core/MiseAJourFichiers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    if (ATaille == 0)
        return 0;
    // The first byte chooses the content type.
    const char* type = (AData[0] & 1) ? "text/plain; charset=utf-8" : "text/html";
    const std::vector<uint8_t> corps(AData + 1, AData + ATaille);
    const std::string texte = qv::TThreadMiseAjourFichiers::TexteErreurReponse("404", "Not Found", type, corps);
    if (!qv::EstUtf8Valide(texte) || texte.rfind("Not Found", 0) != 0)
        std::abort();
    return 0;
}
