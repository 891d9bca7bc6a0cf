#include "platform/json/Json.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace qv::plateforme {

namespace {

bool EstChiffre(char c) noexcept {
    return c >= '0' && c <= '9';
}

// The number grammar of JSON: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
bool EstNombreJson(std::string_view s) noexcept {
    size_t i = 0;
    const size_t n = s.size();
    if (i < n && s[i] == '-')
        ++i;
    if (i >= n)
        return false;
    if (s[i] == '0')
        ++i;
    else if (EstChiffre(s[i]))
        while (i < n && EstChiffre(s[i]))
            ++i;
    else
        return false;
    if (i < n && s[i] == '.') {
        ++i;
        if (i >= n || !EstChiffre(s[i]))
            return false;
        while (i < n && EstChiffre(s[i]))
            ++i;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (i >= n || !EstChiffre(s[i]))
            return false;
        while (i < n && EstChiffre(s[i]))
            ++i;
    }
    return i == n;
}

// The memory of the values read from one text: blocks filled in turn and freed together once every
// value placed in them is freed, in whatever order and on whatever thread. A document of many small
// values thus costs a few allocations instead of one or more per value.
class alignas(std::max_align_t) TAreneJson {
public:
    static TAreneJson* Creer(size_t APremierBloc) {
        void* p = ::operator new(sizeof(TAreneJson) + APremierBloc);
        return new (p) TAreneJson(static_cast<char*>(p) + sizeof(TAreneJson), APremierBloc);
    }

    void* Allouer(size_t ATaille) {
        ATaille = (ATaille + CAlignement - 1) & ~(CAlignement - 1);
        if (ATaille > static_cast<size_t>(FFin - FCurseur))
            NouveauBloc(ATaille);
        void* p = FCurseur;
        FCurseur += ATaille;
        ++FAlloues;
        return p;
    }
    // The reader has handed its values out: the last one freed frees the blocks.
    void Fermer() noexcept {
        FFermee = true;
        if (FLiberes.load(std::memory_order_acquire) == FAlloues)
            Detruire();
    }
    void Liberer() noexcept {
        // Until Fermer only the reading thread frees (a tree it drops on a fault): Fermer counts.
        if (FLiberes.fetch_add(1, std::memory_order_acq_rel) + 1 == FAlloues && FFermee)
            Detruire();
    }

    static constexpr size_t CAlignement = alignof(std::max_align_t);

private:
    struct alignas(std::max_align_t) TBloc {
        TBloc* Suivant;
    };

    TAreneJson(char* ADebut, size_t ATaille) noexcept
        : FCurseur(ADebut), FFin(ADebut + ATaille), FTailleBloc(ATaille) {}

    void NouveauBloc(size_t ATaille) {
        // Each block twice the last, up to 8 MiB: a big document takes few blocks.
        FTailleBloc = std::max(ATaille, std::min<size_t>(FTailleBloc * 2, size_t{8} << 20));
        auto* bloc = new (::operator new(sizeof(TBloc) + FTailleBloc)) TBloc{FBlocs};
        FBlocs = bloc;
        FCurseur = reinterpret_cast<char*>(bloc + 1);
        FFin = FCurseur + FTailleBloc;
    }

    void Detruire() noexcept {
        for (TBloc* b = FBlocs; b;) {
            TBloc* suivant = b->Suivant;
            ::operator delete(b);
            b = suivant;
        }
        this->~TAreneJson();
        ::operator delete(this);
    }

    char* FCurseur;
    char* FFin;
    size_t FTailleBloc;
    TBloc* FBlocs = nullptr;
    size_t FAlloues = 0;
    bool FFermee = false;
    std::atomic<size_t> FLiberes{0};
};
static_assert(sizeof(TAreneJson) % TAreneJson::CAlignement == 0);

// The arena the values made on this thread come from while a text is read.
thread_local TAreneJson* GAreneCourante = nullptr;

class TLectureDansArene {
public:
    explicit TLectureDansArene(size_t ATailleTexte)
        // Values take a few times the bytes of their text.
        : FArene(TAreneJson::Creer(std::clamp<size_t>(ATailleTexte * 2, 256, size_t{4} << 20))),
          FPrecedente(std::exchange(GAreneCourante, FArene)) {}
    ~TLectureDansArene() {
        GAreneCourante = FPrecedente;
        FArene->Fermer();
    }
    TLectureDansArene(const TLectureDansArene&) = delete;
    TLectureDansArene& operator=(const TLectureDansArene&) = delete;

private:
    TAreneJson* FArene;
    TAreneJson* FPrecedente;
};

// Each value is preceded by the arena it comes from (null: the heap).
constexpr size_t CEnteteValeur = TAreneJson::CAlignement;
static_assert(sizeof(TAreneJson*) <= CEnteteValeur);

} // namespace

