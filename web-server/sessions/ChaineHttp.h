#pragma once
// The text forms in which values travel between the server and the browser client: inside the
// typed JSON values, in XML fragments, in URL parameters and in stored publication settings.
// Readers never raise: unreadable text gives a neutral value or False.
//
//   THttpChaine::TDateTimeToString(EncoderDate(2025, 3, 5), true);   // "05/03/2025"
//   THttpChaine::DoubleToString(12.5);                                // "12,5"
//   TypeEnsemble<int32_t> e;
//   THttpChaine::StringToEnsembleInteger("[3,1..2]", e);              // {1,2,3}
#include "CommunProduits/base/CouleursTheme.h"
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/Domaine.h"
#include "CommunProduits/base/Ensembles.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/InfoType.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// The rounding rules of grades, by ordinal.
enum TypeArrondi : uint8_t {
    PasDArrondi,
    DixiemePointSuperieur,
    QuartPointSuperieur,
    DemiPointSuperieur,
    PointSuperieur,
    DixiemePointLePlusProche,
    QuartPointLePlusProche,
    DemiPointLePlusProche,
    PointLePlusProche,
};

// A grade: ordinary grades are finite numbers, special marks are NaN payloads.
using TypeNote = double;

// A set read from text holds at most this many values: "[0..2000000000]" would otherwise ask for
// gigabytes.
inline constexpr int32_t CNombreMaxValeursEnsembleHttp = 1 << 20;

class THttpChaine : public TClasseNonInstanciable {
public:
    // ---- Tokens: AString is the text before the first ASeparateur (the whole text when there is
    // none) and ATexteADecoder keeps what follows it (empty when there is none).
    static bool DecoderString(std::string& ATexteADecoder, std::string_view ASeparateur, std::string& AString);
    // The token as a 32-bit integer; False when it does not convert (AInteger unchanged; the token
    // is consumed all the same).
    static bool DecoderInteger(std::string& ATexteADecoder, std::string_view ASeparateur, int32_t& AInteger);
    // DecoderInteger, and False for a negative value.
    static bool DecoderCardinal(std::string& ATexteADecoder, std::string_view ASeparateur, uint32_t& ACardinal);

    // ---- Booleans: "true" / "false"; read True only from "1" and "TRUE" in any case.
    static std::string BooleanToString(bool AValeur);
    static bool StringToBoolean(std::string_view AValeur) noexcept;

    // ---- Integers, read as 64-bit (0 when the text does not convert). A negative cardinal gives
    // 0, a larger one its low 32 bits; an integer is the low 32 bits, signed.
    static uint32_t StringToCardinal(std::string_view AValeur) noexcept;
    static int32_t StringToInteger(std::string_view AValeur) noexcept;
    // Left-padded with "0" up to ATaille characters, never cut.
    static std::string CardinalToString(uint32_t AValeur, uint32_t ATaille = 0);

    // ---- Dates: dd/mm/yyyy, and " hh:nn:ss" when asked and the time is not midnight. Empty for a
    // date outside years 1 to 9999.
    static std::string TDateTimeToString(TDateTime ADate, bool AAvecHeure);
    // Day, month and year separated by "/" or "." (then, with AAvecHeure, a blank and h:m:s, the
    // missing parts 0); 0 for an empty, unreadable or impossible date.
    static TDateTime StringToTDateTime(std::string_view ADate, bool AAvecHeure) noexcept;

    // ---- Decimal numbers: general format, at most 15 significant digits, "," as separator,
    // exponent as "E" and its value ("1,5E-7"); "NAN", "INF", "-INF".
    static std::string DoubleToString(double AValeur);

    // ---- Colours: "#RRGGBB" (desktop colours resolved); read back from a colour name, an integer,
    // "#RRGGBB" or "#RGB", else white.
    static std::string TColorToString(TCouleur ACouleur);
    static TCouleur StringToTColor(std::string_view ACouleur) noexcept;

    // ---- Week sets. Short form "[1..3,5,7..8]" (a run of two weeks too is first..last); reading
    // stops at the first invalid item and keeps the weeks read before it.
    static std::string TypeDomaineCycleToStringCourte(TypeDomaine ADomaine);
    static TypeDomaine StringCourteToTypeDomaineCycle(std::string_view AValeur) noexcept;
    // Long form: 62 characters, the i-th "1" when week i is in the set.
    static std::string TypeDomaineCycleToString(TypeDomaine ADomaine);
    static TypeDomaine StringToTypeDomaineCycle(std::string_view AValeur) noexcept;

    // ---- Sets of numbers: "[1..3,5,7,8]" (a run of two values is written as two values). Read
    // from that form or from a bit string ("0110" is {1,2}); on failure False and an empty set.
    static std::string EnsembleCardinalToString(const TypeEnsemble<uint32_t>& AEnsemble);
    static std::string EnsembleIntegerToString(const TypeEnsemble<int32_t>& AEnsemble);
    static bool StringToEnsembleCardinal(std::string_view AChaine, TypeEnsemble<uint32_t>& AEnsemble);
    static bool StringToEnsembleInteger(std::string_view AChaine, TypeEnsemble<int32_t>& AEnsemble);

    // ---- Enumerations: the value stored at AEnumere with the type's ordinal size when it lies in
    // the type's range; -1 otherwise or without an enumeration type.
    static int32_t ValEnumInfoToInteger(const TInfoType* APtrTypeInfo, const void* AEnumere) noexcept;
    // The declared name of that value; empty when ValEnumInfoToInteger gives -1.
    static std::string EnumInfoToString(const TInfoType* APtrTypeInfo, const void* AEnumere);
    // Stores an ordinal already checked against a one-byte enumeration's bounds.
    static void StockerEnumere1Octet(void* AEnumere, int32_t AValeur) noexcept {
        *static_cast<uint8_t*>(AEnumere) = static_cast<uint8_t>(AValeur);
    }
    static std::string TypeArrondiToString(TypeArrondi AValeur);

    // ---- XML text: "&shy;" becomes U+00AD, then the characters 0 to 31 except tab, LF and CR,
    // and 127, are removed.
    static std::string SupprimerCaracteresInterditsXml(std::string_view AValue);
};

// General format with at most 15 significant digits and ADecimal as separator (the number text of
// both the grades and the JSON writer); NaN and the infinities as "NAN", "INF" and "-INF".
std::string TexteReelGeneral(double AValeur, char ADecimal);

class THttpChaineNote : public TClasseNonInstanciable {
public:
    // An ordinary grade as DoubleToString; a special mark as "|" and its code 1 to 8, for code 8
    // followed by "|" and the scale when the scale is above 0.
    static std::string TypeNoteToString(TypeNote AValeur, TypeNote ABareme);
    // The code 1 to 8 of a special mark, 0 for an ordinary grade (or a NaN that is no mark).
    static int32_t CodeNoteSpeciale(TypeNote AValeur) noexcept;
};

} // namespace qv
