#include "CommunProduits/base/DessinTexte.h"

#include "CommunProduits/base/Images.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

using plateforme::TCanevas;
using plateforme::TPoint;
using plateforme::TRect;
using plateforme::TTaille;

namespace {

// The UTF-8 characters of the text, each as its own string.
std::vector<std::string> Caracteres(std::string_view ATexte) {
    std::vector<std::string> r;
    for (size_t i = 0; i < ATexte.size();) {
        const auto c = static_cast<unsigned char>(ATexte[i]);
        size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        n = std::min(n, ATexte.size() - i);
        r.emplace_back(ATexte.substr(i, n));
        i += n;
    }
    return r;
}

// Cut to at most AMax characters.
void Couper(std::string& ATexte, size_t AMax) {
    size_t n = 0;
    for (size_t i = 0; i < ATexte.size(); ++n) {
        if (n == AMax) {
            ATexte.resize(i);
            return;
        }
        const auto c = static_cast<unsigned char>(ATexte[i]);
        i += c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    }
}

// The canvas on which ink is measured. One per thread: the fonts behind a canvas belong to the
// thread that made it.
TCanevas& CanevasMesure() {
    thread_local TCanevas mesure;
    return mesure;
}

} // namespace

plateforme::TCouleurRVB VersCouleurRVB(TCouleur ACouleur) noexcept {
    const TCouleur c = CouleurEnRGB(ACouleur);
    return {RougeDe(c), VertDe(c), BleuDe(c), 255};
}

TCouleur DepuisCouleurRVB(plateforme::TCouleurRVB ACouleur) noexcept {
    return CouleurRVB(ACouleur.R, ACouleur.V, ACouleur.B);
}

uint32_t DrapeauxDrawText(std::string& ATexte, TypeHAlignment AAlignement, uint32_t AOptions) {
    Couper(ATexte, (AOptions & CDessinLigneUnique) ? CLongueurMaxTexteLigneUnique : CLongueurMaxTexte);
    uint32_t r = plateforme::ftGauche;
    switch (AAlignement) {
    case TypeHAlignment::thaRightJustify:
    case TypeHAlignment::thaRightJustifyPosLeft:
        r = plateforme::ftDroite;
        break;
    case TypeHAlignment::thaCenter:
        r = plateforme::ftCentre;
        break;
    case TypeHAlignment::thaLeftJustify:
        break;
    }
    if (!(AOptions & CDessinPrefixes))
        r |= plateforme::ftSansPrefixe;
    if (!(AOptions & CDessinLigneUnique))
        r |= plateforme::ftCoupureMots;
    if (!(AOptions & CDessinSansEllipse))
        r |= plateforme::ftEllipseFin | plateforme::ftEllipseMot;
    return r;
}

int32_t HauteurLigne(TCanevas& ACanevas) {
    return ACanevas.MesurerTexte("M").Hauteur;
}

TRect CalculerRectTexte(TCanevas& ACanevas, int32_t AX, int32_t AY, int32_t AWidth, std::string_view ATexte,
                        TypeHAlignment AAlignement, uint8_t AStyle, uint32_t AOptions) {
    ACanevas.Police.Style = AStyle;
    std::string texte(ATexte);
    int32_t largeur = AWidth;
    if (largeur == 0 && (AStyle & plateforme::spItalique)) {
        texte += ' '; // room for the slant of the last character
        largeur = ACanevas.MesurerTexte(texte).Largeur;
    }
    const uint32_t drapeaux = DrapeauxDrawText(texte, AAlignement, AOptions);
    TRect r{AX, AY, AX + largeur, AY + HauteurLigne(ACanevas)};
    ACanevas.DessinerTexte(r, texte, drapeaux | plateforme::ftCalculRect);
    if (AOptions & CDessinHalo)
        r = {r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
    return r;
}

TRect DessinerTexteAvecHalo(TCanevas& ACanevas, TRect ABoite, std::string_view ATexte, uint32_t ADrapeaux,
                            uint32_t AOptions, TCouleur ACouleurHalo) {
    std::string texte(ATexte);
    Couper(texte, (AOptions & CDessinLigneUnique) ? CLongueurMaxTexteLigneUnique : CLongueurMaxTexte);
    if (AOptions & CDessinLigneUnique)
        ABoite.Bottom = ABoite.Top + ACanevas.MesurerTexte("0").Hauteur;
    if (AOptions & CDessinHalo) {
        const plateforme::TCouleurRVB couleurTexte = ACanevas.Police.Couleur;
        const TCouleur halo =
            ACouleurHalo == clNone ? CouleurTexteContrastee(DepuisCouleurRVB(couleurTexte)) : ACouleurHalo;
        ACanevas.Pinceau.Vide = true;
        ACanevas.Police.Couleur = VersCouleurRVB(halo);
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0)
                    continue;
                TRect r{ABoite.Left + dx, ABoite.Top + dy, ABoite.Right + dx, ABoite.Bottom + dy};
                ACanevas.DessinerTexte(r, texte, ADrapeaux);
            }
        ACanevas.Police.Couleur = couleurTexte;
    }
    TRect r = ABoite;
    ACanevas.DessinerTexte(r, texte, ADrapeaux);
    return ABoite;
}

