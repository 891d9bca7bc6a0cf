#include "CommunProduits/base/Chaines.h"

#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Exceptions.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>

namespace qv {

namespace {

constexpr char32_t CMalforme = 0xFFFFFFFF;
constexpr char32_t CRemplacement = 0xFFFD;

// Reads the code point at AIndice and moves past it. A malformed sequence consumes one byte and
// gives CMalforme, so callers can keep the byte as it was.
char32_t LirePointCode(std::string_view ATexte, size_t& AIndice) noexcept {
    const auto b = static_cast<uint8_t>(ATexte[AIndice]);
    if (b < 0x80) {
        ++AIndice;
        return b;
    }
    int n;
    char32_t cp, minimum;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 1, cp = b & 0x1Fu, minimum = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 2, cp = b & 0x0Fu, minimum = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 3, cp = b & 0x07u, minimum = 0x10000;
    } else {
        ++AIndice;
        return CMalforme;
    }
    if (AIndice + static_cast<size_t>(n) >= ATexte.size()) {
        ++AIndice;
        return CMalforme;
    }
    for (int k = 1; k <= n; ++k) {
        const auto c = static_cast<uint8_t>(ATexte[AIndice + static_cast<size_t>(k)]);
        if ((c & 0xC0u) != 0x80u) {
            ++AIndice;
            return CMalforme;
        }
        cp = (cp << 6) | (c & 0x3Fu);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++AIndice;
        return CMalforme;
    }
    AIndice += static_cast<size_t>(n) + 1;
    return cp;
}

// Writes the UTF-8 form of a code point (U+FFFD for a surrogate or a value past U+10FFFF).
size_t EncoderPointCode(char32_t ACp, char AOctets[4]) noexcept {
    if (ACp > 0x10FFFF || (ACp >= 0xD800 && ACp <= 0xDFFF))
        ACp = CRemplacement;
    if (ACp < 0x80) {
        AOctets[0] = static_cast<char>(ACp);
        return 1;
    }
    if (ACp < 0x800) {
        AOctets[0] = static_cast<char>(0xC0 | (ACp >> 6));
        AOctets[1] = static_cast<char>(0x80 | (ACp & 0x3F));
        return 2;
    }
    if (ACp < 0x10000) {
        AOctets[0] = static_cast<char>(0xE0 | (ACp >> 12));
        AOctets[1] = static_cast<char>(0x80 | ((ACp >> 6) & 0x3F));
        AOctets[2] = static_cast<char>(0x80 | (ACp & 0x3F));
        return 3;
    }
    AOctets[0] = static_cast<char>(0xF0 | (ACp >> 18));
    AOctets[1] = static_cast<char>(0x80 | ((ACp >> 12) & 0x3F));
    AOctets[2] = static_cast<char>(0x80 | ((ACp >> 6) & 0x3F));
    AOctets[3] = static_cast<char>(0x80 | (ACp & 0x3F));
    return 4;
}

void AjouterPointCode(std::string& ATexte, char32_t ACp) {
    char o[4];
    ATexte.append(o, EncoderPointCode(ACp, o));
}

std::string EnUtf8(char32_t ACp) {
    std::string r;
    AjouterPointCode(r, ACp);
    return r;
}

// The code points of a text, malformed bytes as U+FFFD.
std::u32string PointsCode(std::string_view ATexte) {
    std::u32string r;
    for (size_t i = 0; i < ATexte.size();) {
        const char32_t cp = LirePointCode(ATexte, i);
        r += cp == CMalforme ? CRemplacement : cp;
    }
    return r;
}

bool EstAscii(std::string_view ATexte) noexcept {
    return std::all_of(ATexte.begin(), ATexte.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

bool EstBlanc(char c) noexcept {
    return static_cast<uint8_t>(c) <= 0x20;
}


void RemplacerTout(std::string& ATexte, std::string_view ACherche, std::string_view ARemplacement) {
    if (ACherche.empty())
        return;
    size_t p = ATexte.find(ACherche);
    if (p == std::string::npos)
        return;
    std::string r;
    r.reserve(ATexte.size());
    size_t d = 0;
    for (; p != std::string::npos; p = ATexte.find(ACherche, d)) {
        r.append(ATexte, d, p - d);
        r += ARemplacement;
        d = p + ACherche.size();
    }
    r.append(ATexte, d);
    ATexte = std::move(r);
}

[[noreturn]] void EchecRepliement(uint32_t ACode) {
    throw CreerExceptionAvecMessage(SErreurInterneSysteme, ACode, "FoldString");
}

icu::UnicodeString VersIcu(std::string_view ATexte) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(ATexte.data(), static_cast<int32_t>(ATexte.size())));
}

std::string DepuisIcu(const icu::UnicodeString& ATexte) {
    std::string r;
    ATexte.toUTF8String(r);
    return r;
}

icu::UnicodeString Normaliser(const icu::UnicodeString& ATexte, bool ADecomposer) {
    UErrorCode e = U_ZERO_ERROR;
    const icu::Normalizer2* n =
        ADecomposer ? icu::Normalizer2::getNFDInstance(e) : icu::Normalizer2::getNFCInstance(e);
    icu::UnicodeString r;
    if (U_SUCCESS(e))
        r = n->normalize(ATexte, e);
    if (U_FAILURE(e))
        EchecRepliement(e == U_MEMORY_ALLOCATION_ERROR ? ENOMEM : EINVAL);
    return r;
}

// Two-letter (or three-letter) forms of the ligatures.
const char* FormeDeveloppee(char32_t ACp) noexcept {
    switch (ACp) {
    case 0x00C6:
        return "AE";
    case 0x00E6:
        return "ae";
    case 0x0152:
        return "OE";
    case 0x0153:
        return "oe";
    case 0x00DF:
        return "ss";
    case 0x1E9E:
        return "SS";
    case 0x0132:
        return "IJ";
    case 0x0133:
        return "ij";
    case 0x01C4:
        return "D\u017D";
    case 0x01C5:
        return "D\u017E";
    case 0x01C6:
        return "d\u017E";
    case 0x01C7:
        return "LJ";
    case 0x01C8:
        return "Lj";
    case 0x01C9:
        return "lj";
    case 0x01CA:
        return "NJ";
    case 0x01CB:
        return "Nj";
    case 0x01CC:
        return "nj";
    case 0x01F1:
        return "DZ";
    case 0x01F2:
        return "Dz";
    case 0x01F3:
        return "dz";
    case 0xFB00:
        return "ff";
    case 0xFB01:
        return "fi";
    case 0xFB02:
        return "fl";
    case 0xFB03:
        return "ffi";
    case 0xFB04:
        return "ffl";
    case 0xFB05:
        return "st";
    case 0xFB06:
        return "st";
    default:
        return nullptr;
    }
}

std::string SupprimerAccentsIcu(std::string_view ATexte) {
    icu::UnicodeString d = Normaliser(VersIcu(ATexte), true);
    icu::UnicodeString sans;
    const int32_t n = d.length();
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = d.charAt(i);
        if (c < 0x0300 || c > 0x036F)
            sans.append(c);
    }
    return DepuisIcu(Normaliser(sans, false));
}

