#pragma once
// The application's cache of the program's own pictures: each loaded once per key (and, in the
// language-qualified key mode, per interface language), treated, kept for the application's life,
// written into HTML by its resource name, and given a replacement text where one is registered.
// Main thread only: nothing here is locked.
#include "CommunProduits/base/ModulesRessources.h"
#include "CommunProduits/base/Traductions.h"
#include "web-server/core/CacheImages.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace qv {

QV_CHAINE_RESSOURCE(GestionCacheImages, SCouleur, "Couleur");

// The key mode of the application's cache: keys carry the interface language.
inline constexpr uint8_t CModeCleImageLangue = 1;

class TGestionCacheImages
    : public TImplemente<TObjetInterfacable, IGestionCacheImages, IFournisseurTexteRemplacementImage> {
public:
    // ARessources: where the pictures are read (null: the program's own).
    TGestionCacheImages(uint8_t AModeCle, bool AImagesEnLigne, TRefPaquet ARessources = {});
    ~TGestionCacheImages() override;

    TQVPngImage* GetImage(const std::string& AImgRes) override;
    std::string GetHtmlImage(const std::string& AImgRes, const plateforme::TRect& AMarges, const std::string& ATitre,
                             const std::string& AId) override;
    void AjouterTraitement(const std::string& ACle, TRef<ITraitementImage> ATraitement) override;
    // "TQVPngImage-#" and the name.
    std::string GetCleImage(const std::string& AImgRes) override;
    void ViderImagesDaltonien() override;

    std::string GetTexteRemplacement(const TQVPngImage* AImage) override;
    // A picture cached before its text is registered gets the text only once loaded again.
    void SetTexteRemplacement(const std::string& ATexte, const std::string& AImgRes, int32_t AInutilise) override;

    // The key under which a picture is cached: the key, followed in the language mode by "-L" and
    // the interface language's identifier.
    std::string CleCache(const std::string& ACle) const;

private:
    uint8_t FModeCle;
    std::map<std::string, std::unique_ptr<TQVPngImage>> FCache;
    std::map<std::string, TRef<ITraitementImage>> FTraitements;
    std::map<std::string, std::string> FTextesRemplacement;
    std::map<const TQVPngImage*, std::string> FClesImages;
    bool FImagesEnLigne;
    TRefPaquet FRessources;
};

} // namespace qv