TRect DessinerTexte(TCanevas& ACanevas, int32_t AX, int32_t AY, int32_t AWidth, int32_t AHeight,
                    std::string_view ATexte, TypeHAlignment AAlignement, uint8_t AStyle, uint32_t AOptions,
                    TCouleur ACouleurHalo) {
    if (ATexte.empty() || AWidth < 0)
        return {AX, AY, AX, AY};
    const TRect mesure = CalculerRectTexte(ACanevas, AX, AY, AWidth, ATexte, AAlignement, AStyle, AOptions);
    const int32_t hauteur = (AHeight == 0 || AHeight > mesure.Hauteur()) ? mesure.Hauteur() : AHeight;
    const int32_t largeur = (AWidth > 0 && AWidth < mesure.Largeur()) ? AWidth : mesure.Largeur();
    TRect r{AX, AY, AX + largeur, AY + hauteur};
    TRect dessin = r;
    switch (AAlignement) {
    case TypeHAlignment::thaLeftJustify:
        break;
    case TypeHAlignment::thaRightJustify:
        if (AWidth > 0) {
            r.Left = AX + AWidth - largeur;
            r.Right = AX + AWidth;
            dessin = {AX, AY, AX + AWidth, AY + hauteur};
        }
        break;
    case TypeHAlignment::thaCenter:
        r.Left = AX + (AWidth - largeur) / 2;
        r.Right = r.Left + largeur;
        dessin = AWidth > 0 ? TRect{AX, AY, AX + AWidth, AY + hauteur} : r;
        break;
    case TypeHAlignment::thaRightJustifyPosLeft:
        r.Left = AX - largeur;
        r.Right = AX;
        dessin = r;
        break;
    }
    const int32_t ligne = HauteurLigne(ACanevas);
    if (ligne > 0 && dessin.Hauteur() > ligne)
        dessin.Bottom = dessin.Top + dessin.Hauteur() / ligne * ligne;
    if (ACanevas.AvecSurface()) {
        std::string texte(ATexte);
        const uint32_t drapeaux = DrapeauxDrawText(texte, AAlignement, AOptions);
        DessinerTexteAvecHalo(ACanevas, dessin, texte, drapeaux, AOptions, ACouleurHalo);
    }
    return r;
}

TRect DessinerTexteRect(TCanevas& ACanevas, const TRect& ARect, std::string_view ATexte,
                        TypeHAlignment AAlignement, uint8_t AStyle, uint32_t AOptions,
                        TCouleur ACouleurHalo) {
    return DessinerTexte(ACanevas, ARect.Left, ARect.Top, ARect.Largeur(), ARect.Hauteur(), ATexte,
                         AAlignement, AStyle, AOptions, ACouleurHalo);
}

TRect DessinerTexteDansRect(TCanevas& ACanevas, const TRect& ARect, std::string_view ATexte,
                            TypeAlignementTexte AAlignement, uint32_t AOptions, TCouleur ACouleurHalo) {
    const uint8_t style = ACanevas.Police.Style;
    TRect m = CalculerRectTexte(ACanevas, 0, 0, 0, ATexte, TypeHAlignment::thaLeftJustify, style, AOptions);
    int32_t largeur = m.Largeur();
    if (largeur > ARect.Largeur()) {
        // Laid out in the rectangle's width: the height is that of the wrapped lines.
        largeur = ARect.Largeur();
        AAlignement = TypeAlignementTexte::Gauche;
        m = CalculerRectTexte(ACanevas, 0, 0, largeur, ATexte, TypeHAlignment::thaLeftJustify, style,
                              AOptions);
    }
    const int32_t hauteur = std::min(m.Hauteur(), ARect.Hauteur());
    const int32_t y = ARect.Top + (ARect.Hauteur() - hauteur) / 2;
    int32_t x = ARect.Left;
    if (AAlignement == TypeAlignementTexte::Droite)
        x = ARect.Right - largeur;
    else if (AAlignement == TypeAlignementTexte::Centre)
        x = ARect.Left + (ARect.Largeur() - largeur) / 2;
    return DessinerTexte(ACanevas, x, y, largeur, hauteur, ATexte, TypeHAlignment::thaLeftJustify, style,
                         AOptions, ACouleurHalo);
}