// Through the 7-bit ASCII encoding: other characters become '?'.
std::string ConvertirEnAscii(std::string_view ATexte) {
    std::string r;
    r.reserve(ATexte.size());
    for (size_t i = 0; i < ATexte.size();) {
        const char32_t cp = LirePointCode(ATexte, i);
        r += cp < 0x80 ? static_cast<char>(cp) : '?';
    }
    return r;
}

std::atomic<char32_t> GSeparateurDate{U'/'};

} // namespace

// ---- UTF-8 and UTF-16 ----

int32_t LongueurUtf16(std::string_view ATexte) noexcept {
    int64_t n = 0;
    for (size_t i = 0; i < ATexte.size();) {
        if (static_cast<uint8_t>(ATexte[i]) < 0x80) {
            ++i, ++n;
            continue;
        }
        const char32_t cp = LirePointCode(ATexte, i);
        n += (cp != CMalforme && cp > 0xFFFF) ? 2 : 1;
    }
    return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
}

std::u16string Utf8VersUtf16(std::string_view ATexte) {
    std::u16string r;
    r.reserve(ATexte.size());
    for (size_t i = 0; i < ATexte.size();) {
        char32_t cp = LirePointCode(ATexte, i);
        if (cp == CMalforme)
            cp = CRemplacement;
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            r += static_cast<char16_t>(0xD800 + (cp >> 10));
            r += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            r += static_cast<char16_t>(cp);
        }
    }
    return r;
}

