#include "web-server/sessions/ChaineHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/Reels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qv {

namespace {

bool LireInt64(std::string_view ATexte, int64_t& AValeur) noexcept {
    AValeur = 0;
    if (TryTexteVersInt64(ATexte, AValeur))
        return true;
    AValeur = 0;
    return false;
}

// The values of "[a,b..c]" or of a bit string, as 64-bit integers in the order read; False for a
// malformed text. Range bounds are taken as 32-bit integers.
bool LireValeursEnsemble(std::string_view AChaine, std::vector<int64_t>& AValeurs) {
    AValeurs.clear();
    if (AChaine.size() >= 2 && AChaine.front() == '[' && AChaine.back() == ']') {
        const std::string_view contenu = AChaine.substr(1, AChaine.size() - 2);
        if (contenu.empty())
            return true;
        size_t pos = 0;
        while (true) {
            const size_t virgule = contenu.find(',', pos);
            const std::string_view element =
                contenu.substr(pos, virgule == std::string_view::npos ? std::string_view::npos : virgule - pos);
            if (element.empty())
                return false;
            const size_t points = element.find("..");
            if (points == std::string_view::npos) {
                int64_t v;
                if (!LireInt64(element, v))
                    return false;
                AValeurs.push_back(v);
            } else {
                int64_t bas, haut;
                if (!LireInt64(element.substr(0, points), bas) || !LireInt64(element.substr(points + 2), haut))
                    return false;
                const int64_t b = static_cast<int32_t>(bas), h = static_cast<int32_t>(haut);
                if (h >= b && h - b + 1 > CNombreMaxValeursEnsembleHttp - static_cast<int64_t>(AValeurs.size()))
                    return false;
                for (int64_t v = b; v <= h; ++v)
                    AValeurs.push_back(v);
            }
            if (AValeurs.size() > static_cast<size_t>(CNombreMaxValeursEnsembleHttp))
                return false;
            if (virgule == std::string_view::npos)
                return true;
            pos = virgule + 1;
        }
    }
    for (size_t p = 0; p < AChaine.size(); ++p)
        if (AChaine[p] == '1') {
            if (AValeurs.size() >= static_cast<size_t>(CNombreMaxValeursEnsembleHttp))
                return false;
            AValeurs.push_back(static_cast<int64_t>(p));
        }
    return true;
}

template <class T> bool LireEnsemble(std::string_view AChaine, TypeEnsemble<T>& AEnsemble) {
    AEnsemble.Vider();
    std::vector<int64_t> valeurs;
    if (!LireValeursEnsemble(AChaine, valeurs))
        return false;
    std::vector<T> v;
    v.reserve(valeurs.size());
    for (int64_t x : valeurs)
        v.push_back(static_cast<T>(x));
    AEnsemble.AffecterValeurs(std::span<const T>(v));
    return true;
}

// Runs of successive values: a run of two as "a,b", of three or more as "a..b".
template <class T> std::string EcrireEnsemble(const TypeEnsemble<T>& AEnsemble) {
    std::vector<int64_t> v;
    for (const T& x : AEnsemble)
        v.push_back(static_cast<int64_t>(x));
    std::sort(v.begin(), v.end());
    std::string r;
    size_t debut = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i + 1 < v.size() && v[i + 1] == v[i] + 1)
            continue;
        if (!r.empty())
            r += ',';
        const size_t longueur = i - debut + 1;
        if (longueur == 2)
            r += std::to_string(v[debut]) + ',';
        else if (longueur > 2)
            r += std::to_string(v[debut]) + "..";
        r += std::to_string(v[i]);
        debut = i + 1;
    }
    return '[' + r + ']';
}

} // namespace

// ---- Tokens

bool THttpChaine::DecoderString(std::string& ATexteADecoder, std::string_view ASeparateur, std::string& AString) {
    AString = ExtrairePremierElement(ATexteADecoder, ASeparateur);
    return true;
}