bool DessinerTexteAjuste(TCanevas& ACanevas, TRect ARect, std::string_view ATexte, uint32_t ADrapeaux,
                         int32_t ATailleDepart, int32_t ATailleMin) {
    const int32_t hauteurAvant = ACanevas.Police.Hauteur;
    const int32_t ppp = ACanevas.PixelsParPouce();
    bool ajuste = false;
    int32_t hauteurTexte = 0;
    for (int32_t taille = ATailleDepart; taille >= ATailleMin && taille > 0; --taille) {
        ACanevas.Police.SetTaille(-taille, ppp); // a cell height
        TRect r{ARect.Left, ARect.Top, ARect.Right, ARect.Top};
        hauteurTexte = ACanevas.DessinerTexte(
            r, ATexte, ADrapeaux | plateforme::ftCoupureMots | plateforme::ftCalculRect);
        if (hauteurTexte < ARect.Hauteur()) {
            ajuste = true;
            break;
        }
    }
    if (ajuste) {
        if (ADrapeaux & plateforme::ftCentreVertical) {
            const int32_t marge = (ARect.Hauteur() - hauteurTexte) / 2;
            ARect.Top += marge;
            ARect.Bottom -= marge;
        }
        ACanevas.DessinerTexte(ARect, ATexte,
                               ADrapeaux | plateforme::ftCoupureMots | plateforme::ftSansPrefixe);
    }
    ACanevas.Police.Hauteur = hauteurAvant;
    return ajuste;
}

bool AjusterHauteurPolice(TCanevas& ACanevas, TTaille ATaille, std::string_view ATexte) {
    constexpr int32_t CHauteurMin = 3;
    ACanevas.Police.Hauteur = ATaille.Hauteur;
    const int32_t largeur = ACanevas.MesurerTexte(ATexte).Largeur;
    if (largeur > ATaille.Largeur) {
        ACanevas.Police.Hauteur =
            std::max<int32_t>(CHauteurMin, static_cast<int32_t>(static_cast<int64_t>(ATaille.Hauteur) *
                                                                ATaille.Largeur / largeur));
        while (ACanevas.MesurerTexte(ATexte).Largeur > ATaille.Largeur &&
               ACanevas.Police.Hauteur > CHauteurMin)
            --ACanevas.Police.Hauteur;
    }
    return ACanevas.MesurerTexte(ATexte).Largeur <= ATaille.Largeur;
}

void TextOutAvecContour(TCanevas& ACanevas, int32_t AX, int32_t AY, std::string_view ATexte,
                        TCouleur ACouleurTexte, TCouleur ACouleurContour) {
    ACanevas.Pinceau.Vide = true;
    ACanevas.Police.Couleur = VersCouleurRVB(ACouleurContour);
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0)
                ACanevas.TexteA(AX + dx, AY + dy, ATexte);
    ACanevas.Police.Couleur = VersCouleurRVB(ACouleurTexte);
    ACanevas.TexteA(AX, AY, ATexte);
}

TTaille TailleTexteAvecResolution(const plateforme::TPolice& APolice, std::string_view ATexte,
                                  int32_t APixelsParPouce) {
    TCanevas c(nullptr, APixelsParPouce);
    c.Police = APolice;
    c.Police.SetTaille(APolice.GetTaille(96), c.PixelsParPouce());
    return c.MesurerTexte(ATexte);
}