std::string Utf16VersUtf8(std::u16string_view ATexte) {
    std::string r;
    r.reserve(ATexte.size());
    for (size_t i = 0; i < ATexte.size(); ++i) {
        char32_t c = ATexte[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < ATexte.size() && ATexte[i + 1] >= 0xDC00 &&
            ATexte[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (ATexte[i + 1] - 0xDC00);
            ++i;
        }
        AjouterPointCode(r, c); // a lone surrogate becomes U+FFFD
    }
    return r;
}

// ---- Splitting, joining and editing ----

int32_t PositionDerniereOccurrence(std::string_view ASousChaine, std::string_view ATexte, int32_t ADepart) {
    int64_t depart = static_cast<int64_t>(ATexte.size()) - static_cast<int64_t>(ASousChaine.size()) + 1;
    if (ADepart > 0 && ADepart < depart)
        depart = ADepart;
    if (depart < 1)
        return 0;
    const size_t p = ATexte.rfind(ASousChaine, static_cast<size_t>(depart - 1));
    return p == std::string_view::npos ? 0 : static_cast<int32_t>(p + 1);
}

std::string CompleterADroite(std::string_view ATexte, int32_t ALongueur) {
    std::string r(ATexte);
    const int32_t n = LongueurUtf16(ATexte);
    if (n < ALongueur)
        r.append(static_cast<size_t>(ALongueur - n), ' ');
    return r;
}

void SupprimerCaracteres(std::string& ATexte, std::string_view ACaracteres) {
    if (ATexte.empty() || ACaracteres.empty())
        return;
    const std::u32string ensemble = PointsCode(ACaracteres);
    std::string r;
    r.reserve(ATexte.size());
    for (size_t i = 0; i < ATexte.size();) {
        const size_t d = i;
        const char32_t cp = LirePointCode(ATexte, i);
        if (cp == CMalforme || ensemble.find(cp) == std::u32string::npos)
            r.append(ATexte, d, i - d);
    }
    ATexte = std::move(r);
}

void RemplacerCaracteres(std::string& ATexte, std::string_view ACaracteres, std::string_view ARemplacement) {
    for (char32_t cp : PointsCode(ACaracteres))
        RemplacerTout(ATexte, EnUtf8(cp), ARemplacement);
}

std::string ExtrairePremierElement(std::string& ATexte, std::string_view ASeparateur) {
    const size_t p = ASeparateur.empty() ? std::string::npos : ATexte.find(ASeparateur);
    std::string r;
    if (p == std::string::npos) {
        r.swap(ATexte);
        return r;
    }
    r = ATexte.substr(0, p);
    ATexte.erase(0, p + ASeparateur.size());
    return r;
}

std::string ExtrairePremierElementParCaractere(std::string& ATexte, char32_t ASeparateur) {
    return ExtrairePremierElement(ATexte, EnUtf8(ASeparateur));
}

bool CaractereDansChaine(char32_t ACaractere, std::string_view ATexte) noexcept {
    char o[4];
    return ATexte.find(std::string_view(o, EncoderPointCode(ACaractere, o))) != std::string_view::npos;
}

std::vector<std::string> DecouperChaine(std::string_view ATexte, std::string_view ASeparateur,
                                        int32_t ANombreMax, bool AAvecTrim) {
    std::vector<std::string> r;
    if (ANombreMax == 0)
        return r;
    auto ajouter = [&](std::string_view APartie) { r.emplace_back(AAvecTrim ? Rogner(APartie) : APartie); };
    size_t debut = 0;
    for (;;) {
        if (ANombreMax > 0 && r.size() + 1 == static_cast<size_t>(ANombreMax)) {
            ajouter(ATexte.substr(debut));
            break;
        }
        const size_t p = ASeparateur.empty() ? std::string_view::npos : ATexte.find(ASeparateur, debut);
        if (p == std::string_view::npos) {
            ajouter(ATexte.substr(debut));
            break;
        }
        ajouter(ATexte.substr(debut, p - debut));
        debut = p + ASeparateur.size();
    }
    return r;
}

std::string JoindreChaines(std::string_view ASeparateur, std::span<const std::string> AElements) {
    std::string r;
    size_t n = AElements.empty() ? 0 : ASeparateur.size() * (AElements.size() - 1);
    for (const std::string& e : AElements)
        n += e.size();
    r.reserve(n);
    for (size_t i = 0; i < AElements.size(); ++i) {
        if (i > 0)
            r += ASeparateur;
        r += AElements[i];
    }
    return r;
}

std::string JoindreChaines(std::string_view ASeparateur, std::initializer_list<std::string> AElements) {
    return JoindreChaines(ASeparateur, std::span<const std::string>(AElements.begin(), AElements.size()));
}

std::string PremiereLettreMajuscule(std::string_view ATexte) {
    if (ATexte.empty())
        return {};
    size_t i = 0;
    const char32_t cp = LirePointCode(ATexte, i);
    if (cp == CMalforme)
        return std::string(ATexte);
    std::string r = EnUtf8(static_cast<char32_t>(u_toupper(static_cast<UChar32>(cp))));
    r.append(ATexte.substr(i));
    return r;
}

std::string_view Rogner(std::string_view ATexte) noexcept {
    size_t d = 0, f = ATexte.size();
    while (d < f && EstBlanc(ATexte[d]))
        ++d;
    while (f > d && EstBlanc(ATexte[f - 1]))
        --f;
    return ATexte.substr(d, f - d);
}

std::string MinusculesAscii(std::string_view ATexte) {
    std::string r(ATexte);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string MajusculesAscii(std::string_view ATexte) {
    std::string r(ATexte);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

bool EgalSansCasseAscii(std::string_view A, std::string_view B) noexcept {
    if (A.size() != B.size())
        return false;
    auto minuscule = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < A.size(); ++i)
        if (minuscule(A[i]) != minuscule(B[i]))
            return false;
    return true;
}

TEnsembleCaracteres8 EnsembleCaracteres8(std::u32string_view ACaracteres) {
    TEnsembleCaracteres8 r;
    for (char32_t c : ACaracteres)
        if (c <= 0xFF)
            r.set(c);
    return r;
}

std::string RemplacerSuitesDeCaracteres(std::string_view ATexte, const TEnsembleCaracteres8& AEnsemble,
                                        char32_t ARemplacement) {
    const std::string remplacement = EnUtf8(ARemplacement);
    std::string r;
    r.reserve(ATexte.size());
    bool dansSuite = false;
    for (size_t i = 0; i < ATexte.size();) {
        const size_t d = i;
        const char32_t cp = LirePointCode(ATexte, i);
        if (cp != CMalforme && cp <= 0xFF && AEnsemble.test(cp)) {
            if (!dansSuite)
                r += remplacement;
            dansSuite = true;
        } else {
            r.append(ATexte, d, i - d);
            dansSuite = false;
        }
    }
    return r;
}

std::string JoindreAvecEchappement(std::span<const std::string> AElements, char32_t ASeparateur,
                                   char32_t AEchappement) {
    const std::string separateur = EnUtf8(ASeparateur), echappement = EnUtf8(AEchappement);
    std::string r;
    for (const std::string& e : AElements) {
        for (size_t i = 0; i < e.size();) {
            const size_t d = i;
            const char32_t cp = LirePointCode(e, i);
            if (cp == ASeparateur || cp == AEchappement)
                r += echappement;
            r.append(e, d, i - d);
        }
        r += separateur;
    }
    return r;
}

std::vector<std::string> DecouperAvecEchappement(std::string_view ATexte, char32_t ASeparateur,
                                                 char32_t AEchappement) {
    std::vector<std::string> r;
    std::string courant;
    bool enCours = false;
    for (size_t i = 0; i < ATexte.size();) {
        size_t d = i;
        const char32_t cp = LirePointCode(ATexte, i);
        if (cp == AEchappement) {
            if (i >= ATexte.size())
                throw Exception(SChaineTronquee);
            d = i;
            LirePointCode(ATexte, i);
            courant.append(ATexte, d, i - d);
            enCours = true;
        } else if (cp == ASeparateur) {
            r.push_back(std::move(courant));
            courant.clear();
            enCours = false;
        } else {
            courant.append(ATexte, d, i - d);
            enCours = true;
        }
    }
    if (enCours)
        throw Exception(SChaineTronquee);
    return r;
}

std::string RetirerGuillemets(std::string_view ATexte) {
    if (ATexte.size() < 2 || ATexte.front() != ATexte.back() ||
        (ATexte.front() != '"' && ATexte.front() != '\''))
        return std::string(ATexte);
    const char q = ATexte.front();
    const std::string_view interieur = ATexte.substr(1, ATexte.size() - 2);
    std::string r;
    r.reserve(interieur.size());
    for (size_t i = 0; i < interieur.size(); ++i) {
        r += interieur[i];
        if (interieur[i] == q && i + 1 < interieur.size() && interieur[i + 1] == q)
            ++i;
    }
    return r;
}

void AjouterAvecSeparateur(std::string& ATexte, std::string_view AElement, std::string_view ASeparateur) {
    if (AElement.empty())
        return;
    if (!ATexte.empty())
        ATexte += ASeparateur;
    ATexte += AElement;
}

// ---- Normalisation ----

std::string ReplierChaine(std::string_view ATexte, uint32_t AOptions) {
    if (ATexte.empty())
        return {};
    const bool composer = AOptions & MAP_PRECOMPOSED, decomposer = AOptions & MAP_COMPOSITE,
               ligatures = AOptions & MAP_EXPAND_LIGATURES;
    if (AOptions == 0 || (AOptions & ~(MAP_PRECOMPOSED | MAP_COMPOSITE | MAP_EXPAND_LIGATURES)) != 0 ||
        (composer + decomposer + ligatures) != 1)
        EchecRepliement(EINVAL);
    if (EstAscii(ATexte))
        return std::string(ATexte);
    if (ligatures) {
        std::string r;
        r.reserve(ATexte.size());
        for (size_t i = 0; i < ATexte.size();) {
            const size_t d = i;
            const char32_t cp = LirePointCode(ATexte, i);
            if (const char* forme = cp == CMalforme ? nullptr : FormeDeveloppee(cp))
                r += forme;
            else
                r.append(ATexte, d, i - d);
        }
        return r;
    }
    return DepuisIcu(Normaliser(VersIcu(ATexte), decomposer));
}

std::string SupprimerAccents(std::string_view ATexte) {
    if (EstAscii(ATexte))
        return std::string(ATexte);
    return SupprimerAccentsIcu(ATexte);
}

std::string DevelopperLigatures(std::string_view ATexte) {
    return ReplierChaine(ATexte, MAP_EXPAND_LIGATURES);
}

std::string RemplacerITurcs(std::string_view ATexte) {
    std::string r(ATexte);
    RemplacerTout(r, "\u0131", "i");
    RemplacerTout(r, "\u0130", "I");
    return r;
}

std::string NormaliserPourRecherche(std::string_view ATexte, TCompareOptions AOptions, bool ATurc) {
    std::string r(ATexte);
    if (!AOptions.EstVide() && ATurc)
        r = RemplacerITurcs(r);
    if (AOptions.Contient(coIgnoreNonSpace))
        r = SupprimerAccents(r);
    if (AOptions.Contient(coIgnoreCase)) {
        // Simple per-character mapping of the invariant locale: the length in UTF-16 units stays.
        std::string m;
        m.reserve(r.size());
        for (size_t i = 0; i < r.size();) {
            const size_t d = i;
            const char32_t cp = LirePointCode(r, i);
            if (cp < 0x80)
                m += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + ('a' - 'A') : cp);
            else if (cp == CMalforme)
                m.append(r, d, i - d);
            else
                AjouterPointCode(m, static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp))));
        }
        r = std::move(m);
    }
    return r;
}

