#include "CommunProduits/base/FuseauHoraire.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/ParametresFormat.h"

#include <unicode/ucal.h>

#include <cmath>
#include <memory>

namespace qv {

namespace {

// 1 January 1601, the first day the system's time conversions take.
constexpr int64_t CJour1601 = -109205;

struct TChampsTemps {
    int32_t Annee, Mois, Jour, Heure, Minute, Seconde, Milliseconde;
    friend bool operator==(const TChampsTemps&, const TChampsTemps&) = default;
};

// The fields of a date-time rounded to the millisecond; False outside the calendar's years.
bool Decomposer(TDateTime ATemps, TChampsTemps& AChamps) {
    if (!std::isfinite(ATemps))
        return false;
    int64_t jour;
    try {
        jour = JourCalendrier(ATemps);
    } catch (const EConvertError&) {
        return false;
    }
    int64_t ms = std::llround(HeureDuJour(ATemps) * CMillisecondesParJour);
    if (ms >= CMillisecondesParJour) {
        ++jour;
        ms -= CMillisecondesParJour;
    }
    if (jour < CJour1601 || jour > CDernierJourCalendrier)
        return false;
    int64_t annee;
    int32_t mois, j;
    DateDepuisJour(jour, annee, mois, j);
    AChamps = {static_cast<int32_t>(annee),
               mois,
               j,
               static_cast<int32_t>(ms / 3600000),
               static_cast<int32_t>(ms / 60000 % 60),
               static_cast<int32_t>(ms / 1000 % 60),
               static_cast<int32_t>(ms % 1000)};
    return true;
}

struct TFermerCalendrier {
    void operator()(UCalendar* c) const noexcept { ucal_close(c); }
};
using TCalendrier = std::unique_ptr<UCalendar, TFermerCalendrier>;

// A Gregorian calendar in the zone; null for an identifier the TZ data does not know.
TCalendrier OuvrirCalendrier(const std::string& AIdentifiant) {
    if (AIdentifiant.empty())
        return nullptr;
    const std::u16string id = Utf8VersUtf16(AIdentifiant);
    UErrorCode e = U_ZERO_ERROR;
    TCalendrier c(ucal_open(id.data(), static_cast<int32_t>(id.size()), "", UCAL_GREGORIAN, &e));
    if (U_FAILURE(e) || !c)
        return nullptr;
    // An unknown identifier silently gives the "unknown" zone (UTC offsets).
    UChar lu[128];
    const int32_t n = ucal_getTimeZoneID(c.get(), lu, 128, &e);
    if (U_FAILURE(e) ||
        std::u16string_view(reinterpret_cast<const char16_t*>(lu), static_cast<size_t>(n)) == u"Etc/Unknown")
        return nullptr;
    return c;
}

} // namespace

bool TMethodesFuseauHoraire::TryTempsEnTempsUtc(TDateTime ATemps, const TypeFuseauHoraire& AFuseauHoraire,
                                                TDateTime& ATempsUtc) {
    TChampsTemps local;
    if (!Decomposer(ATemps, local))
        return false;
    TCalendrier c = OuvrirCalendrier(AFuseauHoraire.Identifiant);
    if (!c)
        return false;
    UErrorCode e = U_ZERO_ERROR;
    // The dates handled lie after 1601: the calendar's switch from Julian rules never applies.
    ucal_setAttribute(c.get(), UCAL_LENIENT, 1);
    ucal_setAttribute(c.get(), UCAL_REPEATED_WALL_TIME, UCAL_WALLTIME_FIRST);
    ucal_setAttribute(c.get(), UCAL_SKIPPED_WALL_TIME, UCAL_WALLTIME_LAST);
    ucal_clear(c.get());
    ucal_setDateTime(c.get(), local.Annee, local.Mois - 1, local.Jour, local.Heure, local.Minute,
                     local.Seconde, &e);
    ucal_set(c.get(), UCAL_MILLISECOND, local.Milliseconde);
    const UDate utc = ucal_getMillis(c.get(), &e);
    if (U_FAILURE(e))
        return false;

    // Back to the zone's local time: the gap of a clock change never comes back the same.
    ucal_setMillis(c.get(), utc, &e);
    TChampsTemps retour{ucal_get(c.get(), UCAL_EXTENDED_YEAR, &e), ucal_get(c.get(), UCAL_MONTH, &e) + 1,
                        ucal_get(c.get(), UCAL_DATE, &e),          ucal_get(c.get(), UCAL_HOUR_OF_DAY, &e),
                        ucal_get(c.get(), UCAL_MINUTE, &e),        ucal_get(c.get(), UCAL_SECOND, &e),
                        ucal_get(c.get(), UCAL_MILLISECOND, &e)};
    if (U_FAILURE(e) || !(retour == local))
        return false;

    const int64_t ms = static_cast<int64_t>(utc);
    int64_t jours = ms / CMillisecondesParJour;
    int64_t reste = ms % CMillisecondesParJour;
    if (reste < 0) {
        --jours;
        reste += CMillisecondesParJour;
    }
    ATempsUtc = ComposerDateHeure(jours + CJour1970, static_cast<double>(reste) / CMillisecondesParJour);
    return true;
}

TDateTime TMethodesFuseauHoraire::TempsEnTempsUtc(TDateTime ATemps, const TypeFuseauHoraire& AFuseauHoraire) {
    TDateTime utc;
    if (TryTempsEnTempsUtc(ATemps, AFuseauHoraire, utc))
        return utc;
    // The default date-time text: the short date, then the time unless it is midnight.
    std::string texte;
    TChampsTemps champs;
    if (Decomposer(ATemps, champs)) {
        texte = FormaterDate(ParametresFormat().FormatDateCourte, ATemps);
        if (champs.Heure || champs.Minute || champs.Seconde)
            texte += Formater(" %.2d:%.2d:%.2d", {champs.Heure, champs.Minute, champs.Seconde});
    } else {
        texte = Formater("%g", {ATemps});
    }
    throw Exception(Formater(STempsInvalideDansFuseau, {texte, AFuseauHoraire.Identifiant}));
}

} // namespace qv
