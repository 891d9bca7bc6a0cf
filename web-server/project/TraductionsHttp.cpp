#include "web-server/project/TraductionsHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ValeursSimples.h"
#include "platform/json/Json.h"
#include "web-server/project/ProtectionCRC.h"

#include <memory>

namespace qv {

void TBlocTraductionRacineHttp::Ajouter(const std::string& AFichier, const std::string& ACle,
                                        const std::string& ATexte) {
    FTextes[MinusculesAscii(AFichier)][ACle] = ATexte;
}

const TCacheTraductionHttp::TCalcul& TCacheTraductionHttp::Calculer(uint32_t AEspace, const std::string& ANomEspace,
                                                                    const TypeEnsemble<std::string>& AListeFichiersJS,
                                                                    const std::string& ALangue) {
    const std::pair<std::string, std::string> cle(std::to_string(AEspace) + ":" + ANomEspace, ALangue);
    if (FCacheActif)
        if (const auto i = FCalculs.find(cle); i != FCalculs.end())
            return i->second;

    ++FNombreConstructions;
    const TBlocTraductionRacineHttp bloc = FCreateBloc ? FCreateBloc() : TBlocTraductionRacineHttp();
    using namespace plateforme;
    TObjetJson racine;
    racine.Ajouter("langue", std::make_unique<TChaineJson>(ALangue));
    auto textes = std::make_unique<TObjetJson>();
    for (const auto& [fichier, cles] : bloc.Textes()) {
        if (!AListeFichiersJS.Contient(fichier))
            continue;
        auto o = std::make_unique<TObjetJson>();
        for (const auto& [c, t] : cles)
            o->Ajouter(c, std::make_unique<TChaineJson>(t));
        textes->Ajouter(fichier, std::move(o));
    }
    racine.Ajouter("textes", std::move(textes));
    TCalcul r;
    r.Contenu = "module.exports = " + TexteJson(racine) + ";";
    r.CRC = TProtectionCRCFichierRessource::CalculerCRC32Protege(TMethodesMathematique::Crc32_Old(r.Contenu));
    if (FCacheActif)
        return FCalculs[cle] = std::move(r);
    FDernier = std::move(r);
    return FDernier;
}

std::string TCacheTraductionHttp::GetContenu(uint32_t AEspace, const std::string& ANomEspace,
                                             const TypeEnsemble<std::string>& AListeFichiersJS,
                                             const std::string& ALangue) {
    return Calculer(AEspace, ANomEspace, AListeFichiersJS, ALangue).Contenu;
}

std::string TCacheTraductionHttp::GetCRC(uint32_t AEspace, const std::string& ANomEspace,
                                         const TypeEnsemble<std::string>& AListeFichiersJS, const std::string& ALangue) {
    return Calculer(AEspace, ANomEspace, AListeFichiersJS, ALangue).CRC;
}

void TCacheTraductionHttp::ViderCache() {
    FCalculs.clear();
}

} // namespace qv
