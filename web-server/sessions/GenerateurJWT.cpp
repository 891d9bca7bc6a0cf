#include "web-server/sessions/GenerateurJWT.h"

#include "CommunProduits/security/Chiffrement.h"
#include "CommunProduits/security/Hachage.h"
#include "web-server/sessions/JSONUtilitaire.h"

#include <chrono>
#include <span>

namespace qv {

namespace {

std::string Base64UrlTexte(std::string_view ATexte) {
    return EncoderBase64Url(std::span(reinterpret_cast<const uint8_t*>(ATexte.data()), ATexte.size()));
}

} // namespace

TGenerateurJWT::TGenerateurJWT(TEnteteJWT AEntete, TRevendicationsJWT ARevendications, TValiditeJWT AValidite,
                               TRef<ICertificat> ASignataire, THorloge AHorloge)
    : FEntete(std::move(AEntete)), FRevendications(std::move(ARevendications)), FValidite(AValidite),
      FSignataire(std::move(ASignataire)), FHorloge(std::move(AHorloge)) {
    if (!FHorloge)
        FHorloge = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
}

void TGenerateurJWT::AffecterRevendication(const std::string& ANom, const std::string& AValeur) {
    FRevendicationsPrivees[ANom] = AValeur;
}

bool TGenerateurJWT::LireRevendication(const std::string& ANom, std::string& AValeur) const {
    const auto it = FRevendicationsPrivees.find(ANom);
    AValeur = it == FRevendicationsPrivees.end() ? std::string() : it->second;
    return it != FRevendicationsPrivees.end();
}

bool TGenerateurJWT::JetonValide() const {
    if (FPartieEntete.empty() || FPartieCharge.empty() || FPartieSignature.empty())
        return false;
    const int64_t maintenant = FHorloge();
    if (FEmission > maintenant)
        return false; // the clock went back
    return !FExpiration || maintenant + cMargeRenouvellement <= *FExpiration;
}

TypeMotDePasseOffusque TGenerateurJWT::GenererJeton() {
    const int64_t emission = FHorloge();
    std::optional<int64_t> expiration;

    auto entete = std::make_unique<plateforme::TObjetJson>();
    TJSONUtilitaire::SetString(entete.get(), "alg", FEntete.Algorithme);
    TJSONUtilitaire::SetString(entete.get(), "kid", FEntete.Identifiant);
    TJSONUtilitaire::SetString(entete.get(), "typ", FEntete.Type);

    auto charge = std::make_unique<plateforme::TObjetJson>();
    for (const auto& [nom, valeur] : FRevendicationsPrivees)
        TJSONUtilitaire::SetString(charge.get(), nom, valeur);
    TJSONUtilitaire::SetInt64(charge.get(), "nbf", emission);
    if (!FValidite.EstNulle()) {
        expiration = emission + int64_t(FValidite.Jours) * 86400 + int64_t(FValidite.Heures) * 3600 +
                     int64_t(FValidite.Minutes) * 60 + FValidite.Secondes;
        TJSONUtilitaire::SetInt64(charge.get(), "exp", *expiration);
    }
    TJSONUtilitaire::SetInt64(charge.get(), "iat", emission);
    TJSONUtilitaire::SetString(charge.get(), "iss", FRevendications.Emetteur);
    if (!FRevendications.Audience.empty())
        TJSONUtilitaire::SetString(charge.get(), "aud", FRevendications.Audience);
    if (!FRevendications.Sujet.empty())
        TJSONUtilitaire::SetString(charge.get(), "sub", FRevendications.Sujet);

    const std::string partieEntete = Base64UrlTexte(TJSONUtilitaire::ToStr(entete.get()));
    const std::string partieCharge = Base64UrlTexte(TJSONUtilitaire::ToStr(charge.get()));
    const std::string aSigner = partieEntete + "." + partieCharge;
    // Raises before anything cached changes.
    const std::vector<uint8_t> signature =
        FSignataire->Signer(std::span(reinterpret_cast<const uint8_t*>(aSigner.data()), aSigner.size()), CAlgoSHA256);

    FEmission = emission;
    FExpiration = expiration;
    FPartieEntete = partieEntete;
    FPartieCharge = partieCharge;
    FPartieSignature = EncoderBase64Url(signature);
    FJeton = TypeMotDePasseOffusque::Create(aSigner + "." + FPartieSignature);
    return FJeton;
}

} // namespace qv
