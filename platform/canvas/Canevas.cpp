#include "platform/canvas/Canevas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <tuple>

// fontconfig keeps its configuration for the life of the process and never frees part of it: the
// leak checker of sanitized builds is told so, rather than reporting every program that draws text.
#ifdef QV_SANITISEUR_ADRESSES
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace qv::plateforme {

namespace {

constexpr const char* CPoliceParDefaut = "Liberation Sans";
// The em in pixels of a font of height 0.
constexpr int32_t CEmParDefaut = 11;

// a × b / c rounded half away from zero, as the platform's MulDiv.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0)
        return -1;
    const int64_t p = static_cast<int64_t>(a) * b;
    const int64_t q =
        (std::abs(p) + std::abs(static_cast<int64_t>(c)) / 2) / std::abs(static_cast<int64_t>(c));
    return static_cast<int32_t>(((p < 0) != (c < 0)) ? -q : q);
}

void DefinirSource(cairo_t* cr, TCouleurRVB c) {
    cairo_set_source_rgba(cr, c.R / 255.0, c.V / 255.0, c.B / 255.0, c.A / 255.0);
}

uint32_t SansPremultiplication(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 0)
        return 0;
    if (a == 255)
        return p;
    auto canal = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (canal((p >> 16) & 0xFF) << 16) | (canal((p >> 8) & 0xFF) << 8) | canal(p & 0xFF);
}

uint32_t AvecPremultiplication(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 255)
        return p;
    auto canal = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (canal((p >> 16) & 0xFF) << 16) | (canal((p >> 8) & 0xFF) << 8) | canal(p & 0xFF);
}

// Ascent plus descent over the em, per family and style: turns a cell height into an em.
double RapportCelluleEm(PangoContext* AContexte, const std::string& AFamille, PangoWeight APoids,
                        PangoStyle AStyle) {
    static std::mutex verrou;
    static std::map<std::tuple<std::string, int, int>, double> cache;
    const auto cle = std::make_tuple(AFamille, static_cast<int>(APoids), static_cast<int>(AStyle));
    {
        std::lock_guard<std::mutex> g(verrou);
        if (auto it = cache.find(cle); it != cache.end())
            return it->second;
    }
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, AFamille.c_str());
    pango_font_description_set_weight(d, APoids);
    pango_font_description_set_style(d, AStyle);
    pango_font_description_set_absolute_size(d, 1000.0 * PANGO_SCALE);
    PangoFontMetrics* m = pango_context_get_metrics(AContexte, d, nullptr);
    const double cellule = (pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) /
                           static_cast<double>(PANGO_SCALE);
    pango_font_metrics_unref(m);
    pango_font_description_free(d);
    const double r = cellule > 0 ? cellule / 1000.0 : 1.0;
    std::lock_guard<std::mutex> g(verrou);
    cache.emplace(cle, r);
    return r;
}

// The text shown for a text with accelerator prefixes, and the byte ranges of the underlined
// characters.
std::string SansPrefixes(std::string_view ATexte, std::vector<std::pair<int32_t, int32_t>>& ASoulignes) {
    std::string r;
    r.reserve(ATexte.size());
    ASoulignes.clear();
    for (size_t i = 0; i < ATexte.size(); ++i) {
        if (ATexte[i] != '&') {
            r += ATexte[i];
            continue;
        }
        if (i + 1 >= ATexte.size())
            break; // a last lone "&" shows nothing
        if (ATexte[i + 1] == '&') {
            r += '&';
            ++i;
            continue;
        }
        // The next character, whole (UTF-8 sequence), is underlined.
        size_t n = 1;
        const auto c = static_cast<unsigned char>(ATexte[i + 1]);
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        n = std::min(n, ATexte.size() - (i + 1));
        const auto debut = static_cast<int32_t>(r.size());
        r.append(ATexte.substr(i + 1, n));
        ASoulignes.emplace_back(debut, static_cast<int32_t>(r.size()));
        i += n;
    }
    return r;
}

