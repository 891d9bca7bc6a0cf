#include "CommunProduits/base/ValeursSimples.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/ParametresFormat.h"

#include "platform/compression/Zlib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>

namespace qv {

namespace {

constexpr const char* SArgumentNonValide = "Argument non valide";

// Margin against representation errors: 2.9999999999999 rounds down to 3.
constexpr double CMarge = 1e-12;

constexpr std::array<uint16_t, 256> TableCrc16() {
    std::array<uint16_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
        t[i] = static_cast<uint16_t>(c);
    }
    return t;
}
constexpr std::array<uint16_t, 256> CTableCrc16 = TableCrc16();

std::string Chiffres(std::string_view ATexte) {
    std::string r;
    for (char c : ATexte)
        if (c >= '0' && c <= '9')
            r += c;
    return r;
}

// One decimal digit in Roman numerals with its letters for one, five and ten.
std::string ChiffreRomain(int32_t AChiffre, char AUn, char ACinq, char ADix) {
    switch (AChiffre) {
    case 1:
    case 2:
    case 3:
        return std::string(static_cast<size_t>(AChiffre), AUn);
    case 4:
        return {AUn, ACinq};
    case 5:
    case 6:
    case 7:
    case 8:
        return ACinq + std::string(static_cast<size_t>(AChiffre - 5), AUn);
    case 9:
        return {AUn, ADix};
    default:
        return {};
    }
}

[[noreturn]] void ErreurFormatChaineComposee(std::string_view AFormat) {
    throw Exception(Formater(ChargerChaine(SErreurFormatChaineComposee), {AFormat}));
}

// The position of APlaceholder at or after ADebut, else an error naming AFormat.
size_t Chercher(std::string_view AFormat, std::string_view APlaceholder, size_t ADebut) {
    const size_t p = AFormat.find(APlaceholder, ADebut);
    if (p == std::string_view::npos)
        ErreurFormatChaineComposee(AFormat);
    return p;
}

} // namespace

// ---- TMethodesMathematique ----

int32_t TMethodesMathematique::DoubleEnEntier(double AValeur, TRoundingMode AMode) {
    if (std::isnan(AValeur))
        throw EArgumentException(SArgumentNonValide);
    constexpr double CMax = 2147483647.0;
    if (AValeur > CMax)
        return 2147483647;
    if (AValeur < -CMax)
        return -2147483647;
    // The rounding is done by the formulas, whatever the floating-point unit's mode.
    double r;
    switch (AMode) {
    case rmDown:
        r = std::floor(AValeur + CMarge);
        break;
    case rmUp:
        r = std::ceil(AValeur - CMarge);
        break;
    case rmTruncate:
        r = std::trunc(AValeur + (AValeur > 0 ? CMarge : AValeur < 0 ? -CMarge : 0.0));
        break;
    default:
        r = std::floor(AValeur + 0.5 + CMarge);
        break;
    }
    return static_cast<int32_t>(std::clamp(r, -CMax, CMax));
}

uint16_t TMethodesMathematique::Crc16(const void* ABuffer, size_t ATaille) noexcept {
    const auto* p = static_cast<const uint8_t*>(ABuffer);
    uint16_t crc = 0;
    for (size_t i = 0; i < ATaille; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ CTableCrc16[(crc ^ p[i]) & 0xFF]);
    return crc;
}

uint32_t TMethodesMathematique::Crc32(const void* ABuffer, size_t ATaille, uint32_t ACrcInitial) noexcept {
    return plateforme::Crc32Zlib(ABuffer, ATaille, ACrcInitial);
}

uint32_t TMethodesMathematique::Crc32(std::span<const uint8_t> ADonnees, uint32_t ACrcInitial) noexcept {
    return plateforme::Crc32Zlib(ADonnees.data(), ADonnees.size(), ACrcInitial);
}

uint32_t TMethodesMathematique::Crc32_Old(std::string_view AChaine) {
    const std::u16string texte = Utf8VersUtf16(AChaine);
    std::vector<uint8_t> octets;
    octets.reserve(texte.size() * 2);
    for (char16_t c : texte) {
        octets.push_back(static_cast<uint8_t>(c));
        octets.push_back(static_cast<uint8_t>(c >> 8));
    }
    return ~plateforme::Crc32Zlib(octets.data(), octets.size(), 0xFFFFFFFFu);
}

