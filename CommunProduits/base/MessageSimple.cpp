#include "CommunProduits/base/MessageSimple.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/DictionnaireExtensions.h"

namespace qv {

int32_t AfficherMessageSimple(const std::string& ATexte, const std::string& ATitre, uint8_t AGenre,
                              uint16_t AStyle) {
    // The process-wide dictionary belongs to the main thread: other threads must not even look.
    if (!TFileTravauxThreadPrincipal::EstThreadPrincipal())
        return RESULTAT_MESSAGE_NON_AFFICHE;
    auto gestion = TSingletonDictionnaireExtensions::Get<IGestionMessageSimple>(true);
    if (!gestion)
        return RESULTAT_MESSAGE_NON_AFFICHE;
    return gestion->AfficherMessage(ATexte, ATitre, AGenre, AStyle);
}

int32_t MessageErreur(const std::string& ATexte) {
    return AfficherMessageSimple(ATexte, {}, 3, 8);
}

int32_t MessageInformation(const std::string& ATexte, const std::string& ATitre) {
    return AfficherMessageSimple(ATexte, ATitre, 0, 8);
}

} // namespace qv
