#include "CommunProduits/base/DessinTexte.h"

#include "CommunProduits/base/Images.h"

#include <gtest/gtest.h>

using namespace qv;
using plateforme::TCanevas;
using plateforme::TPoint;
using plateforme::TRect;
using plateforme::TSurface;
using plateforme::TTaille;

namespace {

bool EstEncre(uint32_t APixel) {
    const uint32_t r = (APixel >> 16) & 0xFF, v = (APixel >> 8) & 0xFF, b = APixel & 0xFF;
    return r + v + b < 3 * 200;
}

// The bounds of the non-white pixels; empty when there are none.
TRect Encre(const TSurface& s, bool (*AEst)(uint32_t) = EstEncre) {
    TRect r{s.Largeur(), s.Hauteur(), 0, 0};
    for (int32_t y = 0; y < s.Hauteur(); ++y)
        for (int32_t x = 0; x < s.Largeur(); ++x)
            if (AEst(s.Pixel(x, y))) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r.EstVide() ? TRect{} : r;
}

struct TDessin {
    TSurface S;
    TCanevas C;
    TDessin(int32_t l, int32_t h) : S(l, h), C(&S) {
        S.Remplir({255, 255, 255, 255});
        C.Pinceau.Vide = true;
        C.Police.Hauteur = -14;
    }
};

} // namespace

TEST(DessinTexte, DrapeauxEtCoupure) {
    using namespace plateforme;
    struct TCas {
        TypeHAlignment Alignement;
        uint32_t Options;
        uint32_t Attendu;
    };
    const TCas cas[] = {
        {TypeHAlignment::thaLeftJustify, 0, ftSansPrefixe | ftCoupureMots | ftEllipseFin | ftEllipseMot},
        {TypeHAlignment::thaRightJustify, CDessinLigneUnique,
         ftDroite | ftSansPrefixe | ftEllipseFin | ftEllipseMot},
        {TypeHAlignment::thaCenter, CDessinSansEllipse, ftCentre | ftSansPrefixe | ftCoupureMots},
        {TypeHAlignment::thaRightJustifyPosLeft, CDessinPrefixes | CDessinLigneUnique | CDessinSansEllipse,
         ftDroite},
    };
    for (const TCas& c : cas) {
        std::string t = "abc";
        EXPECT_EQ(DrapeauxDrawText(t, c.Alignement, c.Options), c.Attendu) << c.Options;
    }
    std::string longue(2500, 'a');
    longue += "é";
    DrapeauxDrawText(longue, TypeHAlignment::thaLeftJustify, CDessinLigneUnique);
    EXPECT_EQ(longue.size(), 2000u);
    std::string accents;
    for (int i = 0; i < 44000; ++i)
        accents += "é";
    DrapeauxDrawText(accents, TypeHAlignment::thaLeftJustify, 0);
    EXPECT_EQ(accents.size(), 2u * 43679u); // cut by characters, not bytes
}

TEST(DessinTexte, LargeurNegativeOuTexteVide) {
    TDessin d(100, 40);
    EXPECT_EQ(DessinerTexte(d.C, 10, 12, -1, 0, "abc", TypeHAlignment::thaLeftJustify, 0, 0, clNone),
              (TRect{10, 12, 10, 12}));
    EXPECT_EQ(DessinerTexte(d.C, 10, 12, 50, 0, "", TypeHAlignment::thaCenter, 0, 0, clNone),
              (TRect{10, 12, 10, 12}));
    EXPECT_TRUE(Encre(d.S).EstVide());
}

