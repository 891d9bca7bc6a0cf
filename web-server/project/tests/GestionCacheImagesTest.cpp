#include "web-server/project/GestionCacheImages.h"

#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/base/Traces.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::plateforme;

namespace {

TImagePixels Uni(int32_t ACote, uint32_t ACouleur) {
    TImagePixels p(ACote, ACote);
    for (int32_t y = 0; y < ACote; ++y)
        for (int32_t x = 0; x < ACote; ++x)
            p.SetPixel(x, y, ACouleur);
    return p;
}

// The program's pictures of these tests: green 4 × 4 check marks, a blue colour-blind variant,
// and a resource that holds no PNG.
TRefPaquet Ressources() {
    std::vector<TPaquetRessources::TEntree> e;
    auto png = [&](const char* ANom, const TImagePixels& AImage) {
        e.push_back({CGenreRessourceImagePng, ANom, 0, EncoderPng(AImage)});
    };
    png("COCHEVERTE", Uni(4, 0xFF00FF00));
    png("COCHEGRISE", Uni(4, 0xFF808080));
    png("DALTONIENCOCHEVERTE", Uni(4, 0xFF0000FF));
    png("SOURCE", Uni(3, 0xFF101010));
    e.push_back({CGenreRessourceImagePng, "PASUNPNG", 0, {'G', 'I', 'F', '8'}});
    return TPaquetRessources::DepuisOctets(TPaquetRessources::Empaqueter(std::move(e)));
}

class TInversion : public TImplemente<TObjetInterfacable, ITraitementImage> {
public:
    explicit TInversion(std::string ASource) : FSource(std::move(ASource)) {}
    std::string GetNomRessourceSource() override { return FSource; }
    void Traiter(TImagePixels& AImage) override {
        ++Appels;
        for (int32_t y = 0; y < AImage.Hauteur(); ++y)
            for (int32_t x = 0; x < AImage.Largeur(); ++x)
                AImage.SetPixel(x, y, AImage.Pixel(x, y) ^ 0x00FFFFFFu);
    }
    int Appels = 0;

private:
    std::string FSource;
};

class CacheImages : public ::testing::Test {
protected:
    void TearDown() override {
        SetModeDaltonien(false);
        DefinirListeImagesDaltonien(std::nullopt);
    }
    TRef<TGestionCacheImages> Cache = Creer<TGestionCacheImages>(CModeCleImageLangue, false, Ressources());
};

} // namespace

TEST_F(CacheImages, UneImageParCleEtLangue) {
    EXPECT_EQ(Cache->GetCleImage("CocheVerte"), "TQVPngImage-#CocheVerte");
    EXPECT_EQ(Cache->CleCache(Cache->GetCleImage("CocheVerte")), "TQVPngImage-#CocheVerte-L1036");
    TQVPngImage* a = Cache->GetImage("CocheVerte");
    // A use served from the cache is recorded too.
    OptionsLibrairies.EspionStructureVantrel = true;
    EXPECT_EQ(a, Cache->GetImage("CocheVerte"));
    OptionsLibrairies.EspionStructureVantrel = false;
    EXPECT_EQ(a->Pixels(), Uni(4, 0xFF00FF00));
    EXPECT_TRUE(TDebuggerListeImage::Inventaire(TDebuggerListeImage::dtPng).Contient("CocheVerte"));

    auto simple = Creer<TGestionCacheImages>(0, false, Ressources());
    EXPECT_EQ(simple->CleCache("TQVPngImage-#CocheVerte"), "TQVPngImage-#CocheVerte");
}

TEST_F(CacheImages, RessourceAbsenteOuIlliseCarreRougeMisEnCache) {
    for (const char* nom : {"Inconnue", "PasUnPng"}) {
        TQVPngImage* i = Cache->GetImage(nom);
        EXPECT_EQ(i->Pixels(), Uni(20, 0xFFFF0000)) << nom;
        EXPECT_EQ(i, Cache->GetImage(nom)) << nom;
    }
}

TEST_F(CacheImages, TraitementPremierEnregistreUneFoisParCle) {
    auto premier = Creer<TInversion>("Source");
    auto second = Creer<TInversion>("CocheGrise");
    Cache->AjouterTraitement(Cache->GetCleImage("Traitee"), premier);
    Cache->AjouterTraitement(Cache->GetCleImage("Traitee"), second);
    TQVPngImage* i = Cache->GetImage("Traitee");
    EXPECT_EQ(i->Pixels(), Uni(3, 0xFFEFEFEF)); // the first treatment's source, inverted
    EXPECT_EQ(i->NomRessource(), "Traitee");
    EXPECT_EQ(i->Traitement().Get(), premier.Get());
    EXPECT_EQ(Cache->GetImage("Traitee"), i);
    EXPECT_EQ(premier->Appels, 1);
    EXPECT_EQ(second->Appels, 0);

    // A treatment of one language only, registered under the language-qualified key.
    auto langue = Creer<TInversion>("CocheVerte");
    Cache->AjouterTraitement(Cache->CleCache(Cache->GetCleImage("Locale")), langue);
    EXPECT_EQ(Cache->GetImage("Locale")->Pixels(), Uni(4, 0xFFFF00FF));
}

