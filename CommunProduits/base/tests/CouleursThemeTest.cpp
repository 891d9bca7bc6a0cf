#include "CommunProduits/base/CouleursTheme.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace qv;

namespace {

constexpr TCouleur Bureau(int AIndice) {
    return static_cast<TCouleur>(0x80000000u | static_cast<uint32_t>(AIndice));
}

} // namespace

TEST(Couleurs, TeinteLuminanceSaturation) {
    struct TCas {
        TCouleur Couleur;
        uint16_t H, L, S;
    };
    const TCas cas[] = {
        {CouleurRVB(255, 0, 0), 0, 120, 240},     {CouleurRVB(0, 255, 0), 80, 120, 240},
        {CouleurRVB(0, 0, 255), 160, 120, 240},   {CouleurRVB(255, 255, 255), 160, 240, 0},
        {CouleurRVB(0, 0, 0), 160, 0, 0},         {CouleurRVB(128, 128, 128), 160, 120, 0},
        {CouleurRVB(0, 0, 128), 160, 60, 240},    {CouleurRVB(255, 255, 0), 40, 120, 240},
        {CouleurRVB(255, 128, 128), 0, 180, 240}, {CouleurRVB(10, 200, 100), 99, 99, 217},
    };
    for (const TCas& c : cas) {
        uint16_t h, l, s;
        CouleurVersTSL(c.Couleur, h, l, s);
        EXPECT_EQ(h, c.H) << std::hex << c.Couleur;
        EXPECT_EQ(l, c.L) << std::hex << c.Couleur;
        EXPECT_EQ(s, c.S) << std::hex << c.Couleur;
    }
}

TEST(Couleurs, RetourDepuisTeinteLuminanceSaturation) {
    EXPECT_EQ(TSLVersCouleur(0, 120, 240), CouleurRVB(255, 0, 0));
    EXPECT_EQ(TSLVersCouleur(80, 120, 240), CouleurRVB(0, 255, 0));
    EXPECT_EQ(TSLVersCouleur(160, 120, 240), CouleurRVB(0, 0, 255));
    EXPECT_EQ(TSLVersCouleur(160, 240, 0), CouleurRVB(255, 255, 255));
    EXPECT_EQ(TSLVersCouleur(0, 160, 140), CouleurRVB(220, 120, 120));
    // Colours of the first scale come back within the rounding of the 240 steps.
    for (TCouleur c : {CouleurRVB(12, 200, 99), CouleurRVB(250, 128, 3), CouleurRVB(40, 40, 200)}) {
        uint16_t h, l, s;
        CouleurVersTSL(c, h, l, s);
        const TCouleur r = TSLVersCouleur(h, l, s);
        EXPECT_NEAR(RougeDe(r), RougeDe(c), 3);
        EXPECT_NEAR(VertDe(r), VertDe(c), 3);
        EXPECT_NEAR(BleuDe(r), BleuDe(c), 3);
    }
}

TEST(Couleurs, CouleurPale) {
    const std::pair<TCouleur, TCouleur> cas[] = {
        {0x00808080, 0x00B4B4B4},                               // greyish: 128 + 50 = 178 held to 180
        {0x00000000, 0x00B4B4B4},                               // black: 50 held to 180
        {0x00F0F0F0, 0x00FFFFFF},                               // 240 + 50 held to 255
        {CouleurRVB(100, 105, 109), CouleurRVB(180, 180, 180)}, // components within 9
        {CouleurRVB(255, 0, 0), CouleurRVB(220, 120, 120)},     // luminance 120: 160
        {CouleurRVB(0, 0, 128), CouleurRVB(120, 120, 220)},
    };
    for (auto [couleur, pale] : cas)
        EXPECT_EQ(CouleurPale(couleur), pale) << std::hex << couleur;
    // Luminance 167 goes to 220, 144 to 200 (saturation 240 - 100), saturation 48 rises to 60.
    EXPECT_EQ(CouleurPale(CouleurRVB(255, 100, 100)), TSLVersCouleur(0, 220, 140));
    EXPECT_EQ(CouleurPale(CouleurRVB(255, 100, 100)), CouleurRVB(247, 221, 221));
    EXPECT_EQ(CouleurPale(CouleurRVB(255, 50, 50)), CouleurRVB(237, 188, 188));
    EXPECT_EQ(CouleurPale(CouleurRVB(150, 120, 100)), TSLVersCouleur(16, 160, 60));
    EXPECT_EQ(CouleurPale(CouleurRVB(150, 120, 100)), CouleurRVB(191, 166, 149));
    // A desktop colour is resolved first (button face: light grey).
    EXPECT_EQ(CouleurPale(Bureau(15)), 0x00FFFFFF);
}