void* TValeurJson::operator new(size_t ATaille) {
    TAreneJson* arene = GAreneCourante;
    char* p = static_cast<char*>(arene ? arene->Allouer(ATaille + CEnteteValeur)
                                       : ::operator new(ATaille + CEnteteValeur));
    std::memcpy(p, &arene, sizeof arene);
    return p + CEnteteValeur;
}

void TValeurJson::operator delete(void* AValeur) noexcept {
    if (!AValeur)
        return;
    char* p = static_cast<char*>(AValeur) - CEnteteValeur;
    TAreneJson* arene;
    std::memcpy(&arene, p, sizeof arene);
    if (arene)
        arene->Liberer();
    else
        ::operator delete(p);
}

namespace detail {

// Builds the tree from the reader's events. The values of the open containers wait on one stack
// and go to their container when it closes, in one allocation of the size the reader counted.
class TConstructeurJson : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TConstructeurJson> {
public:
    explicit TConstructeurJson(size_t AProfondeurMax) : FProfondeurMax(AProfondeurMax) {}

    bool Null() { return Placer(std::make_unique<TNulJson>()); }
    bool Bool(bool AValeur) { return Placer(std::make_unique<TBooleenJson>(AValeur)); }
    bool RawNumber(const char* ATexte, rapidjson::SizeType ALongueur, bool) {
        // The reader has checked the number's grammar.
        return Placer(std::unique_ptr<TValeurJson>(
            new TNombreJson(TNombreJson::TTexteVerifie{}, std::string(ATexte, ALongueur))));
    }
    bool String(const char* ATexte, rapidjson::SizeType ALongueur, bool) {
        return Placer(std::make_unique<TChaineJson>(std::string(ATexte, ALongueur)));
    }
    bool Key(const char* ATexte, rapidjson::SizeType ALongueur, bool) {
        FNoms.emplace_back(ATexte, ALongueur);
        return true;
    }
    bool StartObject() { return Ouvrir(std::make_unique<TObjetJson>()); }
    bool EndObject(rapidjson::SizeType) {
        TOuvert o = std::move(FPile.back());
        FPile.pop_back();
        auto& paires = static_cast<TObjetJson&>(*o.Conteneur).FPaires;
        const size_t n = FValeurs.size() - o.DebutValeurs;
        paires.reserve(n);
        for (size_t i = 0; i < n; ++i)
            paires.emplace_back(std::move(FNoms[o.DebutNoms + i]), std::move(FValeurs[o.DebutValeurs + i]));
        FValeurs.resize(o.DebutValeurs);
        FNoms.resize(o.DebutNoms);
        return Placer(std::move(o.Conteneur));
    }
    bool StartArray() { return Ouvrir(std::make_unique<TTableauJson>()); }
    bool EndArray(rapidjson::SizeType) {
        TOuvert o = std::move(FPile.back());
        FPile.pop_back();
        auto& elements = static_cast<TTableauJson&>(*o.Conteneur).FElements;
        elements.assign(std::make_move_iterator(FValeurs.begin() + static_cast<ptrdiff_t>(o.DebutValeurs)),
                        std::make_move_iterator(FValeurs.end()));
        FValeurs.resize(o.DebutValeurs);
        return Placer(std::move(o.Conteneur));
    }

    bool TropProfond() const noexcept { return FTropProfond; }
    std::unique_ptr<TValeurJson> Prendre() { return std::move(FRacine); }

private:
    struct TOuvert {
        std::unique_ptr<TValeurJson> Conteneur;
        size_t DebutValeurs;
        size_t DebutNoms;
    };

    bool Placer(std::unique_ptr<TValeurJson> AValeur) {
        if (FPile.empty())
            FRacine = std::move(AValeur);
        else
            FValeurs.push_back(std::move(AValeur));
        return true;
    }