int32_t TMethodesMathematique::CompterElements(const void* AEnsemble, size_t ATaille) noexcept {
    const auto* p = static_cast<const uint8_t*>(AEnsemble);
    int32_t n = 0;
    for (size_t i = 0; i < ATaille; ++i)
        n += std::popcount(p[i]);
    return n;
}

double ArrondirAuPas(double AValeur, double APas, TRoundingMode AMode) {
    if (APas == 0 || !std::isfinite(APas))
        throw EArgumentException(SArgumentNonValide);
    return TMethodesMathematique::DoubleEnEntier(AValeur / APas, AMode) * APas;
}

double ArrondirALaFraction(double AValeur, int32_t ADiviseur, TRoundingMode AMode) {
    if (ADiviseur == 0)
        throw EArgumentException(SArgumentNonValide);
    return static_cast<double>(TMethodesMathematique::DoubleEnEntier(AValeur * ADiviseur, AMode)) / ADiviseur;
}

// ---- TNumerotation ----

std::string TNumerotation::IntToTypeNumerotation(int32_t AValue, TypeNumerotation AFormat) {
    switch (AFormat) {
    case nABC: {
        // A value whose low 16 bits are 0 has no letters (the loop would never end on 0).
        int32_t v = AValue & 0xFFFF;
        std::string r;
        while (v != 0) {
            const int32_t reste = v % 26;
            if (reste != 0) {
                r.insert(r.begin(), static_cast<char>('A' + reste - 1));
                v -= reste;
            } else {
                r.insert(r.begin(), 'Z');
                v -= 26;
            }
            v /= 26;
        }
        return r;
    }
    case NRoman: {
        if (AValue <= 0)
            return {};
        const int32_t centaines = AValue / 100, reste = AValue % 100;
        // Hundreds above 9 write nothing: the numbering serves 1 to 999.
        return ChiffreRomain(centaines, 'C', 'D', 'M') + ChiffreRomain(reste / 10, 'X', 'L', 'C') +
               ChiffreRomain(reste % 10, 'I', 'V', 'X');
    }
    default:
        return std::to_string(AValue);
    }
}

// ---- TypeTelephone ----

TypeTelephone::TypeTelephone(std::string_view AInd, std::string_view ANum)
    : FIndicatif(Chiffres(AInd)), FNumero(Chiffres(ANum)) {
    if (FNumero.size() > 12)
        FNumero.erase(0, FNumero.size() - 12);
}

std::string TypeTelephone::NumeroFormate() const {
    std::string r;
    const size_t n = FNumero.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 2 == 0)
            r += ' ';
        r += FNumero[i];
    }
    return r;
}

std::string TypeTelephone::IndicatifFormate() const {
    std::string chiffres = FIndicatif;
    if (chiffres.size() < 3)
        chiffres.insert(0, 3 - chiffres.size(), ' ');
    return "(+ " + chiffres + ")";
}

bool TypeTelephone::EstComplet() const noexcept {
    if (FNumero.empty() || FIndicatif.empty())
        return false;
    int64_t valeur = 0;
    const char* fin = FNumero.data() + FNumero.size();
    const auto [p, ec] = std::from_chars(FNumero.data(), fin, valeur);
    return ec == std::errc() && p == fin;
}

TypeTelephone TypeTelephone::CompleterIndicatif(const TypeTelephone& ATelephone,
                                                std::string_view AIndicatifParDefaut, std::string& AMessage) {
    TypeTelephone r = ATelephone;
    AMessage.clear();
    if (!r.FNumero.empty() && r.FIndicatif.empty()) {
        r.FIndicatif = Chiffres(AIndicatifParDefaut);
        AMessage = ChargerChaine(SIndicatifTelephoniqueVide) + "\r\n" +
                   Formater(ChargerChaine(SIndicatifParDefautUtilise), {AIndicatifParDefaut});
    }
    return r;
}

TypeTelephone TypeTelephone::CompleterIndicatif(const TypeTelephone& ATelephone,
                                                std::string_view AIndicatifParDefaut) {
    std::string message;
    return CompleterIndicatif(ATelephone, AIndicatifParDefaut, message);
}

