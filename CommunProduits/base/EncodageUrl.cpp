#include "CommunProduits/base/EncodageUrl.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"


namespace qv {

namespace {

constexpr char CChiffresHexa[] = "0123456789ABCDEF";

bool AEchapper(unsigned char c, uint32_t AOptions) noexcept {
    if (c < 0x20 || c >= 0x7F)
        return true;
    switch (c) {
    case ' ':
    case '<':
    case '>':
    case '"':
    case '{':
    case '}':
    case '|':
    case '\\':
    case '^':
    case '[':
    case ']':
    case '`':
        return true;
    case '%':
        return (AOptions & URL_ESCAPE_PERCENT) != 0;
    case '/':
    case '?':
    case '#':
    case '&':
    case '=':
    case '+':
        return (AOptions & URL_ESCAPE_SEGMENT_ONLY) != 0;
    default:
        return false;
    }
}

void VerifierOptions(uint32_t AOptions, uint32_t AAdmises) {
    if (AOptions & ~AAdmises)
        throw EArgumentException(Formater(SOptionsUrlNonPrisesEnCharge, {AOptions}));
}

std::string RemplacerTout(std::string_view ATexte, std::string_view ACherche,
                          std::string_view ARemplacement) {
    std::string r;
    r.reserve(ATexte.size());
    size_t debut = 0;
    for (size_t p; (p = ATexte.find(ACherche, debut)) != std::string_view::npos; debut = p + ACherche.size())
        r.append(ATexte.substr(debut, p - debut)).append(ARemplacement);
    r.append(ATexte.substr(debut));
    return r;
}

// Bytes that belong to no well-formed UTF-8 character; empty for pure ASCII.
std::vector<bool> OctetsHorsUtf8(std::string_view ATexte) {
    std::vector<bool> r;
    for (size_t i = 0; i < ATexte.size();) {
        if (static_cast<unsigned char>(ATexte[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t j = i;
        // Only a malformed sequence yields U+FFFD from a single byte.
        if (LireCodePointUtf8(ATexte, j) == 0xFFFD && j - i == 1) {
            if (r.empty())
                r.resize(ATexte.size(), false);
            r[i] = true;
        }
        i = j;
    }
    return r;
}

// Calls AParametre(name, value) for each "?name=value" or "&name=value" of AUrl, left to right:
// the name runs from the separator to the first "=" and may hold "&" or "?"; the value runs to the
// next "&" and may hold "=", "?" or "#"; neither is empty, and a byte that is not UTF-8 ends both
// (a name it ends has no value). One pass: the end of the names only moves forward, and a
// parameter found is left behind whole.
template <class F> void ParcourirParametres(std::string_view AUrl, F&& AParametre) {
    const std::vector<bool> horsUtf8 = OctetsHorsUtf8(AUrl);
    auto barriere = [&](size_t i) { return !horsUtf8.empty() && horsUtf8[i]; };
    const size_t n = AUrl.size();
    size_t finNom = 0;
    for (size_t p = 0; p < n;) {
        const size_t debut = AUrl.find_first_of("?&", p);
        if (debut == std::string_view::npos)
            return;
        if (finNom <= debut)
            finNom = debut + 1;
        while (finNom < n && AUrl[finNom] != '=' && !barriere(finNom))
            ++finNom;
        if (finNom >= n)
            return; // no "=" after here: no later separator starts a parameter either
        const size_t valeur = finNom + 1;
        if (AUrl[finNom] != '=' || finNom == debut + 1 || valeur >= n || AUrl[valeur] == '&' ||
            barriere(valeur)) {
            p = debut + 1;
            continue;
        }
        size_t fin = valeur + 1;
        while (fin < n && AUrl[fin] != '&' && !barriere(fin))
            ++fin;
        AParametre(AUrl.substr(debut + 1, finNom - debut - 1), AUrl.substr(valeur, fin - valeur));
        p = fin;
    }
}

} // namespace

std::string EncoderUrlOptions(std::string_view ATexte, uint32_t AOptions) {
    VerifierOptions(AOptions, URL_ESCAPE_PERCENT | URL_ESCAPE_SEGMENT_ONLY | URL_ESCAPE_AS_UTF8);
    std::string r;
    r.reserve(ATexte.size() + ATexte.size() / 2);
    const bool segment = (AOptions & URL_ESCAPE_SEGMENT_ONLY) != 0;
    for (size_t i = 0; i < ATexte.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(ATexte[i]);
        // The query and the fragment of a whole URL are left as they are.
        if (!segment && (c == '?' || c == '#')) {
            r.append(ATexte.substr(i));
            break;
        }
        if (AEchapper(c, AOptions)) {
            r.push_back('%');
            r.push_back(CChiffresHexa[c >> 4]);
            r.push_back(CChiffresHexa[c & 0xF]);
        } else {
            r.push_back(static_cast<char>(c));
        }
    }
    return r;
}

std::string DecoderUrlOptions(std::string_view ATexte, uint32_t AOptions) {
    VerifierOptions(AOptions, URL_UNESCAPE_AS_UTF8);
    std::string r;
    r.reserve(ATexte.size());
    for (size_t i = 0; i < ATexte.size(); ++i) {
        int h, l;
        if (ATexte[i] == '%' && i + 2 < ATexte.size() && (h = ValeurChiffreHexa(ATexte[i + 1])) >= 0 &&
            (l = ValeurChiffreHexa(ATexte[i + 2])) >= 0) {
            r.push_back(static_cast<char>(h << 4 | l));
            i += 2;
        } else {
            r.push_back(ATexte[i]);
        }
    }
    if (!EstUtf8Valide(r))
        r = Utf16VersUtf8(Utf8VersUtf16(r));
    return r;
}

std::string EncoderUrlAvecPourcent(std::string_view ATexte) {
    return EncoderUrlOptions(ATexte, URL_ESCAPE_PERCENT);
}

std::string DecoderTexteUrl(std::string_view ATexte) {
    return DecoderUrlOptions(ATexte, 0);
}

std::string EncoderParametreUrl(std::string_view ATexte) {
    return RemplacerTout(EncoderUrlOptions(ATexte, URL_ESCAPE_PERCENT | URL_ESCAPE_SEGMENT_ONLY), "%20", "+");
}

std::string DecoderParametreUrl(std::string_view ATexte) {
    return DecoderUrlOptions(RemplacerTout(ATexte, "+", "%20"), 0);
}

std::string UrlSansParametres(std::string_view AUrl) {
    return std::string(AUrl.substr(0, AUrl.find('?')));
}

std::string ExtraireParametreUrl(std::string_view ANom, std::string& AUrl, bool ADecoder) {
    std::string cle = "?" + std::string(ANom) + "=";
    size_t p = AUrl.find(cle);
    if (p == std::string::npos) {
        cle[0] = '&';
        p = AUrl.find(cle);
        if (p == std::string::npos)
            return {};
    }
    const size_t debutValeur = p + cle.size();
    // The nearest end: a fragment is never part of a value.
    const size_t fin = AUrl.find_first_of("&#", debutValeur);
    const size_t finValeur = fin == std::string::npos ? AUrl.size() : fin;
    std::string valeur = AUrl.substr(debutValeur, finValeur - debutValeur);
    if (fin == std::string::npos)
        AUrl.erase(p); // with its separator
    else if (AUrl[fin] == '&')
        AUrl.erase(p + 1, fin + 1 - (p + 1)); // the separator stays, the "&" goes
    else
        AUrl.erase(p + 1, fin - (p + 1)); // the fragment stays
    return ADecoder ? DecoderParametreUrl(valeur) : valeur;
}

std::string SansBarreFinale(std::string_view ATexte) {
    if (!ATexte.empty() && ATexte.back() == '/')
        ATexte.remove_suffix(1);
    return std::string(ATexte);
}

std::string SansBarreInitiale(std::string_view ATexte) {
    if (!ATexte.empty() && ATexte.front() == '/')
        ATexte.remove_prefix(1);
    return std::string(ATexte);
}

std::string AvecBarreFinale(std::string_view ATexte) {
    std::string r(ATexte);
    if (!r.empty() && r.back() != '/')
        r.push_back('/');
    return r;
}

TypeParametresUrl TypeParametresUrl::DecoderUrl(std::string_view AUrl) {
    TypeParametresUrl r;
    r.Ajouter(AUrl);
    return r;
}

void TypeParametresUrl::Ajouter(std::string_view AUrl) {
    ParcourirParametres(AUrl, [this](std::string_view nom, std::string_view valeur) {
        bool remplace = false;
        for (size_t i = Liste.size(); i-- > 0;)
            if (EgalSansCasseAscii(Liste[i].nom, nom)) {
                Liste[i].valeur = valeur;
                remplace = true;
                break;
            }
        if (!remplace)
            Liste.push_back({std::string(nom), std::string(valeur)});
    });
}

std::string TypeParametresUrl::EnChaine() const {
    std::string r;
    for (const TypeParametreUrl& p : Liste)
        r.append("&").append(p.nom).append("=").append(p.valeur);
    if (!r.empty())
        r[0] = '?';
    return r;
}

std::string ConstruireUrl(std::string_view ABase, std::string_view AComplement, bool AIgnorerChemin,
                          bool ASansBarreAvantParametres) {
    std::string r = UrlSansParametres(ABase);
    if (!AIgnorerChemin) {
        const std::string chemin = UrlSansParametres(AComplement);
        if (!chemin.empty())
            r = AvecBarreFinale(r) + SansBarreInitiale(chemin);
    }
    TypeParametresUrl parametres = TypeParametresUrl::DecoderUrl(ABase);
    parametres.Ajouter(AComplement);
    const std::string requete = parametres.EnChaine();
    if (requete.empty())
        return r;
    return (ASansBarreAvantParametres ? SansBarreFinale(r) : r) + requete;
}

} // namespace qv
