#include "platform/canvas/Canevas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace qv::plateforme;

namespace {

constexpr TCouleurRVB CBlanc{255, 255, 255, 255};

bool EstEncre(uint32_t APixel) {
    // Dark enough to be text drawn in black on white.
    const uint32_t r = (APixel >> 16) & 0xFF, v = (APixel >> 8) & 0xFF, b = APixel & 0xFF;
    return r + v + b < 3 * 200;
}

// The bounds of the ink on the surface; empty when there is none.
TRect Encre(const TSurface& s) {
    TRect r{s.Largeur(), s.Hauteur(), 0, 0};
    for (int32_t y = 0; y < s.Hauteur(); ++y)
        for (int32_t x = 0; x < s.Largeur(); ++x)
            if (EstEncre(s.Pixel(x, y))) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r.EstVide() ? TRect{} : r;
}

struct TSurfaceBlanche {
    TSurface S;
    TCanevas C;
    TSurfaceBlanche(int32_t l, int32_t h) : S(l, h), C(&S) {
        S.Remplir(CBlanc);
        C.Pinceau.Vide = true;
        C.Police.Hauteur = -14;
    }
};

} // namespace

TEST(Surface, RefuseLesTaillesHorsLimitesEtRelitSesPixels) {
    EXPECT_THROW(TSurface(0, 10), std::invalid_argument);
    EXPECT_THROW(TSurface(10, TSurface::CCoteMax + 1), std::invalid_argument);
    TSurface s(3, 2);
    EXPECT_EQ(s.Pixel(1, 1), 0u); // transparent at creation
    s.Remplir({10, 20, 30, 255});
    EXPECT_EQ(s.Pixel(2, 1), 0xFF0A141Eu);
    EXPECT_EQ(s.Pixel(3, 0), 0u); // outside
    const auto png = s.EnPng();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[2], 'N');
}

TEST(Police, TailleEnPointsEtHauteurEnPixels) {
    TPolice p;
    p.SetTaille(8, 96);
    EXPECT_EQ(p.Hauteur, -11);
    EXPECT_EQ(p.GetTaille(96), 8);
    p.SetTaille(-12, 96); // a negative size is a cell height
    EXPECT_EQ(p.Hauteur, 16);
    p.SetTaille(10, 300);
    EXPECT_EQ(p.Hauteur, -42);
}

TEST(Canevas, MesureUneLigne) {
    TCanevas c;
    c.Police.Hauteur = -20;
    const TTaille un = c.MesurerTexte("M");
    const TTaille trois = c.MesurerTexte("MMM");
    EXPECT_GT(un.Largeur, 5);
    EXPECT_NEAR(trois.Largeur, 3 * un.Largeur, 2);
    EXPECT_EQ(un.Hauteur, c.HauteurCellule());
    EXPECT_GE(un.Hauteur, 20);
    EXPECT_LE(un.Hauteur, 26);
    EXPECT_EQ(c.MesurerTexte("").Largeur, 0);
    // Line breaks count as blanks on one line.
    EXPECT_EQ(c.MesurerTexte("a\nb").Largeur, c.MesurerTexte("a b").Largeur);
}

TEST(Canevas, HauteurPositiveEstLaHauteurDeCellule) {
    TCanevas c;
    for (int32_t h : {10, 16, 33}) {
        c.Police.Hauteur = h;
        EXPECT_NEAR(c.HauteurCellule(), h, 1) << h;
    }
}

TEST(Canevas, GrasEstPlusLarge) {
    TCanevas c;
    c.Police.Hauteur = -20;
    const int32_t normal = c.MesurerTexte("Bonjour le monde").Largeur;
    c.Police.Style = spGras;
    EXPECT_GT(c.MesurerTexte("Bonjour le monde").Largeur, normal);
}

TEST(Canevas, CalculRectSurUneLigneEtEnLignesCoupees) {
    TCanevas c;
    c.Police.Hauteur = -14;
    const int32_t h = c.HauteurCellule();
    const int32_t l = c.MesurerTexte("alpha beta gamma").Largeur;

    TRect r{5, 7, 5, 7}; // no width: natural width
    EXPECT_EQ(c.DessinerTexte(r, "alpha beta gamma", ftCalculRect | ftCoupureMots), h);
    EXPECT_EQ(r, (TRect{5, 7, 5 + l, 7 + h}));

    const int32_t mot = c.MesurerTexte("gamma").Largeur;
    r = {0, 0, mot + 2, 0}; // room for one word a line
    EXPECT_EQ(c.DessinerTexte(r, "alpha beta gamma", ftCalculRect | ftCoupureMots), 3 * h);
    EXPECT_EQ(r.Bottom, 3 * h);
    EXPECT_LE(r.Right, mot + 2);

    r = {0, 0, mot + 2, 0}; // single line: no wrapping whatever the width
    EXPECT_EQ(c.DessinerTexte(r, "alpha beta gamma", ftCalculRect | ftCoupureMots | ftLigneUnique), h);
    EXPECT_EQ(r.Right, l);

    r = {0, 0, 200, 0}; // explicit line breaks
    EXPECT_EQ(c.DessinerTexte(r, "un\r\ndeux\rtrois\nquatre", ftCalculRect), 4 * h);

    r = {0, 0, 200, 0};
    EXPECT_EQ(c.DessinerTexte(r, "", ftCalculRect), 0);
    EXPECT_EQ(r, (TRect{0, 0, 0, 0}));
}