bool LimitesExactesTexte(TCanevas& ACanevas, std::string_view ATexte, TTaille& ATaille, TPoint& ADecalage) {
    TCanevas& m = CanevasMesure();
    m.Police = ACanevas.Police;
    m.Police.Orientation = 0;
    m.CommencerChemin();
    m.TexteA(0, 0, ATexte);
    m.TerminerChemin();
    m.AplatirChemin();
    const std::vector<plateforme::TPointChemin> points = m.Chemin();
    m.CommencerChemin(); // leaves no path behind
    m.TerminerChemin();
    double gauche = 0, haut = 0, droite = 0, bas = 0;
    bool trouve = false;
    for (const plateforme::TPointChemin& p : points) {
        if (p.Genre == plateforme::TypePointChemin::Deplacement ||
            p.Genre == plateforme::TypePointChemin::Fermeture)
            continue;
        if (!trouve) {
            gauche = droite = p.X;
            haut = bas = p.Y;
            trouve = true;
        }
        gauche = std::min(gauche, p.X);
        droite = std::max(droite, p.X);
        haut = std::min(haut, p.Y);
        bas = std::max(bas, p.Y);
    }
    if (!trouve) {
        ATaille = ACanevas.MesurerTexte(ATexte);
        ADecalage = {0, 0};
        return false;
    }
    const auto x0 = static_cast<int32_t>(std::floor(gauche)), y0 = static_cast<int32_t>(std::floor(haut));
    ATaille = {static_cast<int32_t>(std::ceil(droite)) - x0, static_cast<int32_t>(std::ceil(bas)) - y0};
    ADecalage = {x0, y0};
    return true;
}

// ---- Text along a path ----

void TCurvedTextFonc::PrepareArcPath(TCanevas& ACanevas, const TRect& ARect, TPoint ADebut, TPoint AFin) {
    ACanevas.CommencerChemin();
    ACanevas.Arc(ARect, ADebut, AFin);
    ACanevas.TerminerChemin();
    ACanevas.AplatirChemin();
}

bool TCurvedTextFonc::GetLastPath(TCanevas& ACanevas, std::vector<TPoint>& APoints,
                                  std::vector<plateforme::TypePointChemin>& ATypes) {
    APoints.clear();
    ATypes.clear();
    for (const plateforme::TPointChemin& p : ACanevas.Chemin()) {
        APoints.push_back({static_cast<int32_t>(std::lround(p.X)), static_cast<int32_t>(std::lround(p.Y))});
        ATypes.push_back(p.Genre);
    }
    return !APoints.empty();
}

std::string TCurvedTextFonc::ReverseString(std::string_view ATexte) {
    std::vector<std::string> c = Caracteres(ATexte);
    std::string r;
    r.reserve(ATexte.size());
    for (auto it = c.rbegin(); it != c.rend(); ++it)
        r += *it;
    return r;
}

void TCurvedTextFonc::TextAlongPath(TCanevas& ACanevas, const std::vector<TPoint>* APoints,
                                    std::string_view ATexte, TypeOrientation AOrientation, bool AChasseFixe) {
    if (ATexte.empty())
        return;
    std::vector<TPoint> points;
    if (APoints) {
        points = *APoints;
    } else {
        std::vector<plateforme::TypePointChemin> types;
        if (!GetLastPath(ACanevas, points, types))
            return;
    }
    if (points.size() < 2)
        return;
    std::vector<double> cumul(points.size(), 0.0);
    for (size_t i = 1; i < points.size(); ++i)
        cumul[i] = cumul[i - 1] + std::hypot(static_cast<double>(points[i].X - points[i - 1].X),
                                             static_cast<double>(points[i].Y - points[i - 1].Y));
    const double longueur = cumul.back();

    std::vector<std::string> caracteres = Caracteres(ATexte);
    std::vector<int32_t> largeurs;
    if (AChasseFixe) {
        const int32_t w = ACanevas.MesurerTexte(caracteres.front()).Largeur;
        const double total = static_cast<double>(caracteres.size()) * w;
        if (w > 0 && total > longueur) {
            const auto retires = static_cast<size_t>((total - longueur) / w);
            caracteres.resize(caracteres.size() - std::min(retires, caracteres.size()));
        }
        largeurs.assign(caracteres.size(), w);
    } else {
        double debut = 0;
        size_t gardes = 0;
        for (; gardes < caracteres.size() && debut <= longueur; ++gardes) {
            largeurs.push_back(ACanevas.MesurerTexte(caracteres[gardes]).Largeur);
            debut += largeurs.back();
        }
        caracteres.resize(gardes);
    }
    const size_t n = caracteres.size();
    if (n == 0)
        return;
    if (AOrientation == TypeOrientation::ClockWise) {
        std::reverse(caracteres.begin(), caracteres.end());
        std::reverse(largeurs.begin(), largeurs.end());
    }
    double total = 0;
    for (int32_t w : largeurs)
        total += w;
    const double ecart = n > 1 ? (longueur - total) / static_cast<double>(n - 1) : 1.0;

    ACanevas.Pinceau.Vide = true;
    const plateforme::TPolice police = ACanevas.Police;
    // Turned half a turn, a character runs back from its origin towards the path's start: its
    // origin goes to the far end of its own stretch, so that every character keeps its stretch.
    const bool retourne = AOrientation == TypeOrientation::ClockWise;
    double debut = 0;
    for (size_t k = 0; k < n; ++k) {
        const double d = retourne ? debut + largeurs[k] : debut;
        size_t s = 1;
        while (s + 1 < points.size() && cumul[s] < d)
            ++s;
        const double longueurSegment = cumul[s] - cumul[s - 1];
        if (longueurSegment == 0)
            break;
        const double dx = points[s].X - points[s - 1].X, dy = points[s].Y - points[s - 1].Y;
        TPoint position = points[s];
        if (d != cumul[s]) {
            const double f = (d - cumul[s - 1]) / longueurSegment;
            position = {static_cast<int32_t>(std::lround(points[s - 1].X + f * dx)),
                        static_cast<int32_t>(std::lround(points[s - 1].Y + f * dy))};
        }
        double angle = std::atan2(-dy, dx);
        if (angle < 0)
            angle += 2 * std::numbers::pi;
        if (AOrientation == TypeOrientation::ClockWise)
            angle += std::numbers::pi;
        int32_t dixiemes = static_cast<int32_t>(std::lround(angle * 1800 / std::numbers::pi));
        if (angle == 0)
            dixiemes = 10;
        ACanevas.Police.Orientation = dixiemes % 3600;
        ACanevas.TexteA(position.X, position.Y, caracteres[k]);
        debut += largeurs[k] + ecart;
    }
    ACanevas.Police = police;
}