// ---- Encodings and bytes ----

void LibererEncodage(const TEncodage*& AEncodage) {
    const TEncodage* e = std::exchange(AEncodage, nullptr);
    if (e && e != &TEncodage::UTF8() && e != &TEncodage::Unicode() && e != &TEncodage::BigEndianUnicode() &&
        e != &TEncodage::ANSI())
        delete e;
}

int32_t DetecterEncodage(std::span<const uint8_t> ATampon, const TEncodage*& AEncodage,
                         const TEncodage* AEncodageParDefaut) noexcept {
    AEncodage = nullptr;
    const size_t n = ATampon.size();
    if (n >= 3 && ATampon[0] == 0xEF && ATampon[1] == 0xBB && ATampon[2] == 0xBF) {
        AEncodage = &TEncodage::UTF8();
        return 3;
    }
    if (n >= 2 && ATampon[0] == 0xFF && ATampon[1] == 0xFE) {
        AEncodage = &TEncodage::Unicode();
        return 2;
    }
    if (n >= 2 && ATampon[0] == 0xFE && ATampon[1] == 0xFF) {
        AEncodage = &TEncodage::BigEndianUnicode();
        return 2;
    }
    AEncodage = AEncodageParDefaut;
    return 0;
}

std::string ConvertirParEncodage(std::string_view ATexte, const TEncodage& AEncodage) {
    return AEncodage.Decoder(AEncodage.VersOctets(ATexte));
}