TEST(Couleurs, ContrasteEtTexteLisible) {
    EXPECT_NEAR(RapportContraste(clWhite, clBlack), 21.0, 1e-9);
    EXPECT_NEAR(RapportContraste(clBlack, clWhite), 21.0, 1e-9);
    EXPECT_DOUBLE_EQ(RapportContraste(0x00123456, 0x00123456), 1.0);
    EXPECT_NEAR(LuminanceRelative(0x00808080), 0.2159, 1e-4);
    EXPECT_NEAR(LuminanceRelative(CouleurRVB(10, 10, 10)), 10 / 255.0 / 12.92, 1e-9); // below 0.04045
    EXPECT_NEAR(RapportContraste(clWhite, 0x00808080), 3.95, 0.01);
    const std::pair<TCouleur, TCouleur> cas[] = {
        {0x0000FFFF, clBlack}, // yellow
        {0x00800000, clWhite}, // navy
        {0x00808080, clBlack}, // mid grey: white reaches only 3.9
        {0x00767676, clWhite}, // the darkest grey that white text passes: 4.54
        {clBlack, clWhite},    {clWhite, clBlack},
    };
    for (auto [fond, texte] : cas)
        EXPECT_EQ(CouleurTexteContrastee(fond), texte) << std::hex << fond;
}

TEST(Couleurs, FormesTexte) {
    EXPECT_EQ(CouleurEnTexteHtml(clRed), "#FF0000");
    EXPECT_EQ(CouleurEnTexteHtml(CouleurRVB(0x0A, 0xBC, 0xDE)), "#0ABCDE");
    EXPECT_EQ(CouleurEnTexteHtml(Bureau(15)), "#F0F0F0");
    EXPECT_EQ(CouleurEnRGB(Bureau(8)), clBlack);
    EXPECT_EQ(CouleurEnRGB(0x00123456), 0x00123456);

    const std::pair<const char*, TCouleur> cas[] = {
        {"clRed", 0x0000FF},
        {"CLNAVY", 0x800000},
        {"clbtnface", Bureau(15)},
        {"cl3DLight", Bureau(22)},
        {"clNone", clNone},
        {"#FF8000", CouleurRVB(255, 128, 0)},
        {"#ff8000", CouleurRVB(255, 128, 0)},
        {"#F80", CouleurRVB(0xFF, 0x88, 0x00)},
        {"123", 123},
        {"$FF", 255},
        {"0x10", 16},
        {"-2147483633", Bureau(15)},
        {"#12345", clWhite},
        {"#GG0000", clWhite},
        {"bidule", clWhite},
        {"", clWhite},
        {"99999999999", clWhite},
    };
    for (auto [texte, couleur] : cas)
        EXPECT_EQ(CouleurDepuisTexte(texte), couleur) << texte;
}

TEST(Themes, JeuxDeCouleurs) {
    struct TCas {
        TypeThemeCouleur Theme;
        uint32_t Claire, Moyen, Foncee, Sombre;
    };
    const TCas cas[] = {
        {TypeThemeCouleur::Bordeaux, 0xEDD5DB, 0xB9335F, 0x722241, 0x461627},
        {TypeThemeCouleur::Jaune, 0xFFD89C, 0xB36205, 0x4D2E00, 0x291900},
        {TypeThemeCouleur::Bleu, 0xC7E7FC, 0x0E78D5, 0x004B7B, 0x003354},
        {TypeThemeCouleur::Turquoise, 0xB4EBEC, 0x088488, 0x0B4E50, 0x062F32},
        {TypeThemeCouleur::Vert, 0xCAEFE1, 0x008655, 0x005734, 0x003E25},
        {TypeThemeCouleur::Violet, 0xEBDBFF, 0x935EC7, 0x4A1B7F, 0x37135D},
        {TypeThemeCouleur::Corail, 0xFFD2D2, 0xFF5C64, 0xCE050F, 0xA52E2F},
    };
    for (const TCas& c : cas) {
        const TJeuxCouleurs j = TTheme::ThemeToJeuxCouleurs(c.Theme);
        // Written red, green, blue: the HTML form reads them in that order.
        char attendu[8];
        std::snprintf(attendu, sizeof attendu, "#%06X", c.Claire);
        EXPECT_EQ(CouleurEnTexteHtml(j.CouleurClaire), attendu);
        std::snprintf(attendu, sizeof attendu, "#%06X", c.Moyen);
        EXPECT_EQ(CouleurEnTexteHtml(j.CouleurMoyen), attendu);
        std::snprintf(attendu, sizeof attendu, "#%06X", c.Foncee);
        EXPECT_EQ(CouleurEnTexteHtml(j.CouleurFoncee), attendu);
        std::snprintf(attendu, sizeof attendu, "#%06X", c.Sombre);
        EXPECT_EQ(CouleurEnTexteHtml(j.CouleurSombre), attendu);
        EXPECT_TRUE(j.Nom.empty());
    }
    EXPECT_EQ(TTheme::ThemeToJeuxCouleurs(TypeThemeCouleur::Bordeaux).CouleurClaire, 0x00DBD5ED);
    EXPECT_EQ(TTheme::ThemeToJeuxCouleurs(static_cast<TypeThemeCouleur>(42)),
              TTheme::ThemeToJeuxCouleurs(TypeThemeCouleur::Bleu));
}
