#include "CommunProduits/base/AleatoireCodes.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Guid.h"
#include "platform/crypto/Crypto.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace qv {

// ---- The secure random source ----

namespace {

void VerifierCrypto(const plateforme::TResultatCrypto& AResultat) {
    if (!AResultat.Reussi())
        throw Exception(Formater(SErreurInterneSysteme,
                                 {static_cast<unsigned long>(AResultat.Code),
                                  plateforme::TexteErreurCrypto(AResultat.Code), AResultat.Fonction}));
}

} // namespace

void TirerOctetsSurs(void* ATampon, size_t ATaille) {
    VerifierCrypto(plateforme::OctetsAleatoires(ATampon, ATaille));
}

uint32_t TirerEntierSur(uint32_t ABorne) {
    uint32_t v;
    VerifierCrypto(plateforme::EntierAleatoire(ABorne, v));
    return v;
}

double TirerReelSur() {
    double v;
    VerifierCrypto(plateforme::ReelAleatoire(v));
    return v;
}

namespace {

uint32_t TirerIndice(size_t ANombre) {
    return TirerEntierSur(static_cast<uint32_t>(ANombre));
}

// ---- Random strings ----

constexpr std::array<TypePwdChar, CNombreTypesPwdChar> CClasses{tcNum, tcLet, tcMin, tcMaj, tcSpe};

std::string SansClassesObligatoires(int32_t ANombreCaracteres, bool ASansRepetition,
                                    TypesPwdChar APossibles) {
    std::string reserve;
    for (TypePwdChar c : CClasses)
        if (APossibles.Contient(c))
            reserve += CAlphabetsPwdChar[c];
    std::string r;
    if (ANombreCaracteres <= 0)
        return r;
    if (reserve.empty())
        throw EArgumentException(SAucunCaractereATirer);
    r.reserve(static_cast<size_t>(ANombreCaracteres));
    for (int32_t n = 0; n < ANombreCaracteres; ++n) {
        const uint32_t i = TirerIndice(reserve.size());
        r += reserve[i];
        if (ASansRepetition)
            reserve.erase(i, 1);
    }
    return r;
}

std::string AvecClassesObligatoires(int32_t ANombreCaracteres, bool ASansRepetition, TypesPwdChar APossibles,
                                    TypesPwdChar AObligatoires, const TypeOccurences& AOccurencesMax) {
    if (ANombreCaracteres < AObligatoires.Nombre())
        throw EArgumentOutOfRangeException(
            Formater(SNombreCaracteresObligatoires, {ANombreCaracteres, AObligatoires.Nombre()}));
    std::array<std::string, CNombreTypesPwdChar> alphabets;
    std::vector<TypePwdChar> candidates;
    for (TypePwdChar c : CClasses) {
        alphabets[c] = CAlphabetsPwdChar[c];
        if ((APossibles + AObligatoires).Contient(c))
            candidates.push_back(c);
    }
    TypesPwdChar manquantes = AObligatoires;
    TypeOccurences quotas = AOccurencesMax;
    std::string r;
    r.reserve(static_cast<size_t>(ANombreCaracteres));
    for (int32_t n = 0; n < ANombreCaracteres; ++n) {
        if (manquantes.Nombre() == ANombreCaracteres - n) {
            // The last positions go to the classes still missing, in class order.
            for (TypePwdChar c : CClasses)
                if (manquantes.Contient(c))
                    r += alphabets[c][TirerIndice(alphabets[c].size())];
            break;
        }
        if (candidates.empty())
            throw EArgumentException(SAucunCaractereATirer);
        const size_t k = TirerIndice(candidates.size());
        const TypePwdChar c = candidates[k];
        std::string& alphabet = alphabets[c];
        const uint32_t i = TirerIndice(alphabet.size());
        r += alphabet[i];
        manquantes.Exclure(c);
        if (quotas[c] != -1) {
            if (--quotas[c] == 0)
                candidates.erase(candidates.begin() + static_cast<ptrdiff_t>(k));
        } else if (ASansRepetition) {
            alphabet.erase(i, 1);
            if (alphabet.empty())
                candidates.erase(candidates.begin() + static_cast<ptrdiff_t>(k));
        }
    }
    return r;
}

// Code points of a UTF-8 text, malformed bytes as U+FFFD.
std::vector<char32_t> PointsDeCode(std::string_view ATexte) {
    std::vector<char32_t> r;
    const auto* s = reinterpret_cast<const uint8_t*>(ATexte.data());
    const int32_t n = static_cast<int32_t>(ATexte.size());
    int32_t i = 0;
    while (i < n) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        r.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return r;
}

std::string EnMinuscules(std::string_view ATexte) {
    return NormaliserPourRecherche(ATexte, TCompareOptions{coIgnoreCase}, false);
}

} // namespace