std::string SurUneLigne(std::string_view ATexte) {
    std::string r;
    r.reserve(ATexte.size());
    for (size_t i = 0; i < ATexte.size(); ++i) {
        if (ATexte[i] == '\r' && i + 1 < ATexte.size() && ATexte[i + 1] == '\n') {
            r += ' ';
            ++i;
        } else if (ATexte[i] == '\r' || ATexte[i] == '\n') {
            r += ' ';
        } else {
            r += ATexte[i];
        }
    }
    return r;
}

std::string SautsNormalises(std::string_view ATexte) {
    std::string r;
    r.reserve(ATexte.size());
    for (size_t i = 0; i < ATexte.size(); ++i) {
        if (ATexte[i] == '\r') {
            r += '\n';
            if (i + 1 < ATexte.size() && ATexte[i + 1] == '\n')
                ++i;
        } else {
            r += ATexte[i];
        }
    }
    return r;
}

struct TLayout {
    PangoLayout* L = nullptr;
    ~TLayout() {
        if (L)
            g_object_unref(L);
    }
};

} // namespace

// ---- Desktop colours ----

TCouleurRVB CouleurElementBureau(int32_t AIndice) noexcept {
    static constexpr uint32_t CCouleurs[31] = {
        0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
        0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
        0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
        0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
    };
    if (AIndice < 0 || AIndice >= 31)
        return {0, 0, 0, 255};
    const uint32_t c = CCouleurs[AIndice];
    return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 255};
}

// ---- Surface ----

struct TSurface::TEtat {
    cairo_surface_t* Surface = nullptr;
    ~TEtat() {
        if (Surface)
            cairo_surface_destroy(Surface);
    }
};

TSurface::TSurface(int32_t ALargeur, int32_t AHauteur) : FEtat(std::make_unique<TEtat>()) {
    if (ALargeur < 1 || AHauteur < 1 || ALargeur > CCoteMax || AHauteur > CCoteMax)
        throw std::invalid_argument("taille de surface hors limites");
    FEtat->Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ALargeur, AHauteur);
    if (cairo_surface_status(FEtat->Surface) != CAIRO_STATUS_SUCCESS)
        throw std::bad_alloc();
}

TSurface::~TSurface() = default;

int32_t TSurface::Largeur() const noexcept {
    return cairo_image_surface_get_width(FEtat->Surface);
}

int32_t TSurface::Hauteur() const noexcept {
    return cairo_image_surface_get_height(FEtat->Surface);
}

uint32_t TSurface::Pixel(int32_t AX, int32_t AY) const {
    if (AX < 0 || AY < 0 || AX >= Largeur() || AY >= Hauteur())
        return 0;
    cairo_surface_flush(FEtat->Surface);
    const unsigned char* d = cairo_image_surface_get_data(FEtat->Surface);
    const int pas = cairo_image_surface_get_stride(FEtat->Surface);
    uint32_t p;
    std::memcpy(&p, d + static_cast<size_t>(AY) * pas + static_cast<size_t>(AX) * 4, 4);
    return SansPremultiplication(p);
}

std::vector<uint32_t> TSurface::Pixels() const {
    cairo_surface_flush(FEtat->Surface);
    const int32_t l = Largeur(), h = Hauteur();
    const unsigned char* d = cairo_image_surface_get_data(FEtat->Surface);
    const int pas = cairo_image_surface_get_stride(FEtat->Surface);
    std::vector<uint32_t> r(static_cast<size_t>(l) * h);
    for (int32_t y = 0; y < h; ++y) {
        std::memcpy(&r[static_cast<size_t>(y) * l], d + static_cast<size_t>(y) * pas,
                    static_cast<size_t>(l) * 4);
        for (int32_t x = 0; x < l; ++x)
            r[static_cast<size_t>(y) * l + x] = SansPremultiplication(r[static_cast<size_t>(y) * l + x]);
    }
    return r;
}

