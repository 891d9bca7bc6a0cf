#pragma once
// The TLS bindings of the HTTP service, as the publication settings check them before a secure
// publication starts.
#include <cstdint>
#include <string>

namespace qv {

inline constexpr const char* SLiaisonInvalide = "La liaison pour %0:s:%1:s est invalide : %2:s";
inline constexpr const char* SAucuneLiaisonPourLePort =
    "Aucune liaison avec un certificat n'a été définie pour le port %d.";

class TAdminConfigHttp {
public:
    // Reads the service's settings in force (raises when they cannot be read), then checks the
    // certificate of every binding of the port: SLiaisonInvalide for the first one that cannot
    // serve, SAucuneLiaisonPourLePort when the port has none.
    void VerifierLiaisonsCertificatsAveclePort(uint16_t APort);
};

// A TAdminConfigHttp's check of the port; its exceptions go on to the caller.
void VerifierLiaisonCertificatPort(uint16_t APort);

} // namespace qv
