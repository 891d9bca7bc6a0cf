#include "CommunProduits/base/ConversionsTexte.h"

#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "platform/boucle/Horloge.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qv {

// ---- Integers ----

namespace {

int ValeurChiffre(char c, bool AHexa) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (AHexa && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (AHexa && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The digits from i to the end, after an optional hexadecimal prefix.
bool LireMagnitude(std::string_view s, size_t i, uint64_t& AValeur) noexcept {
    bool hexa = false;
    if (i < s.size() && s[i] == '$') {
        hexa = true, ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hexa = true, i += 2;
    } else if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
        hexa = true, ++i;
    }
    if (i >= s.size())
        return false;
    const uint64_t base = hexa ? 16 : 10;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        int d = ValeurChiffre(s[i], hexa);
        if (d < 0 || v > (UINT64_MAX - static_cast<uint64_t>(d)) / base)
            return false;
        v = v * base + static_cast<uint64_t>(d);
    }
    AValeur = v;
    return true;
}

size_t SauterEspaces(std::string_view s) noexcept {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return i;
}

} // namespace

bool TryTexteVersUInt64(std::string_view ATexte, uint64_t& AValeur) noexcept {
    size_t i = SauterEspaces(ATexte);
    if (i < ATexte.size() && ATexte[i] == '+')
        ++i;
    return LireMagnitude(ATexte, i, AValeur);
}

bool TryTexteVersInt64(std::string_view ATexte, int64_t& AValeur) noexcept {
    size_t i = SauterEspaces(ATexte);
    bool negatif = false;
    if (i < ATexte.size() && (ATexte[i] == '+' || ATexte[i] == '-'))
        negatif = ATexte[i++] == '-';
    uint64_t m;
    if (!LireMagnitude(ATexte, i, m))
        return false;
    if (negatif) {
        if (m > static_cast<uint64_t>(INT64_MAX) + 1)
            return false;
        AValeur = m == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(m);
    } else {
        if (m > static_cast<uint64_t>(INT64_MAX))
            return false;
        AValeur = static_cast<int64_t>(m);
    }
    return true;
}

uint64_t TexteVersUInt64(std::string_view ATexte) {
    uint64_t v;
    if (!TryTexteVersUInt64(ATexte, v))
        throw EConvertError(Formater(SEntierInvalide, {ATexte}));
    return v;
}

int64_t TexteVersInt64(std::string_view ATexte) {
    int64_t v;
    if (!TryTexteVersInt64(ATexte, v))
        throw EConvertError(Formater(SEntierInvalide, {ATexte}));
    return v;
}

// ---- Reals ----

std::string ReelVersTexte(double AValeur) {
    char tampon[64];
    for (int precision = 1; precision <= 15; ++precision) {
        auto [fin, ec] =
            std::to_chars(tampon, tampon + sizeof tampon, AValeur, std::chars_format::general, precision);
        if (ec != std::errc())
            break;
        double relu;
        auto lu = std::from_chars(tampon, fin, relu);
        if (precision == 15 || (lu.ec == std::errc() && (relu == AValeur || std::isnan(AValeur))))
            return std::string(tampon, fin);
    }
    return std::string(tampon); // not reached: the 15-digit form always fits
}

bool TryTexteVersReel(std::string_view ATexte, double& AValeur) noexcept {
    size_t i = SauterEspaces(ATexte);
    if (i < ATexte.size() && ATexte[i] == '+' && i + 1 < ATexte.size() && ATexte[i + 1] != '-')
        ++i;
    if (i >= ATexte.size())
        return false;
    const char* debut = ATexte.data() + i;
    const char* fin = ATexte.data() + ATexte.size();
    double v;
    auto [p, ec] = std::from_chars(debut, fin, v, std::chars_format::general);
    if (ec != std::errc() || p != fin)
        return false;
    AValeur = v;
    return true;
}

double TexteVersReel(std::string_view ATexte) {
    double v;
    if (!TryTexteVersReel(ATexte, v))
        throw EConvertError(Formater(SReelInvalide, {ATexte}));
    return v;
}

// ---- Base64 ----