TEST(DessinTexte, BoitesSelonLAlignement) {
    TCanevas c; // no surface: boxes only
    c.Police.Hauteur = -14;
    const int32_t l = c.MesurerTexte("Bonjour").Largeur;
    const int32_t h = c.MesurerTexte("M").Hauteur;
    struct TCas {
        TypeHAlignment Alignement;
        int32_t Largeur;
        TRect Attendu;
    };
    const TCas cas[] = {
        {TypeHAlignment::thaLeftJustify, 0, {20, 5, 20 + l, 5 + h}},
        {TypeHAlignment::thaLeftJustify, 200, {20, 5, 20 + l, 5 + h}},
        {TypeHAlignment::thaRightJustify, 200, {220 - l, 5, 220, 5 + h}},
        {TypeHAlignment::thaRightJustify, 0, {20, 5, 20 + l, 5 + h}},
        {TypeHAlignment::thaCenter, 200, {20 + (200 - l) / 2, 5, 20 + (200 - l) / 2 + l, 5 + h}},
        {TypeHAlignment::thaRightJustifyPosLeft, 0, {20 - l, 5, 20, 5 + h}},
    };
    for (const TCas& k : cas)
        EXPECT_EQ(
            DessinerTexte(c, 20, 5, k.Largeur, 0, "Bonjour", k.Alignement, 0, CDessinLigneUnique, clNone),
            k.Attendu)
            << static_cast<int>(k.Alignement);
    // A smaller width or height given wins over the measured one.
    const TRect r = DessinerTexte(c, 0, 0, l / 2, h / 2, "Bonjour", TypeHAlignment::thaLeftJustify, 0,
                                  CDessinLigneUnique, clNone);
    EXPECT_EQ(r, (TRect{0, 0, l / 2, h / 2}));
    // Wrapping in a narrow width gives several lines.
    const TRect w = DessinerTexte(c, 0, 0, c.MesurerTexte("Bonjour").Largeur + 2, 0,
                                  "Bonjour Bonjour Bonjour", TypeHAlignment::thaLeftJustify, 0, 0, clNone);
    EXPECT_EQ(w.Hauteur(), 3 * h);
}

TEST(DessinTexte, StyleEtHaloDansLaMesure) {
    TCanevas c;
    c.Police.Hauteur = -14;
    const TRect normal = CalculerRectTexte(c, 0, 0, 0, "Texte", TypeHAlignment::thaLeftJustify, 0, 0);
    const TRect gras =
        CalculerRectTexte(c, 0, 0, 0, "Texte", TypeHAlignment::thaLeftJustify, plateforme::spGras, 0);
    EXPECT_EQ(c.Police.Style, plateforme::spGras); // the style stays set
    EXPECT_GT(gras.Largeur(), normal.Largeur());
    const TRect italique =
        CalculerRectTexte(c, 0, 0, 0, "Texte", TypeHAlignment::thaLeftJustify, plateforme::spItalique, 0);
    EXPECT_EQ(italique.Largeur(), c.MesurerTexte("Texte ").Largeur); // room for the slant
    const TRect halo =
        CalculerRectTexte(c, 10, 10, 0, "Texte", TypeHAlignment::thaLeftJustify, 0, CDessinHalo);
    EXPECT_EQ(halo, (TRect{9, 9, 11 + normal.Largeur(), 11 + normal.Hauteur()}));
}

TEST(DessinTexte, DessinDansSaBoiteSeulement) {
    TDessin d(300, 80);
    const TRect r =
        DessinerTexte(d.C, 100, 20, 100, 0, "Un texte beaucoup trop long pour cent pixels",
                      TypeHAlignment::thaLeftJustify, 0, CDessinLigneUnique | CDessinSansEllipse, clNone);
    EXPECT_EQ(r.Largeur(), 100);
    const TRect e = Encre(d.S);
    ASSERT_FALSE(e.EstVide());
    EXPECT_GE(e.Left, 100);
    EXPECT_LE(e.Right, 200);
    EXPECT_GE(e.Top, 20);
    EXPECT_LE(e.Bottom, r.Bottom);

    TDessin droite(300, 40);
    DessinerTexte(droite.C, 0, 0, 300, 0, "abc", TypeHAlignment::thaRightJustify, 0, CDessinLigneUnique,
                  clNone);
    EXPECT_GE(Encre(droite.S).Left, 300 - droite.C.MesurerTexte("abc").Largeur - 1);
    EXPECT_GT(Encre(droite.S).Right, 295);
}