bool THttpChaine::DecoderInteger(std::string& ATexteADecoder, std::string_view ASeparateur, int32_t& AInteger) {
    std::string jeton;
    DecoderString(ATexteADecoder, ASeparateur, jeton);
    int64_t v;
    if (!LireInt64(jeton, v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    AInteger = static_cast<int32_t>(v);
    return true;
}

bool THttpChaine::DecoderCardinal(std::string& ATexteADecoder, std::string_view ASeparateur, uint32_t& ACardinal) {
    int32_t v;
    if (!DecoderInteger(ATexteADecoder, ASeparateur, v) || v < 0)
        return false;
    ACardinal = static_cast<uint32_t>(v);
    return true;
}

// ---- Booleans and integers

std::string THttpChaine::BooleanToString(bool AValeur) {
    return AValeur ? "true" : "false";
}

bool THttpChaine::StringToBoolean(std::string_view AValeur) noexcept {
    return AValeur == "1" || EgalSansCasseAscii(AValeur, "TRUE");
}

uint32_t THttpChaine::StringToCardinal(std::string_view AValeur) noexcept {
    int64_t v;
    if (!LireInt64(AValeur, v) || v < 0)
        return 0;
    return static_cast<uint32_t>(v);
}

int32_t THttpChaine::StringToInteger(std::string_view AValeur) noexcept {
    int64_t v;
    LireInt64(AValeur, v);
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

std::string THttpChaine::CardinalToString(uint32_t AValeur, uint32_t ATaille) {
    std::string r = std::to_string(AValeur);
    if (r.size() < ATaille)
        r.insert(0, ATaille - r.size(), '0');
    return r;
}

// ---- Dates

std::string THttpChaine::TDateTimeToString(TDateTime ADate, bool AAvecHeure) {
    int32_t annee, mois, jour;
    try {
        DecoderDate(ADate, annee, mois, jour);
    } catch (const std::exception&) {
        return {};
    }
    std::string r = CardinalToString(static_cast<uint32_t>(jour), 2) + '/' +
                    CardinalToString(static_cast<uint32_t>(mois), 2) + '/' +
                    CardinalToString(static_cast<uint32_t>(annee), 2);
    if (AAvecHeure) {
        // Milliseconds are dropped, not rounded into the next second.
        int64_t ms = static_cast<int64_t>(std::floor(HeureDuJour(ADate) * CMillisecondesParJour + 0.5));
        if (ms >= CMillisecondesParJour)
            ms = CMillisecondesParJour - 1;
        const int64_t secondes = ms / 1000;
        const auto h = static_cast<uint32_t>(secondes / 3600), m = static_cast<uint32_t>(secondes / 60 % 60),
                   s = static_cast<uint32_t>(secondes % 60);
        if (h != 0 || m != 0 || s != 0)
            r += ' ' + CardinalToString(h, 2) + ':' + CardinalToString(m, 2) + ':' + CardinalToString(s, 2);
    }
    return r;
}

TDateTime THttpChaine::StringToTDateTime(std::string_view ADate, bool AAvecHeure) noexcept {
    try {
        std::string reste(ADate);
        std::string date, heure;
        DecoderString(reste, " ", date);
        DecoderString(reste, " ", heure);
        const std::string separateur =
            Utf16VersUtf8(std::u16string(1, static_cast<char16_t>(TUtilitaireDate::SeparateurDate())));
        std::string d;
        for (char c : date)
            if (c == '.' || c == '/')
                d += separateur;
            else
                d += c;
        uint32_t jour = 0, mois = 0, annee = 0;
        if (!DecoderCardinal(d, separateur, jour) || !DecoderCardinal(d, separateur, mois) ||
            !DecoderCardinal(d, separateur, annee))
            return 0;
        uint32_t h = 0, m = 0, s = 0;
        if (AAvecHeure) {
            uint32_t* parties[] = {&h, &m, &s};
            for (uint32_t* p : parties)
                if (!heure.empty() && !DecoderCardinal(heure, ":", *p))
                    return 0;
        }
        if (annee < 1 || annee > 9999 || mois < 1 || mois > 12 || jour < 1 ||
            jour > static_cast<uint32_t>(JoursDansMois(annee, static_cast<int32_t>(mois))) || h > 23 || m > 59 ||
            s > 59)
            return 0;
        return ComposerDateHeure(JourDepuisDate(annee, static_cast<int32_t>(mois), static_cast<int32_t>(jour)),
                                 (h * 3600.0 + m * 60.0 + s) / 86400.0);
    } catch (const std::exception&) {
        return 0;
    }
}

// ---- Decimal numbers

std::string TexteReelGeneral(double AValeur, char ADecimal) {
    if (std::isnan(AValeur))
        return "NAN";
    if (std::isinf(AValeur))
        return AValeur > 0 ? "INF" : "-INF";
    if (AValeur == 0)
        return "0";
    // 15 significant digits, then the general format's choice between fixed and exponent.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14E", AValeur);
    std::string_view t(buf);
    const size_t e = t.find('E');
    const int exposant = std::atoi(buf + e + 1);
    std::string chiffres;
    for (char c : t.substr(0, e))
        if (c >= '0' && c <= '9')
            chiffres += c;
    while (chiffres.size() > 1 && chiffres.back() == '0')
        chiffres.pop_back();
    std::string r = AValeur < 0 ? "-" : "";
    if (exposant < -5 || exposant >= 15) {
        r += chiffres[0];
        if (chiffres.size() > 1) {
            r += ADecimal;
            r.append(chiffres, 1);
        }
        r += 'E';
        r += std::to_string(exposant);
    } else if (exposant < 0) {
        r += '0';
        r += ADecimal;
        r.append(static_cast<size_t>(-exposant - 1), '0');
        r += chiffres;
    } else {
        const auto entiers = static_cast<size_t>(exposant) + 1;
        if (chiffres.size() <= entiers) {
            r += chiffres;
            r.append(entiers - chiffres.size(), '0');
        } else {
            r.append(chiffres, 0, entiers);
            r += ADecimal;
            r.append(chiffres, entiers);
        }
    }
    return r;
}

std::string THttpChaine::DoubleToString(double AValeur) {
    return TexteReelGeneral(AValeur, ',');
}

// ---- Colours

std::string THttpChaine::TColorToString(TCouleur ACouleur) {
    return CouleurEnTexteHtml(ACouleur);
}

TCouleur THttpChaine::StringToTColor(std::string_view ACouleur) noexcept {
    return CouleurDepuisTexte(ACouleur);
}

// ---- Week sets

std::string THttpChaine::TypeDomaineCycleToStringCourte(TypeDomaine ADomaine) {
    return ADomaine.ToString();
}

TypeDomaine THttpChaine::StringCourteToTypeDomaineCycle(std::string_view AValeur) noexcept {
    TypeDomaine r;
    r.FromString(AValeur);
    return r;
}

std::string THttpChaine::TypeDomaineCycleToString(TypeDomaine ADomaine) {
    std::string r(CDernierCycle, '0');
    for (int32_t c = CPremierCycle; c <= CDernierCycle; ++c)
        if (ADomaine.Contient(c))
            r[c - 1] = '1';
    return r;
}

TypeDomaine THttpChaine::StringToTypeDomaineCycle(std::string_view AValeur) noexcept {
    TypeDomaine r;
    for (size_t i = 0; i < AValeur.size() && i < static_cast<size_t>(CDernierCycle); ++i)
        if (AValeur[i] == '1')
            r.AjouterCycle(static_cast<int32_t>(i) + 1);
    return r;
}

// ---- Sets of numbers

std::string THttpChaine::EnsembleCardinalToString(const TypeEnsemble<uint32_t>& AEnsemble) {
    return EcrireEnsemble(AEnsemble);
}

std::string THttpChaine::EnsembleIntegerToString(const TypeEnsemble<int32_t>& AEnsemble) {
    return EcrireEnsemble(AEnsemble);
}

bool THttpChaine::StringToEnsembleCardinal(std::string_view AChaine, TypeEnsemble<uint32_t>& AEnsemble) {
    return LireEnsemble(AChaine, AEnsemble);
}

bool THttpChaine::StringToEnsembleInteger(std::string_view AChaine, TypeEnsemble<int32_t>& AEnsemble) {
    return LireEnsemble(AChaine, AEnsemble);
}

// ---- Enumerations

int32_t THttpChaine::ValEnumInfoToInteger(const TInfoType* APtrTypeInfo, const void* AEnumere) noexcept {
    if (APtrTypeInfo == nullptr || AEnumere == nullptr || APtrTypeInfo->Genre != TypeGenreType::Enumeration)
        return -1;
    const int64_t v = LireOrdinal(AEnumere, APtrTypeInfo->Ordinal);
    return v >= APtrTypeInfo->Min && v <= APtrTypeInfo->Max ? static_cast<int32_t>(v) : -1;
}

std::string THttpChaine::EnumInfoToString(const TInfoType* APtrTypeInfo, const void* AEnumere) {
    const int32_t v = ValEnumInfoToInteger(APtrTypeInfo, AEnumere);
    return v < 0 ? std::string() : std::string(APtrTypeInfo->Identifiant(v));
}

std::string THttpChaine::TypeArrondiToString(TypeArrondi AValeur) {
    return std::to_string(static_cast<int>(AValeur));
}

// ---- XML text

std::string THttpChaine::SupprimerCaracteresInterditsXml(std::string_view AValue) {
    std::string r;
    r.reserve(AValue.size());
    for (size_t i = 0; i < AValue.size();) {
        if (AValue.compare(i, 5, "&shy;") == 0) {
            r += "\xC2\xAD";
            i += 5;
            continue;
        }
        const auto c = static_cast<unsigned char>(AValue[i++]);
        if ((c < 32 && c != 9 && c != 10 && c != 13) || c == 127)
            continue;
        r += static_cast<char>(c);
    }
    return r;
}

// ---- Grades

namespace {

struct TMarqueNote {
    uint64_t Bits;
    int32_t Code;
};
constexpr TMarqueNote CMarquesNotes[] = {
    {0xfff8000000000011ull, 1}, {0xfff8000000000013ull, 2}, {0xfff8000000000014ull, 3},
    {0xfff8000000000012ull, 4}, {0xfff8000000000010ull, 5}, {0x7ff8000000000011ull, 6},
    {0x7ff8000000000010ull, 7}, {0x7ff8000000000012ull, 8},
};

} // namespace

int32_t THttpChaineNote::CodeNoteSpeciale(TypeNote AValeur) noexcept {
    const uint64_t bits = ReelVersBits(AValeur);
    for (const TMarqueNote& m : CMarquesNotes)
        if (m.Bits == bits)
            return m.Code;
    return 0;
}

std::string THttpChaineNote::TypeNoteToString(TypeNote AValeur, TypeNote ABareme) {
    const int32_t code = CodeNoteSpeciale(AValeur);
    if (code == 0)
        return THttpChaine::DoubleToString(AValeur);
    std::string r = '|' + std::to_string(code);
    if (code == 8 && ABareme > 0)
        r += '|' + THttpChaine::DoubleToString(ABareme);
    return r;
}

} // namespace qv