TEST(Canevas, EllipseLimiteLaLargeurDUneLigne) {
    TCanevas c;
    c.Police.Hauteur = -14;
    const std::string texte = "Un texte bien trop long pour sa boîte";
    const int32_t naturelle = c.MesurerTexte(texte).Largeur;
    for (uint32_t ellipse : {ftEllipseFin, ftEllipseMot}) {
        TRect r{0, 0, naturelle / 3, 0};
        c.DessinerTexte(r, texte, ftCalculRect | ftLigneUnique | ellipse);
        EXPECT_LE(r.Right, naturelle / 3);
        EXPECT_GT(r.Right, naturelle / 6);
    }
    TRect r{0, 0, naturelle / 3, 0};
    c.DessinerTexte(r, texte, ftCalculRect | ftLigneUnique);
    EXPECT_EQ(r.Right, naturelle);
}

TEST(Canevas, PrefixesDAccelerateur) {
    TCanevas c;
    c.Police.Hauteur = -14;
    TRect avec{0, 0, 0, 0}, sans{0, 0, 0, 0}, litteral{0, 0, 0, 0};
    c.DessinerTexte(avec, "&Fichier && co", ftCalculRect);
    c.DessinerTexte(sans, "Fichier & co", ftCalculRect | ftSansPrefixe);
    c.DessinerTexte(litteral, "&Fichier && co", ftCalculRect | ftSansPrefixe);
    EXPECT_EQ(avec.Right, sans.Right);
    EXPECT_GT(litteral.Right, avec.Right);
}

TEST(Canevas, AccelerateurSouligneLeCaractereSuivant) {
    TSurfaceBlanche a(120, 30), b(120, 30);
    TRect r{0, 0, 120, 30};
    a.C.DessinerTexte(r, "&ab", 0);
    b.C.DessinerTexte(r, "ab", ftSansPrefixe);
    const TRect ea = Encre(a.S), eb = Encre(b.S);
    // The underline runs below the letters of the first character only.
    EXPECT_GT(ea.Bottom, eb.Bottom);
    int32_t xMax = 0;
    for (int32_t x = 0; x < 120; ++x)
        if (EstEncre(a.S.Pixel(x, ea.Bottom - 1)))
            xMax = x;
    EXPECT_LT(xMax, a.C.MesurerTexte("a").Largeur + 1);

    // Each prefix underlines its own character.
    TSurfaceBlanche c(120, 30);
    c.C.DessinerTexte(r, "&a&b", 0);
    int32_t xMaxC = 0;
    for (int32_t x = 0; x < 120; ++x)
        if (EstEncre(c.S.Pixel(x, ea.Bottom - 1)))
            xMaxC = x;
    EXPECT_GT(xMaxC, c.C.MesurerTexte("a").Largeur + 1);
}

TEST(Canevas, DessinDansLaBoiteEtRienAuDehors) {
    TSurfaceBlanche t(200, 60);
    TRect boite{20, 10, 80, 40};
    t.C.DessinerTexte(boite, "Texte bien trop large pour la boîte", ftLigneUnique);
    const TRect e = Encre(t.S);
    ASSERT_FALSE(e.EstVide());
    EXPECT_GE(e.Left, 20);
    EXPECT_LE(e.Right, 80);
    EXPECT_GE(e.Top, 10);
    EXPECT_LE(e.Bottom, 40);
    EXPECT_GT(e.Right, 75); // cut at the box's edge, not wrapped or shortened

    TSurfaceBlanche u(200, 60);
    u.C.DessinerTexte(boite, "Texte bien trop large pour la boîte", ftLigneUnique | ftSansRognage);
    EXPECT_GT(Encre(u.S).Right, 100);
}

