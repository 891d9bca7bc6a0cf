#include "web-server/sessions/TraitementsJournauxNavigateur.h"

#include "CommunProduits/base/ObjetJSON.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/sessions/JSONUtilitaire.h"


namespace qv {

void TTraitementRequeteLogClientLeger::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    try {
        const std::unique_ptr<TObjetJson> document = TJSONUtilitaire::Parse(AEchange.GetCorpsRequeteTexte());
        if (!document)
            return;
        uint32_t session = 0;
        std::string message;
        if (!TJSONUtilitaire::GetCardinal(document.get(), "ns", session) ||
            !TJSONUtilitaire::GetStringNative(document.get(), "msg", message))
            return;
        auto ligne = std::make_unique<TJSONObject>();
        ligne->AjouterChaine("message", message).AjouterEntier("session", session);
        FJournal->TracerJSON(std::move(ligne));
    } catch (...) {
        // What a browser posts never fails the route.
    }
}

void TTraitementRequeteLogRapportCSP::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    try {
        const std::string corps = AEchange.GetCorpsRequeteTexte();
        if (corps.size() < 2)
            return;
        const std::unique_ptr<TObjetJson> document = TJSONUtilitaire::Parse(corps);
        if (!document || !document->Trouver("csp-report"))
            return;
        auto ligne = std::make_unique<TJSONObject>();
        for (size_t i = 0; i < document->Nombre(); ++i)
            ligne->AjouterTexteJSON(document->Nom(i), plateforme::TexteJson(document->Valeur(i)));
        FJournal->TracerJSON(std::move(ligne));
    } catch (...) {
    }
}

} // namespace qv
