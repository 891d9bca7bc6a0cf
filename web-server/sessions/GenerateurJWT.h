#pragma once
// Signed JSON web tokens (compact form) with which the server authenticates itself to an outside
// REST service. The last token is cached, scrambled in memory, and rebuilt only when missing,
// when the clock went back, or within five minutes of its expiry.
//
//   TGenerateurJWT g({"JWT", "cle-1", "RS256"}, {"halvane", "service", ""}, {0, 1, 0, 0}, certificat);
//   std::string jeton = (g.JetonValide() ? g.Jeton() : g.GenererJeton()).ValeurEnClair();
#include "CommunProduits/base/Offuscation.h"
#include "CommunProduits/security/Certificats.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace qv {

struct TEnteteJWT {
    std::string Type;        // "typ"
    std::string Identifiant; // "kid"
    std::string Algorithme;  // "alg"
};

struct TRevendicationsJWT {
    std::string Emetteur; // "iss"
    std::string Audience; // "aud", left out when empty
    std::string Sujet;    // "sub", left out when empty
};

struct TValiditeJWT {
    int32_t Jours = 0, Heures = 0, Minutes = 0, Secondes = 0;
    bool EstNulle() const noexcept { return Jours == 0 && Heures == 0 && Minutes == 0 && Secondes == 0; }
};

class TGenerateurJWT {
public:
    // Seconds since 1970 UTC; tests give their own.
    using THorloge = std::function<int64_t()>;
    static constexpr int64_t cMargeRenouvellement = 5 * 60;

    // ASignataire signs with its private key (RSA, SHA-256); a zero validity gives tokens
    // without expiry.
    TGenerateurJWT(TEnteteJWT AEntete, TRevendicationsJWT ARevendications, TValiditeJWT AValidite,
                   TRef<ICertificat> ASignataire, THorloge AHorloge = {});

    // Adds or replaces a private claim; the cached token stays as it is.
    void AffecterRevendication(const std::string& ANom, const std::string& AValeur);
    bool LireRevendication(const std::string& ANom, std::string& AValeur) const;
    bool JetonValide() const;
    // Builds, caches and returns a new token; a signing failure leaves the cached one.
    TypeMotDePasseOffusque GenererJeton();
    const TypeMotDePasseOffusque& Jeton() const noexcept { return FJeton; }

private:
    TEnteteJWT FEntete;
    TRevendicationsJWT FRevendications;
    TValiditeJWT FValidite;
    TRef<ICertificat> FSignataire;
    THorloge FHorloge;
    std::map<std::string, std::string> FRevendicationsPrivees;
    std::optional<int64_t> FExpiration; // none: no expiry
    int64_t FEmission = 0;
    std::string FPartieEntete, FPartieCharge, FPartieSignature;
    TypeMotDePasseOffusque FJeton;
};

} // namespace qv