// ---- Pictures in rectangles ----

TRect PlacerDansRect(int32_t ALargeur, int32_t AHauteur, const TRect& ARect, int32_t AHorizontal,
                     int32_t AVertical) {
    int32_t x = ARect.Left, y = ARect.Top;
    if (AHorizontal == 1)
        x = ARect.Right - ALargeur;
    else if (AHorizontal == 2)
        x = ARect.Left + (ARect.Largeur() - ALargeur) / 2;
    if (AVertical == 1)
        y = ARect.Bottom - AHauteur;
    else if (AVertical == 2)
        y = ARect.Top + (ARect.Hauteur() - AHauteur) / 2;
    return {x, y, x + ALargeur, y + AHauteur};
}

bool AjusterImageDansRect(const TImageWic* AImage, int32_t AHorizontal, int32_t AVertical, const TRect& ARect,
                          TRect& ABoite) {
    if (!AImage || AImage->EstVide() || ARect.EstVide()) {
        ABoite = {ARect.Left, ARect.Top, ARect.Left, ARect.Top};
        return false;
    }
    int64_t l = AImage->Largeur(), h = AImage->Hauteur();
    const int64_t rl = ARect.Largeur(), rh = ARect.Hauteur();
    if (l > rl || h > rh) {
        // The smaller of both ratios, in integers: rl / l against rh / h.
        if (rl * h <= rh * l) {
            h = h * rl / l;
            l = rl;
        } else {
            l = l * rh / h;
            h = rh;
        }
    }
    ABoite = PlacerDansRect(static_cast<int32_t>(l), static_cast<int32_t>(h), ARect, AHorizontal, AVertical);
    return true;
}

bool DessinerImageDansRect(TCanevas& ACanevas, const TImageWic* AImage, int32_t AHorizontal,
                           int32_t AVertical, const TRect& ARect) {
    TRect boite;
    if (!AjusterImageDansRect(AImage, AHorizontal, AVertical, ARect, boite))
        return false;
    const auto pixels = AImage->GetBitmap();
    const plateforme::TVuePixels vue{pixels->Donnees(), pixels->Largeur(), pixels->Hauteur()};
    if (boite.Largeur() >= pixels->Largeur() && boite.Hauteur() >= pixels->Hauteur())
        ACanevas.DessinerPixels(
            vue, {boite.Left, boite.Top, boite.Left + pixels->Largeur(), boite.Top + pixels->Hauteur()});
    else
        ACanevas.DessinerPixels(vue, boite);
    return true;
}

} // namespace qv
