#include "web-server/project/AdminConfigHttp.h"

#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "platform/http/ServiceHttp.h"

namespace qv {

void TAdminConfigHttp::VerifierLiaisonsCertificatsAveclePort(uint16_t APort) {
    plateforme::TParametresServiceHttp parametres;
    std::string erreur;
    if (!plateforme::ParametresHttpEnVigueur(parametres, erreur))
        throw Exception(erreur);
    bool trouvee = false;
    for (const plateforme::TLiaisonCertificatHttp& l : parametres.Liaisons) {
        // "address:port", the IPv6 address between brackets.
        const size_t p = l.Adresse.rfind(':');
        if (p == std::string::npos || l.Adresse.substr(p + 1) != std::to_string(APort))
            continue;
        trouvee = true;
        std::string adresse = l.Adresse.substr(0, p);
        if (!plateforme::VerifierLiaisonCertificatHttp(l, erreur))
            throw Exception(Formater(SLiaisonInvalide, {adresse, std::to_string(APort), erreur}));
    }
    if (!trouvee)
        throw Exception(Formater(SAucuneLiaisonPourLePort, {static_cast<int>(APort)}));
}

void VerifierLiaisonCertificatPort(uint16_t APort) {
    TAdminConfigHttp admin;
    admin.VerifierLiaisonsCertificatsAveclePort(APort);
}

} // namespace qv