void TSurface::Remplir(TCouleurRVB ACouleur) {
    cairo_t* cr = cairo_create(FEtat->Surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    DefinirSource(cr, ACouleur);
    cairo_paint(cr);
    cairo_destroy(cr);
}

std::vector<uint8_t> TSurface::EnPng() const {
    std::vector<uint8_t> r;
    auto ecrire = [](void* AFermeture, const unsigned char* ADonnees,
                     unsigned int ATaille) -> cairo_status_t {
        auto* v = static_cast<std::vector<uint8_t>*>(AFermeture);
        v->insert(v->end(), ADonnees, ADonnees + ATaille);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(FEtat->Surface, ecrire, &r) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("écriture PNG impossible");
    return r;
}

// ---- Fonts ----

void TPolice::SetTaille(int32_t APoints, int32_t APixelsParPouce) {
    Hauteur = -MulDiv(APoints, APixelsParPouce, 72);
}

int32_t TPolice::GetTaille(int32_t APixelsParPouce) const {
    return -MulDiv(Hauteur, 72, APixelsParPouce);
}

// ---- Canvas ----

struct TCanevas::TEtat {
    cairo_surface_t* SurfaceMesure = nullptr; // without a surface of the caller
    cairo_t* Cr = nullptr;
    cairo_t* CrChemin = nullptr;
    PangoContext* Contexte = nullptr;
    int32_t PixelsParPouce = 96;
    bool CheminOuvert = false;

    ~TEtat() {
        if (Contexte)
            g_object_unref(Contexte);
        if (CrChemin)
            cairo_destroy(CrChemin);
        if (Cr)
            cairo_destroy(Cr);
        if (SurfaceMesure)
            cairo_surface_destroy(SurfaceMesure);
    }

    // The font of APolice, and its metrics in whole pixels.
    struct TMetriques {
        int32_t Ascendante = 0;
        int32_t Cellule = 0;
    };

    PangoFontDescription* Description(const TPolice& APolice) {
        const std::string famille = APolice.Nom.empty() ? CPoliceParDefaut : APolice.Nom;
        const PangoWeight poids = (APolice.Style & spGras) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL;
        const PangoStyle style = (APolice.Style & spItalique) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL;
        double em = CEmParDefaut;
        if (APolice.Hauteur < 0)
            em = -static_cast<double>(APolice.Hauteur);
        else if (APolice.Hauteur > 0)
            em = APolice.Hauteur / RapportCelluleEm(Contexte, famille, poids, style);
        // Far beyond any surface: keeps the glyph rasteriser within its own limits.
        em = std::clamp(em, 0.5, 100000.0);
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, famille.c_str());
        pango_font_description_set_weight(d, poids);
        pango_font_description_set_style(d, style);
        pango_font_description_set_absolute_size(d, em * PANGO_SCALE);
        return d;
    }

    TMetriques Metriques(const TPolice& APolice) {
        PangoFontDescription* d = Description(APolice);
        PangoFontMetrics* m = pango_context_get_metrics(Contexte, d, nullptr);
        TMetriques r;
        r.Ascendante = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(m));
        r.Cellule = r.Ascendante + PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(m));
        pango_font_metrics_unref(m);
        pango_font_description_free(d);
        return r;
    }

    // A layout of the text in APolice, with its underlining and striking out and the underlines
    // of the accelerators (byte ranges).
    PangoLayout* Layout(const TPolice& APolice, const std::string& ATexte,
                        const std::vector<std::pair<int32_t, int32_t>>& ASoulignes = {}) {
        PangoLayout* l = pango_layout_new(Contexte);
        PangoFontDescription* d = Description(APolice);
        pango_layout_set_font_description(l, d);
        pango_font_description_free(d);
        PangoAttrList* attrs = pango_attr_list_new();
        if (APolice.Style & spSouligne)
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (APolice.Style & spBarre)
            pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        for (const auto& [debut, fin] : ASoulignes) {
            PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            a->start_index = static_cast<guint>(debut);
            a->end_index = static_cast<guint>(fin);
            pango_attr_list_insert(attrs, a);
        }
        pango_layout_set_attributes(l, attrs);
        pango_attr_list_unref(attrs);
        pango_layout_set_text(l, ATexte.data(), static_cast<int>(ATexte.size()));
        return l;
    }
};

