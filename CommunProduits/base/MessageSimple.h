#pragma once
// Messages shown to the user through the simple-message handler that a windowed program registers
// in the process-wide extension dictionary. Without a handler, or off the main thread, nothing is
// shown and the result is 6.
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <string>

namespace qv {

struct IGestionMessageSimple : virtual IInterface {
    QV_INTERFACE("{EA0808FA-1677-44C4-83C8-C5A7B6E6B68E}");
    // AGenre: 0 information, 3 error. AStyle: the buttons (8: one OK button). The result is the
    // button chosen.
    virtual int32_t AfficherMessage(const std::string& ATexte, const std::string& ATitre, uint8_t AGenre,
                                    uint16_t AStyle) = 0;
};

inline constexpr int32_t RESULTAT_MESSAGE_NON_AFFICHE = 6;

int32_t AfficherMessageSimple(const std::string& ATexte, const std::string& ATitre, uint8_t AGenre,
                              uint16_t AStyle);
// No title, kind 3, one OK button.
int32_t MessageErreur(const std::string& ATexte);
// Kind 0, one OK button; an empty ATitre means no title.
int32_t MessageInformation(const std::string& ATexte, const std::string& ATitre = {});

} // namespace qv