    bool Ouvrir(std::unique_ptr<TValeurJson> AConteneur) {
        if (FPile.size() >= FProfondeurMax) {
            FTropProfond = true;
            return false;
        }
        FPile.push_back({std::move(AConteneur), FValeurs.size(), FNoms.size()});
        return true;
    }

    size_t FProfondeurMax;
    bool FTropProfond = false;
    std::unique_ptr<TValeurJson> FRacine;
    std::vector<TOuvert> FPile;
    std::vector<std::unique_ptr<TValeurJson>> FValeurs;
    std::vector<std::string> FNoms;
};

} // namespace detail

namespace {

// Length of the UTF-8 sequence at s[i] (1 to 4), 0 when the bytes there are not UTF-8.
size_t LongueurUtf8(std::string_view s, size_t i, char32_t& ACode) noexcept {
    const auto o = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = o(i);
    if (c < 0x80) {
        ACode = c;
        return 1;
    }
    size_t n;
    char32_t code;
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        code = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        code = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        code = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((o(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (o(i + k) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    ACode = code;
    return n;
}

void EcrireChaine(std::string_view s, std::string& ASortie) {
    static constexpr char CHexa[] = "0123456789abcdef";
    ASortie.push_back('"');
    for (size_t i = 0; i < s.size();) {
        // Runs of printable ASCII need no look at code points: copied in one go.
        size_t j = i;
        while (j < s.size()) {
            const auto c = static_cast<unsigned char>(s[j]);
            if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\')
                break;
            ++j;
        }
        if (j > i) {
            ASortie.append(s.data() + i, j - i);
            i = j;
            continue;
        }
        char32_t code = 0;
        const size_t n = LongueurUtf8(s, i, code);
        if (n == 0) {
            ASortie += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        switch (code) {
        case '"':
            ASortie += "\\\"";
            break;
        case '\\':
            ASortie += "\\\\";
            break;
        case '\b':
            ASortie += "\\b";
            break;
        case '\t':
            ASortie += "\\t";
            break;
        case '\n':
            ASortie += "\\n";
            break;
        case '\f':
            ASortie += "\\f";
            break;
        case '\r':
            ASortie += "\\r";
            break;
        default:
            if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
                ASortie += "\\u00";
                ASortie.push_back(CHexa[(code >> 4) & 0xF]);
                ASortie.push_back(CHexa[code & 0xF]);
            } else {
                ASortie.append(s.data() + i, n);
            }
        }
        i += n;
    }
    ASortie.push_back('"');
}

} // namespace

// ---------------------------------------------------------------------------------------------

TNombreJson::TNombreJson(int64_t AValeur)
    : TValeurJson(TypeValeurJson::Nombre), FTexte(std::to_string(AValeur)) {}

TNombreJson::TNombreJson(double AValeur) : TValeurJson(TypeValeurJson::Nombre) {
    if (!std::isfinite(AValeur))
        throw std::invalid_argument("Nombre JSON non fini");
    char tampon[64];
    const auto r = std::to_chars(tampon, tampon + sizeof tampon, AValeur);
    FTexte.assign(tampon, r.ptr);
}

std::unique_ptr<TNombreJson> TNombreJson::DepuisTexte(std::string_view ATexte) {
    if (!EstNombreJson(ATexte))
        throw std::invalid_argument("Nombre JSON mal formé : " + std::string(ATexte));
    return std::unique_ptr<TNombreJson>(new TNombreJson(TTexteVerifie{}, std::string(ATexte)));
}

std::unique_ptr<TValeurJson> TNombreJson::Cloner() const {
    return std::unique_ptr<TNombreJson>(new TNombreJson(TTexteVerifie{}, FTexte));
}

TTableauJson& TTableauJson::Ajouter(std::unique_ptr<TValeurJson> AValeur) {
    if (!AValeur)
        AValeur = std::make_unique<TNulJson>();
    FElements.push_back(std::move(AValeur));
    return *this;
}

std::unique_ptr<TValeurJson> TTableauJson::Cloner() const {
    auto copie = std::make_unique<TTableauJson>();
    copie->FElements.reserve(FElements.size());
    for (const auto& e : FElements)
        copie->FElements.push_back(e->Cloner());
    return copie;
}

const TValeurJson* TObjetJson::Trouver(std::string_view ANom) const noexcept {
    for (const auto& [nom, valeur] : FPaires)
        if (nom == ANom)
            return valeur.get();
    return nullptr;
}

TObjetJson& TObjetJson::Ajouter(std::string ANom, std::unique_ptr<TValeurJson> AValeur) {
    if (!AValeur)
        AValeur = std::make_unique<TNulJson>();
    FPaires.emplace_back(std::move(ANom), std::move(AValeur));
    return *this;
}

size_t TObjetJson::Retirer(std::string_view ANom) {
    return std::erase_if(FPaires, [&](const auto& APaire) { return APaire.first == ANom; });
}

std::unique_ptr<TObjetJson> TObjetJson::ClonerObjet() const {
    auto copie = std::make_unique<TObjetJson>();
    copie->FPaires.reserve(FPaires.size());
    for (const auto& [nom, valeur] : FPaires)
        copie->FPaires.emplace_back(nom, valeur->Cloner());
    return copie;
}

std::unique_ptr<TValeurJson> TObjetJson::Cloner() const {
    return ClonerObjet();
}

// ---------------------------------------------------------------------------------------------

TResultatJson LireJson(std::string_view ATexte, std::unique_ptr<TValeurJson>& AValeur,
                       size_t AProfondeurMax) {
    AValeur.reset();
    TLectureDansArene arene(ATexte.size());
    detail::TConstructeurJson constructeur(AProfondeurMax);
    rapidjson::MemoryStream flux(ATexte.data(), ATexte.size());
    rapidjson::Reader lecteur;
    constexpr unsigned CDrapeaux = rapidjson::kParseValidateEncodingFlag |
                                   rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag;
    const rapidjson::ParseResult r = lecteur.Parse<CDrapeaux>(flux, constructeur);
    TResultatJson resultat;
    if (r.IsError()) {
        resultat.Reussi = false;
        resultat.Position = r.Offset();
        resultat.Message =
            constructeur.TropProfond() ? "Imbrication trop profonde" : rapidjson::GetParseError_En(r.Code());
        return resultat;
    }
    // The memory stream reads a zero byte as its end: anything left after it is refused.
    if (flux.Tell() != ATexte.size()) {
        resultat.Reussi = false;
        resultat.Position = flux.Tell();
        resultat.Message = "Contenu après la valeur";
        return resultat;
    }
    AValeur = constructeur.Prendre();
    return resultat;
}

void EcrireJson(const TValeurJson& AValeur, std::string& ASortie, TEcrivainChaineJson AEcrireChaine) {
    switch (AValeur.Type()) {
    case TypeValeurJson::Nul:
        ASortie += "null";
        break;
    case TypeValeurJson::Booleen:
        ASortie += static_cast<const TBooleenJson&>(AValeur).Valeur() ? "true" : "false";
        break;
    case TypeValeurJson::Nombre:
        ASortie += static_cast<const TNombreJson&>(AValeur).Texte();
        break;
    case TypeValeurJson::Chaine:
        AEcrireChaine(static_cast<const TChaineJson&>(AValeur).Valeur(), ASortie);
        break;
    case TypeValeurJson::Tableau: {
        const auto& t = static_cast<const TTableauJson&>(AValeur);
        ASortie.push_back('[');
        for (size_t i = 0; i < t.Nombre(); ++i) {
            if (i)
                ASortie.push_back(',');
            EcrireJson(t.Element(i), ASortie, AEcrireChaine);
        }
        ASortie.push_back(']');
        break;
    }
    case TypeValeurJson::Objet: {
        const auto& o = static_cast<const TObjetJson&>(AValeur);
        ASortie.push_back('{');
        for (size_t i = 0; i < o.Nombre(); ++i) {
            if (i)
                ASortie.push_back(',');
            AEcrireChaine(o.Nom(i), ASortie);
            ASortie.push_back(':');
            EcrireJson(o.Valeur(i), ASortie, AEcrireChaine);
        }
        ASortie.push_back('}');
        break;
    }
    }
}

void EcrireJson(const TValeurJson& AValeur, std::string& ASortie) {
    EcrireJson(AValeur, ASortie, &EcrireChaine);
}

std::string TexteJson(const TValeurJson& AValeur) {
    std::string s;
    EcrireJson(AValeur, s);
    return s;
}

} // namespace qv::plateforme