TEST(DessinTexte, HaloContraste) {
    TDessin d(120, 40);
    d.C.Police.Couleur = {255, 255, 255, 255}; // white text on white: only its halo shows
    DessinerTexte(d.C, 10, 10, 0, 0, "Halo", TypeHAlignment::thaLeftJustify, 0,
                  CDessinHalo | CDessinLigneUnique, clNone);
    const TRect e = Encre(d.S);
    ASSERT_FALSE(e.EstVide()); // the contrasting colour of white is black
    EXPECT_GE(e.Left, 9);
    EXPECT_EQ(d.C.Police.Couleur, (plateforme::TCouleurRVB{255, 255, 255, 255})); // restored

    TDessin rouge(120, 40);
    rouge.C.Police.Couleur = {255, 255, 255, 255};
    DessinerTexte(rouge.C, 10, 10, 0, 0, "Halo", TypeHAlignment::thaLeftJustify, 0,
                  CDessinHalo | CDessinLigneUnique, clRed);
    bool rougeTrouve = false;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 120; ++x)
            if (rouge.S.Pixel(x, y) == 0xFFFF0000u)
                rougeTrouve = true;
    EXPECT_TRUE(rougeTrouve);

    TDessin sans(120, 40);
    sans.C.Police.Couleur = {255, 255, 255, 255};
    DessinerTexte(sans.C, 10, 10, 0, 0, "Halo", TypeHAlignment::thaLeftJustify, 0, CDessinLigneUnique,
                  clNone);
    EXPECT_TRUE(Encre(sans.S).EstVide());
}

TEST(DessinTexte, DansUnRectangle) {
    TDessin d(200, 100);
    const TRect r = DessinerTexteDansRect(d.C, {0, 0, 200, 100}, "abc", TypeAlignementTexte::Droite,
                                          CDessinLigneUnique, clNone);
    EXPECT_EQ(r.Right, 200);
    EXPECT_NEAR((r.Top + r.Bottom) / 2, 50, 1);
    const TRect e = Encre(d.S);
    EXPECT_GE(e.Left, 200 - d.C.MesurerTexte("abc").Largeur - 1);

    // Wider than the rectangle: its width, left-aligned, cut to its height.
    TCanevas c;
    c.Police.Hauteur = -14;
    const TRect large =
        DessinerTexteDansRect(c, {10, 10, 60, 20}, "Un texte bien plus large que cinquante pixels",
                              TypeAlignementTexte::Centre, 0, clNone);
    EXPECT_EQ(large.Left, 10);
    EXPECT_LE(large.Right, 60);
    EXPECT_GT(large.Right, 40);
    EXPECT_EQ(large.Top, 10);
    EXPECT_EQ(large.Bottom, 20);
}

TEST(DessinTexte, AjusteALaTaille) {
    TDessin d(200, 60);
    const int32_t avant = d.C.Police.Hauteur;
    EXPECT_TRUE(DessinerTexteAjuste(d.C, {0, 0, 200, 60}, "Un texte ajusté à sa boîte sur plusieurs lignes",
                                    plateforme::ftGauche, 40, 6));
    EXPECT_EQ(d.C.Police.Hauteur, avant);
    const TRect e = Encre(d.S);
    ASSERT_FALSE(e.EstVide());
    EXPECT_LE(e.Bottom, 60);
    EXPECT_GT(e.Right - e.Left, 100); // not the smallest size

    TDessin petit(40, 10);
    EXPECT_FALSE(DessinerTexteAjuste(petit.C, {0, 0, 40, 10}, "Beaucoup trop de texte pour si peu de place",
                                     plateforme::ftGauche, 12, 10));
    EXPECT_TRUE(Encre(petit.S).EstVide());
}

TEST(DessinTexte, HauteurDePoliceAjustee) {
    TCanevas c;
    EXPECT_TRUE(AjusterHauteurPolice(c, {500, 30}, "Court"));
    EXPECT_EQ(c.Police.Hauteur, 30);
    EXPECT_TRUE(AjusterHauteurPolice(c, {60, 30}, "Un texte assez long"));
    EXPECT_LT(c.Police.Hauteur, 30);
    EXPECT_GE(c.Police.Hauteur, 3);
    EXPECT_LE(c.MesurerTexte("Un texte assez long").Largeur, 60);
    EXPECT_FALSE(AjusterHauteurPolice(c, {2, 30}, "Impossible"));
    EXPECT_EQ(c.Police.Hauteur, 3);
}

TEST(DessinTexte, ContourEtResolution) {
    TDessin d(100, 40);
    TextOutAvecContour(d.C, 10, 10, "Ab", clWhite, clBlack);
    const TRect e = Encre(d.S);
    ASSERT_FALSE(e.EstVide());
    EXPECT_GE(e.Left, 9);
    EXPECT_GE(e.Top, 9);
    EXPECT_EQ(d.C.Police.Couleur, (plateforme::TCouleurRVB{255, 255, 255, 255}));

    plateforme::TPolice p;
    p.SetTaille(10, 96);
    const TTaille a = TailleTexteAvecResolution(p, "Texte", 96);
    const TTaille b = TailleTexteAvecResolution(p, "Texte", 192);
    EXPECT_NEAR(b.Largeur, 2 * a.Largeur, 2);
    EXPECT_NEAR(b.Hauteur, 2 * a.Hauteur, 2);
    EXPECT_EQ(HauteurLigne(d.C), d.C.HauteurCellule());
}

