#include "web-server/sessions/TraitementsFichiersUrlPublique.h"

#include "CommunProduits/base/DateHeure.h"
#include "web-server/core/EchangeConnexionHttp.h"

#include <chrono>

namespace qv {

namespace {

TDateTime MaintenantUtc() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return CJour1970 + static_cast<double>(ms) / CMillisecondesParJour;
}

} // namespace

bool TFiltreRequeteFichierUrlPubliqueCP::EstConcernePar(TEchangeConnexionHttp&, const std::string& AUriChemin) {
    return TUrlPublique::EstCheminFichierUrlPublique(AUriChemin);
}

void TTraitementRequeteFichierUrlPubliqueCP::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    TypeReponseFichierUrlPublique r = FService.Repondre(*FSource, AEchange.GetParametreRequete("param"));
    if (r.Statut != 200) {
        AEchange.RepondreStatut(static_cast<uint16_t>(r.Statut), "");
        return;
    }
    const double jours = static_cast<double>(CDureeCacheFichierUrlPubliqueSecondes) / 86400;
    AEchange.SetCacheDuree(jours);
    AEchange.SetExpiration(MaintenantUtc() + jours);
    AEchange.SetCorpsReponse(std::move(r.Contenu), "image/png");
}

bool TTraitementRequeteMAJServeur::VerifierRequete(TEchangeConnexionHttp& AEchange) {
    if (!FEtat->EstActif() || FEtat->EstMajImminente()) {
        AEchange.RepondreStatut(503, "");
        return false;
    }
    return TTraitementRequeteHttp::VerifierRequete(AEchange);
}

} // namespace qv
