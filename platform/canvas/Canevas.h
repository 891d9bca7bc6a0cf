#pragma once
// Drawing on surfaces: colours, fonts, text measured and drawn in a box (alignment, word wrap,
// ellipsis, clipping, accelerator prefixes), text drawn turned about its origin, paths, filled
// rectangles and pictures. Built on cairo and pango; fonts are found through fontconfig.
// Coordinates are whole pixels with y pointing down; a rectangle holds its left and top edges,
// not its right and bottom ones.
//
//   TSurface s(200, 50);
//   TCanevas c(&s);
//   c.Police.Nom = "Liberation Sans";
//   TRect r{0, 0, 200, 50};
//   c.DessinerTexte(r, "Bonjour", ftCentre | ftCentreVertical | ftLigneUnique);
//
// A canvas without a surface measures as one with a surface does and draws nowhere.
// A canvas is used by the thread that made it (the fonts behind it are that thread's); a surface by
// one thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv::plateforme {

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TTaille {
    int32_t Largeur = 0;
    int32_t Hauteur = 0;
    friend bool operator==(const TTaille&, const TTaille&) = default;
};

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Largeur() const noexcept { return Right - Left; }
    int32_t Hauteur() const noexcept { return Bottom - Top; }
    bool EstVide() const noexcept { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

// An opaque or translucent colour, 0 to 255 per channel.
struct TCouleurRVB {
    uint8_t R = 0;
    uint8_t V = 0;
    uint8_t B = 0;
    uint8_t A = 255;
    friend bool operator==(const TCouleurRVB&, const TCouleurRVB&) = default;
};

// The colours of the desktop's elements, by their usual index (0 to 30): scroll bar, background,
// captions, menus, window, window frame and texts, borders, selection, buttons... A program that
// runs without a desktop uses one fixed light theme. Black outside the known indexes.
TCouleurRVB CouleurElementBureau(int32_t AIndice) noexcept;

// Pixels of a picture: rows from the top, 0xAARRGGBB without premultiplied alpha.
struct TVuePixels {
    const uint32_t* Pixels = nullptr;
    int32_t Largeur = 0;
    int32_t Hauteur = 0;
};

// A surface of pixels in memory, transparent at creation.
class TSurface {
public:
    // Neither side may exceed this (the limit of the drawing library).
    static constexpr int32_t CCoteMax = 32767;

    // std::invalid_argument for a side below 1 or above CCoteMax; std::bad_alloc without memory.
    TSurface(int32_t ALargeur, int32_t AHauteur);
    ~TSurface();
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;

    int32_t Largeur() const noexcept;
    int32_t Hauteur() const noexcept;
    // 0xAARRGGBB without premultiplied alpha; 0 outside the surface.
    uint32_t Pixel(int32_t AX, int32_t AY) const;
    // Every pixel, rows from the top, in the same form.
    std::vector<uint32_t> Pixels() const;
    void Remplir(TCouleurRVB ACouleur);
    // The surface as a PNG file, for checks and for pictures sent as such.
    std::vector<uint8_t> EnPng() const;

    struct TEtat;
    TEtat& Etat() const noexcept { return *FEtat; }

private:
    std::unique_ptr<TEtat> FEtat;
};

enum TStylePolice : uint8_t {
    spGras = 1,
    spItalique = 2,
    spSouligne = 4,
    spBarre = 8,
};

struct TPolice {
    std::string Nom = "Liberation Sans";
    // In pixels: a negative value is the height of the characters (the em), a positive one the
    // height of the cell (ascent plus descent), 0 the default size.
    int32_t Hauteur = -11;
    uint8_t Style = 0;
    TCouleurRVB Couleur{0, 0, 0, 255};
    // Turn of the text about its origin, in tenths of degree counterclockwise.
    int32_t Orientation = 0;

    // In points at APixelsParPouce: Hauteur becomes -APoints × APixelsParPouce / 72, rounded; so a
    // negative number of points gives a cell height.
    void SetTaille(int32_t APoints, int32_t APixelsParPouce);
    int32_t GetTaille(int32_t APixelsParPouce) const;
};

struct TPinceau {
    TCouleurRVB Couleur{255, 255, 255, 255};
    // Clear brush: nothing behind the text, filling operations leave the surface untouched.
    bool Vide = false;
};

struct TStylo {
    TCouleurRVB Couleur{0, 0, 0, 255};
    int32_t Epaisseur = 1;
};

// Layout of a text in a box, a bit set.
enum TFormatTexte : uint32_t {
    ftGauche = 0,
    ftCentre = 0x1,
    ftDroite = 0x2,
    ftHaut = 0,
    ftCentreVertical = 0x4,
    ftBas = 0x8,
    // Lines break between words to stay within the box's width (a box without width: never).
    ftCoupureMots = 0x10,
    // One line: line breaks in the text show as blanks.
    ftLigneUnique = 0x20,
    // Drawing may run out of the box.
    ftSansRognage = 0x100,
    // Nothing drawn: the box is set to the text's size (right and bottom edges).
    ftCalculRect = 0x400,
    // "&" is a character like another; otherwise it underlines the next one and "&&" is one "&".
    ftSansPrefixe = 0x800,
    // A line too wide, or the last line that fits the box's height when more follow, ends with "…".
    ftEllipseFin = 0x8000,
    // The same, cutting at the end of a word where one fits.
    ftEllipseMot = 0x40000,
};

enum class TypePointChemin : uint8_t {
    Deplacement,
    Ligne,
    // Three points in a row: two control points and the end.
    Courbe,
    // Closes the figure back to its start; its point is that start.
    Fermeture,
};

struct TPointChemin {
    double X = 0;
    double Y = 0;
    TypePointChemin Genre = TypePointChemin::Deplacement;
};

class TCanevas {
public:
    // ASurface may be nullptr (measures only); it must outlive the canvas.
    explicit TCanevas(TSurface* ASurface = nullptr, int32_t APixelsParPouce = 96);
    ~TCanevas();
    TCanevas(const TCanevas&) = delete;
    TCanevas& operator=(const TCanevas&) = delete;

    TPolice Police;
    TPinceau Pinceau;
    TStylo Stylo;

    bool AvecSurface() const noexcept;
    int32_t PixelsParPouce() const noexcept;

    // ---- Text ----
    // The size of the text on one line: its advance width and the cell height.
    TTaille MesurerTexte(std::string_view ATexte);
    // Ascent plus descent of the font, whole pixels: the pitch of the lines.
    int32_t HauteurCellule();
    // Draws one line with the cell's top left corner at (AX, AY), turned by Police.Orientation
    // about that point; the brush fills the cell behind it unless clear. Inside a path bracket the
    // outlines go to the path instead.
    void TexteA(int32_t AX, int32_t AY, std::string_view ATexte);
    // Lays the text out in ARect (AFormat: TFormatTexte bits) and draws it, or with ftCalculRect
    // only measures it: ARect's right edge then moves to the widest line and its bottom to the last
    // line (without wrapping, or with a box of no width, the text keeps its natural width; a single
    // line with an ellipsis keeps at most the box's width). Answers the height of the text. Lines
    // follow each other at HauteurCellule.
    int32_t DessinerTexte(TRect& ARect, std::string_view ATexte, uint32_t AFormat);

    // ---- Shapes and pictures ----
    // With the brush; nothing with a clear brush.
    void RemplirRect(const TRect& ARect);
    // Scaled to fill ADest (smooth filter).
    void DessinerPixels(const TVuePixels& APixels, const TRect& ADest);
    // Later drawing stays within ARect, until SupprimerRognage.
    void DefinirRognage(const TRect& ARect);
    void SupprimerRognage();

    // ---- Paths ----
    // Opens a path bracket: TexteA, Arc, DeplacerVers and LigneVers add to the path instead of
    // drawing. A new bracket discards the previous path.
    void CommencerChemin();
    // Closes the bracket; the path stays the canvas's path.
    void TerminerChemin();
    bool CheminOuvert() const noexcept;
    void DeplacerVers(double AX, double AY);
    void LigneVers(double AX, double AY);
    // The arc of the ellipse inscribed in ARect, counterclockwise from where the ray from its
    // centre to ADebut meets it to where the ray to AFin does (a full ellipse when both rays are
    // the same). Starts a figure. Outside a bracket it is drawn with the pen.
    void Arc(const TRect& ARect, TPoint ADebut, TPoint AFin);
    // Turns the curves of the path into line segments.
    void AplatirChemin();
    // The path's points; empty without a path.
    std::vector<TPointChemin> Chemin() const;
    // Fill with the brush, or draw with the pen; the path is then discarded.
    void RemplirChemin();
    void TracerChemin();

    struct TEtat;

private:
    std::unique_ptr<TEtat> FEtat;
    TSurface* FSurface;
};

} // namespace qv::plateforme