bool ContientNonAscii(std::string_view ATexte) noexcept {
    return !EstAscii(ATexte);
}

std::string NomFichierAsciiAvecEspaces(std::string_view ATexte) {
    std::string r = ConvertirEnAscii(DevelopperLigatures(ATexte));
    SupprimerCaracteres(r, "?*,\"~/\\<>:|");
    return r;
}

std::string NomFichierAscii(std::string_view ATexte) {
    std::string r = ConvertirEnAscii(DevelopperLigatures(ATexte));
    std::replace(r.begin(), r.end(), ' ', '_');
    SupprimerCaracteres(r, "?*,\"~/\\<>:|");
    return r;
}

std::string OctetsVersChaine(std::span<const uint8_t> AOctets) {
    std::string r;
    r.reserve(AOctets.size());
    for (uint8_t o : AOctets)
        AjouterPointCode(r, o);
    return r;
}

std::vector<uint8_t> ChaineVersOctets(std::string_view ATexte) {
    std::vector<uint8_t> r;
    r.reserve(ATexte.size());
    for (char16_t u : Utf8VersUtf16(ATexte))
        r.push_back(static_cast<uint8_t>(u & 0xFF));
    return r;
}

// ---- XML and HTML text ----

std::string EchapperTexteXml(std::string_view ATexte, bool AAvecGuillemets) {
    std::string r;
    r.reserve(ATexte.size());
    for (char c : ATexte) {
        switch (c) {
        case '&':
            r += "&amp;";
            break;
        case '<':
            r += "&lt;";
            break;
        case '>':
            r += "&gt;";
            break;
        case '"':
            if (AAvecGuillemets) {
                r += "&quot;";
                break;
            }
            [[fallthrough]];
        default:
            r += c;
        }
    }
    return r;
}