TEST(Canevas, AlignementsHorizontauxEtVerticaux) {
    struct TCas {
        uint32_t Format;
        bool Droite; // ink in the right half
        bool Bas;    // ink in the lower half
    };
    for (const TCas& cas : {TCas{ftGauche, false, false}, TCas{ftDroite, true, false},
                            TCas{ftDroite | ftBas, true, true}, TCas{ftBas, false, true}}) {
        TSurfaceBlanche t(200, 100);
        TRect boite{0, 0, 200, 100};
        t.C.DessinerTexte(boite, "abc", cas.Format | ftLigneUnique);
        const TRect e = Encre(t.S);
        EXPECT_EQ(e.Left >= 100, cas.Droite) << cas.Format;
        EXPECT_EQ(e.Right <= 100, !cas.Droite) << cas.Format;
        EXPECT_EQ(e.Top >= 50, cas.Bas) << cas.Format;
    }
    TSurfaceBlanche t(200, 100);
    TRect boite{0, 0, 200, 100};
    t.C.DessinerTexte(boite, "abc", ftCentre | ftCentreVertical | ftLigneUnique);
    const TRect e = Encre(t.S);
    EXPECT_NEAR((e.Left + e.Right) / 2, 100, 3);
    EXPECT_NEAR((e.Top + e.Bottom) / 2, 50, 4);
}

TEST(Canevas, EllipseEnLignesCoupeesGardeLesLignesQuiTiennent) {
    TSurfaceBlanche t(200, 200);
    const int32_t h = t.C.HauteurCellule();
    const int32_t mot = t.C.MesurerTexte("gamma").Largeur;
    TRect boite{0, 0, mot + 2, 2 * h + h / 2};
    const int32_t hauteur =
        t.C.DessinerTexte(boite, "alpha beta gamma delta", ftCoupureMots | ftEllipseFin | ftSansRognage);
    EXPECT_EQ(hauteur, 2 * h);
    EXPECT_LE(Encre(t.S).Bottom, 2 * h + 1);
}

TEST(Canevas, FondDuPinceauDerriereLeTexte) {
    TSurface s(100, 30);
    s.Remplir(CBlanc);
    TCanevas c(&s);
    c.Police.Hauteur = -14;
    c.Pinceau = {{0, 0, 255, 255}, false};
    TRect r{0, 0, 100, 30};
    c.DessinerTexte(r, "ab", ftLigneUnique);
    EXPECT_EQ(s.Pixel(1, 1), 0xFF0000FFu);  // inside the line's cell
    EXPECT_EQ(s.Pixel(90, 1), 0xFFFFFFFFu); // past the text
    c.Pinceau.Vide = true;
    c.RemplirRect({0, 0, 100, 30});
    EXPECT_EQ(s.Pixel(90, 1), 0xFFFFFFFFu);
    c.Pinceau.Vide = false;
    c.RemplirRect({80, 0, 100, 30});
    EXPECT_EQ(s.Pixel(90, 1), 0xFF0000FFu);
    EXPECT_EQ(s.Pixel(79, 25), 0xFFFFFFFFu);
}

TEST(Canevas, SansSurfaceMesureSansDessiner) {
    TCanevas c;
    EXPECT_FALSE(c.AvecSurface());
    c.Police.Hauteur = -14;
    TRect r{0, 0, 50, 50};
    EXPECT_EQ(c.DessinerTexte(r, "abc", 0), c.HauteurCellule());
    c.TexteA(0, 0, "abc");
    c.RemplirRect(r);
}

TEST(Canevas, TexteTourneAutourDeSonOrigine) {
    TSurfaceBlanche t(100, 100);
    t.C.Police.Orientation = 900; // upwards
    t.C.TexteA(50, 90, "Texte");
    const TRect e = Encre(t.S);
    ASSERT_FALSE(e.EstVide());
    EXPECT_LE(e.Bottom, 91);
    EXPECT_LT(e.Top, 60);
    EXPECT_GE(e.Left, 49);
    EXPECT_LE(e.Right, 50 + t.C.HauteurCellule() + 1);

    TSurfaceBlanche d(100, 100);
    d.C.TexteA(10, 10, "Texte"); // not turned: rightwards below the origin
    const TRect f = Encre(d.S);
    EXPECT_GE(f.Top, 10);
    EXPECT_GE(f.Left, 10);
    EXPECT_GT(f.Right, 40);
}