TCanevas::TCanevas(TSurface* ASurface, int32_t APixelsParPouce)
    : FEtat(std::make_unique<TEtat>()), FSurface(ASurface) {
    FEtat->PixelsParPouce = APixelsParPouce > 0 ? APixelsParPouce : 96;
    cairo_surface_t* cible = nullptr;
    if (ASurface) {
        cible = ASurface->Etat().Surface;
    } else {
        FEtat->SurfaceMesure = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cible = FEtat->SurfaceMesure;
    }
    FEtat->Cr = cairo_create(cible);
    FEtat->CrChemin = cairo_create(cible);
    if (cairo_status(FEtat->Cr) != CAIRO_STATUS_SUCCESS ||
        cairo_status(FEtat->CrChemin) != CAIRO_STATUS_SUCCESS)
        throw std::bad_alloc();
    FEtat->Contexte = pango_cairo_create_context(FEtat->Cr);
    // The same metrics whatever the machine's font settings: no hinting of outlines or advances.
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(FEtat->Contexte, o);
    cairo_font_options_destroy(o);
    pango_cairo_context_set_resolution(FEtat->Contexte, FEtat->PixelsParPouce);
    PangoLanguage* fr = pango_language_from_string("fr");
    pango_context_set_language(FEtat->Contexte, fr);
}

TCanevas::~TCanevas() = default;

bool TCanevas::AvecSurface() const noexcept {
    return FSurface != nullptr;
}

int32_t TCanevas::PixelsParPouce() const noexcept {
    return FEtat->PixelsParPouce;
}

int32_t TCanevas::HauteurCellule() {
    return FEtat->Metriques(Police).Cellule;
}

TTaille TCanevas::MesurerTexte(std::string_view ATexte) {
    const TEtat::TMetriques m = FEtat->Metriques(Police);
    TLayout l{FEtat->Layout(Police, SurUneLigne(ATexte))};
    PangoRectangle logique;
    pango_layout_get_pixel_extents(l.L, nullptr, &logique);
    return {ATexte.empty() ? 0 : logique.width, m.Cellule};
}

void TCanevas::TexteA(int32_t AX, int32_t AY, std::string_view ATexte) {
    const TEtat::TMetriques m = FEtat->Metriques(Police);
    TLayout l{FEtat->Layout(Police, SurUneLigne(ATexte))};
    PangoLayoutLine* ligne = pango_layout_get_line_readonly(l.L, 0);
    const double angle = -(Police.Orientation % 3600) / 10.0 * G_PI / 180.0;
    cairo_t* cr = FEtat->CheminOuvert ? FEtat->CrChemin : FEtat->Cr;
    cairo_save(cr);
    cairo_translate(cr, AX, AY);
    cairo_rotate(cr, angle);
    if (FEtat->CheminOuvert) {
        // The glyphs start at the current point; none here, so the origin, and no stray move.
        cairo_new_sub_path(cr);
        cairo_translate(cr, 0, m.Ascendante);
        pango_cairo_layout_line_path(cr, ligne);
    } else {
        if (!Pinceau.Vide) {
            PangoRectangle logique;
            pango_layout_line_get_pixel_extents(ligne, nullptr, &logique);
            DefinirSource(cr, Pinceau.Couleur);
            cairo_rectangle(cr, 0, 0, logique.width, m.Cellule);
            cairo_fill(cr);
        }
        DefinirSource(cr, Police.Couleur);
        cairo_move_to(cr, 0, m.Ascendante);
        pango_cairo_show_layout_line(cr, ligne);
    }
    cairo_restore(cr);
}

