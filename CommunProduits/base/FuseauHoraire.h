#pragma once
// Local times of a given time zone turned into UTC, with the detection of local times that do not
// exist (skipped when clocks go forward). Zones come from the TZ database, named by identifier.
//
//   double utc;
//   TMethodesFuseauHoraire::TryTempsEnTempsUtc(t, {"Europe/Paris"}, utc);
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/Finalisable.h"

#include <string>

namespace qv {

inline constexpr const char* STempsInvalideDansFuseau =
    "L'heure %s n'est pas valide ou est ambigüe dans le fuseau horaire \"%s\".";

struct TypeFuseauHoraire {
    // The zone's identifier in the TZ database: "Europe/Paris", "America/New_York", "UTC".
    std::string Identifiant;
};

class TMethodesFuseauHoraire : public TClasseNonInstanciable {
public:
    // ATemps as a local time of the zone, to the millisecond, converted to UTC then back: True with
    // the UTC time only when the way back gives ATemps again. A time in the gap of a clock change
    // fails; a time that occurs twice is taken at its first occurrence. False also for an unknown
    // zone and a date before 1601 or outside the calendar.
    static bool TryTempsEnTempsUtc(TDateTime ATemps, const TypeFuseauHoraire& AFuseauHoraire,
                                   TDateTime& ATempsUtc);
    // Exception STempsInvalideDansFuseau (the time in the default date-time format, the zone's
    // identifier) where the Try form fails.
    static TDateTime TempsEnTempsUtc(TDateTime ATemps, const TypeFuseauHoraire& AFuseauHoraire);
};

} // namespace qv
