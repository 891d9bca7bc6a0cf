#include "CommunProduits/base/CouleursTheme.h"

#include "CommunProduits/base/Chaines.h"

#include "platform/canvas/Canevas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qv {

namespace {

constexpr int CHlsMax = 240;
constexpr int CRgbMax = 255;
constexpr int CTeinteIndefinie = CHlsMax * 2 / 3;

int TeinteVersRGB(int n1, int n2, int ATeinte) {
    if (ATeinte < 0)
        ATeinte += CHlsMax;
    if (ATeinte > CHlsMax)
        ATeinte -= CHlsMax;
    if (ATeinte < CHlsMax / 6)
        return n1 + ((n2 - n1) * ATeinte + CHlsMax / 12) / (CHlsMax / 6);
    if (ATeinte < CHlsMax / 2)
        return n2;
    if (ATeinte < CHlsMax * 2 / 3)
        return n1 + ((n2 - n1) * (CHlsMax * 2 / 3 - ATeinte) + CHlsMax / 12) / (CHlsMax / 6);
    return n1;
}

double Lineaire(uint8_t ACanal) {
    const double c = ACanal / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct TNomCouleur {
    const char* Nom;
    TCouleur Valeur;
};

constexpr TCouleur Bureau(int AIndice) {
    return static_cast<TCouleur>(0x80000000u | static_cast<uint32_t>(AIndice));
}

// The class library's colour names.
constexpr TNomCouleur CNomsCouleurs[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clActiveBorder", Bureau(10)},
    {"clActiveCaption", Bureau(2)},
    {"clAppWorkSpace", Bureau(12)},
    {"clBackground", Bureau(1)},
    {"clBtnFace", Bureau(15)},
    {"clBtnHighlight", Bureau(20)},
    {"clBtnShadow", Bureau(16)},
    {"clBtnText", Bureau(18)},
    {"clCaptionText", Bureau(9)},
    {"clDefault", clDefault},
    {"clGradientActiveCaption", Bureau(27)},
    {"clGradientInactiveCaption", Bureau(28)},
    {"clGrayText", Bureau(17)},
    {"clHighlight", Bureau(13)},
    {"clHighlightText", Bureau(14)},
    {"clHotLight", Bureau(26)},
    {"clInactiveBorder", Bureau(11)},
    {"clInactiveCaption", Bureau(3)},
    {"clInactiveCaptionText", Bureau(19)},
    {"clInfoBk", Bureau(24)},
    {"clInfoText", Bureau(23)},
    {"clMenu", Bureau(4)},
    {"clMenuBar", Bureau(30)},
    {"clMenuHighlight", Bureau(29)},
    {"clMenuText", Bureau(7)},
    {"clNone", clNone},
    {"clScrollBar", Bureau(0)},
    {"cl3DDkShadow", Bureau(21)},
    {"cl3DLight", Bureau(22)},
    {"clWindow", Bureau(5)},
    {"clWindowFrame", Bureau(6)},
    {"clWindowText", Bureau(8)},
};

int ValeurHexa(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A 32-bit integer in decimal (with a sign) or hexadecimal ("$", "0x"); false otherwise.
bool LireEntier(std::string_view t, TCouleur& AValeur) {
    bool negatif = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negatif = t[0] == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    if (!t.empty() && t[0] == '$') {
        base = 16;
        t.remove_prefix(1);
    } else if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    if (t.empty())
        return false;
    uint64_t v = 0;
    for (char c : t) {
        const int d = base == 16 ? ValeurHexa(c) : ((c >= '0' && c <= '9') ? c - '0' : -1);
        if (d < 0)
            return false;
        v = v * base + static_cast<uint64_t>(d);
        if (v > 0xFFFFFFFFull)
            return false;
    }
    if (base == 10 && v > (negatif ? 0x80000000ull : 0x7FFFFFFFull))
        return false;
    const uint32_t u = static_cast<uint32_t>(v);
    AValeur = static_cast<TCouleur>(negatif ? 0u - u : u);
    return true;
}

} // namespace

TCouleur CouleurEnRGB(TCouleur ACouleur) noexcept {
    if (ACouleur >= 0)
        return ACouleur;
    const plateforme::TCouleurRVB c = plateforme::CouleurElementBureau(ACouleur & 0xFF);
    return CouleurRVB(c.R, c.V, c.B);
}

void CouleurVersTSL(TCouleur ACouleur, uint16_t& ATeinte, uint16_t& ALuminance,
                    uint16_t& ASaturation) noexcept {
    const int r = RougeDe(ACouleur), g = VertDe(ACouleur), b = BleuDe(ACouleur);
    const int cMax = std::max({r, g, b}), cMin = std::min({r, g, b});
    const int l = ((cMax + cMin) * CHlsMax + CRgbMax) / (2 * CRgbMax);
    int h, s;
    if (cMax == cMin) {
        s = 0;
        h = CTeinteIndefinie;
    } else {
        if (l <= CHlsMax / 2)
            s = ((cMax - cMin) * CHlsMax + (cMax + cMin) / 2) / (cMax + cMin);
        else
            s = ((cMax - cMin) * CHlsMax + (2 * CRgbMax - cMax - cMin) / 2) / (2 * CRgbMax - cMax - cMin);
        const int d = cMax - cMin;
        const int dr = ((cMax - r) * (CHlsMax / 6) + d / 2) / d;
        const int dg = ((cMax - g) * (CHlsMax / 6) + d / 2) / d;
        const int db = ((cMax - b) * (CHlsMax / 6) + d / 2) / d;
        if (r == cMax)
            h = db - dg;
        else if (g == cMax)
            h = CHlsMax / 3 + dr - db;
        else
            h = 2 * CHlsMax / 3 + dg - dr;
        if (h < 0)
            h += CHlsMax;
        if (h > CHlsMax)
            h -= CHlsMax;
    }
    ATeinte = static_cast<uint16_t>(h);
    ALuminance = static_cast<uint16_t>(l);
    ASaturation = static_cast<uint16_t>(s);
}

TCouleur TSLVersCouleur(uint16_t ATeinte, uint16_t ALuminance, uint16_t ASaturation) noexcept {
    const int h = ATeinte, l = ALuminance, s = ASaturation;
    auto borne = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    if (s == 0) {
        const int g = l * CRgbMax / CHlsMax;
        return CouleurRVB(borne(g), borne(g), borne(g));
    }
    const int m2 = l <= CHlsMax / 2 ? (l * (CHlsMax + s) + CHlsMax / 2) / CHlsMax
                                    : l + s - (l * s + CHlsMax / 2) / CHlsMax;
    const int m1 = 2 * l - m2;
    const int r = (TeinteVersRGB(m1, m2, h + CHlsMax / 3) * CRgbMax + CHlsMax / 2) / CHlsMax;
    const int g = (TeinteVersRGB(m1, m2, h) * CRgbMax + CHlsMax / 2) / CHlsMax;
    const int b = (TeinteVersRGB(m1, m2, h - CHlsMax / 3) * CRgbMax + CHlsMax / 2) / CHlsMax;
    return CouleurRVB(borne(r), borne(g), borne(b));
}

TCouleur CouleurPale(TCouleur ACouleur) noexcept {
    const TCouleur c = CouleurEnRGB(ACouleur);
    const int r = RougeDe(c), g = VertDe(c), b = BleuDe(c);
    uint16_t h, l, s;
    CouleurVersTSL(c, h, l, s);
    if ((std::abs(r - g) <= 9 && std::abs(g - b) <= 9 && std::abs(r - b) <= 9) || s < 8) {
        auto eclaircir = [](int v) { return static_cast<uint8_t>(std::clamp(v + 50, 180, 255)); };
        return CouleurRVB(eclaircir(r), eclaircir(g), eclaircir(b));
    }
    s = static_cast<uint16_t>(std::max(static_cast<int>(s) - 100, 60));
    l = l < 140 ? 160 : (l < 160 ? 200 : 220);
    return TSLVersCouleur(h, l, s);
}

double LuminanceRelative(TCouleur ACouleur) noexcept {
    const TCouleur c = CouleurEnRGB(ACouleur);
    return 0.2126 * Lineaire(RougeDe(c)) + 0.7152 * Lineaire(VertDe(c)) + 0.0722 * Lineaire(BleuDe(c));
}

double RapportContraste(TCouleur ACouleur1, TCouleur ACouleur2) noexcept {
    const double l1 = LuminanceRelative(ACouleur1), l2 = LuminanceRelative(ACouleur2);
    return std::max(1.0, (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05));
}

TCouleur CouleurTexteContrastee(TCouleur ACouleur) noexcept {
    return RapportContraste(clWhite, ACouleur) >= 4.5 ? clWhite : clBlack;
}

std::string CouleurEnTexteHtml(TCouleur ACouleur) {
    const TCouleur c = CouleurEnRGB(ACouleur);
    static constexpr char CHexa[] = "0123456789ABCDEF";
    std::string r = "#";
    for (uint8_t v : {RougeDe(c), VertDe(c), BleuDe(c)}) {
        r += CHexa[v >> 4];
        r += CHexa[v & 0xF];
    }
    return r;
}

TCouleur CouleurDepuisTexte(std::string_view ATexte) noexcept {
    for (const TNomCouleur& n : CNomsCouleurs)
        if (EgalSansCasseAscii(ATexte, n.Nom))
            return n.Valeur;
    if (!ATexte.empty() && ATexte[0] == '#') {
        const std::string_view h = ATexte.substr(1);
        int v[6];
        if ((h.size() == 6 || h.size() == 3) &&
            std::all_of(h.begin(), h.end(), [](char c) { return ValeurHexa(c) >= 0; })) {
            for (size_t i = 0; i < 6; ++i)
                v[i] = ValeurHexa(h.size() == 6 ? h[i] : h[i / 2]);
            return CouleurRVB(static_cast<uint8_t>(v[0] * 16 + v[1]), static_cast<uint8_t>(v[2] * 16 + v[3]),
                              static_cast<uint8_t>(v[4] * 16 + v[5]));
        }
        return clWhite;
    }
    TCouleur c;
    if (LireEntier(ATexte, c))
        return c;
    return clWhite;
}

// ---- Themes ----

TJeuxCouleurs TTheme::ThemeToJeuxCouleurs(TypeThemeCouleur ATheme) {
    auto jeu = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        auto couleur = [](uint32_t rvb) {
            return CouleurRVB(static_cast<uint8_t>(rvb >> 16), static_cast<uint8_t>(rvb >> 8),
                              static_cast<uint8_t>(rvb));
        };
        return TJeuxCouleurs{couleur(a), couleur(b), couleur(c), couleur(d), {}};
    };
    switch (ATheme) {
    case TypeThemeCouleur::Bordeaux:
        return jeu(0xEDD5DB, 0xB9335F, 0x722241, 0x461627);
    case TypeThemeCouleur::Jaune:
        return jeu(0xFFD89C, 0xB36205, 0x4D2E00, 0x291900);
    case TypeThemeCouleur::Turquoise:
        return jeu(0xB4EBEC, 0x088488, 0x0B4E50, 0x062F32);
    case TypeThemeCouleur::Vert:
        return jeu(0xCAEFE1, 0x008655, 0x005734, 0x003E25);
    case TypeThemeCouleur::Violet:
        return jeu(0xEBDBFF, 0x935EC7, 0x4A1B7F, 0x37135D);
    case TypeThemeCouleur::Corail:
        return jeu(0xFFD2D2, 0xFF5C64, 0xCE050F, 0xA52E2F);
    case TypeThemeCouleur::Bleu:
        break;
    }
    return jeu(0xC7E7FC, 0x0E78D5, 0x004B7B, 0x003354);
}

} // namespace qv
