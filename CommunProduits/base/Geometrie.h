#pragma once
// Plane geometry in double precision for the drawing of charts and graphs: points and vectors,
// lines given by a point and a direction. The operations answer False rather than fail on
// degenerate input (null vectors, parallel lines).
//
//   TDroite2D a, b;
//   a.ConstructFrom2Point({0, 0}, {1, 1});
//   b.ConstructFrom2Point({0, 1}, {1, 0});
//   TPoint2D p;
//   a.GetPointIntersection(b, p);   // True, p = (0.5, 0.5)
#include <array>
#include <cstdint>

namespace qv {

// Two values are equal within this tolerance.
inline constexpr double CToleranceGeometrie = 1e-9;

// A floating rectangle.
struct TRectF {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    friend bool operator==(const TRectF&, const TRectF&) = default;
};

// A point or a vector: x at position 0, y at position 1.
class TPoint2D {
public:
    TPoint2D() = default;
    TPoint2D(double AX, double AY) noexcept : FCoord{AX, AY} {}

    // ERangeError "Erreur de vérification d'étendue" outside 0 and 1.
    double GetCoord(int32_t AIndice) const;
    void SetCoord(int32_t AIndice, double AValeur);
    double X() const noexcept { return FCoord[0]; }
    double Y() const noexcept { return FCoord[1]; }

    void Assign(const TPoint2D& APoint) noexcept { FCoord = APoint.FCoord; }
    void Assign(double AX, double AY) noexcept { FCoord = {AX, AY}; }
    // This minus APoint.
    TPoint2D Moins(const TPoint2D& APoint) const noexcept;
    double ProduitScalaire(const TPoint2D& APoint) const noexcept;
    void MultiplieEgale(double AFacteur) noexcept;
    // Both coordinates within 1e-9.
    bool EstEgalA(const TPoint2D& APoint) const noexcept;
    void SetNull() noexcept { FCoord = {0, 0}; }
    // Both coordinates exactly 0.
    bool EstVecteurNul() const noexcept { return FCoord[0] == 0 && FCoord[1] == 0; }
    // Without overflow of the squares.
    double Norme() const noexcept;
    // Scales to length 1; False, and no change, for a length within 1e-9 of 0.
    bool Normalise() noexcept;
    // Turns by AAngle radians counterclockwise; False, and no change, for a null vector.
    bool Rotate(double AAngle) noexcept;
    // The angle between both vectors, 0 to pi. EArgumentException when either is null.
    double Angle(const TPoint2D& AVecteur) const;

    // AVct1x × AVct2y - AVct1y × AVct2x.
    static double Determinant(double AVct1x, double AVct1y, double AVct2x, double AVct2y) noexcept;
    // Moves ARect by ANewVect - AVectPointeRect.
    static void DeplacerRectf(TRectF& ARect, const TPoint2D& AVectPointeRect,
                              const TPoint2D& ANewVect) noexcept;

private:
    std::array<double, 2> FCoord{};
};

// A line through FPoint along FVecteur: A·x + B·y + C = 0 with A = direction y, B = -direction x,
// C = direction x × point y - point x × direction y.
class TDroite2D {
public:
    TDroite2D() = default;

    const TPoint2D& GetVecteur() const noexcept { return FVecteur; }
    const TPoint2D& GetPoint() const noexcept { return FPoint; }
    // Copy the coordinates of APoint; nothing for no point.
    void SetVecteur(const TPoint2D* APoint) noexcept;
    void SetPoint(const TPoint2D* APoint) noexcept;
    void SetVecteur(const TPoint2D& APoint) noexcept { FVecteur.Assign(APoint); }
    void SetPoint(const TPoint2D& APoint) noexcept { FPoint.Assign(APoint); }

    // Direction AP2 - AP1 through AP1.
    void ConstructFrom2Point(const TPoint2D& AP1, const TPoint2D& AP2) noexcept;
    // False, and 0 for all three, for a null direction.
    bool GetEquationForme(double& AA, double& AB, double& AC) const noexcept;
    // The x of the line at AY; False for a null direction or a horizontal line (A exactly 0).
    bool CalcXFromY(double AY, double& AX) const noexcept;
    // Same direction once both are normalised: directions of opposite sense are not parallel here.
    // False when either direction is null.
    bool EstParallele(const TDroite2D& ADroite) const noexcept;
    // The meeting point by Cramer's rule into APt; False, APt untouched, for a null direction,
    // parallel lines or a zero determinant (opposite directions).
    bool GetPointIntersection(const TDroite2D& ADroite, TPoint2D& APt) const noexcept;

private:
    TPoint2D FVecteur;
    TPoint2D FPoint;
};

} // namespace qv
