#include "web-server/core/CacheImages.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Langues.h"
#include "CommunProduits/base/Traces.h"
#include "web-server/core/TexteHttp.h"

#include <atomic>
#include <mutex>

namespace qv {

namespace {

std::atomic<bool> GModeDaltonien{false};
std::mutex GVerrouListeDaltonien;
std::optional<TypeEnsemble<std::string>> GListeDaltonien;

TRefPaquet RessourcesDuProgramme() {
    const auto modules = ModulesProgramme().Modules();
    return modules.empty() ? TPaquetRessources::Vide() : modules.front()->Ressources();
}

// Null when the resource is missing or holds no PNG picture.
std::unique_ptr<TQVPngImage> DecoderRessourcePng(const TPaquetRessources& ARessources, const std::string& ANom) {
    std::string nom = ANom;
    for (char& c : nom)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    const auto octets = ARessources.Chercher(CGenreRessourceImagePng, nom);
    if (!octets || plateforme::ReconnaitreFormat(*octets) != plateforme::TypeFormatFichierImage::Png)
        return nullptr;
    try {
        return std::make_unique<TQVPngImage>(plateforme::DecoderImage(*octets));
    } catch (const plateforme::EImage&) {
        return nullptr;
    }
}

} // namespace

void TQVPngImage::ExecuterTraitement() {
    if (FTraitement && !FPixels.EstVide())
        FTraitement->Traiter(FPixels);
}

bool ModeDaltonien() noexcept {
    return GModeDaltonien.load();
}

void SetModeDaltonien(bool AActif) noexcept {
    GModeDaltonien.store(AActif);
}

void DefinirListeImagesDaltonien(std::optional<TypeEnsemble<std::string>> AListe) {
    std::lock_guard<std::mutex> verrou(GVerrouListeDaltonien);
    GListeDaltonien = std::move(AListe);
}

bool EstImageAvecVarianteDaltonien(const std::string& ACle) {
    std::lock_guard<std::mutex> verrou(GVerrouListeDaltonien);
    return GListeDaltonien && GListeDaltonien->Contient(ACle);
}

std::unique_ptr<TQVPngImage> ChargerImagePng(const std::string& ANom, const TRefPaquet& ARessources) {
    const TRefPaquet ressources = ARessources ? ARessources : RessourcesDuProgramme();
    std::unique_ptr<TQVPngImage> r;
    if (ModeDaltonien())
        r = DecoderRessourcePng(*ressources, CPrefixeVarianteDaltonien + ANom);
    if (!r)
        r = DecoderRessourcePng(*ressources, ANom);
    TDebuggerListeImage::TraceImgRessource(ANom);
    if (!r) {
        plateforme::TImagePixels rouge(20, 20);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                rouge.SetPixel(x, y, 0xFFFF0000);
        r = std::make_unique<TQVPngImage>(std::move(rouge));
    }
    return r;
}

std::string EchapperAttributHtml(const std::string& ATexte) {
    std::string r;
    r.reserve(ATexte.size());
    for (char c : ATexte)
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
            r += c;
    return http::RemplacerTout(http::Html(r), "'", "&#39;");
}

std::string ImageEnBaliseHtml(const TQVPngImage& AImage, const plateforme::TRect& AMarges, const std::string& ATitre,
                              const std::string& AId) {
    if (AImage.Pixels().Largeur() == 0 || AImage.Pixels().Hauteur() == 0)
        return {};
    const std::vector<uint8_t> png = plateforme::EncoderPng(AImage.Pixels());
    std::string r = "<img ";
    if (!AId.empty())
        r += "id=\"" + EchapperAttributHtml(AId) + "\" ";
    if (!ATitre.empty())
        r += "title=\"" + EchapperAttributHtml(ATitre) + "\" ";
    if (AMarges != plateforme::TRect{})
        r += Formater("style=\"margin: %dpx %dpx %dpx %dpx;\" ", {AMarges.Top, AMarges.Right, AMarges.Bottom, AMarges.Left});
    r += "src=\"data:image/png;base64," + EncoderBase64(png, false) + "\"/>";
    return r;
}

plateforme::TImagePixels GetImageCache(const std::string& ANom) {
    TRef<IGestionCacheImages> cache = TSingletonDictionnaireExtensions::Get<IGestionCacheImages>(true);
    if (!cache)
        return {};
    const TQVPngImage* image = cache->GetImage(ANom);
    return image ? image->Pixels() : plateforme::TImagePixels();
}

} // namespace qv
