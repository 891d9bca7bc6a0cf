#pragma once
// Date-times as the whole program holds them: a double counting days from 30 December 1899, the
// fraction being the time of day. For a negative value the fraction still counts forward from
// midnight (-1.25 is 29 December 1899 at 06:00), so the day is always the integer part.
//
// Calendar conversions use the proleptic Gregorian calendar in exact integer arithmetic. Names of
// months and days are the program's own French ones: the host's locale is never consulted.
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

using TDateTime = double;

// The bound that stands for "no date".
inline constexpr TDateTime CDateAucune = 0.0;
// The bound that stands for an open end: 2 to the power 63.
inline constexpr TDateTime CDateFinOuverte = 9223372036854775808.0;

// 1 January of year 1 and 31 December 9999: the dates that have a calendar form.
inline constexpr int64_t CPremierJourCalendrier = -693593;
inline constexpr int64_t CDernierJourCalendrier = 2958465;

inline constexpr int64_t CMillisecondesParJour = 86400000;

// 1 January 1970, the origin of the system clocks, as a day number.
inline constexpr int64_t CJour1970 = 25569;

// Days of the week, as the date-times number them.
inline constexpr int32_t CDimanche = 1;
inline constexpr int32_t CLundi = 2;
inline constexpr int32_t CSamedi = 7;

bool EstBissextile(int64_t AAnnee) noexcept;
// 28 to 31; ERangeError "Erreur de vérification d'étendue" for a month outside 1..12.
int32_t JoursDansMois(int64_t AAnnee, int32_t AMois);

// Day number (days since 30 December 1899) of a calendar date, and back. No range check: the
// arithmetic is exact for any year an int64 day count can hold.
int64_t JourDepuisDate(int64_t AAnnee, int32_t AMois, int32_t AJour) noexcept;
void DateDepuisJour(int64_t AJourNumero, int64_t& AAnnee, int32_t& AMois, int32_t& AJour) noexcept;

// The day of a date-time (its integer part); EConvertError "Date et heure incorrecte" for a value
// outside years 1 to 9999 or not finite.
int64_t JourCalendrier(TDateTime ADate);
// The time of day, 0 <= t < 1.
double HeureDuJour(TDateTime ADate) noexcept;
// The date-time of a day at a time of day (the inverse of JourCalendrier and HeureDuJour).
TDateTime ComposerDateHeure(int64_t AJourNumero, double AHeure) noexcept;

// Year, month 1..12 and day 1..31; EConvertError as JourCalendrier.
void DecoderDate(TDateTime ADate, int32_t& AAnnee, int32_t& AMois, int32_t& AJour);
// Midnight of that date; EConvertError "Date et heure incorrecte" for a date that does not exist
// or lies outside years 1 to 9999.
TDateTime EncoderDate(int32_t AAnnee, int32_t AMois, int32_t AJour);
// 1 = Sunday, 2 = Monday ... 7 = Saturday.
int32_t JourDeLaSemaine(TDateTime ADate);
// ISO 8601 week number, 1 to 53: weeks start on Monday and week 1 holds the year's first Thursday.
int32_t SemaineIso(TDateTime ADate);

// "janvier" / "janv." ...; ERangeError outside 1..12.
std::string_view NomMoisFrancais(int32_t AMois, bool ALong);
// 1 = "dimanche" / "dim." ...; ERangeError outside 1..7.
std::string_view NomJourFrancais(int32_t AJourSemaine, bool ALong);

// A date formatted by a pattern: "d" day, "dd" on two digits, "ddd" short and "dddd" (or longer)
// long weekday name; "m", "mm", "mmm" short and "mmmm" (or longer) long month name; "y" and "yy"
// two-digit year, "yyy" or longer four digits; "/" the date separator of the interface
// (TUtilitaireDate::SeparateurDate); text between double quotes or apostrophes as it is; any other
// character as it is. Letters are read without regard to case. EConvertError as JourCalendrier.
std::string FormaterDate(std::string_view AMotif, TDateTime ADate);

} // namespace qv