std::string DesechapperTexteXml(std::string_view ATexte, bool AAvecGuillemets) {
    std::string r(ATexte);
    if (AAvecGuillemets)
        RemplacerTout(r, "&quot;", "\"");
    RemplacerTout(r, "&gt;", ">");
    RemplacerTout(r, "&lt;", "<");
    RemplacerTout(r, "&amp;", "&");
    return r;
}

std::string SautsDeLigneVersHtml(std::string_view ATexte) {
    std::string r(ATexte);
    RemplacerTout(r, "\r\n", "<br>\r\n");
    return r;
}

std::string TexteVersHtml(std::string_view ATexte) {
    return SautsDeLigneVersHtml(EchapperTexteXml(ATexte, false));
}

// ---- Hexadecimal ----

int ValeurChiffreHexa(char c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string TamponVersHexa(const void* ATampon, size_t ATaille, bool AMajuscules) {
    static constexpr char CMaj[] = "0123456789ABCDEF", CMin[] = "0123456789abcdef";
    const char* chiffres = AMajuscules ? CMaj : CMin;
    const auto* o = static_cast<const uint8_t*>(ATampon);
    std::string r(ATaille * 2, '0');
    for (size_t i = 0; i < ATaille; ++i) {
        r[2 * i] = chiffres[o[i] >> 4];
        r[2 * i + 1] = chiffres[o[i] & 0x0F];
    }
    return r;
}

std::string OctetsVersHexa(std::span<const uint8_t> AOctets, bool AMajuscules) {
    return TamponVersHexa(AOctets.data(), AOctets.size(), AMajuscules);
}

bool TryHexaVersTampon(std::string_view ATexte, void* ATampon, size_t ATaille) noexcept {
    if (ATexte.size() != 2 * ATaille)
        return false;
    // One table look-up per digit: the exchange decodes megabytes of it per request.
    static constexpr auto CValeurs = [] {
        std::array<int8_t, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[static_cast<size_t>(c)] = static_cast<int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                                            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                                   : -1);
        return t;
    }();
    auto* o = static_cast<uint8_t*>(ATampon);
    const auto* t = reinterpret_cast<const unsigned char*>(ATexte.data());
    for (size_t i = 0; i < ATaille; ++i) {
        const int h = CValeurs[t[2 * i]], b = CValeurs[t[2 * i + 1]];
        if ((h | b) < 0)
            return false;
        o[i] = static_cast<uint8_t>(h << 4 | b);
    }
    return true;
}

void HexaVersTampon(std::string_view ATexte, void* ATampon, size_t ATaille) {
    if (!TryHexaVersTampon(ATexte, ATampon, ATaille))
        throw EConvertError(SValeurHexadecimaleIncorrecte);
}

