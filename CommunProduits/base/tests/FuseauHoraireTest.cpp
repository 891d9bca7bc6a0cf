#include "CommunProduits/base/FuseauHoraire.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ParametresFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qv;

namespace {

TDateTime Temps(int32_t AAnnee, int32_t AMois, int32_t AJour, int32_t AHeure, int32_t AMinute,
                int32_t ASeconde = 0, int32_t AMs = 0) {
    return ComposerDateHeure(JourCalendrier(EncoderDate(AAnnee, AMois, AJour)),
                             (((AHeure * 60 + AMinute) * 60 + ASeconde) * 1000 + AMs) / 86400000.0);
}

int64_t EnMs(TDateTime t) {
    return std::llround(t * 86400000.0);
}

const TypeFuseauHoraire CParis{"Europe/Paris"};

} // namespace

TEST(FuseauHoraire, ConversionsVersUtc) {
    struct Cas {
        const char* Zone;
        TDateTime Local;
        bool Reussi;
        TDateTime Utc;
    };
    const Cas cas[] = {
        {"Europe/Paris", Temps(2024, 1, 15, 12, 0), true, Temps(2024, 1, 15, 11, 0)},
        {"Europe/Paris", Temps(2024, 7, 1, 12, 0, 0, 123), true, Temps(2024, 7, 1, 10, 0, 0, 123)},
        {"Europe/Paris", Temps(2024, 1, 1, 0, 30), true, Temps(2023, 12, 31, 23, 30)},
        // Spring forward at 02:00: the hour up to 03:00 does not exist.
        {"Europe/Paris", Temps(2024, 3, 31, 1, 59, 59, 999), true, Temps(2024, 3, 31, 0, 59, 59, 999)},
        {"Europe/Paris", Temps(2024, 3, 31, 2, 0), false, 0},
        {"Europe/Paris", Temps(2024, 3, 31, 2, 30), false, 0},
        {"Europe/Paris", Temps(2024, 3, 31, 3, 0), true, Temps(2024, 3, 31, 1, 0)},
        // Fall back at 03:00: 02:30 occurs twice and is taken at its first occurrence.
        {"Europe/Paris", Temps(2024, 10, 27, 2, 30), true, Temps(2024, 10, 27, 0, 30)},
        {"America/New_York", Temps(2024, 3, 10, 2, 30), false, 0},
        {"America/New_York", Temps(2024, 6, 1, 20, 0), true, Temps(2024, 6, 2, 0, 0)},
        {"Australia/Sydney", Temps(2024, 10, 6, 2, 30), false, 0}, // southern spring
        {"Australia/Sydney", Temps(2024, 1, 10, 9, 0), true, Temps(2024, 1, 9, 22, 0)},
        {"UTC", Temps(2024, 3, 31, 2, 30), true, Temps(2024, 3, 31, 2, 30)},
        {"Europe/Paris", Temps(1975, 7, 1, 12, 0), true, Temps(1975, 7, 1, 11, 0)},      // no summer time yet
        {"Europe/Paris", Temps(1601, 1, 1, 12, 0), true, Temps(1601, 1, 1, 11, 50, 39)}, // Paris mean time
        {"Europe/Nulle_Part", Temps(2024, 1, 15, 12, 0), false, 0},
        {"", Temps(2024, 1, 15, 12, 0), false, 0},
        {"Europe/Paris", Temps(1600, 12, 31, 12, 0), false, 0}, // before the system's first day
        {"Europe/Paris", std::numeric_limits<double>::quiet_NaN(), false, 0},
    };
    for (const Cas& c : cas) {
        TDateTime utc = -1;
        const bool r = TMethodesFuseauHoraire::TryTempsEnTempsUtc(c.Local, {c.Zone}, utc);
        EXPECT_EQ(r, c.Reussi) << c.Zone << " " << c.Local;
        if (r && c.Reussi) {
            EXPECT_EQ(EnMs(utc), EnMs(c.Utc)) << c.Zone << " " << c.Local;
        }
    }
}

TEST(FuseauHoraire, HeureInvalideLeveUneException) {
    EXPECT_EQ(EnMs(TMethodesFuseauHoraire::TempsEnTempsUtc(Temps(2024, 7, 1, 12, 0), CParis)),
              EnMs(Temps(2024, 7, 1, 10, 0)));
    TParametresFormat& p = ParametresFormat();
    const std::string avant = p.FormatDateCourte;
    const char32_t separateur = TUtilitaireDate::SeparateurDate();
    p.FormatDateCourte = "dd/mm/yyyy";
    TUtilitaireDate::DefinirSeparateurDate(U'/');
    std::string message;
    try {
        TMethodesFuseauHoraire::TempsEnTempsUtc(Temps(2024, 3, 31, 2, 30), CParis);
    } catch (const Exception& e) {
        message = e.Message();
    }
    std::string messageInconnue;
    try {
        TMethodesFuseauHoraire::TempsEnTempsUtc(Temps(2024, 3, 31, 0, 0), {"Mars/Olympus"});
    } catch (const Exception& e) {
        messageInconnue = e.Message();
    }
    p.FormatDateCourte = avant;
    TUtilitaireDate::DefinirSeparateurDate(separateur);
    EXPECT_EQ(message, "L'heure 31/03/2024 02:30:00 n'est pas valide ou est ambigüe dans le fuseau horaire "
                       "\"Europe/Paris\".");
    // Midnight is written without its time, as the default date-time text does.
    EXPECT_EQ(messageInconnue,
              "L'heure 31/03/2024 n'est pas valide ou est ambigüe dans le fuseau horaire \"Mars/Olympus\".");
}
