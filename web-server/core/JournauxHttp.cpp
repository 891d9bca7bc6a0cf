#include "web-server/core/JournauxHttp.h"

#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/TexteHttp.h"

#include <memory>

namespace qv {

TReceptionDonneesRequeteHttp::TReceptionDonneesRequeteHttp(TEchangeConnexionHttp& AConnexion, bool ACopierCorps)
    : TEvenementConnexion(GEH_DonneesRequete, AConnexion), FTailleCorps(AConnexion.GetCorpsRequete().size()) {
    if (ACopierCorps)
        FPostedDataBuffer = AConnexion.GetCorpsRequete();
}

TEnvoiReponseHttp::TEnvoiReponseHttp(TEchangeConnexionHttp& AConnexion, std::string_view aEntete)
    : TEvenementConnexion(GEH_Reponse, AConnexion), FEntete(MasquerSecretsEntetes(aEntete)) {}

std::string MasquerSecretsEntetes(std::string_view AEntetes) {
    static constexpr std::string_view CSecrets[] = {"cookie", "set-cookie", "authorization", "proxy-authorization",
                                                    "HttpHeaderCookie", "HttpHeaderAuthorization",
                                                    "HttpHeaderProxyAuthorization"};
    std::string r;
    size_t debut = 0;
    while (debut < AEntetes.size()) {
        size_t fin = AEntetes.find('\n', debut);
        fin = fin == std::string_view::npos ? AEntetes.size() : fin + 1;
        std::string_view ligne = AEntetes.substr(debut, fin - debut);
        debut = fin;
        const size_t deuxPoints = ligne.find(':');
        bool secret = false;
        if (deuxPoints != std::string_view::npos) {
            const std::string_view nom = http::Rogner(ligne.substr(0, deuxPoints));
            for (std::string_view s : CSecrets)
                secret = secret || http::EgalSansCasse(nom, s);
        }
        if (!secret) {
            r.append(ligne);
            continue;
        }
        std::string_view finLigne = ligne.ends_with("\r\n") ? "\r\n" : ligne.ends_with("\n") ? "\n" : "";
        r.append(ligne.substr(0, deuxPoints + 1));
        r.append(" ");
        r.append(SValeurEnteteMasquee);
        r.append(finLigne);
    }
    return r;
}

void TGestionnaireJournauxHttp::EnregistrerPuisLibererEvenement(TEvenementHttp* aEvenement) {
    std::unique_ptr<TEvenementHttp> evenement(aEvenement);
    if (!evenement)
        return;
    for (const TRef<IJournalHttp>& j : FJournaux) {
        try {
            if (j->GetNiveau() != 0 && j->AccepteEvenement(*evenement))
                j->EnregistrerEvenement(*evenement);
        } catch (...) {
            // A journal's failure is its own: the exchange and the other journals go on.
        }
    }
}

} // namespace qv