namespace {
constexpr char CAlphabetBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValeurBase64(char c) noexcept {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

std::string EncoderBase64(std::span<const uint8_t> AOctets, bool ASautsDeLigne) {
    std::string r;
    const size_t n = (AOctets.size() + 2) / 3 * 4;
    r.reserve(n + (ASautsDeLigne ? n / 76 * 2 : 0));
    size_t ligne = 0;
    auto ajouter = [&](char c) {
        if (ASautsDeLigne && ligne == 76) {
            r += "\r\n";
            ligne = 0;
        }
        r += c;
        ++ligne;
    };
    size_t i = 0;
    for (; i + 3 <= AOctets.size(); i += 3) {
        uint32_t v = uint32_t(AOctets[i]) << 16 | uint32_t(AOctets[i + 1]) << 8 | AOctets[i + 2];
        ajouter(CAlphabetBase64[v >> 18]);
        ajouter(CAlphabetBase64[v >> 12 & 63]);
        ajouter(CAlphabetBase64[v >> 6 & 63]);
        ajouter(CAlphabetBase64[v & 63]);
    }
    if (size_t reste = AOctets.size() - i) {
        uint32_t v = uint32_t(AOctets[i]) << 16 | (reste == 2 ? uint32_t(AOctets[i + 1]) << 8 : 0);
        ajouter(CAlphabetBase64[v >> 18]);
        ajouter(CAlphabetBase64[v >> 12 & 63]);
        ajouter(reste == 2 ? CAlphabetBase64[v >> 6 & 63] : '=');
        ajouter('=');
    }
    return r;
}

std::vector<uint8_t> DecoderBase64(std::string_view ATexte) {
    std::vector<uint8_t> r;
    r.reserve(ATexte.size() / 4 * 3);
    uint32_t groupe = 0;
    int nombre = 0;      // sextets in the group
    int remplissage = 0; // "=" met
    for (char c : ATexte) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            // Only the last one or two positions of the last group.
            if (nombre + remplissage < 2)
                throw EConvertError(SBase64Invalide);
            ++remplissage;
            if (nombre + remplissage > 4)
                throw EConvertError(SBase64Invalide);
            continue;
        }
        int v = ValeurBase64(c);
        if (v < 0 || remplissage)
            throw EConvertError(SBase64Invalide);
        groupe = groupe << 6 | static_cast<uint32_t>(v);
        if (++nombre == 4) {
            r.push_back(static_cast<uint8_t>(groupe >> 16));
            r.push_back(static_cast<uint8_t>(groupe >> 8));
            r.push_back(static_cast<uint8_t>(groupe));
            groupe = 0, nombre = 0;
        }
    }
    if (nombre == 0 && remplissage == 0)
        return r;
    if (nombre + remplissage != 4 || nombre < 2)
        throw EConvertError(SBase64Invalide);
    groupe <<= 6 * remplissage;
    r.push_back(static_cast<uint8_t>(groupe >> 16));
    if (nombre == 3)
        r.push_back(static_cast<uint8_t>(groupe >> 8));
    return r;
}

// ---- ISO 8601 ----

