// Arbitrary text read back as an enciphered record number by one session's cipher (made once).
// Only EExceptionChiffrementNumeroArticle may come out; a text that is accepted carries a number
// that enciphers again to a text read back to the same number.
#include "CommunProduits/security/ChiffreurNumeroArticle.h"

#include <cstdlib>
#include <string_view>

namespace {

class TClasseFuzz final : public qv::TObjetInterfacable {};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static qv::TRef<qv::IChiffreurNumeroArticle> chiffreur = qv::Creer<qv::TChiffreurNumeroArticle_>(
        qv::Creer<qv::TFournisseurCleExplicite>(std::vector<uint8_t>(16, 1), std::vector<uint8_t>(16, 2)));
    static TClasseFuzz objet;
    const std::string_view texte(reinterpret_cast<const char*>(AData), ATaille);
    uint32_t numero = 0;
    try {
        numero = chiffreur->Dechiffrer(texte, objet);
    } catch (const qv::EExceptionChiffrementNumeroArticle&) {
        return 0;
    }
    if (chiffreur->Dechiffrer(chiffreur->Chiffrer(numero, objet), objet) != numero)
        std::abort();
    return 0;
}
