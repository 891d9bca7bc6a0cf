#include "CommunProduits/base/Geometrie.h"

#include "CommunProduits/base/Exceptions.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

void VerifierIndice(int32_t AIndice) {
    if (AIndice < 0 || AIndice > 1)
        throw ERangeError(SErreurVerificationEtendue);
}

} // namespace

// ---- TPoint2D ----

double TPoint2D::GetCoord(int32_t AIndice) const {
    VerifierIndice(AIndice);
    return FCoord[static_cast<size_t>(AIndice)];
}

void TPoint2D::SetCoord(int32_t AIndice, double AValeur) {
    VerifierIndice(AIndice);
    FCoord[static_cast<size_t>(AIndice)] = AValeur;
}

TPoint2D TPoint2D::Moins(const TPoint2D& APoint) const noexcept {
    return {FCoord[0] - APoint.FCoord[0], FCoord[1] - APoint.FCoord[1]};
}

double TPoint2D::ProduitScalaire(const TPoint2D& APoint) const noexcept {
    return FCoord[0] * APoint.FCoord[0] + FCoord[1] * APoint.FCoord[1];
}

void TPoint2D::MultiplieEgale(double AFacteur) noexcept {
    FCoord[0] *= AFacteur;
    FCoord[1] *= AFacteur;
}

bool TPoint2D::EstEgalA(const TPoint2D& APoint) const noexcept {
    return std::fabs(FCoord[0] - APoint.FCoord[0]) <= CToleranceGeometrie &&
           std::fabs(FCoord[1] - APoint.FCoord[1]) <= CToleranceGeometrie;
}

double TPoint2D::Norme() const noexcept {
    return std::hypot(FCoord[0], FCoord[1]);
}

bool TPoint2D::Normalise() noexcept {
    const double n = Norme();
    if (n <= CToleranceGeometrie)
        return false;
    FCoord[0] /= n;
    FCoord[1] /= n;
    return true;
}

bool TPoint2D::Rotate(double AAngle) noexcept {
    if (EstVecteurNul())
        return false;
    const double c = std::cos(AAngle), s = std::sin(AAngle);
    const double x = FCoord[0], y = FCoord[1];
    FCoord = {x * c - y * s, x * s + y * c};
    return true;
}

double TPoint2D::Angle(const TPoint2D& AVecteur) const {
    if (EstVecteurNul() || AVecteur.EstVecteurNul())
        throw EArgumentException("Argument non valide");
    // Rounding may push the cosine of parallel vectors just past 1.
    return std::acos(std::clamp(ProduitScalaire(AVecteur) / (Norme() * AVecteur.Norme()), -1.0, 1.0));
}

double TPoint2D::Determinant(double AVct1x, double AVct1y, double AVct2x, double AVct2y) noexcept {
    return AVct1x * AVct2y - AVct1y * AVct2x;
}

void TPoint2D::DeplacerRectf(TRectF& ARect, const TPoint2D& AVectPointeRect,
                             const TPoint2D& ANewVect) noexcept {
    const TPoint2D d = ANewVect.Moins(AVectPointeRect);
    ARect.Left += d.X();
    ARect.Right += d.X();
    ARect.Top += d.Y();
    ARect.Bottom += d.Y();
}

// ---- TDroite2D ----

void TDroite2D::SetVecteur(const TPoint2D* APoint) noexcept {
    if (APoint)
        FVecteur.Assign(*APoint);
}

void TDroite2D::SetPoint(const TPoint2D* APoint) noexcept {
    if (APoint)
        FPoint.Assign(*APoint);
}

void TDroite2D::ConstructFrom2Point(const TPoint2D& AP1, const TPoint2D& AP2) noexcept {
    FVecteur = AP2.Moins(AP1);
    FPoint.Assign(AP1);
}

bool TDroite2D::GetEquationForme(double& AA, double& AB, double& AC) const noexcept {
    if (FVecteur.EstVecteurNul()) {
        AA = AB = AC = 0;
        return false;
    }
    AA = FVecteur.Y();
    AB = -FVecteur.X();
    AC = FVecteur.X() * FPoint.Y() - FPoint.X() * FVecteur.Y();
    return true;
}

bool TDroite2D::CalcXFromY(double AY, double& AX) const noexcept {
    double a, b, c;
    if (!GetEquationForme(a, b, c) || a == 0)
        return false;
    AX = -(b * AY + c) / a;
    return true;
}

bool TDroite2D::EstParallele(const TDroite2D& ADroite) const noexcept {
    if (FVecteur.EstVecteurNul() || ADroite.FVecteur.EstVecteurNul())
        return false;
    TPoint2D v1 = FVecteur, v2 = ADroite.FVecteur;
    v1.Normalise();
    v2.Normalise();
    return v1.EstEgalA(v2);
}

bool TDroite2D::GetPointIntersection(const TDroite2D& ADroite, TPoint2D& APt) const noexcept {
    if (FVecteur.EstVecteurNul() || ADroite.FVecteur.EstVecteurNul() || EstParallele(ADroite))
        return false;
    double a1, b1, c1, a2, b2, c2;
    if (!GetEquationForme(a1, b1, c1) || !ADroite.GetEquationForme(a2, b2, c2))
        return false;
    const double d = a1 * b2 - a2 * b1;
    if (d == 0)
        return false;
    APt.Assign(TPoint2D::Determinant(-c1, -c2, b1, b2) / d, TPoint2D::Determinant(a1, a2, -c1, -c2) / d);
    return true;
}

} // namespace qv
