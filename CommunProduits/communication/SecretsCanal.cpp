#include "CommunProduits/communication/SecretsCanal.h"

#include "CommunProduits/base/Threads.h"
#include "CommunProduits/security/Chiffrement.h"
#include "platform/json/Json.h"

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

namespace {

using TRechercheVoisin = bool (*)(const TGuid&, const std::vector<TypeInfoEtapeItineraire>&, TGuid&);

bool TransmettreSecret(TInterlocuteur& AInterlocuteur, const TGuid& ACible, TRechercheVoisin ARecherche,
                       std::span<const uint8_t> ASecret, bool ALever) {
    TGuid voisin;
    if (ACible.EstNul() || !ARecherche(AInterlocuteur.GetIdentifiant(), AInterlocuteur.GetInfoItineraire(ACible), voisin)) {
        if (ALever)
            throw Exception(SCanalAChiffrerNonIdentifie);
        return false;
    }
    AInterlocuteur.TransmettreSecretCanal(AInterlocuteur.GetIdentifiant(), ACible, voisin, ASecret);
    return true;
}

} // namespace

bool GenererSecretCanal(TInterlocuteur& AInterlocuteur, std::vector<uint8_t>& ASecret) {
    std::vector<uint8_t> secret = GenererOctetsSecretCanal();
    if (!TransmettreSecret(AInterlocuteur, AInterlocuteur.GetIdAppelantCourant(), &VoisinCanalDepuisDebut, secret, false))
        return false;
    ASecret = std::move(secret);
    return true;
}

std::vector<uint8_t> ExigerSecretCanal(TInterlocuteur& AInterlocuteur) {
    std::vector<uint8_t> secret = GenererOctetsSecretCanal();
    TransmettreSecret(AInterlocuteur, AInterlocuteur.GetIdAppelantCourant(), &VoisinCanalDepuisDebut, secret, true);
    return secret;
}

bool EffacerSecretCanalAppelant(TInterlocuteur& AInterlocuteur, bool ALever) {
    return TransmettreSecret(AInterlocuteur, AInterlocuteur.GetIdAppelantCourant(), &VoisinCanalDepuisDebut, {}, ALever);
}

bool InstallerSecretCanalOrigine(TInterlocuteur& AInterlocuteur, std::span<const uint8_t> ASecret, bool ALever) {
    return TransmettreSecret(AInterlocuteur, AInterlocuteur.GetIdInterlocuteurOrig(), &VoisinCanalDepuisFin, ASecret,
                             ALever);
}

TRef<IRefJsonObject> InfoProtectionPremiereImage(const std::vector<TypeInfoEtapeItineraire>& AItineraire) {
    for (const TypeInfoEtapeItineraire& e : AItineraire) {
        if (!e.EstInterlocuteur)
            break;
        if (!e.Interlocuteur || !e.Interlocuteur->EstImage())
            continue;
        TRef<IRefJsonObject> info = e.Interlocuteur->GetInfoProtection();
        if (info && info->GetObjet() && info->GetObjet()->Nombre() != 0)
            return info;
    }
    return {};
}

bool ItineraireAvecRoles(const std::vector<TypeInfoEtapeItineraire>& AItineraire, uint32_t ARoles) {
    for (const TypeInfoEtapeItineraire& e : AItineraire)
        if (e.EstInterlocuteur && e.Interlocuteur && (e.Interlocuteur->GetRoles() & ARoles))
            return true;
    return false;
}

} // namespace qv