std::string TCustomCodage::GetRandomString(int32_t ANombreCaracteres, bool ASansRepetition,
                                           TypesPwdChar APossibles, TypesPwdChar AObligatoires) {
    return GetRandomString(ANombreCaracteres, ASansRepetition, APossibles, AObligatoires,
                           COccurencesSansLimite);
}

std::string TCustomCodage::GetRandomString(int32_t ANombreCaracteres, bool ASansRepetition,
                                           TypesPwdChar APossibles, TypesPwdChar AObligatoires,
                                           const TypeOccurences& AOccurencesMax) {
    if (ASansRepetition) {
        int32_t disponibles = 0;
        for (TypePwdChar c : CClasses)
            if ((APossibles + AObligatoires).Contient(c))
                disponibles += static_cast<int32_t>(CAlphabetsPwdChar[c].size());
        if (disponibles < ANombreCaracteres)
            throw EArgumentOutOfRangeException(
                Formater(SNombreCaracteresSansDoublons, {ANombreCaracteres, disponibles}));
    }
    if (AObligatoires.EstVide())
        return SansClassesObligatoires(ANombreCaracteres, ASansRepetition, APossibles);
    return AvecClassesObligatoires(ANombreCaracteres, ASansRepetition, APossibles, AObligatoires,
                                   AOccurencesMax);
}

bool TCustomCodage::VerifierString(std::string_view AString, int32_t ANbCaracteresMin, bool ASansRepetition,
                                   TypesPwdChar AObligatoires,
                                   std::span<const std::string> AChainesInterdites,
                                   const TypeOccurences& AOccurencesMin, TypesPwdChar& AErrTypesManquants,
                                   bool& AErrTropCourt, bool& AErrRepetitions, bool& AErrChaines) {
    AErrTypesManquants = {};
    AErrTropCourt = AErrRepetitions = AErrChaines = false;
    const std::vector<char32_t> caracteres = PointsDeCode(AString);
    if (ASansRepetition) {
        std::unordered_set<char32_t> vus;
        for (char32_t c : caracteres)
            if (!vus.insert(c).second) {
                AErrRepetitions = true;
                break;
            }
    }
    AErrTropCourt = LongueurUtf16(AString) < ANbCaracteresMin;

    std::array<int32_t, CNombreTypesPwdChar> comptes{};
    for (char32_t c : caracteres) {
        const bool chiffre = c >= U'0' && c <= U'9';
        const bool minuscule = c >= U'a' && c <= U'z';
        const bool majuscule = c >= U'A' && c <= U'Z';
        comptes[tcNum] += chiffre;
        comptes[tcLet] += minuscule || majuscule;
        comptes[tcMin] += minuscule;
        comptes[tcMaj] += majuscule;
        comptes[tcSpe] += !(chiffre || minuscule || majuscule);
    }
    for (TypePwdChar c : CClasses)
        if ((AObligatoires.Contient(c) && comptes[c] == 0) ||
            (AOccurencesMin[c] != -1 && comptes[c] < AOccurencesMin[c]))
            AErrTypesManquants.Inclure(c);

    if (!AChainesInterdites.empty()) {
        const std::string texte = EnMinuscules(AString);
        AErrChaines = std::any_of(AChainesInterdites.begin(), AChainesInterdites.end(),
                                  [&](const std::string& i) { return EnMinuscules(i) == texte; });
    }
    return AErrTypesManquants.EstVide() && !AErrTropCourt && !AErrRepetitions && !AErrChaines;
}