namespace {

int64_t DivisionPlancher(int64_t a, int64_t b) noexcept {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Milliseconds since 1899-12-30 00:00 on a linear time line.
int64_t DateHeureVersMs(double v) {
    if (!std::isfinite(v) || std::fabs(v) > 3.0e6)
        throw EConvertError(SDateHeureIncorrecte);
    double jours = std::trunc(v);
    auto ms = static_cast<int64_t>(std::llround(std::fabs(v - jours) * CMillisecondesParJour));
    auto jour = static_cast<int64_t>(jours);
    return jour * CMillisecondesParJour + ms;
}

double MsVersDateHeure(int64_t AMs) {
    int64_t jour = DivisionPlancher(AMs, CMillisecondesParJour);
    int64_t ms = AMs - jour * CMillisecondesParJour;
    if (jour < CPremierJourCalendrier || jour > CDernierJourCalendrier)
        throw EConvertError(SDateHeureIncorrecte);
    double fraction = static_cast<double>(ms) / CMillisecondesParJour;
    return jour < 0 ? static_cast<double>(jour) - fraction : static_cast<double>(jour) + fraction;
}

int64_t SecondesUnix(int64_t AMs) noexcept {
    return DivisionPlancher(AMs - CJour1970 * CMillisecondesParJour, 1000);
}

// Fixed-width digits at i.
bool LireNombre(std::string_view s, size_t& i, size_t n, int& v) noexcept {
    if (i + n > s.size())
        return false;
    v = 0;
    for (size_t k = 0; k < n; ++k) {
        char c = s[i + k];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    i += n;
    return true;
}

bool LireIso8601(std::string_view s, int64_t& AMsEcrits, bool& AAvecDecalage, int64_t& ADecalageMs) noexcept {
    size_t i = 0;
    int y, mo, d, h = 0, mi = 0, se = 0;
    if (!LireNombre(s, i, 4, y) || i >= s.size() || s[i++] != '-' || !LireNombre(s, i, 2, mo) ||
        i >= s.size() || s[i++] != '-' || !LireNombre(s, i, 2, d))
        return false;
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > JoursDansMois(y, mo))
        return false;
    int64_t fractionMs = 0;
    AAvecDecalage = false;
    ADecalageMs = 0;
    if (i < s.size()) {
        if (s[i] != 'T' && s[i] != 't')
            return false;
        ++i;
        if (!LireNombre(s, i, 2, h) || i >= s.size() || s[i++] != ':' || !LireNombre(s, i, 2, mi))
            return false;
        if (i < s.size() && s[i] == ':') {
            ++i;
            if (!LireNombre(s, i, 2, se))
                return false;
            if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
                ++i;
                size_t debut = i;
                double f = 0, poids = 0.1;
                while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                    f += (s[i++] - '0') * poids;
                    poids /= 10;
                }
                if (i == debut)
                    return false;
                fractionMs = std::llround(f * 1000);
            }
        }
        if (h > 23 || mi > 59 || se > 59)
            return false;
        if (i < s.size()) {
            if (s[i] == 'Z' || s[i] == 'z') {
                ++i;
                AAvecDecalage = true;
            } else if (s[i] == '+' || s[i] == '-') {
                const bool negatif = s[i++] == '-';
                int dh, dm = 0;
                if (!LireNombre(s, i, 2, dh))
                    return false;
                if (i < s.size()) {
                    if (s[i] == ':')
                        ++i;
                    if (!LireNombre(s, i, 2, dm))
                        return false;
                }
                if (dh > 23 || dm > 59)
                    return false;
                AAvecDecalage = true;
                ADecalageMs = (dh * 3600000LL + dm * 60000LL) * (negatif ? -1 : 1);
            }
        }
        if (i != s.size())
            return false;
    }
    const int64_t jour = JourDepuisDate(y, mo, d);
    AMsEcrits = jour * CMillisecondesParJour + ((h * 60LL + mi) * 60 + se) * 1000 + fractionMs;
    return true;
}

} // namespace

std::string DateHeureVersIso8601(double ADateHeure, bool AEnUtc) {
    const int64_t total = DateHeureVersMs(ADateHeure);
    const int64_t jour = DivisionPlancher(total, CMillisecondesParJour);
    if (jour < CPremierJourCalendrier || jour > CDernierJourCalendrier)
        throw EConvertError(SDateHeureIncorrecte);
    int64_t ms = total - jour * CMillisecondesParJour;
    int64_t y;
    int32_t m, d;
    DateDepuisJour(jour, y, m, d);
    char tampon[48];
    int n = std::snprintf(tampon, sizeof tampon, "%04lld-%02d-%02dT%02lld:%02lld:%02lld.%03lld",
                          static_cast<long long>(y), m, d, static_cast<long long>(ms / 3600000),
                          static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                          static_cast<long long>(ms % 1000));
    std::string r(tampon, static_cast<size_t>(n));
    int64_t decalage = AEnUtc ? 0 : plateforme::DecalageDeLHeureLocale(SecondesUnix(total)) / 60;
    if (decalage == 0)
        return r + "Z";
    const char signe = decalage < 0 ? '-' : '+';
    decalage = decalage < 0 ? -decalage : decalage;
    n = std::snprintf(tampon, sizeof tampon, "%c%02lld:%02lld", signe, static_cast<long long>(decalage / 60),
                      static_cast<long long>(decalage % 60));
    return r + std::string(tampon, static_cast<size_t>(n));
}

double Iso8601VersDateHeure(std::string_view ATexte, bool ARetourUtc) {
    int64_t ecrits, decalage;
    bool avecDecalage;
    if (!LireIso8601(ATexte, ecrits, avecDecalage, decalage))
        throw EConvertError(Formater(SDateIso8601Invalide, {ATexte}));
    int64_t resultat;
    if (!avecDecalage) {
        resultat =
            ARetourUtc ? ecrits - plateforme::DecalageDeLHeureLocale(SecondesUnix(ecrits)) * 1000 : ecrits;
    } else {
        const int64_t utc = ecrits - decalage;
        resultat = ARetourUtc ? utc : utc + plateforme::DecalageLocalALInstantUtc(SecondesUnix(utc)) * 1000;
    }
    try {
        return MsVersDateHeure(resultat);
    } catch (const EConvertError&) {
        throw EConvertError(Formater(SDateIso8601Invalide, {ATexte}));
    }
}

} // namespace qv
