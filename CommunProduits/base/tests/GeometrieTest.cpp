#include "CommunProduits/base/Geometrie.h"

#include "CommunProduits/base/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace qv;

namespace {

constexpr double pi = std::numbers::pi;

void ExpectPoint(const TPoint2D& APoint, double AX, double AY) {
    EXPECT_NEAR(APoint.X(), AX, 1e-12);
    EXPECT_NEAR(APoint.Y(), AY, 1e-12);
}

TDroite2D Droite(TPoint2D AP1, TPoint2D AP2) {
    TDroite2D d;
    d.ConstructFrom2Point(AP1, AP2);
    return d;
}

TEST(Geometrie, Coordonnees) {
    TPoint2D p(3, 4);
    EXPECT_EQ(p.GetCoord(0), 3);
    EXPECT_EQ(p.GetCoord(1), 4);
    p.SetCoord(1, -2);
    EXPECT_EQ(p.Y(), -2);
    EXPECT_THROW(p.GetCoord(2), ERangeError);
    EXPECT_THROW(p.SetCoord(-1, 0), ERangeError);

    const TPoint2D d = TPoint2D(5, 1).Moins(TPoint2D(2, 3));
    ExpectPoint(d, 3, -2);
    EXPECT_EQ(TPoint2D(1, 2).ProduitScalaire(TPoint2D(3, -4)), -5);
    p.MultiplieEgale(-0.5);
    ExpectPoint(p, -1.5, 1);
    p.SetNull();
    EXPECT_TRUE(p.EstVecteurNul());
    EXPECT_FALSE(TPoint2D(0, -1e-300).EstVecteurNul());
    EXPECT_DOUBLE_EQ(TPoint2D(3, 4).Norme(), 5);
    // The squares would overflow.
    EXPECT_DOUBLE_EQ(TPoint2D(3e300, 4e300).Norme(), 5e300);
    EXPECT_EQ(TPoint2D::Determinant(1, 2, 3, 4), -2);
}

TEST(Geometrie, EgaliteAvecTolerance) {
    struct TCas {
        TPoint2D A, B;
        bool Egaux;
    };
    const TCas cas[] = {
        {{0, 0}, {1e-9, 0}, true},
        {{0, 0}, {0, -1e-9}, true},
        {{0, 0}, {2e-9, 0}, false},
        {{1, 1}, {1, 1.00001}, false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(c.A.EstEgalA(c.B), c.Egaux) << c.B.X() << " " << c.B.Y();
}

TEST(Geometrie, NormaliserEtTourner) {
    TPoint2D p(3, 4);
    EXPECT_TRUE(p.Normalise());
    ExpectPoint(p, 0.6, 0.8);
    for (TPoint2D nul : {TPoint2D(0, 0), TPoint2D(1e-10, 0)}) {
        const TPoint2D avant = nul;
        EXPECT_FALSE(nul.Normalise());
        EXPECT_EQ(nul.X(), avant.X());
    }

    TPoint2D r(1, 0);
    EXPECT_TRUE(r.Rotate(pi / 2));
    ExpectPoint(r, 0, 1);
    EXPECT_TRUE(r.Rotate(-pi / 4));
    ExpectPoint(r, std::sqrt(0.5), std::sqrt(0.5));
    TPoint2D zero;
    EXPECT_FALSE(zero.Rotate(1));
    ExpectPoint(zero, 0, 0);
}

TEST(Geometrie, Angle) {
    struct TCas {
        TPoint2D A, B;
        double Attendu;
    };
    const TCas cas[] = {
        {{1, 0}, {0, 1}, pi / 2}, {{1, 0}, {-1, 0}, pi},
        {{1, 1}, {2, 2}, 0},      {{1, 3}, {0.001, 0.003}, 0}, // the cosine comes out just above 1
        {{2, 0}, {1, 1}, pi / 4},
    };
    for (const auto& c : cas)
        EXPECT_NEAR(c.A.Angle(c.B), c.Attendu, 1e-7) << c.B.X();
    EXPECT_THROW(TPoint2D(1, 0).Angle(TPoint2D()), EArgumentException);
}

TEST(Geometrie, DeplacerRectangle) {
    TRectF r{1, 2, 3, 4};
    TPoint2D::DeplacerRectf(r, TPoint2D(1, 1), TPoint2D(4, -1));
    EXPECT_EQ(r, (TRectF{4, 0, 6, 2}));
}

TEST(Geometrie, Droite) {
    TDroite2D d = Droite({1, 2}, {4, 6});
    ExpectPoint(d.GetVecteur(), 3, 4);
    ExpectPoint(d.GetPoint(), 1, 2);
    double a = 9, b = 9, c = 9;
    EXPECT_TRUE(d.GetEquationForme(a, b, c));
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, -3);
    EXPECT_EQ(c, 3 * 2 - 1 * 4);
    // Both points satisfy the equation.
    EXPECT_EQ(a * 1 + b * 2 + c, 0);
    EXPECT_EQ(a * 4 + b * 6 + c, 0);

    // A missing source changes nothing.
    d.SetVecteur(nullptr);
    d.SetPoint(nullptr);
    ExpectPoint(d.GetVecteur(), 3, 4);
    const TPoint2D nul;
    d.SetVecteur(&nul);
    EXPECT_FALSE(d.GetEquationForme(a, b, c));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    double x = 7;
    EXPECT_FALSE(d.CalcXFromY(1, x));
    EXPECT_EQ(x, 7);

    EXPECT_TRUE(Droite({0, 0}, {2, 1}).CalcXFromY(1, x));
    EXPECT_DOUBLE_EQ(x, 2);
    EXPECT_TRUE(Droite({1, 5}, {3, 9}).CalcXFromY(7, x));
    EXPECT_DOUBLE_EQ(x, 2);
    EXPECT_FALSE(Droite({0, 3}, {5, 3}).CalcXFromY(3, x)); // horizontal
}

TEST(Geometrie, Intersections) {
    struct TCas {
        const char* Nom;
        TDroite2D D1, D2;
        bool Parallele;
        bool Rencontre;
        TPoint2D Point;
    };
    const TCas cas[] = {
        {"diagonales", Droite({0, 0}, {1, 1}), Droite({0, 1}, {1, 0}), false, true, {0.5, 0.5}},
        {"verticale et horizontale", Droite({2, -5}, {2, 5}), Droite({-1, 3}, {1, 3}), false, true, {2, 3}},
        {"même sens", Droite({0, 0}, {1, 0}), Droite({0, 1}, {2, 1}), true, false, {}},
        {"même sens, même droite", Droite({0, 0}, {1, 1}), Droite({2, 2}, {5, 5}), true, false, {}},
        {"sens opposés", Droite({0, 0}, {1, 0}), Droite({0, 1}, {-1, 1}), false, false, {}},
        {"direction nulle", Droite({0, 0}, {0, 0}), Droite({0, 1}, {1, 0}), false, false, {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        EXPECT_EQ(c.D1.EstParallele(c.D2), c.Parallele);
        EXPECT_EQ(c.D2.EstParallele(c.D1), c.Parallele);
        TPoint2D p(-7, -7);
        EXPECT_EQ(c.D1.GetPointIntersection(c.D2, p), c.Rencontre);
        if (c.Rencontre)
            ExpectPoint(p, c.Point.X(), c.Point.Y());
        else
            ExpectPoint(p, -7, -7);
    }
}

} // namespace