// ---- Pseudo-words ----

namespace {

struct TUnite {
    const char* Texte;
    uint32_t Poids;
};

// Vowel units first, then consonant units: the draw walks the rows in this order.
constexpr TUnite CUnites[] = {
    {"a", 20590}, {"e", 10397}, {"en", 9761}, {"in", 8456}, {"o", 3649},  {"i", 3313},  {"an", 1522},
    {"u", 1056},  {"au", 917},  {"ou", 504},  {"ai", 453},  {"on", 198},  {"oe", 141},  {"eu", 96},
    {"oi", 91},   {"r", 38553}, {"d", 35986}, {"c", 22370}, {"s", 15724}, {"p", 15145}, {"m", 12979},
    {"b", 8699},  {"t", 7556},  {"f", 7096},  {"pr", 6263}, {"v", 5878},  {"l", 5705},  {"tr", 5277},
    {"h", 4567},  {"g", 3944},  {"ch", 3690}, {"n", 2872},  {"gr", 2700}, {"cr", 2288}, {"br", 2262},
    {"fr", 2192}, {"j", 1932},  {"cl", 1717}, {"pl", 1677}, {"st", 1454}, {"fl", 1390}, {"bl", 1106},
    {"sc", 933},  {"qu", 799},  {"gu", 651},  {"dr", 630},  {"gl", 610},  {"sp", 559},  {"z", 467},
    {"k", 358},   {"vr", 117},  {"y", 78},    {"w", 53},    {"x", 30},    {"kr", 8}};
constexpr size_t CNombreVoyelles = 15;
constexpr uint32_t CTotalVoyelles = 61144;
constexpr uint32_t CTotalConsonnes = 226315;
constexpr uint32_t CTotalUnites = CTotalVoyelles + CTotalConsonnes;

constexpr bool VerifierTable() {
    uint32_t v = 0, t = 0;
    for (size_t i = 0; i < std::size(CUnites); ++i) {
        t += CUnites[i].Poids;
        if (i < CNombreVoyelles)
            v += CUnites[i].Poids;
    }
    return std::size(CUnites) == 55 && v == CTotalVoyelles && t == CTotalUnites;
}
static_assert(VerifierTable());

// The row in which a draw below the table's total falls.
size_t UniteDuTirage(uint32_t ATirage) {
    size_t i = 0;
    while (ATirage >= CUnites[i].Poids) {
        ATirage -= CUnites[i].Poids;
        ++i;
    }
    return i;
}

// Marsaglia's polar method.
double TirerNormale(double AMoyenne, double AEcartType) {
    double u, v, s;
    do {
        u = 2 * TirerReelSur() - 1;
        v = 2 * TirerReelSur() - 1;
        s = u * u + v * v;
    } while (s >= 1 || s == 0);
    return AMoyenne + AEcartType * u * std::sqrt(-2 * std::log(s) / s);
}

int64_t TirerLongueur(int64_t AMin, int64_t AMax, double AMoyenne, double AEcartType) {
    for (;;) {
        const double t = std::trunc(TirerNormale(AMoyenne, AEcartType));
        if (t > 0 && t >= static_cast<double>(AMin) && t <= static_cast<double>(AMax))
            return static_cast<int64_t>(t);
    }
}

} // namespace