TEST(DessinTexte, LimitesExactesDeLEncre) {
    TCanevas c;
    c.Police.Hauteur = -40;
    TTaille t;
    TPoint o;
    ASSERT_TRUE(LimitesExactesTexte(c, "_", t, o));
    // An underscore: thin, low in the cell.
    EXPECT_LT(t.Hauteur, 6);
    EXPECT_GT(o.Y, 30);
    ASSERT_TRUE(LimitesExactesTexte(c, "H", t, o));
    // A capital stands on the baseline, below the cell's top.
    EXPECT_GT(t.Hauteur, 20);
    EXPECT_LT(t.Hauteur, 40);
    EXPECT_GT(o.Y, 0);
    EXPECT_LE(t.Largeur, c.MesurerTexte("H").Largeur);
    EXPECT_FALSE(LimitesExactesTexte(c, "  ", t, o));
    EXPECT_EQ(t, c.MesurerTexte("  "));
    EXPECT_EQ(o, (TPoint{0, 0}));
}

TEST(DessinTexte, TexteLeLongDUnChemin) {
    EXPECT_EQ(TCurvedTextFonc::ReverseString("abé"), "éba");

    // A single point: nothing drawn.
    TDessin un(100, 100);
    const std::vector<TPoint> point = {{50, 50}};
    TCurvedTextFonc::TextAlongPath(un.C, &point, "abc", TypeOrientation::CounterClockWise, false);
    EXPECT_TRUE(Encre(un.S).EstVide());

    // A horizontal line: the text spans it from start to end.
    TDessin ligne(300, 60);
    const std::vector<TPoint> horizontale = {{20, 20}, {280, 20}};
    TCurvedTextFonc::TextAlongPath(ligne.C, &horizontale, "ABCD", TypeOrientation::CounterClockWise, false);
    const TRect e = Encre(ligne.S);
    ASSERT_FALSE(e.EstVide());
    EXPECT_GE(e.Left, 19);
    EXPECT_LE(e.Left, 24);
    EXPECT_GT(e.Right, 270); // the last character starts near the end
    EXPECT_GE(e.Top, 20);
    EXPECT_TRUE(ligne.C.Pinceau.Vide);

    // Upwards: the text climbs from the start point.
    TDessin haut(60, 300);
    const std::vector<TPoint> verticale = {{20, 280}, {20, 20}};
    TCurvedTextFonc::TextAlongPath(haut.C, &verticale, "ABCD", TypeOrientation::CounterClockWise, false);
    const TRect v = Encre(haut.S);
    EXPECT_LE(v.Bottom, 281);
    EXPECT_LT(v.Top, 40);
    EXPECT_GE(v.Left, 19);

    // Clockwise on a leftward path: upright, reversed, and every character within the path.
    TDessin retour(300, 60);
    const std::vector<TPoint> gauche = {{280, 20}, {20, 20}};
    TCurvedTextFonc::TextAlongPath(retour.C, &gauche, "A B", TypeOrientation::ClockWise, false);
    const TRect r = Encre(retour.S);
    ASSERT_FALSE(r.EstVide());
    EXPECT_GE(r.Left, 19);
    EXPECT_LE(r.Right, 282);
    EXPECT_GT(r.Right, 270);
    EXPECT_LE(r.Left, 30);
    EXPECT_GE(r.Top, 18); // upright: below the path, as the cell hangs from its origin

    // Fixed pitch on a short path: only the characters that fit.
    TDessin court(300, 60);
    const int32_t w = court.C.MesurerTexte("W").Largeur;
    const std::vector<TPoint> courte = {{10, 10}, {10 + 3 * w, 10}};
    TCurvedTextFonc::TextAlongPath(court.C, &courte, "WWWWWWWW", TypeOrientation::CounterClockWise, true);
    EXPECT_LE(Encre(court.S).Right, 10 + 4 * w + 2);
}