int32_t TCanevas::DessinerTexte(TRect& ARect, std::string_view ATexte, uint32_t AFormat) {
    const bool ligneUnique = (AFormat & ftLigneUnique) != 0;
    const bool calcul = (AFormat & ftCalculRect) != 0;
    const bool ellipse = (AFormat & (ftEllipseFin | ftEllipseMot)) != 0;
    const int32_t largeurBoite = ARect.Largeur();
    const bool coupure = !ligneUnique && (AFormat & ftCoupureMots) && largeurBoite > 0;

    std::string texte = ligneUnique ? SurUneLigne(ATexte) : SautsNormalises(ATexte);
    std::vector<std::pair<int32_t, int32_t>> soulignes;
    if (!(AFormat & ftSansPrefixe))
        texte = SansPrefixes(texte, soulignes);

    const TEtat::TMetriques m = FEtat->Metriques(Police);
    TLayout l{FEtat->Layout(Police, texte, soulignes)};
    if (coupure) {
        pango_layout_set_width(l.L, largeurBoite * PANGO_SCALE);
        pango_layout_set_wrap(l.L, PANGO_WRAP_WORD);
        if (ellipse && !calcul) {
            // The last line that fits the box ends the text.
            const int32_t lignes = std::max(1, m.Cellule > 0 ? ARect.Hauteur() / m.Cellule : 1);
            pango_layout_set_height(l.L, -lignes);
            pango_layout_set_ellipsize(l.L, PANGO_ELLIPSIZE_END);
        }
    } else if (ellipse && largeurBoite > 0) {
        pango_layout_set_width(l.L, largeurBoite * PANGO_SCALE);
        pango_layout_set_ellipsize(l.L, PANGO_ELLIPSIZE_END);
    }

    const int32_t nbLignes = texte.empty() ? 0 : pango_layout_get_line_count(l.L);
    std::vector<int32_t> largeurs(nbLignes);
    std::vector<int32_t> decalages(nbLignes);
    int32_t plusLarge = 0;
    for (int32_t i = 0; i < nbLignes; ++i) {
        PangoRectangle logique;
        pango_layout_line_get_pixel_extents(pango_layout_get_line_readonly(l.L, i), nullptr, &logique);
        largeurs[i] = logique.width;
        decalages[i] = logique.x;
        plusLarge = std::max(plusLarge, logique.width);
    }
    const int32_t hauteur = nbLignes * m.Cellule;
    if (calcul) {
        ARect.Right = ARect.Left + plusLarge;
        ARect.Bottom = ARect.Top + hauteur;
        return hauteur;
    }
    if (!FSurface || nbLignes == 0)
        return hauteur;

    cairo_t* cr = FEtat->Cr;
    cairo_save(cr);
    if (!(AFormat & ftSansRognage)) {
        cairo_rectangle(cr, ARect.Left, ARect.Top, ARect.Largeur(), ARect.Hauteur());
        cairo_clip(cr);
    }
    int32_t y = ARect.Top;
    if (AFormat & ftBas)
        y = ARect.Bottom - hauteur;
    else if (AFormat & ftCentreVertical)
        y = ARect.Top + (ARect.Hauteur() - hauteur) / 2;
    for (int32_t i = 0; i < nbLignes; ++i, y += m.Cellule) {
        int32_t x = ARect.Left;
        if (AFormat & ftDroite)
            x = ARect.Right - largeurs[i];
        else if (AFormat & ftCentre)
            x = ARect.Left + (largeurBoite - largeurs[i]) / 2;
        if (!Pinceau.Vide) {
            DefinirSource(cr, Pinceau.Couleur);
            cairo_rectangle(cr, x, y, largeurs[i], m.Cellule);
            cairo_fill(cr);
        }
        DefinirSource(cr, Police.Couleur);
        cairo_move_to(cr, x - decalages[i], y + m.Ascendante);
        pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(l.L, i));
    }
    cairo_restore(cr);
    return hauteur;
}

