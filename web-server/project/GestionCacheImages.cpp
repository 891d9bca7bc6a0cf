#include "web-server/project/GestionCacheImages.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Traces.h"
#include "web-server/core/GenerationPageHtml.h"

#include <vector>

namespace qv {

TGestionCacheImages::TGestionCacheImages(uint8_t AModeCle, bool AImagesEnLigne, TRefPaquet ARessources)
    : FModeCle(AModeCle), FImagesEnLigne(AImagesEnLigne), FRessources(std::move(ARessources)) {
    const struct {
        const char* Nom;
        std::string Texte;
    } textes[] = {
        {"CocheVerte", "X"},
        {"CocheGrise", "(X)"},
        {"CocheCroixRouge", "X"},
        {"CocheCroixGrise", "(X)"},
        {"cocheskinee", "X"},
        {"CocheAbsencePersonnalisee", "(X)"},
        {"PaletteDesCouleurs", ChargerChaine(SCouleur)},
    };
    for (const auto& t : textes)
        FTextesRemplacement[GetCleImage(t.Nom)] = t.Texte;
}

TGestionCacheImages::~TGestionCacheImages() {
    FTextesRemplacement.clear();
    FClesImages.clear();
    FCache.clear();
    FTraitements.clear();
}

std::string TGestionCacheImages::GetCleImage(const std::string& AImgRes) {
    return Formater("%s-#%s", {TQVPngImage::NomClasse, AImgRes});
}

std::string TGestionCacheImages::CleCache(const std::string& ACle) const {
    if (FModeCle != CModeCleImageLangue)
        return ACle;
    return Formater("%s-L%s", {ACle, ChargerChaine(SIdLangueDefaut)});
}

TQVPngImage* TGestionCacheImages::GetImage(const std::string& AImgRes) {
    const std::string cle = GetCleImage(AImgRes);
    const std::string cleCache = CleCache(cle);
    if (const auto c = FCache.find(cleCache); c != FCache.end()) {
        TDebuggerListeImage::TraceImgRessource(AImgRes);
        return c->second.get();
    }
    auto t = FTraitements.find(cle);
    if (t == FTraitements.end() && FModeCle == CModeCleImageLangue)
        t = FTraitements.find(cleCache);
    std::unique_ptr<TQVPngImage> image;
    if (t != FTraitements.end()) {
        image = ChargerImagePng(t->second->GetNomRessourceSource(), FRessources);
        image->SetTraitement(t->second);
        image->SetNomRessource(AImgRes);
        image->ExecuterTraitement();
    } else {
        image = ChargerImagePng(AImgRes, FRessources);
    }
    TQVPngImage* r = image.get();
    FCache[cleCache] = std::move(image);
    if (FTextesRemplacement.contains(cle))
        FClesImages[r] = cle;
    return r;
}

std::string TGestionCacheImages::GetHtmlImage(const std::string& AImgRes, const plateforme::TRect& AMarges,
                                              const std::string& ATitre, const std::string& AId) {
    if (FImagesEnLigne)
        return ImageEnBaliseHtml(*GetImage(AImgRes), AMarges, ATitre, AId);
    const std::string id = AId.empty() ? std::string() : Formater("id=\"%s\" ", {AId});
    const std::string titre =
        ATitre.empty() ? std::string() : Formater("title=\"%s\" ", {EchapperAttributHtml(ATitre)});
    const std::string style =
        AMarges == plateforme::TRect{}
            ? std::string()
            : Formater("style=\"%s: %dpx %dpx %dpx %dpx;\" ",
                       {"margin", AMarges.Top, AMarges.Right, AMarges.Bottom, AMarges.Left});
    return Formater("<img %s%s%s %s=\"%s\"/>", {id, titre, style, "resourceid", AImgRes});
}

void TGestionCacheImages::AjouterTraitement(const std::string& ACle, TRef<ITraitementImage> ATraitement) {
    if (!ATraitement)
        return;
    FTraitements.try_emplace(ACle, std::move(ATraitement));
}

void TGestionCacheImages::ViderImagesDaltonien() {
    std::vector<std::string> cles;
    for (const auto& [cle, image] : FCache)
        if (EstImageAvecVarianteDaltonien(cle))
            cles.push_back(cle);
    for (const std::string& cle : cles) {
        const auto c = FCache.find(cle);
        FClesImages.erase(c->second.get());
        FCache.erase(c);
    }
}

std::string TGestionCacheImages::GetTexteRemplacement(const TQVPngImage* AImage) {
    const auto c = FClesImages.find(AImage);
    if (c == FClesImages.end())
        return {};
    const auto t = FTextesRemplacement.find(c->second);
    return t == FTextesRemplacement.end() ? std::string() : t->second;
}

void TGestionCacheImages::SetTexteRemplacement(const std::string& ATexte, const std::string& AImgRes, int32_t) {
    FTextesRemplacement[GetCleImage(AImgRes)] = ATexte;
}

} // namespace qv
