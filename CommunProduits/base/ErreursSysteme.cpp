#include "CommunProduits/base/ErreursSysteme.h"

#include "CommunProduits/base/Format.h"
#include "platform/systeme/Systeme.h"

namespace qv {

uint32_t DerniereErreurSysteme() noexcept {
    return static_cast<uint32_t>(plateforme::DerniereErreur());
}

uint32_t ErreurSystemeSiEchec(bool AResultat) noexcept {
    return AResultat ? 0 : DerniereErreurSysteme();
}

std::string FormaterErreurSysteme(std::string_view AFormat, uint32_t ACode, std::string_view AFonction) {
    std::string texte = plateforme::TexteErreur(static_cast<int>(ACode));
    return Formater(AFormat, {ACode, texte, AFonction});
}

std::string MessageErreurSysteme(std::string_view AFormatRessource, std::string_view AFonction) {
    return FormaterErreurSysteme(AFormatRessource, DerniereErreurSysteme(), AFonction);
}

Exception CreerExceptionAvecMessage(std::string_view AFormatRessource, uint32_t ACode,
                                    std::string_view AFonction) {
    return Exception(FormaterErreurSysteme(AFormatRessource, ACode, AFonction));
}

Exception CreerExceptionErreurSysteme(std::string_view AFormatRessource, std::string_view AFonction) {
    // Read first: building the message may itself change the last error.
    const uint32_t code = DerniereErreurSysteme();
    return CreerExceptionAvecMessage(AFormatRessource, code, AFonction);
}

} // namespace qv
