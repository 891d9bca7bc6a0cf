#include "CommunProduits/communication/SecretsCanal.h"

#include "CommunProduits/security/Chiffrement.h"

namespace qv {

bool VoisinCanalDepuisDebut(const TGuid& AIdPropre, const std::vector<TypeInfoEtapeItineraire>& AItineraire,
                            TGuid& AVoisin) {
    const size_t n = AItineraire.size();
    if (n < 2)
        return false;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (AItineraire[i].EstInterlocuteur)
            continue;
        if (AItineraire[i + 1].EstInterlocuteur)
            return false;
        if (i == n - 2) {
            AVoisin = AIdPropre;
            return true;
        }
        if (!AItineraire[i + 2].EstInterlocuteur)
            return false;
        AVoisin = AItineraire[i + 2].IDInterlocuteur;
        return true;
    }
    return false;
}

bool VoisinCanalDepuisFin(const TGuid& AIdPropre, const std::vector<TypeInfoEtapeItineraire>& AItineraire,
                          TGuid& AVoisin) {
    const size_t n = AItineraire.size();
    if (n < 2)
        return false;
    for (size_t a = n - 1; a >= 1; --a) {
        if (AItineraire[a].EstInterlocuteur)
            continue;
        if (AItineraire[a - 1].EstInterlocuteur)
            return false;
        if (a == n - 1) {
            AVoisin = AIdPropre;
            return true;
        }
        if (!AItineraire[a + 1].EstInterlocuteur)
            return false;
        AVoisin = AItineraire[a + 1].IDInterlocuteur;
        return true;
    }
    return false;
}

std::vector<uint8_t> GenererOctetsSecretCanal() {
    std::vector<uint8_t> secret(cTailleSecretCanal);
    RemplirOctetsAleatoires(secret.data(), secret.size());
    return secret;
}

} // namespace qv
