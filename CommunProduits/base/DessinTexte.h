#pragma once
// The lowest layer of the drawing code: texts drawn in a box with alignment, ellipsis, halo and
// fitting, text along a path, the exact bounds of a text's ink, pictures placed in rectangles. All
// of it works on a canvas given by the caller, with its current font and brush.
//
// Options of the text routines, a bit set: CDessinLigneUnique (no word wrap; the text is cut to
// 2,000 characters and its box is one line high), CDessinSansEllipse, CDessinHalo (drawn over a
// one-pixel outline of a contrasting colour), CDessinPrefixes ("&" underlines the next character;
// otherwise the text is drawn as it is). Without CDessinLigneUnique a text is cut to 43,679
// characters.
//
//   plateforme::TSurface s(200, 40);
//   plateforme::TCanevas c(&s);
//   TRect boite = DessinerTexte(c, 10, 5, 180, 0, "Bonjour", TypeHAlignment::thaCenter, 0,
//                               CDessinLigneUnique, clNone);
#include "CommunProduits/base/CouleursTheme.h"
#include "CommunProduits/base/Finalisable.h"
#include "platform/canvas/Canevas.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TImageWic;

inline constexpr uint32_t CDessinLigneUnique = 1;
inline constexpr uint32_t CDessinSansEllipse = 2;
inline constexpr uint32_t CDessinHalo = 4;
inline constexpr uint32_t CDessinPrefixes = 8;

inline constexpr size_t CLongueurMaxTexteLigneUnique = 2000;
inline constexpr size_t CLongueurMaxTexte = 43679;

enum class TypeHAlignment : uint8_t {
    thaLeftJustify,
    thaRightJustify,
    thaCenter,
    // Right-aligned text that ends at the given x instead of starting there.
    thaRightJustifyPosLeft,
};

// The alignments of the class library.
enum class TypeAlignementTexte : uint8_t { Gauche, Droite, Centre };

// The canvas's colours from ours (desktop colours resolved), and back.
plateforme::TCouleurRVB VersCouleurRVB(TCouleur ACouleur) noexcept;
TCouleur DepuisCouleurRVB(plateforme::TCouleurRVB ACouleur) noexcept;

// The layout flags (plateforme::TFormatTexte) of the alignment and options; cuts ATexte to its
// length for the options.
uint32_t DrapeauxDrawText(std::string& ATexte, TypeHAlignment AAlignement, uint32_t AOptions);

// The box of the text drawn from (AX, AY) within AWidth (0: its natural width) in the font style
// AStyle (plateforme::TStylePolice bits, set on the canvas's font).
plateforme::TRect CalculerRectTexte(plateforme::TCanevas& ACanevas, int32_t AX, int32_t AY, int32_t AWidth,
                                    std::string_view ATexte, TypeHAlignment AAlignement, uint8_t AStyle,
                                    uint32_t AOptions);
// Draws the text in the box with the layout flags; with CDessinHalo, over its outline in the halo
// colour (clNone: the readable colour against the font's). Returns the box drawn.
plateforme::TRect DessinerTexteAvecHalo(plateforme::TCanevas& ACanevas, plateforme::TRect ABoite,
                                        std::string_view ATexte, uint32_t ADrapeaux, uint32_t AOptions,
                                        TCouleur ACouleurHalo);
// Draws the text at (AX, AY) within AWidth and AHeight (0: as measured) and returns the box it takes;
// nothing, and an empty box at (AX, AY), for an empty text or a negative width. On a canvas
// without surface only the box is computed.
plateforme::TRect DessinerTexte(plateforme::TCanevas& ACanevas, int32_t AX, int32_t AY, int32_t AWidth,
                                int32_t AHeight, std::string_view ATexte, TypeHAlignment AAlignement,
                                uint8_t AStyle, uint32_t AOptions, TCouleur ACouleurHalo);
plateforme::TRect DessinerTexteRect(plateforme::TCanevas& ACanevas, const plateforme::TRect& ARect,
                                    std::string_view ATexte, TypeHAlignment AAlignement, uint8_t AStyle,
                                    uint32_t AOptions, TCouleur ACouleurHalo);
