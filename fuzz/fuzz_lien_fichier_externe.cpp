// Arbitrary text read as the path of an external-file link: the route's filter, the token taken
// from the path and, for a workspace link, the token deciphered with the partners' key and read
// as the record's JSON. Nothing may come out but the decipherment's own errors.
#include "CommunProduits/security/CryptageInternet.h"
#include "mail-merge/TraitementRequeteFichiersExternes.h"
#include "web-server/sessions/EnveloppeEchange.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    const std::string chemin(reinterpret_cast<const char*>(AData), ATaille);
    bool ent = false;
    const std::string jeton = qv::TTraitementRequeteFichiersExternes::Jeton(chemin, ent);
    // The token lies inside the path, "/" never in it.
    if (jeton.size() > chemin.size() || jeton.find('/') != std::string::npos)
        std::abort();
    if (!ent)
        return 0;
    try {
        const std::string clair = qv::TCryptageInternet::FluxDecrypteStringENT(jeton);
        (void)qv::LireObjetJsonEchange(clair, 8);
    } catch (const qv::Exception&) {
    }
    return 0;
}
