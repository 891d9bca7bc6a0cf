#include "CommunProduits/base/Calendrier.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qv;

namespace {

double D(int32_t AAnnee, int32_t AMois, int32_t AJour, double AHeure = 0) {
    return EncoderDate(AAnnee, AMois, AJour) + AHeure;
}

TypeDomaine Semaines(int32_t ADebut, int32_t AFin) {
    TypeDomaine d;
    d.AjouterIntervalle(ADebut, AFin);
    return d;
}

// Monday 2 September 2024: the first day of week 1 of a school year.
const double CRentree = D(2024, 9, 2);
// Monday 31 August 2020: a school year whose calendar weeks pass 53.
const double CRentree2020 = D(2020, 8, 31);

constexpr double CLoin = 1e7;

} // namespace

TEST(Calendrier, NombreJours) {
    struct Cas {
        int32_t a, m, jours;
    } cas[] = {{2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29},
               {2100, 2, 28}, {2025, 4, 30}, {2025, 12, 31}};
    for (const Cas& c : cas)
        EXPECT_EQ(TMethodesCalendrier::NombreJours(c.a, c.m), c.jours) << c.a << "-" << c.m;
    EXPECT_THROW(TMethodesCalendrier::NombreJours(2025, 13), ERangeError);
}

TEST(Calendrier, NumeroSemaine) {
    const double premier = CRentree + 8.0 / 24; // the time of the first day does not count
    struct Cas {
        double date;
        int32_t semaine, jour;
    } cas[] = {
        {CRentree, 1, 0},
        {CRentree + 0.99, 1, 0},
        {CRentree - 0.01 + 1, 1, 0},
        {CRentree - 1 + 0.99, 0, 6},
        {CRentree + 6.5, 1, 6},
        {CRentree + 7, 2, 0},
        {CRentree - 7, 0, 0},
        {CRentree - 8, -1, 6},
        {CRentree - 14, -1, 0},
        {D(2025, 1, 1), 18, 2}, // across the calendar year
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << "jour " << c.date - CRentree);
        EXPECT_EQ(TMethodesCalendrier::NumeroSemaine(c.date, premier), c.semaine);
        int32_t semaine = 99, jour = 99;
        TMethodesCalendrier::NumeroSemaineEtJour(c.date, premier, semaine, jour);
        EXPECT_EQ(semaine, c.semaine);
        EXPECT_EQ(jour, c.jour);
    }
    // A first day on a Wednesday: the days count from Wednesday.
    int32_t semaine, jour;
    TMethodesCalendrier::NumeroSemaineEtJour(D(2025, 1, 6), D(2025, 1, 1), semaine, jour);
    EXPECT_EQ(semaine, 1);
    EXPECT_EQ(jour, 5);
    EXPECT_EQ(TMethodesCalendrier::NumeroSemaine(CDateFinOuverte, CRentree),
              std::numeric_limits<int32_t>::max());
    EXPECT_THROW(TMethodesCalendrier::NumeroSemaine(std::numeric_limits<double>::quiet_NaN(), CRentree),
                 EConvertError);
}

TEST(Calendrier, LundiEtDimancheLesPlusProches) {
    struct Cas {
        int32_t jour; // of March 2025; the 3rd is a Monday
        int32_t lundi, dimanche;
    } cas[] = {
        {3, 3, 2}, {4, 3, 2}, {5, 3, 2}, {6, 3, 9}, {7, 10, 9}, {8, 10, 9}, {9, 10, 9},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.jour);
        EXPECT_EQ(TMethodesCalendrier::LundiLePlusProche(D(2025, 3, c.jour, 0.7)), D(2025, 3, c.lundi));
        EXPECT_EQ(TMethodesCalendrier::DimancheLePlusProche(D(2025, 3, c.jour, 0.7)), D(2025, 3, c.dimanche));
    }
    // Across the end of a year.
    EXPECT_EQ(TMethodesCalendrier::LundiLePlusProche(D(2025, 1, 3)), D(2025, 1, 6));
    EXPECT_EQ(TMethodesCalendrier::LundiLePlusProche(D(2025, 1, 1)), D(2024, 12, 30));
}

