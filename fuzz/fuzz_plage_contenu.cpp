// The Content-Range of an upload slice and the client's file name: any bytes give a range of
// non-negative numbers, no range, or std::out_of_range; the name never keeps a separator.
#include "web-server/sessions/UploadFichiersSession.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string_view texte(reinterpret_cast<const char*>(AData), ASize);
    int64_t debut = -1, fin = -1, total = -1;
    try {
        if (qv::LirePlageContenu(texte, debut, fin, total) && (debut < 0 || fin < 0 || total < 0))
            __builtin_trap();
    } catch (const std::out_of_range&) {
    }
    if (qv::NomFichierSansChemin(texte).find_first_of("/\\") != std::string::npos)
        __builtin_trap();
    return 0;
}
