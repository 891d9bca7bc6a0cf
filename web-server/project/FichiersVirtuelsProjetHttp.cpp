#include "web-server/project/FichiersVirtuelsProjetHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/Traductions.h"
#include "CommunProduits/base/ValeursSimples.h"
#include "web-server/core/GenerationPageHtml.h"
#include "web-server/project/ProtectionCRC.h"

namespace qv {

TImplFichierVirtuelTraductions::TImplFichierVirtuelTraductions(TFonctionCreationBlocTraduction ACreateBloc,
                                                               bool ACacheActif) {
    if (!ACreateBloc)
        return;
    FCache = std::make_unique<TCacheTraductionHttp>(std::move(ACreateBloc));
    FCache->FCacheActif = ACacheActif;
}

std::string TImplFichierVirtuelTraductions::GetContenu(uint32_t ANumeroEspace, const std::string& ANomEspace,
                                                       const TypeEnsemble<std::string>& AListeFichiersJS) {
    if (!FCache)
        return {};
    return FCache->GetContenu(ANumeroEspace, ANomEspace, AListeFichiersJS, ChargerChaine(SCodeLangueDefaut));
}

std::string TImplFichierVirtuelTraductions::GetCRC(uint32_t ANumeroEspace, const std::string& ANomEspace,
                                                   const TypeEnsemble<std::string>& AListeFichiersJS) {
    if (!FCache)
        return {};
    return FCache->GetCRC(ANumeroEspace, ANomEspace, AListeFichiersJS, ChargerChaine(SCodeLangueDefaut));
}

void TImplFichierVirtuelTraductions::ViderCache() {
    if (FCache)
        FCache->ViderCache();
}

TImplFichierVirtuelImagesConnexion::TImplFichierVirtuelImagesConnexion()
    : FService(TSingletonDictionnaireExtensions::Get<IGestionMiseAJourFondsEcranPontrel>(false)) {}

std::string TImplFichierVirtuelImagesConnexion::GetContenu(uint32_t, const std::string&,
                                                           const TypeEnsemble<std::string>&) {
    if (!FService)
        return {};
    std::vector<uint8_t> octets;
    std::string typeMedia;
    if (!FService->LireMedia("objetimagesconnexion", octets, typeMedia))
        return {};
    // Decoded as UTF-8: a malformed sequence becomes U+FFFD, as the client would read it.
    std::string texte = Utf16VersUtf8(Utf8VersUtf16(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size())));
    // The stored text may carry the byte-order mark; the function body must not.
    if (texte.starts_with("\xEF\xBB\xBF"))
        texte.erase(0, 3);
    return "module.exports.imagesConnexion = function (lObjetImageConnexion) {\r\n" + texte + "\r\n}";
}

std::string TImplFichierVirtuelImagesConnexion::GetCRC(uint32_t ANumeroEspace, const std::string& ANomEspace,
                                                       const TypeEnsemble<std::string>& AListeFichiersJS) {
    const std::string texte = GetContenu(ANumeroEspace, ANomEspace, AListeFichiersJS);
    if (texte.empty())
        return {};
    return TProtectionCRCFichierRessource::CalculerCRC32Protege(TMethodesMathematique::Crc32_Old(texte));
}

} // namespace qv
