#pragma once
// Small value types and routines shared by many units: rounding to integers, checksums and bit
// counts, numbering styles, telephone numbers, French phrases of several fragments, the text of
// Booleans and labels, integers with thousands separators.
//
//   TMethodesMathematique::DoubleEnEntier(2.5, rmNearest);          // 3
//   TNumerotation::IntToTypeNumerotation(28, nABC);                 // "AB"
//   TypeTelephone("33", "06 12 34 56 78").NumeroFormate();          // "06 12 34 56 78"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/Traductions.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

QV_CHAINE_RESSOURCE(ValeursSimples, SOui, "Oui");
QV_CHAINE_RESSOURCE(ValeursSimples, SNon, "Non");
QV_CHAINE_RESSOURCE(ValeursSimples, SLibelleAvecDeuxPoints, "%s :");
QV_CHAINE_RESSOURCE(ValeursSimples, SErreurFormatChaineComposee,
                    "Erreur de format de chaine composée \"%s\"");
QV_CHAINE_RESSOURCE(ValeursSimples, SIndicatifTelephoniqueVide,
                    "L'indicatif téléphonique ne peut pas être vide.");
QV_CHAINE_RESSOURCE(ValeursSimples, SIndicatifParDefautUtilise, "L'indicatif par défaut (%s) sera utilisé.");

enum TypeNumerotation : uint8_t {
    n123,   // decimal
    nABC,   // letters
    NRoman, // Roman numerals
};

enum TypeDemiJournee : uint8_t { Matin, ApresMidi };

// Light, medium or dark shade of a colour set.
enum TypeEnumFlagCouleurs : uint8_t { fcClaire, fcMoyen, fcFoncee };

// Landline, mobile, office, fax.
enum TypeGenreTelephone : uint8_t { TGTFixe, TGTMobile, TGTBureau, TGTFax };

using TStringDynArray2D = std::vector<std::vector<std::string>>;

enum TRoundingMode : uint8_t { rmNearest, rmDown, rmUp, rmTruncate };

class TMethodesMathematique : public TClasseNonInstanciable {
public:
    // Above 2147483647: 2147483647; below -2147483647: -2147483647 (never -2147483648). Otherwise,
    // with a margin of 1e-12 against representation errors: nearest floor(x + 0.5), down floor(x), up
    // ceil(x), truncate toward zero. EArgumentException for NaN.
    static int32_t DoubleEnEntier(double AValeur, TRoundingMode AMode);
    // CRC-16/ARC (reflected polynomial 0xA001, initial 0, no final XOR).
    static uint16_t Crc16(const void* ABuffer, size_t ATaille) noexcept;
    // The zlib CRC-32 continued from ACrcInitial (0 for a fresh checksum).
    static uint32_t Crc32(const void* ABuffer, size_t ATaille, uint32_t ACrcInitial) noexcept;
    static uint32_t Crc32(std::span<const uint8_t> ADonnees, uint32_t ACrcInitial) noexcept;
    // The raw CRC-32 register started at 0, without final XOR, over the UTF-16LE form of the text.
    static uint32_t Crc32_Old(std::string_view AChaine);
    // The number of bits set in the ATaille bytes of a set.
    static int32_t CompterElements(const void* AEnsemble, size_t ATaille) noexcept;
};

// DoubleEnEntier(AValeur / APas) × APas. EArgumentException for a step of 0 or not finite.
double ArrondirAuPas(double AValeur, double APas, TRoundingMode AMode);
// DoubleEnEntier(AValeur × ADiviseur) / ADiviseur. EArgumentException for a divisor of 0.
double ArrondirALaFraction(double AValeur, int32_t ADiviseur, TRoundingMode AMode);

class TNumerotation : public TClasseNonInstanciable {
public:
    // n123: the decimal text. nABC: bijective base 26 on the low 16 bits (1 A, 26 Z, 27 AA), empty
    // when they are 0. NRoman: 1 to 999 (thousands are left out), empty for 0 and below.
    static std::string IntToTypeNumerotation(int32_t AValue, TypeNumerotation AFormat);
};

// A telephone number: the country dialling code and the number, digits only; the number keeps its
// last 12 digits.
class TypeTelephone {
public:
    TypeTelephone() = default;
    TypeTelephone(std::string_view AInd, std::string_view ANum);

    const std::string& GetIndicatif() const noexcept { return FIndicatif; }
    const std::string& GetNumero() const noexcept { return FNumero; }
    // Pairs of digits counted from the right, separated by single spaces: "1 23 45".
    std::string NumeroFormate() const;
    // "(+  33)": a plus sign, a blank, the digits right-aligned on three positions.
    std::string IndicatifFormate() const;
    // A number that reads as a 64-bit integer and a dialling code, both not empty.
    bool EstComplet() const noexcept;

    // A copy of ATelephone; a number without dialling code gets the digits of AIndicatifParDefaut and
    // AMessage says so (else AMessage is empty).
    static TypeTelephone CompleterIndicatif(const TypeTelephone& ATelephone,
                                            std::string_view AIndicatifParDefaut, std::string& AMessage);
    static TypeTelephone CompleterIndicatif(const TypeTelephone& ATelephone,
                                            std::string_view AIndicatifParDefaut);
    // The number as text messages need it: the dialling code in front in place of a leading 0 (kept
    // for the code 225), with "+" unless the code starts with "+" or "00". The number unchanged when
    // the code is empty or the pair is not complete.
    static std::string NumeroTelephoneFormatePourSMS(std::string_view ATelIndicatif,
                                                     std::string_view ATelNumero);

    friend bool operator==(const TypeTelephone&, const TypeTelephone&) = default;

private:
    std::string FIndicatif;
    std::string FNumero;
};

// A French phrase joining any number of fragments, from three formats with the placeholders $1, $2
// and $3: "$1" for one fragment, "$1 et $2" for two, "$1, $2 et $3" for more (a, b, c et d).
class TypeChaineComposee {
public:
    // Exception "Erreur de format de chaine composée "%s"" naming a format without its placeholders
    // in order.
    TypeChaineComposee(std::string_view AFormatUneChaine, std::string_view AFormatDeuxChaines,
                       std::string_view AFormatTroisChaines);

    void AjouterFragment(std::string_view AFragment);
    std::string EnChaine() const;
    uint32_t NombreDeFragments() const noexcept { return FNombreDeFragments; }

private:
    uint32_t FNombreDeFragments = 0;
    std::string FChaine1;
    std::string FChaine2;
    std::string FChaine3;
    std::string FPrefixeUnFragment;
    std::string FSuffixeUnFragment;
    std::string FPrefixeDeuxFragments;
    std::string FSeparateurDeuxFragments;
    std::string FSuffixeDeuxFragments;
    std::string FPrefixeNFragments;
    std::string FSeparateurRepeteNFragments;
    std::string FSeparateurFinalNFragments;
    std::string FSuffixeNFragments;
};

// "Oui" or "Non", in the interface language.
std::string BooleenEnOuiNon(bool AValeur);
// "Label :", in the interface language's form.
std::string LibelleAvecDeuxPoints(std::string_view ALibelle);
// The decimal digits with the separator every three digits from the right; negative values, the most
// negative included, as "-" and the text of their absolute value. The first form uses the process's
// thousands separator.
std::string EntierEnChaineAvecSeparateurMilliers(int64_t AValeur);
std::string EntierEnChaineAvecSeparateurMilliers(int64_t AValeur, std::string_view ASeparateur);

} // namespace qv