TEST(DessinTexte, TexteSurUnArc) {
    TDessin d(200, 200);
    TCurvedTextFonc::PrepareArcPath(d.C, {20, 20, 180, 180}, {180, 100}, {20, 100}); // the upper half
    std::vector<TPoint> points;
    std::vector<plateforme::TypePointChemin> types;
    ASSERT_TRUE(TCurvedTextFonc::GetLastPath(d.C, points, types));
    EXPECT_EQ(points.front(), (TPoint{180, 100}));
    EXPECT_EQ(points.back(), (TPoint{20, 100}));
    for (const TPoint& p : points)
        EXPECT_LE(p.Y, 100);
    TCurvedTextFonc::TextAlongPath(d.C, nullptr, "ARC", TypeOrientation::ClockWise, false);
    const TRect e = Encre(d.S);
    ASSERT_FALSE(e.EstVide());
    EXPECT_LT(e.Top, 40); // along the top of the circle

    TCanevas sansChemin;
    EXPECT_FALSE(TCurvedTextFonc::GetLastPath(sansChemin, points, types));
    TCurvedTextFonc::TextAlongPath(sansChemin, nullptr, "abc", TypeOrientation::ClockWise, false);
}

TEST(DessinTexte, ImagesDansDesRectangles) {
    struct TCas {
        int32_t H, V;
        TRect Attendu;
    };
    const TRect rect{0, 0, 50, 50};
    const TCas placements[] = {
        {0, 0, {0, 0, 20, 10}},
        {1, 1, {30, 40, 50, 50}},
        {2, 2, {15, 20, 35, 30}},
        {2, 0, {15, 0, 35, 10}},
    };
    for (const TCas& c : placements)
        EXPECT_EQ(PlacerDansRect(20, 10, rect, c.H, c.V), c.Attendu) << c.H << c.V;

    TImageWic image;
    image.SetBitmap(std::make_shared<const plateforme::TImagePixels>(200, 100));
    TRect boite;
    EXPECT_TRUE(AjusterImageDansRect(&image, 2, 2, rect, boite));
    EXPECT_EQ(boite, (TRect{0, 12, 50, 37})); // 50 × 25, 12 pixels below the top
    EXPECT_TRUE(AjusterImageDansRect(&image, 0, 0, {0, 0, 400, 400}, boite));
    EXPECT_EQ(boite, (TRect{0, 0, 200, 100})); // never scaled up
    EXPECT_TRUE(AjusterImageDansRect(&image, 0, 0, {0, 0, 30, 100}, boite));
    EXPECT_EQ(boite, (TRect{0, 0, 30, 15}));
    EXPECT_FALSE(AjusterImageDansRect(nullptr, 0, 0, {5, 6, 50, 50}, boite));
    EXPECT_EQ(boite, (TRect{5, 6, 5, 6}));
    EXPECT_FALSE(AjusterImageDansRect(&image, 0, 0, {5, 6, 5, 50}, boite));
    TImageWic vide;
    EXPECT_FALSE(AjusterImageDansRect(&vide, 0, 0, rect, boite));

    EXPECT_EQ(ImpairProche(4, true), 5);
    EXPECT_EQ(ImpairProche(4, false), 3);
    EXPECT_EQ(ImpairProche(7, true), 7);
    EXPECT_EQ(ImpairProche(7, false), 7);
    EXPECT_EQ(ImpairProche(0, false), -1);
}

TEST(DessinTexte, DessinDImagesDansDesRectangles) {
    auto rouge = std::make_shared<plateforme::TImagePixels>(4, 2);
    std::fill(rouge->Donnees(), rouge->Donnees() + 8, 0xFFFF0000u);
    TImageWic image;
    image.SetBitmap(rouge);

    TDessin petit(20, 20); // unscaled, centred
    EXPECT_TRUE(DessinerImageDansRect(petit.C, &image, 2, 2, {0, 0, 20, 20}));
    EXPECT_EQ(Encre(petit.S), (TRect{8, 9, 12, 11}));

    TDessin reduit(20, 20); // scaled down into 2 × 1
    EXPECT_TRUE(DessinerImageDansRect(reduit.C, &image, 0, 0, {0, 0, 2, 20}));
    EXPECT_EQ(Encre(reduit.S), (TRect{0, 0, 2, 1}));
    EXPECT_FALSE(DessinerImageDansRect(reduit.C, nullptr, 0, 0, {0, 0, 2, 20}));
}