void TCanevas::RemplirRect(const TRect& ARect) {
    if (Pinceau.Vide || ARect.EstVide())
        return;
    cairo_t* cr = FEtat->Cr;
    cairo_save(cr);
    DefinirSource(cr, Pinceau.Couleur);
    cairo_rectangle(cr, ARect.Left, ARect.Top, ARect.Largeur(), ARect.Hauteur());
    cairo_fill(cr);
    cairo_restore(cr);
}

void TCanevas::DessinerPixels(const TVuePixels& APixels, const TRect& ADest) {
    if (!APixels.Pixels || APixels.Largeur < 1 || APixels.Hauteur < 1 || ADest.EstVide())
        return;
    if (APixels.Largeur > TSurface::CCoteMax || APixels.Hauteur > TSurface::CCoteMax)
        throw std::invalid_argument("image trop grande pour être dessinée");
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, APixels.Largeur, APixels.Hauteur);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        throw std::bad_alloc();
    }
    unsigned char* d = cairo_image_surface_get_data(s);
    const int pas = cairo_image_surface_get_stride(s);
    for (int32_t y = 0; y < APixels.Hauteur; ++y) {
        auto* ligne = reinterpret_cast<uint32_t*>(d + static_cast<size_t>(y) * pas);
        const uint32_t* source = APixels.Pixels + static_cast<size_t>(y) * APixels.Largeur;
        for (int32_t x = 0; x < APixels.Largeur; ++x)
            ligne[x] = AvecPremultiplication(source[x]);
    }
    cairo_surface_mark_dirty(s);
    cairo_t* cr = FEtat->Cr;
    cairo_save(cr);
    cairo_rectangle(cr, ADest.Left, ADest.Top, ADest.Largeur(), ADest.Hauteur());
    cairo_clip(cr);
    cairo_translate(cr, ADest.Left, ADest.Top);
    cairo_scale(cr, static_cast<double>(ADest.Largeur()) / APixels.Largeur,
                static_cast<double>(ADest.Hauteur()) / APixels.Hauteur);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(s);
}

void TCanevas::DefinirRognage(const TRect& ARect) {
    cairo_reset_clip(FEtat->Cr);
    cairo_rectangle(FEtat->Cr, ARect.Left, ARect.Top, std::max(0, ARect.Largeur()),
                    std::max(0, ARect.Hauteur()));
    cairo_clip(FEtat->Cr);
}

void TCanevas::SupprimerRognage() {
    cairo_reset_clip(FEtat->Cr);
}

void TCanevas::CommencerChemin() {
    cairo_new_path(FEtat->CrChemin);
    FEtat->CheminOuvert = true;
}

void TCanevas::TerminerChemin() {
    FEtat->CheminOuvert = false;
}

bool TCanevas::CheminOuvert() const noexcept {
    return FEtat->CheminOuvert;
}

void TCanevas::DeplacerVers(double AX, double AY) {
    if (FEtat->CheminOuvert)
        cairo_move_to(FEtat->CrChemin, AX, AY);
    else
        cairo_move_to(FEtat->Cr, AX, AY);
}

void TCanevas::LigneVers(double AX, double AY) {
    if (FEtat->CheminOuvert) {
        cairo_line_to(FEtat->CrChemin, AX, AY);
        return;
    }
    cairo_t* cr = FEtat->Cr;
    double x0, y0;
    const bool depart = cairo_has_current_point(cr);
    cairo_get_current_point(cr, &x0, &y0);
    if (!depart) {
        cairo_move_to(cr, AX, AY);
        return;
    }
    cairo_save(cr);
    DefinirSource(cr, Stylo.Couleur);
    cairo_set_line_width(cr, std::max(1, Stylo.Epaisseur));
    cairo_line_to(cr, AX, AY);
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_move_to(cr, AX, AY);
}

