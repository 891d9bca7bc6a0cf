#pragma once
// Padding is all that tells a wrong key or damaged bytes at decryption: about one try in 256
// passes it and gives bytes that mean nothing instead of a refusal. A refusal is therefore
// judged over several tries on independent values, never on one.
#include "CommunProduits/security/Chiffrement.h"

#include <functional>
#include <optional>

namespace qv::essai {

inline constexpr int CEssaisRefus = 8;

// What ADechiffrer gives, or nothing when it is refused with EExceptionChiffrement.
template <class TFonction>
auto ResultatOuRefus(TFonction&& ADechiffrer) -> std::optional<decltype(ADechiffrer())> {
    try {
        return ADechiffrer();
    } catch (const EExceptionChiffrement&) {
        return std::nullopt;
    }
}

// How many of CEssaisRefus tries, AEssai(i) each, are refused. A refusal missing by chance in all
// but half of them happens about once in 10^10 runs.
inline int NombreRefus(const std::function<bool(int)>& AEssaiRefuse) {
    int refus = 0;
    for (int i = 0; i < CEssaisRefus; ++i)
        refus += AEssaiRefuse(i) ? 1 : 0;
    return refus;
}

} // namespace qv::essai
