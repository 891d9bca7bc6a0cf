#include "platform/json/Json.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <cmath>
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

// Builds the tree from the reader's events; containers are kept on an explicit stack.
class TConstructeur : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TConstructeur> {
public:
    explicit TConstructeur(size_t AProfondeurMax) : FProfondeurMax(AProfondeurMax) {}

    bool Null() { return Placer(std::make_unique<TNulJson>()); }
    bool Bool(bool AValeur) { return Placer(std::make_unique<TBooleenJson>(AValeur)); }
    bool RawNumber(const char* ATexte, rapidjson::SizeType ALongueur, bool) {
        return Placer(TNombreJson::DepuisTexte(std::string_view(ATexte, ALongueur)));
    }
    bool String(const char* ATexte, rapidjson::SizeType ALongueur, bool) {
        return Placer(std::make_unique<TChaineJson>(std::string(ATexte, ALongueur)));
    }
    bool Key(const char* ATexte, rapidjson::SizeType ALongueur, bool) {
        FCle.assign(ATexte, ALongueur);
        return true;
    }
    bool StartObject() { return Ouvrir(std::make_unique<TObjetJson>()); }
    bool EndObject(rapidjson::SizeType) {
        FPile.pop_back();
        return true;
    }
    bool StartArray() { return Ouvrir(std::make_unique<TTableauJson>()); }
    bool EndArray(rapidjson::SizeType) {
        FPile.pop_back();
        return true;
    }

    bool TropProfond() const noexcept { return FTropProfond; }
    std::unique_ptr<TValeurJson> Prendre() { return std::move(FRacine); }

private:
    bool Placer(std::unique_ptr<TValeurJson> AValeur) {
        if (FPile.empty()) {
            FRacine = std::move(AValeur);
            return true;
        }
        TValeurJson* conteneur = FPile.back();
        if (conteneur->Type() == TypeValeurJson::Objet)
            static_cast<TObjetJson*>(conteneur)->Ajouter(std::move(FCle), std::move(AValeur));
        else
            static_cast<TTableauJson*>(conteneur)->Ajouter(std::move(AValeur));
        FCle.clear();
        return true;
    }

    bool Ouvrir(std::unique_ptr<TValeurJson> AConteneur) {
        if (FPile.size() >= FProfondeurMax) {
            FTropProfond = true;
            return false;
        }
        TValeurJson* p = AConteneur.get();
        Placer(std::move(AConteneur));
        FPile.push_back(p);
        return true;
    }

    size_t FProfondeurMax;
    bool FTropProfond = false;
    std::unique_ptr<TValeurJson> FRacine;
    std::vector<TValeurJson*> FPile;
    std::string FCle;
};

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
    TConstructeur constructeur(AProfondeurMax);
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