void TCanevas::Arc(const TRect& ARect, TPoint ADebut, TPoint AFin) {
    const double rx = ARect.Largeur() / 2.0, ry = ARect.Hauteur() / 2.0;
    if (rx <= 0 || ry <= 0)
        return;
    const double cx = ARect.Left + rx, cy = ARect.Top + ry;
    // Angles grow clockwise on the screen: counterclockwise is towards smaller angles.
    const double a1 = std::atan2((ADebut.Y - cy) / ry, (ADebut.X - cx) / rx);
    double a2 = std::atan2((AFin.Y - cy) / ry, (AFin.X - cx) / rx);
    if (a2 == a1)
        a2 = a1 - 2 * G_PI;
    cairo_t* cr = FEtat->CheminOuvert ? FEtat->CrChemin : FEtat->Cr;
    if (!FEtat->CheminOuvert)
        cairo_new_path(cr);
    cairo_save(cr);
    cairo_new_sub_path(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc_negative(cr, 0, 0, 1, a1, a2);
    cairo_restore(cr);
    if (!FEtat->CheminOuvert) {
        cairo_save(cr);
        DefinirSource(cr, Stylo.Couleur);
        cairo_set_line_width(cr, std::max(1, Stylo.Epaisseur));
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

void TCanevas::AplatirChemin() {
    cairo_path_t* p = cairo_copy_path_flat(FEtat->CrChemin);
    cairo_new_path(FEtat->CrChemin);
    if (p->status == CAIRO_STATUS_SUCCESS)
        cairo_append_path(FEtat->CrChemin, p);
    cairo_path_destroy(p);
}

std::vector<TPointChemin> TCanevas::Chemin() const {
    std::vector<TPointChemin> r;
    cairo_path_t* p = cairo_copy_path(FEtat->CrChemin);
    if (p->status == CAIRO_STATUS_SUCCESS) {
        double debutX = 0, debutY = 0;
        for (int i = 0; i < p->num_data; i += p->data[i].header.length) {
            const cairo_path_data_t* d = &p->data[i];
            switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO:
                debutX = d[1].point.x;
                debutY = d[1].point.y;
                r.push_back({debutX, debutY, TypePointChemin::Deplacement});
                break;
            case CAIRO_PATH_LINE_TO:
                r.push_back({d[1].point.x, d[1].point.y, TypePointChemin::Ligne});
                break;
            case CAIRO_PATH_CURVE_TO:
                for (int k = 1; k <= 3; ++k)
                    r.push_back({d[k].point.x, d[k].point.y, TypePointChemin::Courbe});
                break;
            case CAIRO_PATH_CLOSE_PATH:
                r.push_back({debutX, debutY, TypePointChemin::Fermeture});
                break;
            }
        }
    }
    cairo_path_destroy(p);
    // A move that nothing draws from (the one after each closing among them) is no figure.
    std::vector<TPointChemin> figures;
    figures.reserve(r.size());
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i].Genre != TypePointChemin::Deplacement ||
            (i + 1 < r.size() && r[i + 1].Genre != TypePointChemin::Deplacement))
            figures.push_back(r[i]);
    return figures;
}

void TCanevas::RemplirChemin() {
    FEtat->CheminOuvert = false;
    cairo_path_t* p = cairo_copy_path(FEtat->CrChemin);
    cairo_new_path(FEtat->CrChemin);
    if (p->status == CAIRO_STATUS_SUCCESS && !Pinceau.Vide) {
        cairo_t* cr = FEtat->Cr;
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_append_path(cr, p);
        DefinirSource(cr, Pinceau.Couleur);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_path_destroy(p);
}

void TCanevas::TracerChemin() {
    FEtat->CheminOuvert = false;
    cairo_path_t* p = cairo_copy_path(FEtat->CrChemin);
    cairo_new_path(FEtat->CrChemin);
    if (p->status == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = FEtat->Cr;
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_append_path(cr, p);
        DefinirSource(cr, Stylo.Couleur);
        cairo_set_line_width(cr, std::max(1, Stylo.Epaisseur));
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    cairo_path_destroy(p);
}

} // namespace qv::plateforme
