#pragma once
// The school year counted in weeks. Week 1 starts on a given first day (usually a Monday); the
// week sets of the program hold weeks 1 to 62 of that count. These classes convert between dates,
// week numbers, months of the year and week sets, and write dates and week sets as French text.
//
// Date texts are driven by a small format language: an optional keyword giving the words around
// the dates ("duau", "au", "entrele", "tiret", "aucun"), then a pattern of runs of "j" (weekday
// name), "d" (day), "m" (month) and "y" (year), or "fyy" for a two-digit year shown only when the
// two dates fall in different years:
//
//   ToStrDate(3 March 2025, 5 March 2025, ..., "duau d mmmm yyyy")  gives "du 3 au 5 mars 2025"
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/Domaine.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/IntervallesDates.h"
#include "CommunProduits/base/Traductions.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

QV_CHAINE_RESSOURCE(Calendrier, SMotsEntreLe, "entre le");
QV_CHAINE_RESSOURCE(Calendrier, SMotsEtLe, "et le");
QV_CHAINE_RESSOURCE(Calendrier, SMotSemaine, "semaine");

// The offset of NumeroSemaineEnChaineInt that asks for ISO 8601 calendar week numbers.
inline constexpr int32_t CSemainesCalendaires = INT32_MIN;

class TMethodesCalendrier : public TClasseNonInstanciable {
public:
    // Days of the month, 29 for February of a leap year; ERangeError outside 1..12.
    static int32_t NombreJours(int32_t AAnnee, int32_t AMois);
    // Days 0 to 6 after the first day of week 1 are week 1, the 7 days before it week 0, and so
    // on; only the days of the dates count, not their times. Saturated to the 32-bit range (an
    // open end gives a huge week); EConvertError "Date et heure incorrecte" for a NaN.
    static int32_t NumeroSemaine(TDateTime ADate, TDateTime APremierJourSemaine1);
    // The week as NumeroSemaine and the day in it, 0 to 6, counted from the first day's weekday.
    static void NumeroSemaineEtJour(TDateTime ADate, TDateTime APremierJourSemaine1, int32_t& ASemaine,
                                    int32_t& AJour);
    // Midnight of the nearest Monday: Tuesday to Thursday go back, Friday to Sunday forward.
    static TDateTime LundiLePlusProche(TDateTime ADate);
    // Midnight of the nearest Sunday: Monday to Wednesday go back, Thursday to Saturday forward.
    static TDateTime DimancheLePlusProche(TDateTime ADate);
    // The displayed number of a week: ANumeroSemaine + ACalendaire - 1, ACalendaire being the
    // displayed number of week 1; with CSemainesCalendaires, the ISO 8601 week number of the
    // week's first day.
    static std::string NumeroSemaineEnChaineInt(int32_t ANumeroSemaine, TDateTime APremierJourSemaine1,
                                                int32_t ACalendaire);
    // The 1st of the month of rank ARangMois (1 = the month of APremiereDate) at the time of day of
    // APremiereDate; with AChercherLundi, the Monday on or before it.
    static TDateTime PremierJourDuMois(TDateTime APremiereDate, int32_t ARangMois, bool AChercherLundi);
    // The French name of a month 1..12; with AMajuscule its first letter upper-cased.
    static std::string StrNumeroMoisEnFrancais(int32_t AMois, bool ANomLong, bool AMajuscule);
    // The weeks (from APremiereDate, the first day of week 1) of the month of rank ARangMois. The
    // first is at least 1; both use a division that truncates toward zero. With ABorner a last
    // week above 52 becomes 52.
    static void CalculerSemainesDuMoisNumero(int32_t ARangMois, TDateTime APremiereDate,
                                             int32_t& APremiereSemaine, int32_t& ADerniereSemaine,
                                             bool ABorner);
    // Year and month of a rank, and its first and last days within a period of ANombreMois months
    // from APremiereDate to ADerniereDate.
    static void AnalyserMoisNouveau(int32_t ARangMois, TDateTime APremiereDate, TDateTime ADerniereDate,
                                    int32_t ANombreMois, int32_t& AAnnee, int32_t& AMois,
                                    int32_t& APremierJour, int32_t& ADernierJour);
    // The same for a year of 13 month ranks: rank 13 ends the day before the anniversary of
    // APremiereDate (day 0 when that is the 1st).
    static void AnalyserMois(int32_t ARangMois, TDateTime APremiereDate, int32_t& AAnnee, int32_t& AMois,
                             int32_t& APremierJour, int32_t& ADernierJour);
    static void AnalyserMois(int32_t ARangMois, TDateTime APremiereDate, int32_t& AAnnee, int32_t& AMois);
    // The calendar month, 1 to 12, of a rank.
    static int32_t GetNumeroMoisAbsolu(int32_t ARangMois, TDateTime APremiereDate);
    // The French name of a weekday, 1 = Sunday to 7 = Saturday; ERangeError otherwise.
    static std::string JourDelphiToStr(int32_t AJour, bool ANomLong);
};

// Texts of dates in the format language above.
class TUtilitaireDatesDomainesCustom : public TClasseNonInstanciable {
public:
    // ADebut is raised to the day of ADatePlusPetite and AFin lowered to the day of
    // ADatePlusGrande when they lie outside.
    static std::string ToStrDate(TDateTime ADebut, TDateTime AFin, TDateTime ADatePlusPetite,
                                 TDateTime ADatePlusGrande, std::string_view AFormat);
    // One date, at least ADatePlusPetite; a format holding "le" puts the word in front.
    static std::string ToStrDatePremierCycle(TDateTime ADate, TDateTime ADatePlusPetite,
                                             std::string_view AFormat);
};

// Week sets from dates and as text.
class TUtilitaireDatesDomainesHebdomadaires : public TUtilitaireDatesDomainesCustom {
public:
    // Every week from the one of the earlier date to the one of the later, each brought into
    // 1..62.
    static TypeDomaine CreerDepuisDates(TDateTime ADebut, TDateTime AFin, TDateTime APremierJourSemaine1);
    static TypeDomaine IntervallesDeDatesEnDomaineCycleHebdomadaire(TDateTime APremierJourSemaine1,
                                                                    TSpanIntervalles AIntervalles);
    // "semaine 5" or "semaine 5 - 8", numbers as NumeroSemaineEnChaineInt.
    static std::string ToStrSemaineDomaineInt(TypeDomaine ADomaine, TDateTime APremierJourSemaine1,
                                              int32_t ACalendaire);
    // ToStrDate from day AJourDebut of the set's first week to day AJourFin of its last; "?" for
    // an empty set.
    static std::string ToStrDateDomaine(TypeDomaine ADomaine, TDateTime APremierJourSemaine1,
                                        TDateTime ADatePlusPetite, TDateTime ADatePlusGrande,
                                        int32_t AJourDebut, int32_t AJourFin, std::string_view AFormat);
    static std::string ToStrDatePremierCycleDomaine(TypeDomaine ADomaine, TDateTime APremierJourSemaine1,
                                                    TDateTime ADatePlusPetite, int32_t AJourDebut,
                                                    std::string_view AFormat);
    // ToStrDateDomaine of each run of consecutive weeks, joined by spaces and ASeparateur.
    static std::string ToStrDatesDomaine(TypeDomaine ADomaine, TDateTime APremierJourSemaine1,
                                         TDateTime ADatePlusPetite, TDateTime ADatePlusGrande,
                                         int32_t AJourDebut, int32_t AJourFin, std::string_view AFormat,
                                         std::string_view ASeparateur);
};

} // namespace qv