TEST(Calendrier, NumerosDeSemainesAffiches) {
    struct Cas {
        int32_t semaine;
        double premier;
        int32_t calendaire;
        const char* texte;
    } cas[] = {
        {3, CRentree, 36, "38"},
        {1, CRentree, 1, "1"},
        {3, CRentree, CSemainesCalendaires, "38"}, // 16 September 2024
        {17, CRentree, CSemainesCalendaires, "52"},
        {18, CRentree, CSemainesCalendaires, "1"}, // 30 December 2024 is in week 1 of 2025
        {18, CRentree2020, CSemainesCalendaires, "53"},
        {19, CRentree2020, CSemainesCalendaires, "1"},
        {0, CRentree, 36, "35"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TMethodesCalendrier::NumeroSemaineEnChaineInt(c.semaine, c.premier, c.calendaire), c.texte)
            << c.semaine << " " << c.calendaire;
}

TEST(Calendrier, PremierJourDuMois) {
    const double premier = CRentree + 0.4375; // 10:30
    struct Cas {
        int32_t rang;
        bool lundi;
        double attendu;
    } cas[] = {
        {1, false, D(2024, 9, 1)},   {5, false, D(2025, 1, 1)},
        {0, false, D(2024, 8, 1)},   {18, false, D(2026, 2, 1)},
        {-11, false, D(2023, 9, 1)}, {1, true, D(2024, 8, 26)},  // 1 September is a Sunday
        {5, true, D(2024, 12, 30)},  {10, true, D(2025, 5, 26)}, // 1 June 2025 is a Sunday
        {7, true, D(2025, 2, 24)},                               // 1 March 2025 is a Saturday
        {8, true, D(2025, 3, 31)},                               // 1 April 2025 is a Tuesday
    };
    for (const Cas& c : cas)
        EXPECT_DOUBLE_EQ(TMethodesCalendrier::PremierJourDuMois(premier, c.rang, c.lundi), c.attendu + 0.4375)
            << c.rang << " " << c.lundi;
    EXPECT_EQ(TMethodesCalendrier::PremierJourDuMois(D(2025, 1, 31), 2, false), D(2025, 2, 1));
}

TEST(Calendrier, NomsDesMoisEtDesJours) {
    EXPECT_EQ(TMethodesCalendrier::StrNumeroMoisEnFrancais(2, true, false), "février");
    EXPECT_EQ(TMethodesCalendrier::StrNumeroMoisEnFrancais(2, true, true), "Février");
    EXPECT_EQ(TMethodesCalendrier::StrNumeroMoisEnFrancais(8, false, true), "Août");
    EXPECT_EQ(TMethodesCalendrier::StrNumeroMoisEnFrancais(12, false, false), "déc.");
    EXPECT_THROW(TMethodesCalendrier::StrNumeroMoisEnFrancais(0, true, false), ERangeError);
    EXPECT_EQ(TMethodesCalendrier::JourDelphiToStr(1, true), "dimanche");
    EXPECT_EQ(TMethodesCalendrier::JourDelphiToStr(2, false), "lun.");
    EXPECT_EQ(TMethodesCalendrier::JourDelphiToStr(7, true), "samedi");
    EXPECT_THROW(TMethodesCalendrier::JourDelphiToStr(8, true), ERangeError);
}

TEST(Calendrier, SemainesDuMois) {
    struct Cas {
        int32_t rang;
        bool borner;
        int32_t premiere, derniere;
    } cas[] = {
        {1, false, 1, 5},    // September 2024, from the Sunday before week 1
        {2, false, 5, 9},    // October
        {5, false, 18, 22},  // January 2025
        {12, false, 48, 52}, // August 2025
        {13, false, 53, 57}, // September 2025
        {13, true, 53, 52},  // with the clamp the last week falls below the first
        // August 2024 lies before week 1, but the division truncates toward zero: week 1.
        {0, false, 1, 1},
        {-1, false, 1, -3},
    };
    for (const Cas& c : cas) {
        int32_t premiere = 0, derniere = 0;
        TMethodesCalendrier::CalculerSemainesDuMoisNumero(c.rang, CRentree, premiere, derniere, c.borner);
        EXPECT_EQ(premiere, c.premiere) << c.rang;
        EXPECT_EQ(derniere, c.derniere) << c.rang;
    }
}

TEST(Calendrier, AnalyseDesMois) {
    struct Cas {
        int32_t rang;
        double premier, dernier;
        int32_t nombreMois;
        int32_t annee, mois, premierJour, dernierJour;
    } cas[] = {
        {1, CRentree, D(2025, 7, 4), 11, 2024, 9, 2, 30},
        {6, CRentree, D(2025, 7, 4), 11, 2025, 2, 1, 28},
        {11, CRentree, D(2025, 7, 4), 11, 2025, 7, 1, 4},
        {6, D(2023, 9, 4), D(2024, 7, 5), 11, 2024, 2, 1, 29},
        {1, D(2024, 9, 2), D(2024, 9, 20), 1, 2024, 9, 2, 20},
    };
    for (const Cas& c : cas) {
        int32_t annee, mois, premierJour, dernierJour;
        TMethodesCalendrier::AnalyserMoisNouveau(c.rang, c.premier, c.dernier, c.nombreMois, annee, mois,
                                                 premierJour, dernierJour);
        EXPECT_EQ(annee, c.annee) << c.rang;
        EXPECT_EQ(mois, c.mois) << c.rang;
        EXPECT_EQ(premierJour, c.premierJour) << c.rang;
        EXPECT_EQ(dernierJour, c.dernierJour) << c.rang;
    }

    struct CasMois {
        int32_t rang;
        double premier;
        int32_t annee, mois, premierJour, dernierJour;
    } casMois[] = {
        {1, D(2024, 9, 2), 2024, 9, 2, 30}, {2, D(2024, 9, 2), 2024, 10, 1, 31},
        {13, D(2024, 9, 1), 2025, 9, 1, 0}, {13, D(2024, 9, 2), 2025, 9, 1, 1},
        {6, D(2023, 9, 4), 2024, 2, 1, 29},
    };
    for (const CasMois& c : casMois) {
        int32_t annee, mois, premierJour, dernierJour;
        TMethodesCalendrier::AnalyserMois(c.rang, c.premier, annee, mois, premierJour, dernierJour);
        EXPECT_EQ(annee, c.annee) << c.rang;
        EXPECT_EQ(mois, c.mois) << c.rang;
        EXPECT_EQ(premierJour, c.premierJour) << c.rang;
        EXPECT_EQ(dernierJour, c.dernierJour) << c.rang;
        int32_t annee2, mois2;
        TMethodesCalendrier::AnalyserMois(c.rang, c.premier, annee2, mois2);
        EXPECT_EQ(annee2, c.annee);
        EXPECT_EQ(mois2, c.mois);
    }

    struct CasAbsolu {
        int32_t rang, mois;
    } casAbsolus[] = {{1, 9}, {4, 12}, {5, 1}, {0, 8}, {-12, 8}, {-8, 12}, {-7, 1}, {-9, 11}, {25, 9}};
    for (const CasAbsolu& c : casAbsolus)
        EXPECT_EQ(TMethodesCalendrier::GetNumeroMoisAbsolu(c.rang, CRentree), c.mois) << c.rang;
}

// The texts are pinned in French: no translation dictionary is loaded in the tests.
TEST(Calendrier, TexteDeDeuxDates) {
    struct Cas {
        const char* format;
        double debut, fin;
        const char* texte;
    } cas[] = {
        {"duau d mmmm yyyy", D(2025, 3, 3), D(2025, 3, 5), "du 3 au 5 mars 2025"},
        {"duau d mmmm yyyy", D(2025, 3, 3), D(2025, 4, 5), "du 3 mars au 5 avril 2025"},
        {"duau d mmmm yyyy", D(2025, 3, 3), D(2025, 3, 3), "le 3 mars 2025"},
        {"duau d mmmm yyyy", D(2024, 12, 20), D(2025, 1, 5), "du 20 décembre 2024 au 5 janvier 2025"},
        {"  DuAu  jjjj d mmmm yyyy ", D(2025, 3, 3), D(2025, 3, 5), "du lundi 3 au mercredi 5 mars 2025"},
        {"duau jjj dd mmm", D(2025, 3, 3), D(2025, 4, 5), "du lun. 03 mars au sam. 05 avr."},
        {"tiret dd mm yy", D(2025, 3, 3), D(2025, 4, 5), "03/03/25 - 05/04/25"},
        {"tiret d mmmm yyyy", D(2025, 3, 3), D(2025, 3, 5), "3 mars 2025 - 5 mars 2025"},
        {"tiret dd mm yy", D(2025, 3, 3), D(2025, 3, 3), "03/03/25"},
        {"entrele d m fyy", D(2025, 3, 3), D(2025, 4, 5), "entre le 3 3 et le 5 4"},
        {"entrele d m fyy", D(2024, 12, 20), D(2025, 1, 5), "entre le 20 12 24 et le 5 1 25"},
        {"entrele d m fyy", D(2025, 3, 3), D(2025, 3, 3), "le 3 3"},
        {"au d mmm", D(2025, 3, 3), D(2025, 3, 5), "3 au 5 mars"},
        {"au d mmm", D(2025, 3, 3), D(2025, 3, 3), "3 mars"},
        {"aucun d mmmm yyyy", D(2025, 3, 3), D(2025, 3, 3), "3 mars 2025"},
        {"aucun d mmmm yyyy", D(2025, 3, 3), D(2025, 3, 5), "3 5 mars 2025"},
        {"d mmmm", D(2025, 3, 3), D(2025, 4, 5), "3 mars 5 avril"},
        {"dd mm", D(2025, 3, 3, 0.5), D(2025, 3, 3, 0.5), "03/03"},
        {"dd mm yyyy", D(2025, 3, 3), D(2025, 3, 3), "03/03/2025"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TUtilitaireDatesDomainesCustom::ToStrDate(c.debut, c.fin, 0, CLoin, c.format), c.texte)
            << c.format;
}

TEST(Calendrier, TexteDeDeuxDatesBornees) {
    // The start rises to the day of the lowest date, the end falls to the day of the highest.
    EXPECT_EQ(TUtilitaireDatesDomainesCustom::ToStrDate(D(2025, 3, 1), D(2025, 3, 5), D(2025, 3, 3, 0.6),
                                                        CLoin, "duau d mmmm yyyy"),
              "du 3 au 5 mars 2025");
    EXPECT_EQ(TUtilitaireDatesDomainesCustom::ToStrDate(D(2025, 3, 1), D(2025, 3, 5), 0, D(2025, 3, 4, 0.6),
                                                        "duau d mmmm yyyy"),
              "du 1 au 4 mars 2025");
}

TEST(Calendrier, TexteDUneDate) {
    struct Cas {
        const char* format;
        double date, plusPetite;
        const char* texte;
    } cas[] = {
        {"le d mmmm", D(2025, 3, 3), 0, "le 3 mars"},
        {"LE jjjj d mmmm", D(2025, 3, 3), 0, "le lundi 3 mars"},
        {"d mmmm yyyy", D(2025, 3, 1), D(2025, 3, 3), "3 mars 2025"},
        {"dd mm yy", D(2025, 3, 4), D(2025, 3, 3), "04/03/25"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TUtilitaireDatesDomainesCustom::ToStrDatePremierCycle(c.date, c.plusPetite, c.format),
                  c.texte)
            << c.format;
}

TEST(Calendrier, DomainesDepuisDesDates) {
    using H = TUtilitaireDatesDomainesHebdomadaires;
    struct Cas {
        double debut, fin;
        TypeDomaine attendu;
    } cas[] = {
        {CRentree - 10, CRentree + 3, Semaines(1, 1)}, // before week 1: cycle 1
        {CRentree + 20, CRentree + 1, Semaines(1, 3)}, // reversed dates
        {CRentree + 400, CRentree + 1000, Semaines(58, 62)},
        {CRentree + 500, CRentree + 600, Semaines(62, 62)}, // beyond week 62: cycle 62
        {CRentree + 14, CDateFinOuverte, Semaines(3, 62)},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(H::CreerDepuisDates(c.debut, c.fin, CRentree), c.attendu) << c.debut - CRentree;
    const TIntervalDatetimeDynArray intervalles{TypeIntervalDateTime::Create(CRentree, CRentree + 6),
                                                TypeIntervalDateTime::Create(CRentree + 21, CRentree + 30)};
    EXPECT_EQ(H::IntervallesDeDatesEnDomaineCycleHebdomadaire(CRentree, intervalles),
              Semaines(1, 1) + Semaines(4, 5));
    EXPECT_TRUE(H::IntervallesDeDatesEnDomaineCycleHebdomadaire(CRentree, {}).EstVide());
}

TEST(Calendrier, TexteDesSemaines) {
    using H = TUtilitaireDatesDomainesHebdomadaires;
    EXPECT_EQ(H::ToStrSemaineDomaineInt(Semaines(5, 5), CRentree, 1), "semaine 5");
    EXPECT_EQ(H::ToStrSemaineDomaineInt(Semaines(5, 8), CRentree, 1), "semaine 5 - 8");
    EXPECT_EQ(H::ToStrSemaineDomaineInt(TypeDomaine::FromArray({5, 8}), CRentree, 1), "semaine 5 - 8");
    EXPECT_EQ(H::ToStrSemaineDomaineInt(Semaines(5, 8), CRentree, 36), "semaine 40 - 43");
    EXPECT_EQ(H::ToStrSemaineDomaineInt(Semaines(18, 19), CRentree2020, CSemainesCalendaires),
              "semaine 53 - 1");
}

TEST(Calendrier, TexteDesDomaines) {
    using H = TUtilitaireDatesDomainesHebdomadaires;
    const double premier = D(2025, 3, 3, 0.4); // a Monday, with a time of day
    const char* format = "duau d mmmm yyyy";
    EXPECT_EQ(H::ToStrDateDomaine(TypeDomaine(), premier, 0, CLoin, 0, 4, format), "?");
    EXPECT_EQ(H::ToStrDateDomaine(Semaines(1, 1), premier, 0, CLoin, 0, 4, format), "du 3 au 7 mars 2025");
    EXPECT_EQ(H::ToStrDateDomaine(Semaines(1, 2), premier, 0, CLoin, 0, 4, format), "du 3 au 14 mars 2025");
    EXPECT_EQ(H::ToStrDateDomaine(Semaines(5, 5), premier, 0, D(2025, 4, 2), 0, 4, format),
              "du 31 mars au 2 avril 2025");
    EXPECT_EQ(H::ToStrDatePremierCycleDomaine(Semaines(2, 3), premier, 0, 1, "le d mmmm"), "le 11 mars");
    EXPECT_EQ(H::ToStrDatePremierCycleDomaine(TypeDomaine(), premier, 0, 1, "le d mmmm"), "?");

    const TypeDomaine deuxSuites = Semaines(1, 1) + Semaines(3, 4);
    EXPECT_EQ(H::ToStrDatesDomaine(deuxSuites, premier, 0, CLoin, 0, 4, format, "et"),
              "du 3 au 7 mars 2025 et du 17 au 28 mars 2025");
    EXPECT_EQ(H::ToStrDatesDomaine(deuxSuites, premier, 0, CLoin, 0, 4, format, ""),
              "du 3 au 7 mars 2025 du 17 au 28 mars 2025");
    EXPECT_EQ(H::ToStrDatesDomaine(TypeDomaine(), premier, 0, CLoin, 0, 4, format, "et"), "");
    // Bits that stand for no week are neither shown nor a reason never to finish.
    EXPECT_EQ(H::ToStrDatesDomaine(TypeDomaine(uint64_t{1} | (uint64_t{1} << 63)), premier, 0, CLoin, 0, 4,
                                   format, "et"),
              "");
    EXPECT_EQ(H::ToStrDatesDomaine(TypeDomaine(uint64_t{1} | (uint64_t{1} << 1)), premier, 0, CLoin, 0, 4,
                                   format, "et"),
              "du 3 au 7 mars 2025");
}
