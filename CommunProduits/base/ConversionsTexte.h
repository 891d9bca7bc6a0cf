#pragma once
// Values to text and back, independent of the locale: integers in the program's integer syntax,
// reals with '.', Base64 and ISO 8601 date-times. The reading forms that are not "Try" raise
// EConvertError with the text they could not read.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr const char* SEntierInvalide = "'%s' n'est pas une valeur entière valide";
inline constexpr const char* SReelInvalide = "'%s' n'est pas une valeur en virgule flottante valide";
inline constexpr const char* SBase64Invalide = "Texte Base64 incorrect";
inline constexpr const char* SDateIso8601Invalide = "'%s' n'est pas une date ISO 8601 valide";
inline constexpr const char* SDateHeureIncorrecte = "Date et heure incorrecte";

// Integer syntax: leading spaces, then decimal digits, or hexadecimal digits after "$", "0x",
// "0X", "x" or "X"; the signed form also takes a sign first. Nothing may follow the digits; a value
// out of the type's range fails.
bool TryTexteVersUInt64(std::string_view ATexte, uint64_t& AValeur) noexcept;
bool TryTexteVersInt64(std::string_view ATexte, int64_t& AValeur) noexcept;
uint64_t TexteVersUInt64(std::string_view ATexte);
int64_t TexteVersInt64(std::string_view ATexte);

// The shortest text of at most 15 significant digits that reads back to the value when there is
// one (else the 15-digit form), with '.' as separator: "0.1", "-2.5", "1e+20", "nan", "inf".
std::string ReelVersTexte(double AValeur);
// Decimal or scientific notation with '.', "inf" and "nan"; nothing may follow.
bool TryTexteVersReel(std::string_view ATexte, double& AValeur) noexcept;
double TexteVersReel(std::string_view ATexte);

// Standard alphabet, padded; with ASautsDeLigne a CR LF after every 76 characters (not at the end).
std::string EncoderBase64(std::span<const uint8_t> AOctets, bool ASautsDeLigne = true);
// Spaces, tabs, CR and LF are skipped; any other character outside the alphabet, a misplaced "="
// or a length that is not a whole number of groups raises EConvertError SBase64Invalide.
std::vector<uint8_t> DecoderBase64(std::string_view ATexte);

// Date-times are days since 30 December 1899, time of day as the fraction (for negative values the
// fraction still counts forward from midnight). Years 1 to 9999, to the millisecond.

// "yyyy-mm-ddThh:nn:ss.zzz" followed by "Z" when AEnUtc; a local value gets the offset of the
// local time zone at that date ("+02:00"), "Z" when the offset is zero. NaN, infinities and
// dates outside the years raise EConvertError SDateHeureIncorrecte.
std::string DateHeureVersIso8601(double ADateHeure, bool AEnUtc);
// "yyyy-mm-dd", optionally followed by "T" and "hh:nn", ":ss", a fraction of any length, then
// "Z", "+hh:mm", "+hhmm" or "+hh" (or "-"). A text without offset is a local time. The result is
// in UTC when ARetourUtc, else in local time; a text without offset read into local time is taken
// as written. EConvertError SDateIso8601Invalide otherwise.
double Iso8601VersDateHeure(std::string_view ATexte, bool ARetourUtc);

} // namespace qv