std::string TRandomMot::GetMot(int32_t ALongueurMax, int32_t ALongueurMin) {
    if (ALongueurMax == 1)
        return std::string(1, static_cast<char>('a' + TirerEntierSur(26)));
    const int64_t min = std::max(0, ALongueurMin);
    int64_t max = std::max(0, ALongueurMax);
    if (max == 0)
        max = min + 255;
    // No length would ever be drawn: the draw below would not end.
    if (min > max)
        throw EArgumentOutOfRangeException(Formater(SLongueursMotIncorrectes, {ALongueurMin, ALongueurMax}));
    constexpr double CMoyenne = 9.6, CEcartType = 4.8;
    int64_t cible;
    if (static_cast<double>(min) < CMoyenne && static_cast<double>(max) > CMoyenne &&
        static_cast<double>(max - min) > CEcartType) {
        cible = TirerLongueur(min, max, CMoyenne, CEcartType);
    } else if (min == max) {
        cible = max;
    } else {
        const double g = std::min((static_cast<double>(min) + static_cast<double>(max)) / 2,
                                  static_cast<double>(min) + CMoyenne);
        cible = TirerLongueur(min, max, g, g - static_cast<double>(min));
    }

    std::string mot;
    size_t u = UniteDuTirage(TirerEntierSur(CTotalUnites));
    bool voyelle = u < CNombreVoyelles;
    for (;;) {
        std::string_view unite = CUnites[u].Texte;
        if (unite == "h" && !mot.empty()) {
            u = UniteDuTirage(CTotalVoyelles + TirerEntierSur(CTotalConsonnes));
            continue;
        }
        if (!voyelle && unite.size() == 1 &&
            std::string_view("cfgprst").find(unite[0]) != std::string_view::npos && !mot.empty() &&
            std::string_view("bcdfghjklmnpqrstvwxz").find(mot.back()) == std::string_view::npos &&
            (unite[0] != 'r' || TirerEntierSur(2) == 0))
            mot += unite;
        mot += unite;
        if (voyelle && static_cast<int64_t>(mot.size()) > cible)
            break;
        voyelle = !voyelle;
        u = voyelle ? UniteDuTirage(TirerEntierSur(CTotalVoyelles))
                    : UniteDuTirage(CTotalVoyelles + TirerEntierSur(CTotalConsonnes));
    }
    if (ALongueurMax > 0 && static_cast<int64_t>(mot.size()) > ALongueurMax)
        mot.resize(static_cast<size_t>(ALongueurMax));
    return mot;
}

// ---- Numbers and GUIDs ----

uint32_t TRandomObjet::GetCardinal(int32_t AMaxElement, std::span<const uint32_t> AInterdits) {
    std::unordered_set<uint32_t> interdits;
    for (uint32_t v : AInterdits)
        if (v >= 1 && static_cast<int64_t>(v) <= AMaxElement)
            interdits.insert(v);
    // Every value forbidden: the draw would never end.
    if (AMaxElement < 1 || static_cast<int64_t>(interdits.size()) >= AMaxElement)
        throw EArgumentOutOfRangeException(Formater(SAucuneValeurLibre, {AMaxElement}));
    for (;;) {
        const uint32_t v = 1 + TirerEntierSur(static_cast<uint32_t>(AMaxElement));
        if (!interdits.contains(v))
            return v;
    }
}

namespace {

TGuid NouveauGuid() {
    uint8_t octets[16];
    TirerOctetsSurs(octets, sizeof octets);
    TGuid g = TGuid::DepuisOctets(octets);
    // Version 4 (random) and the standard variant, so the value never collides with GUIDs of
    // other kinds.
    g.D3 = static_cast<uint16_t>((g.D3 & 0x0FFF) | 0x4000);
    g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);
    return g;
}

} // namespace

TGuid TQVFactoryGUID::Creer() { return NouveauGuid(); }

std::string TQVFactoryGUID::CreateGUID() {
    return NouveauGuid().ToString();
}

std::string TQVFactoryGUID::CreateGUIDHexa() {
    uint8_t octets[16];
    NouveauGuid().VersOctets(octets);
    return TamponVersHexa(octets, sizeof octets);
}

} // namespace qv
