#include "web-server/project/ConsultationConnexionsHttp.h"

#include "CommunProduits/base/EncodageUrl.h"
#include "CommunProduits/base/TypesMime.h"
#include "web-server/core/EchangeConnexionHttp.h"

#include <filesystem>

namespace qv {

TTraitementRequeteConnexionsEnCours::TTraitementRequeteConnexionsEnCours(
    TRef<IGestionnaireSessionsHttp> AGestionnaireSessions)
    : FGestionnaireSessions(std::move(AGestionnaireSessions)) {
    SetBlocsIpAutorises(BlocsIpBouclage());
}

void TTraitementRequeteConnexionsEnCours::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    AEchange.SetTypeMime("application/xml");
    AEchange.SetTexteReponse(FGestionnaireSessions ? FGestionnaireSessions->GetXmlConnexionsEnCours()
                                                   : std::string());
}

bool TFiltreRequeteFichierRequetes::EstConcernePar(TEchangeConnexionHttp&, const std::string& AUriChemin) {
    return AUriChemin.rfind(CMarqueurRequetesAjax, 0) == 0;
}

TTraitementRequeteConsultationRequetes::TTraitementRequeteConsultationRequetes(std::string ADossierRequetes)
    : FDossierRequetes(std::move(ADossierRequetes)) {}

std::string TTraitementRequeteConsultationRequetes::TypeMimePourExtension(const std::string& AExtension) {
    return AExtension == "json" ? TTypesMIME::C_ApplicationJSON() : std::string("application/xml");
}

std::unique_ptr<TFlux> TTraitementRequeteConsultationRequetes::OuvrirContenu(TEchangeConnexionHttp& AEchange,
                                                                             TDateTime& ADate,
                                                                             std::string& ANomFichier) {
    const std::string relatif = AEchange.GetCheminRelatif();
    const size_t p = relatif.find(CMarqueurRequetesAjax);
    const std::string reste = DecoderTexteUrl(
        p == std::string::npos ? relatif : relatif.substr(p + std::string(CMarqueurRequetesAjax).size()));
    std::error_code ec;
    const std::filesystem::path dossier = std::filesystem::weakly_canonical(FDossierRequetes, ec);
    if (ec || reste.empty())
        return nullptr;
    const std::filesystem::path chemin = std::filesystem::weakly_canonical(dossier / reste, ec);
    // Only a file inside the folder: ".." and links that lead out of it name nothing.
    const auto [fin, _] = std::mismatch(dossier.begin(), dossier.end(), chemin.begin(), chemin.end());
    if (ec || fin != dossier.end() || !std::filesystem::is_regular_file(chemin, ec))
        return nullptr;
    try {
        return OuvrirFichierDisque(AEchange, chemin.string(), ADate, ANomFichier);
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace qv