std::string TypeTelephone::NumeroTelephoneFormatePourSMS(std::string_view ATelIndicatif,
                                                         std::string_view ATelNumero) {
    if (ATelIndicatif.empty() || !TypeTelephone(ATelIndicatif, ATelNumero).EstComplet())
        return std::string(ATelNumero);
    std::string r(ATelIndicatif);
    if (!ATelNumero.starts_with('0') || ATelIndicatif == "225")
        r += Rogner(ATelNumero);
    else
        r += ATelNumero.substr(1);
    if (!ATelIndicatif.starts_with('+') && !ATelIndicatif.starts_with("00"))
        r.insert(0, 1, '+');
    return r;
}

// ---- TypeChaineComposee ----

TypeChaineComposee::TypeChaineComposee(std::string_view AFormatUneChaine, std::string_view AFormatDeuxChaines,
                                       std::string_view AFormatTroisChaines) {
    {
        const std::string_view f = AFormatUneChaine;
        const size_t p1 = Chercher(f, "$1", 0);
        FPrefixeUnFragment = f.substr(0, p1);
        FSuffixeUnFragment = f.substr(p1 + 2);
    }
    {
        const std::string_view f = AFormatDeuxChaines;
        const size_t p1 = Chercher(f, "$1", 0);
        const size_t p2 = Chercher(f, "$2", p1 + 2);
        FPrefixeDeuxFragments = f.substr(0, p1);
        FSeparateurDeuxFragments = f.substr(p1 + 2, p2 - p1 - 2);
        FSuffixeDeuxFragments = f.substr(p2 + 2);
    }
    {
        const std::string_view f = AFormatTroisChaines;
        const size_t p1 = Chercher(f, "$1", 0);
        const size_t p2 = Chercher(f, "$2", p1 + 2);
        const size_t p3 = Chercher(f, "$3", p2 + 2);
        FPrefixeNFragments = f.substr(0, p1);
        FSeparateurRepeteNFragments = f.substr(p1 + 2, p2 - p1 - 2);
        FSeparateurFinalNFragments = f.substr(p2 + 2, p3 - p2 - 2);
        FSuffixeNFragments = f.substr(p3 + 2);
    }
}

void TypeChaineComposee::AjouterFragment(std::string_view AFragment) {
    switch (FNombreDeFragments) {
    case 0:
        FChaine1 = AFragment;
        break;
    case 1:
        FChaine2 = AFragment;
        break;
    case 2:
        FChaine3 = AFragment;
        break;
    default:
        FChaine1 += FSeparateurRepeteNFragments + FChaine2;
        FChaine2 = std::move(FChaine3);
        FChaine3 = AFragment;
        break;
    }
    ++FNombreDeFragments;
}

std::string TypeChaineComposee::EnChaine() const {
    switch (FNombreDeFragments) {
    case 0:
        return {};
    case 1:
        return FPrefixeUnFragment + FChaine1 + FSuffixeUnFragment;
    case 2:
        return FPrefixeDeuxFragments + FChaine1 + FSeparateurDeuxFragments + FChaine2 + FSuffixeDeuxFragments;
    default:
        return FPrefixeNFragments + FChaine1 + FSeparateurRepeteNFragments + FChaine2 +
               FSeparateurFinalNFragments + FChaine3 + FSuffixeNFragments;
    }
}

// ---- Other routines ----

std::string BooleenEnOuiNon(bool AValeur) {
    return ChargerChaine(AValeur ? SOui : SNon);
}

std::string LibelleAvecDeuxPoints(std::string_view ALibelle) {
    return Formater(ChargerChaine(SLibelleAvecDeuxPoints), {ALibelle});
}

std::string EntierEnChaineAvecSeparateurMilliers(int64_t AValeur) {
    return EntierEnChaineAvecSeparateurMilliers(AValeur, ParametresFormat().SeparateurMilliers);
}

std::string EntierEnChaineAvecSeparateurMilliers(int64_t AValeur, std::string_view ASeparateur) {
    // The magnitude in unsigned arithmetic: the most negative value has no positive counterpart.
    const uint64_t absolue =
        AValeur < 0 ? 0 - static_cast<uint64_t>(AValeur) : static_cast<uint64_t>(AValeur);
    const std::string chiffres = std::to_string(absolue);
    std::string r = AValeur < 0 ? "-" : "";
    for (size_t i = 0; i < chiffres.size(); ++i) {
        if (i > 0 && (chiffres.size() - i) % 3 == 0)
            r += ASeparateur;
        r += chiffres[i];
    }
    return r;
}

} // namespace qv