// Centred vertically in the rectangle, placed horizontally; a text wider than the rectangle takes
// its width, left-aligned, and a taller one is cut to its height. Returns the box drawn.
plateforme::TRect DessinerTexteDansRect(plateforme::TCanevas& ACanevas, const plateforme::TRect& ARect,
                                        std::string_view ATexte, TypeAlignementTexte AAlignement,
                                        uint32_t AOptions, TCouleur ACouleurHalo);
// Draws the word-wrapped text in the largest size from ATailleDepart down to ATailleMin (points)
// at which it is less tall than the rectangle; false, and nothing drawn, when none is. The font's
// size is restored.
bool DessinerTexteAjuste(plateforme::TCanevas& ACanevas, plateforme::TRect ARect, std::string_view ATexte,
                         uint32_t ADrapeaux, int32_t ATailleDepart, int32_t ATailleMin);
// Sets the font's height so that the text fits ATaille (never below 3 pixels); whether it fits.
bool AjusterHauteurPolice(plateforme::TCanevas& ACanevas, plateforme::TTaille ATaille,
                          std::string_view ATexte);
void TextOutAvecContour(plateforme::TCanevas& ACanevas, int32_t AX, int32_t AY, std::string_view ATexte,
                        TCouleur ACouleurTexte, TCouleur ACouleurContour);
// The height of "M".
int32_t HauteurLigne(plateforme::TCanevas& ACanevas);
// The text's size in the font at that resolution (the font's height taken at 96 pixels per inch).
plateforme::TTaille TailleTexteAvecResolution(const plateforme::TPolice& APolice, std::string_view ATexte,
                                              int32_t APixelsParPouce);
// The ink of the text in the canvas's font: its size and its offset from the text's origin. Without
// ink, the text's extent and no offset, and false.
bool LimitesExactesTexte(plateforme::TCanevas& ACanevas, std::string_view ATexte,
                         plateforme::TTaille& ATaille, plateforme::TPoint& ADecalage);

// ---- Text along a path ----

enum class TypeOrientation : uint8_t { CounterClockWise, ClockWise };

class TCurvedTextFonc : public TClasseNonInstanciable {
public:
    // The arc as the canvas's path, flattened.
    static void PrepareArcPath(plateforme::TCanevas& ACanevas, const plateforme::TRect& ARect,
                               plateforme::TPoint ADebut, plateforme::TPoint AFin);
    // The canvas's path, points rounded to pixels; false when it has no point.
    static bool GetLastPath(plateforme::TCanevas& ACanevas, std::vector<plateforme::TPoint>& APoints,
                            std::vector<plateforme::TypePointChemin>& ATypes);
    static std::string ReverseString(std::string_view ATexte);
    // Spreads the text along the polyline (the canvas's path when APoints is nullptr), one
    // character at a time turned along its segment; with AChasseFixe every character takes the
    // width of the first. Clockwise, the text is reversed and turned half a turn (for a path that
    // runs right to left). The canvas's brush is left clear.
    static void TextAlongPath(plateforme::TCanevas& ACanevas, const std::vector<plateforme::TPoint>* APoints,
                              std::string_view ATexte, TypeOrientation AOrientation, bool AChasseFixe);
};

// ---- Pictures in rectangles ----
// Horizontal: 0 left, 1 right, 2 centre; vertical: 0 top, 1 bottom, 2 centre.

plateforme::TRect PlacerDansRect(int32_t ALargeur, int32_t AHauteur, const plateforme::TRect& ARect,
                                 int32_t AHorizontal, int32_t AVertical);
// The image's box scaled down (never up) into the rectangle, proportions kept, then placed; false and
// an empty box at the rectangle's top left corner without image, for an empty one, or a rectangle
// without area.
bool AjusterImageDansRect(const TImageWic* AImage, int32_t AHorizontal, int32_t AVertical,
                          const plateforme::TRect& ARect, plateforme::TRect& ABoite);
// Draws it there: unscaled when the box is the image's size, else stretched.
bool DessinerImageDansRect(plateforme::TCanevas& ACanevas, const TImageWic* AImage, int32_t AHorizontal,
                           int32_t AVertical, const plateforme::TRect& ARect);

// N when odd, else the odd number above or below.
constexpr int32_t ImpairProche(int32_t N, bool AVersLeHaut) noexcept {
    return (N & 1) ? N : (AVersLeHaut ? N + 1 : N - 1);
}

} // namespace qv
