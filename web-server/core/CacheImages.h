#pragma once
// The program's own pictures as the drawing code sees them: a PNG picture loaded from a named
// resource of the program, the treatment that may recolour it, the application's cache of those
// pictures (registered in the extension dictionary) and the HTML that shows one.
//
//   TQVPngImage* i = cache->GetImage("CocheVerte");          // owned by the cache
//   std::string h = cache->GetHtmlImage("CocheVerte", {}, "Valide", "");
#include "CommunProduits/base/Ensembles.h"
#include "CommunProduits/base/ModulesRessources.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "platform/canvas/Canevas.h"
#include "platform/images/Images.h"

#include <memory>
#include <optional>
#include <string>

namespace qv {

class TQVPngImage;

// A treatment of a picture (a recolouring): it names the resource the treated picture is made from.
struct ITraitementImage : virtual IInterface {
    QV_INTERFACE("{0C6B1D0E-5E3A-4C8F-9B53-2F6E1A7D4C21}");
    virtual std::string GetNomRessourceSource() = 0;
    // Changes the pixels of the whole picture in place.
    virtual void Traiter(plateforme::TImagePixels& AImage) = 0;
};

// The resource kind of the program's PNG pictures, each under its name in upper case.
inline constexpr const char* CGenreRessourceImagePng = "PNG";
// The colour-blind variant of a picture is the resource of this prefix followed by its name.
inline constexpr const char* CPrefixeVarianteDaltonien = "Daltonien";

class TQVPngImage {
public:
    static constexpr const char* NomClasse = "TQVPngImage";

    TQVPngImage() = default;
    explicit TQVPngImage(plateforme::TImagePixels APixels) : FPixels(std::move(APixels)) {}
    TQVPngImage(const TQVPngImage&) = delete;
    TQVPngImage& operator=(const TQVPngImage&) = delete;

    const plateforme::TImagePixels& Pixels() const noexcept { return FPixels; }
    const std::string& NomRessource() const noexcept { return FNomRessource; }
    void SetNomRessource(std::string A) { FNomRessource = std::move(A); }
    const TRef<ITraitementImage>& Traitement() const noexcept { return FTraitement; }
    void SetTraitement(TRef<ITraitementImage> A) { FTraitement = std::move(A); }
    // Applies the attached treatment, if any, over the whole picture.
    void ExecuterTraitement();

private:
    plateforme::TImagePixels FPixels;
    std::string FNomRessource;
    TRef<ITraitementImage> FTraitement;
};

// The colour-blind display mode of the process (off by default).
bool ModeDaltonien() noexcept;
void SetModeDaltonien(bool AActif) noexcept;
// The cache keys of the pictures that have a colour-blind variant; none by default.
void DefinirListeImagesDaltonien(std::optional<TypeEnsemble<std::string>> AListe);
// False when there is no list.
bool EstImageAvecVarianteDaltonien(const std::string& ACle);

// A new picture from the PNG resource of that name (its colour-blind variant when that mode is on
// and the variant exists), the use recorded in the diagnostic image trace; a 20 × 20 red square
// when the resource is missing or no PNG. ARessources null: the program's own.
std::unique_ptr<TQVPngImage> ChargerImagePng(const std::string& ANom, const TRefPaquet& ARessources = {});

// The text made safe for an HTML attribute: escaped, control characters other than tab removed.
std::string EchapperAttributHtml(const std::string& ATexte);
// An image element carrying the picture's PNG bytes in base64; empty for an empty picture.
// AMarges: top, right, bottom and left margins in pixels (all zero: none).
std::string ImageEnBaliseHtml(const TQVPngImage& AImage, const plateforme::TRect& AMarges,
                              const std::string& ATitre, const std::string& AId);

struct IGestionCacheImages : virtual IInterface {
    QV_INTERFACE("{61D38BE1-8361-4210-A72C-F5B20F6DD396}");
    // Loaded on first use and kept by the cache: never freed by the caller, never null.
    virtual TQVPngImage* GetImage(const std::string& AImgRes) = 0;
    virtual std::string GetHtmlImage(const std::string& AImgRes, const plateforme::TRect& AMarges,
                                     const std::string& ATitre, const std::string& AId) = 0;
    // The first treatment registered under a key wins.
    virtual void AjouterTraitement(const std::string& ACle, TRef<ITraitementImage> ATraitement) = 0;
    virtual std::string GetCleImage(const std::string& AImgRes) = 0;
    // Drops the pictures that have a colour-blind variant: the next request loads them again.
    virtual void ViderImagesDaltonien() = 0;
};

// The text that stands for a picture where only text can be shown ("X" for a check mark).
struct IFournisseurTexteRemplacementImage : virtual IInterface {
    QV_INTERFACE("{B268A32E-2232-4E78-A41A-84C91F311B9D}");
    // Empty when the picture has none.
    virtual std::string GetTexteRemplacement(const TQVPngImage* AImage) = 0;
    virtual void SetTexteRemplacement(const std::string& ATexte, const std::string& AImgRes, int32_t AInutilise) = 0;
};

// The pixels of the cached picture; empty when the application has no image cache.
plateforme::TImagePixels GetImageCache(const std::string& ANom);

} // namespace qv