TEST(Canevas, ArcDansLeSensInverseDesAiguilles) {
    TCanevas c;
    c.CommencerChemin();
    // From the right end to the top end: a quarter going up.
    c.Arc({0, 0, 100, 60}, {100, 30}, {50, 0});
    c.TerminerChemin();
    c.AplatirChemin();
    const auto pts = c.Chemin();
    ASSERT_GT(pts.size(), 3u);
    EXPECT_EQ(pts.front().Genre, TypePointChemin::Deplacement);
    EXPECT_NEAR(pts.front().X, 100, 0.01);
    EXPECT_NEAR(pts.front().Y, 30, 0.01);
    EXPECT_NEAR(pts.back().X, 50, 0.01);
    EXPECT_NEAR(pts.back().Y, 0, 0.01);
    for (const auto& p : pts) {
        EXPECT_NE(p.Genre, TypePointChemin::Courbe);
        EXPECT_GE(p.X, 49.99);
        EXPECT_LE(p.Y, 30.01);
        const double u = (p.X - 50) / 50, v = (p.Y - 30) / 30;
        EXPECT_NEAR(u * u + v * v, 1, 0.01); // on the ellipse
    }
    // The same rays: the whole ellipse.
    c.CommencerChemin();
    c.Arc({0, 0, 100, 60}, {100, 30}, {100, 30});
    c.TerminerChemin();
    c.AplatirChemin();
    double yMax = 0;
    for (const auto& p : c.Chemin())
        yMax = std::max(yMax, p.Y);
    EXPECT_NEAR(yMax, 60, 0.5);
}

TEST(Canevas, TexteEnCheminEtCheminVide) {
    TCanevas c;
    c.Police.Hauteur = -20;
    EXPECT_TRUE(c.Chemin().empty());
    c.CommencerChemin();
    c.TexteA(10, 5, "H");
    c.TerminerChemin();
    c.AplatirChemin();
    const auto pts = c.Chemin();
    ASSERT_FALSE(pts.empty());
    for (const auto& p : pts) {
        EXPECT_GE(p.X, 10);
        EXPECT_LE(p.X, 10 + c.MesurerTexte("H").Largeur);
        EXPECT_GE(p.Y, 5);
        EXPECT_LE(p.Y, 5 + c.HauteurCellule());
    }
    c.CommencerChemin();
    c.TexteA(0, 0, " ");
    c.TerminerChemin();
    EXPECT_TRUE(c.Chemin().empty());
}

TEST(Canevas, RemplirLeCheminAvecLePinceau) {
    TSurface s(20, 20);
    s.Remplir(CBlanc);
    TCanevas c(&s);
    c.Pinceau.Couleur = {255, 0, 0, 255};
    c.CommencerChemin();
    c.DeplacerVers(0, 0);
    c.LigneVers(10, 0);
    c.LigneVers(10, 10);
    c.LigneVers(0, 10);
    c.TerminerChemin();
    c.RemplirChemin();
    EXPECT_EQ(s.Pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(s.Pixel(15, 15), 0xFFFFFFFFu);
    EXPECT_TRUE(c.Chemin().empty());
}

TEST(Canevas, PixelsEtiresDansLaDestination) {
    TSurface s(40, 40);
    s.Remplir(CBlanc);
    TCanevas c(&s);
    const uint32_t px[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x00000000u};
    c.DessinerPixels({px, 2, 2}, {10, 10, 30, 30});
    EXPECT_EQ(s.Pixel(12, 12), 0xFFFF0000u);
    EXPECT_EQ(s.Pixel(27, 12), 0xFF00FF00u);
    EXPECT_EQ(s.Pixel(12, 27), 0xFF0000FFu);
    EXPECT_EQ(s.Pixel(27, 27), 0xFFFFFFFFu); // transparent source pixel
    EXPECT_EQ(s.Pixel(5, 5), 0xFFFFFFFFu);   // outside the destination
    EXPECT_EQ(s.Pixel(31, 20), 0xFFFFFFFFu);
}

TEST(Canevas, RognageDefini) {
    TSurface s(20, 20);
    s.Remplir(CBlanc);
    TCanevas c(&s);
    c.Pinceau.Couleur = {0, 0, 0, 255};
    c.DefinirRognage({5, 5, 10, 10});
    c.RemplirRect({0, 0, 20, 20});
    EXPECT_EQ(s.Pixel(7, 7), 0xFF000000u);
    EXPECT_EQ(s.Pixel(12, 7), 0xFFFFFFFFu);
    c.SupprimerRognage();
    c.RemplirRect({0, 0, 20, 20});
    EXPECT_EQ(s.Pixel(12, 7), 0xFF000000u);
}

TEST(Canevas, CouleursDuBureau) {
    EXPECT_EQ(CouleurElementBureau(5), (TCouleurRVB{255, 255, 255, 255})); // window
    EXPECT_EQ(CouleurElementBureau(8), (TCouleurRVB{0, 0, 0, 255}));       // window text
    EXPECT_EQ(CouleurElementBureau(15), (TCouleurRVB{0xF0, 0xF0, 0xF0, 255}));
    EXPECT_EQ(CouleurElementBureau(99), (TCouleurRVB{0, 0, 0, 255}));
    EXPECT_EQ(CouleurElementBureau(-1), (TCouleurRVB{0, 0, 0, 255}));
}