TEST_F(CacheImages, TextesDeRemplacement) {
    auto* fournisseur = static_cast<IFournisseurTexteRemplacementImage*>(Cache.Get());
    EXPECT_EQ(fournisseur->GetTexteRemplacement(Cache->GetImage("CocheGrise")), "(X)");
    EXPECT_EQ(fournisseur->GetTexteRemplacement(Cache->GetImage("CocheVerte")), "X");
    EXPECT_EQ(fournisseur->GetTexteRemplacement(Cache->GetImage("PaletteDesCouleurs")), "Couleur");
    EXPECT_EQ(fournisseur->GetTexteRemplacement(Cache->GetImage("Source")), "");
    EXPECT_EQ(fournisseur->GetTexteRemplacement(nullptr), "");

    // Registered after the picture was cached: no text until it is loaded again.
    fournisseur->SetTexteRemplacement("S", "Source", 0);
    EXPECT_EQ(fournisseur->GetTexteRemplacement(Cache->GetImage("Source")), "");
    // Replacing a text reaches a picture already mapped.
    fournisseur->SetTexteRemplacement("V", "CocheVerte", 0);
    EXPECT_EQ(fournisseur->GetTexteRemplacement(Cache->GetImage("CocheVerte")), "V");
}

TEST_F(CacheImages, HtmlParNomDeRessource) {
    struct Cas {
        TRect marges;
        const char* titre;
        const char* id;
        const char* html;
    };
    const Cas cas[] = {
        {{}, "", "", "<img  resourceid=\"CocheVerte\"/>"},
        {{4, 1, 2, 3}, "Validé \"oui\" & <non>", "c1",
         "<img id=\"c1\" title=\"Validé &quot;oui&quot; &amp; &lt;non&gt;\" style=\"margin: 1px 2px 3px 4px;\"  "
         "resourceid=\"CocheVerte\"/>"},
        {{}, "a\x01\x1f"
             "b",
         "", "<img title=\"ab\"  resourceid=\"CocheVerte\"/>"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(Cache->GetHtmlImage("CocheVerte", c.marges, c.titre, c.id), c.html) << c.html;
}

TEST_F(CacheImages, HtmlEnLigne) {
    auto enLigne = Creer<TGestionCacheImages>(CModeCleImageLangue, true, Ressources());
    const std::string h = enLigne->GetHtmlImage("CocheVerte", {0, 5, 0, 0}, "t", "i");
    const std::string debut = "<img id=\"i\" title=\"t\" style=\"margin: 5px 0px 0px 0px;\" src=\"data:image/png;base64,";
    ASSERT_EQ(h.substr(0, debut.size()), debut);
    ASSERT_EQ(h.substr(h.size() - 3), "\"/>");
    const std::vector<uint8_t> png = DecoderBase64(h.substr(debut.size(), h.size() - 3 - debut.size()));
    EXPECT_EQ(DecoderImage(png), Uni(4, 0xFF00FF00));
    EXPECT_EQ(ImageEnBaliseHtml(TQVPngImage(), {}, "", ""), "");
}

TEST_F(CacheImages, VarianteDaltonienEtVidage) {
    TQVPngImage* avant = Cache->GetImage("CocheVerte");
    TQVPngImage* grise = Cache->GetImage("CocheGrise");
    EXPECT_EQ(avant->Pixels(), Uni(4, 0xFF00FF00));
    SetModeDaltonien(true);
    // Without a list nothing is dropped.
    Cache->ViderImagesDaltonien();
    EXPECT_EQ(Cache->GetImage("CocheVerte"), avant);

    DefinirListeImagesDaltonien(TypeEnsemble<std::string>::CreerDepuisValeurs(
        std::vector<std::string>{Cache->CleCache(Cache->GetCleImage("CocheVerte"))}));
    Cache->ViderImagesDaltonien();
    TQVPngImage* apres = Cache->GetImage("CocheVerte");
    EXPECT_EQ(apres->Pixels(), Uni(4, 0xFF0000FF));
    EXPECT_EQ(Cache->GetImage("CocheGrise"), grise);
    // The reloaded picture is mapped to its text again.
    EXPECT_EQ(Cache->GetTexteRemplacement(apres), "X");
    // A picture without variant keeps its own pixels in that mode.
    EXPECT_EQ(Cache->GetImage("Source")->Pixels(), Uni(3, 0xFF101010));
}

TEST_F(CacheImages, GetImageCacheDuDictionnaire) {
    EXPECT_TRUE(GetImageCache("CocheVerte").EstVide());
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID,
                                                       static_cast<IGestionCacheImages*>(Cache.Get()));
    const TImagePixels p = GetImageCache("CocheVerte");
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
    EXPECT_EQ(p, Uni(4, 0xFF00FF00));
}
