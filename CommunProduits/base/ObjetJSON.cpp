#include "CommunProduits/base/ObjetJSON.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qv {

namespace {

// Length of the valid UTF-8 sequence at APos, 0 when the bytes there are not one.
size_t LongueurUtf8(std::string_view ATexte, size_t APos) {
    auto o = [&](size_t i) { return static_cast<unsigned char>(ATexte[i]); };
    unsigned char c = o(APos);
    size_t n;
    uint32_t min;
    uint32_t cp;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, min = 0x80, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, min = 0x800, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, min = 0x10000, cp = c & 0x07;
    else
        return 0;
    if (APos + n > ATexte.size())
        return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((o(APos + i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (o(APos + i) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

std::string TexteReel(double AValeur) {
    if (!std::isfinite(AValeur))
        return "null";
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, AValeur);
    return std::string(buf, r.ptr);
}

} // namespace

std::string ChaineJSON(std::string_view ATexte) {
    std::string r;
    r.reserve(ATexte.size() + 2);
    r += '"';
    char buf[8];
    for (size_t i = 0; i < ATexte.size();) {
        unsigned char c = static_cast<unsigned char>(ATexte[i]);
        switch (c) {
        case '"':
            r += "\\\"";
            ++i;
            continue;
        case '\\':
            r += "\\\\";
            ++i;
            continue;
        case '\b':
            r += "\\b";
            ++i;
            continue;
        case '\t':
            r += "\\t";
            ++i;
            continue;
        case '\n':
            r += "\\n";
            ++i;
            continue;
        case '\f':
            r += "\\f";
            ++i;
            continue;
        case '\r':
            r += "\\r";
            ++i;
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\u%04X", c);
            r += buf;
            ++i;
            continue;
        }
        size_t n = LongueurUtf8(ATexte, i);
        if (n == 0) {
            r += "\xEF\xBF\xBD";
            ++i;
        } else if (n == 2 && c == 0xC2 && static_cast<unsigned char>(ATexte[i + 1]) < 0xA0) {
            // C1 control characters.
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned char>(ATexte[i + 1]));
            r += buf;
            i += 2;
        } else {
            r.append(ATexte, i, n);
            i += n;
        }
    }
    r += '"';
    return r;
}

std::string ChaineJSONAscii(std::string_view ATexte) {
    std::string r;
    r.reserve(ATexte.size() + 2);
    r += '"';
    char buf[16];
    auto unite = [&](uint32_t AUnite) {
        std::snprintf(buf, sizeof buf, "\\u%04X", AUnite);
        r += buf;
    };
    for (size_t i = 0; i < ATexte.size();) {
        const auto c = static_cast<unsigned char>(ATexte[i]);
        const char* echappe = nullptr;
        switch (c) {
        case '"': echappe = "\\\""; break;
        case '\\': echappe = "\\\\"; break;
        case '\b': echappe = "\\b"; break;
        case '\t': echappe = "\\t"; break;
        case '\n': echappe = "\\n"; break;
        case '\f': echappe = "\\f"; break;
        case '\r': echappe = "\\r"; break;
        default: break;
        }
        if (echappe) {
            r += echappe;
            ++i;
        } else if (c < 0x20) {
            unite(c);
            ++i;
        } else if (c < 0x80) {
            r += static_cast<char>(c);
            ++i;
        } else if (const size_t n = LongueurUtf8(ATexte, i); n == 0) {
            unite(0xFFFD);
            ++i;
        } else {
            uint32_t cp = c & (0x7F >> n);
            for (size_t k = 1; k < n; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(ATexte[i + k]) & 0x3F);
            if (cp >= 0x10000) {
                unite(0xD800 + ((cp - 0x10000) >> 10));
                unite(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                unite(cp);
            }
            i += n;
        }
    }
    r += '"';
    return r;
}

// ---- TJSONObject

TJSONObject& TJSONObject::Ajouter(std::string_view ANom, std::string ATexteValeur) {
    FPaires.emplace_back(std::string(ANom), std::move(ATexteValeur));
    return *this;
}

TJSONObject& TJSONObject::AjouterChaine(std::string_view ANom, std::string_view AValeur) {
    return Ajouter(ANom, ChaineJSON(AValeur));
}
TJSONObject& TJSONObject::AjouterEntier(std::string_view ANom, int64_t AValeur) {
    return Ajouter(ANom, std::to_string(AValeur));
}
TJSONObject& TJSONObject::AjouterReel(std::string_view ANom, double AValeur) {
    return Ajouter(ANom, TexteReel(AValeur));
}
TJSONObject& TJSONObject::AjouterBooleen(std::string_view ANom, bool AValeur) {
    return Ajouter(ANom, AValeur ? "true" : "false");
}
TJSONObject& TJSONObject::AjouterNul(std::string_view ANom) {
    return Ajouter(ANom, "null");
}
TJSONObject& TJSONObject::AjouterObjet(std::string_view ANom, const TJSONObject* AValeur) {
    return Ajouter(ANom, AValeur ? AValeur->ToJSON() : "null");
}
TJSONObject& TJSONObject::AjouterTableau(std::string_view ANom, const TJSONArray* AValeur) {
    return Ajouter(ANom, AValeur ? AValeur->ToJSON() : "null");
}

bool TJSONObject::Contient(std::string_view ANom) const noexcept {
    for (auto& p : FPaires)
        if (p.first == ANom)
            return true;
    return false;
}

std::string TJSONObject::TextePaires() const {
    std::string r;
    for (auto& p : FPaires) {
        if (!r.empty())
            r += ',';
        r += ChaineJSON(p.first);
        r += ':';
        r += p.second;
    }
    return r;
}

std::string TJSONObject::ToJSON() const {
    return '{' + TextePaires() + '}';
}

// ---- TJSONArray

TJSONArray& TJSONArray::AjouterChaine(std::string_view AValeur) {
    FValeurs.push_back(ChaineJSON(AValeur));
    return *this;
}
TJSONArray& TJSONArray::AjouterEntier(int64_t AValeur) {
    FValeurs.push_back(std::to_string(AValeur));
    return *this;
}
TJSONArray& TJSONArray::AjouterReel(double AValeur) {
    FValeurs.push_back(TexteReel(AValeur));
    return *this;
}
TJSONArray& TJSONArray::AjouterBooleen(bool AValeur) {
    FValeurs.push_back(AValeur ? "true" : "false");
    return *this;
}
TJSONArray& TJSONArray::AjouterNul() {
    FValeurs.push_back("null");
    return *this;
}
TJSONArray& TJSONArray::AjouterObjet(const TJSONObject* AValeur) {
    FValeurs.push_back(AValeur ? AValeur->ToJSON() : "null");
    return *this;
}
TJSONArray& TJSONArray::AjouterTableau(const TJSONArray* AValeur) {
    FValeurs.push_back(AValeur ? AValeur->ToJSON() : "null");
    return *this;
}

std::string TJSONArray::ToJSON() const {
    std::string r = "[";
    for (size_t i = 0; i < FValeurs.size(); ++i) {
        if (i)
            r += ',';
        r += FValeurs[i];
    }
    return r + ']';
}

} // namespace qv