bool TryHexaVersOctets(std::string_view ATexte, std::vector<uint8_t>& AOctets) {
    AOctets.resize(ATexte.size() / 2);
    return TryHexaVersTampon(ATexte, AOctets.data(), AOctets.size());
}

std::vector<uint8_t> HexaVersOctets(std::string_view ATexte) {
    std::vector<uint8_t> r;
    if (!TryHexaVersOctets(ATexte, r))
        throw EConvertError(SValeurHexadecimaleIncorrecte);
    return r;
}

std::vector<uint8_t> OctetsVersHexaUtf8(std::span<const uint8_t> AOctets) {
    const std::string h = OctetsVersHexa(AOctets, true);
    return std::vector<uint8_t>(h.begin(), h.end());
}

std::vector<uint8_t> HexaUtf8VersOctets(std::span<const uint8_t> AOctets) {
    // Hexadecimal digits are ASCII: any other byte fails the digit check, as its character would.
    return HexaVersOctets(std::string_view(reinterpret_cast<const char*>(AOctets.data()), AOctets.size()));
}

// ---- Dynamic arrays and rounding ----

std::vector<uint32_t> TableauCardinaux(std::initializer_list<uint32_t> AValeurs) {
    return AValeurs;
}

std::vector<std::string> TableauChaines(std::initializer_list<std::string> AValeurs) {
    return AValeurs;
}

std::vector<uint32_t> SuiteIndices(uint32_t N) {
    std::vector<uint32_t> r(N);
    for (uint32_t i = 0; i < N; ++i)
        r[i] = i;
    return r;
}

std::vector<int32_t> SuiteEntiers(int32_t ADebut, int32_t AFin, int32_t APas) {
    std::vector<int32_t> r;
    // A step of zero or below would never reach the end.
    if (APas <= 0 || ADebut >= AFin)
        return r;
    r.reserve(static_cast<size_t>((int64_t{AFin} - ADebut + APas - 1) / APas));
    for (int64_t v = ADebut; v < AFin; v += APas)
        r.push_back(static_cast<int32_t>(v));
    return r;
}

std::vector<std::string> CopieProfondeChaines(std::span<const std::string> AChaines) {
    return std::vector<std::string>(AChaines.begin(), AChaines.end());
}

std::string JoindreNonVides(std::span<const std::string> AElements, std::string_view ASeparateur) {
    std::string r;
    for (const std::string& e : AElements)
        AjouterAvecSeparateur(r, e, ASeparateur);
    return r;
}

std::string JoindreNonVides(std::initializer_list<std::string> AElements, std::string_view ASeparateur) {
    return JoindreNonVides(std::span<const std::string>(AElements.begin(), AElements.size()), ASeparateur);
}

double ArrondirA(double AValeur, double APas) {
    if (APas == 0 || !std::isfinite(APas))
        throw EArgumentException("Argument non valide");
    const double q = AValeur / APas;
    double n = std::round(q); // halves away from zero, then back to the even neighbour
    if (std::fabs(q - std::trunc(q)) == 0.5)
        n = 2 * std::round(q / 2);
    return n * APas;
}

double ArrondirALaSeconde(double ADateHeure) {
    return ArrondirA(ADateHeure, 1.0 / 86400.0);
}

bool ContientCardinal(std::span<const uint32_t> ATableau, uint32_t AValeur) noexcept {
    return std::find(ATableau.begin(), ATableau.end(), AValeur) != ATableau.end();
}

// ---- Short date formats ----

std::string TUtilitaireDate::GetFormatDateCourt(bool AAvecChiffre, bool AAvecAnnee) {
    if (!AAvecChiffre)
        return AAvecAnnee ? "dd mmm yy" : "dd mmm";
    std::string separateur = "\"";
    AjouterPointCode(separateur, SeparateurDate());
    separateur += '"';
    std::string r = "dd";
    r.append(separateur).append("mm");
    if (AAvecAnnee)
        r.append(separateur).append("yy");
    return r;
}

char32_t TUtilitaireDate::SeparateurDate() noexcept {
    return GSeparateurDate.load(std::memory_order_relaxed);
}

void TUtilitaireDate::DefinirSeparateurDate(char32_t ASeparateur) noexcept {
    GSeparateurDate.store(ASeparateur, std::memory_order_relaxed);
}

} // namespace qv
