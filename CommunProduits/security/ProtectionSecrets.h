#pragma once
// The names under which the cryptography code reaches the scrambling of secrets kept in memory
// (the scrambling itself lives in the base library, whose logins and passwords use it).
#include "CommunProduits/base/Offuscation.h"

namespace qv {

inline std::vector<uint8_t> OffusquerChaine(std::string_view ATexte) {
    return OffusquerTexte(ATexte);
}
inline bool TryDesoffusquerChaine(std::span<const uint8_t> AOctets, std::string& ATexte) {
    return TryDesoffusquerTexte(AOctets, ATexte);
}
inline std::string DesoffusquerChaine(std::span<const uint8_t> AOctets) {
    return DesoffusquerTexte(AOctets);
}
inline int32_t CodeModeComparaison(TCompareOptions AMode) noexcept {
    return ModeComparaisonVersCode(AMode);
}
inline TCompareOptions ModeComparaisonDeCode(int32_t ACode) noexcept {
    return CodeVersModeComparaison(ACode);
}

} // namespace qv
