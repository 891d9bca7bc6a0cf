#pragma once
// Colours as the drawing code holds them: a 32-bit value 00BBGGRR (blue, green, red), clNone
// (1FFFFFFF) for no colour, and negative values naming a colour of the desktop by its index in
// the low byte. Colour arithmetic: hue, luminance and saturation on the 0 to 240 scale, pale tints
// for backgrounds, readable text colours (WCAG 2 contrast), HTML text forms; and the colour sets
// of the themes offered to users.
//
//   TCouleur fond = CouleurPale(clRed);
//   TCouleur texte = CouleurTexteContrastee(fond);   // clBlack or clWhite
//   std::string html = CouleurEnTexteHtml(texte);    // "#000000"
#include "CommunProduits/base/Finalisable.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

using TCouleur = int32_t;

inline constexpr TCouleur clBlack = 0x000000;
inline constexpr TCouleur clWhite = 0xFFFFFF;
inline constexpr TCouleur clRed = 0x0000FF;
inline constexpr TCouleur clNone = 0x1FFFFFFF;
inline constexpr TCouleur clDefault = 0x20000000;

// The colour of red, green and blue components.
constexpr TCouleur CouleurRVB(uint8_t R, uint8_t G, uint8_t B) noexcept {
    return static_cast<TCouleur>(R | (G << 8) | (B << 16));
}
constexpr uint8_t RougeDe(TCouleur C) noexcept {
    return static_cast<uint8_t>(C);
}
constexpr uint8_t VertDe(TCouleur C) noexcept {
    return static_cast<uint8_t>(C >> 8);
}
constexpr uint8_t BleuDe(TCouleur C) noexcept {
    return static_cast<uint8_t>(C >> 16);
}

// A desktop colour (negative value) replaced by its red, green and blue; any other value as is.
TCouleur CouleurEnRGB(TCouleur ACouleur) noexcept;

// Hue, luminance and saturation, each 0 to 240; greys have hue 160 and saturation 0.
void CouleurVersTSL(TCouleur ACouleur, uint16_t& ATeinte, uint16_t& ALuminance,
                    uint16_t& ASaturation) noexcept;
TCouleur TSLVersCouleur(uint16_t ATeinte, uint16_t ALuminance, uint16_t ASaturation) noexcept;

// A light tint of the colour for backgrounds.
TCouleur CouleurPale(TCouleur ACouleur) noexcept;

// WCAG 2: relative luminance 0 to 1, and the contrast ratio of two colours (lighter over darker, 1
// to 21).
double LuminanceRelative(TCouleur ACouleur) noexcept;
double RapportContraste(TCouleur ACouleur1, TCouleur ACouleur2) noexcept;
// clWhite when white text on the colour reaches a contrast of 4.5, else clBlack.
TCouleur CouleurTexteContrastee(TCouleur ACouleur) noexcept;

// "#RRGGBB" in upper case, desktop colours resolved.
std::string CouleurEnTexteHtml(TCouleur ACouleur);
// A colour name of the class library ("clRed", "clBtnFace"... any case), "#RRGGBB", "#RGB" (each
// digit doubled) or a number (decimal, "$" or "0x" hexadecimal, the value itself); clWhite for
// anything else.
TCouleur CouleurDepuisTexte(std::string_view ATexte) noexcept;

// ---- Themes ----

enum class TypeThemeCouleur : uint8_t { Bordeaux, Jaune, Bleu, Turquoise, Vert, Violet, Corail };

struct TJeuxCouleurs {
    TCouleur CouleurClaire = 0;
    TCouleur CouleurMoyen = 0;
    TCouleur CouleurFoncee = 0;
    TCouleur CouleurSombre = 0;
    std::string Nom;
    friend bool operator==(const TJeuxCouleurs&, const TJeuxCouleurs&) = default;
};

class TTheme : public TClasseNonInstanciable {
public:
    // The set of the theme; that of Bleu for a value outside the enumeration.
    static TJeuxCouleurs ThemeToJeuxCouleurs(TypeThemeCouleur ATheme);
};

} // namespace qv
