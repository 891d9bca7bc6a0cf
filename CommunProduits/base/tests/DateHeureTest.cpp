#include "CommunProduits/base/DateHeure.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qv;

// Day numbers are what every stored date holds: pinned both ways, across the leap rules.
TEST(DateHeure, NumerosDesJours) {
    struct Cas {
        int32_t a, m, j;
        int64_t numero;
        int32_t jourSemaine;
    } cas[] = {
        {1899, 12, 30, 0, 7},       {1900, 1, 1, 2, 2},     {1900, 3, 1, 61, 5}, // 1900 is not a leap year
        {2000, 2, 29, 36585, 3},    {2025, 3, 3, 45719, 2}, {1, 1, 1, -693593, 2},
        {9999, 12, 31, 2958465, 6}, {1899, 12, 29, -1, 6},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.a << "-" << c.m << "-" << c.j);
        EXPECT_EQ(EncoderDate(c.a, c.m, c.j), static_cast<double>(c.numero));
        int32_t a, m, j;
        DecoderDate(ComposerDateHeure(c.numero, 0.75), a, m, j);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(j, c.j);
        EXPECT_EQ(JourDeLaSemaine(static_cast<double>(c.numero)), c.jourSemaine);
    }
}

TEST(DateHeure, DatesNegativesComptentLHeureEnAvant) {
    // -1.25 is 29 December 1899 at 06:00: the day is the integer part, the time counts forward.
    int32_t a, m, j;
    DecoderDate(-1.25, a, m, j);
    EXPECT_EQ(j, 29);
    EXPECT_DOUBLE_EQ(HeureDuJour(-1.25), 0.25);
    EXPECT_DOUBLE_EQ(ComposerDateHeure(-1, 0.25), -1.25);
    EXPECT_DOUBLE_EQ(ComposerDateHeure(45719, 0.25), 45719.25);
}

TEST(DateHeure, DatesImpossibles) {
    struct Cas {
        int32_t a, m, j;
    } cas[] = {{2023, 2, 29}, {2100, 2, 29}, {2025, 13, 1}, {2025, 0, 1},
               {2025, 4, 31}, {0, 1, 1},     {10000, 1, 1}};
    for (const Cas& c : cas)
        EXPECT_THROW(EncoderDate(c.a, c.m, c.j), EConvertError) << c.a << "-" << c.m << "-" << c.j;
    EXPECT_EQ(EncoderDate(2024, 2, 29), 45351.0);
    for (double v :
         {CDateFinOuverte, std::nan(""), std::numeric_limits<double>::infinity(), -693594.0, 2958466.0})
        EXPECT_THROW(FormaterDate("dd", v), EConvertError) << v;
    EXPECT_THROW(JoursDansMois(2025, 13), ERangeError);
}

TEST(DateHeure, SemainesIso) {
    struct Cas {
        int32_t a, m, j, semaine;
    } cas[] = {
        {2020, 12, 31, 53}, {2021, 1, 3, 53}, {2021, 1, 4, 1},   {2024, 12, 30, 1}, {2025, 12, 28, 52},
        {2026, 12, 31, 53}, {2027, 1, 1, 53}, {2008, 12, 29, 1}, {2016, 1, 3, 53},  {2016, 2, 29, 9},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(SemaineIso(EncoderDate(c.a, c.m, c.j) + 0.9), c.semaine) << c.a << "-" << c.m << "-" << c.j;
}

TEST(DateHeure, FormatsDeDates) {
    struct Cas {
        const char* motif;
        int32_t a, m, j;
        const char* texte;
    } cas[] = {
        {"dd/mm/yyyy", 2025, 3, 3, "03/03/2025"},
        {"d mmmm yy", 2025, 3, 3, "3 mars 25"},
        {"dddd d mmm yyyy", 2025, 2, 5, "mercredi 5 févr. 2025"},
        {"ddd dd mmmm", 2025, 8, 10, "dim. 10 août"},
        {"dd\"/\"mm\"/\"yy", 2025, 2, 5, "05/02/25"},
        {"dd 'de' mmmm", 2025, 12, 25, "25 de décembre"},
        {"DD/MM/YY", 2025, 2, 5, "05/02/25"},
        {"d/m/y", 2009, 7, 4, "4/7/09"},
        {"yyyy", 5, 1, 1, "0005"},
        {"mm", 2025, 11, 1, "11"},
        {"", 2025, 11, 1, ""},
        {"\"ouvert", 2025, 11, 1, "ouvert"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(FormaterDate(c.motif, EncoderDate(c.a, c.m, c.j) + 0.5), c.texte) << c.motif;
}

TEST(DateHeure, SeparateurDeDateDeLInterface) {
    const char32_t avant = TUtilitaireDate::SeparateurDate();
    TUtilitaireDate::DefinirSeparateurDate(U'·');
    const std::string texte = FormaterDate("dd/mm", EncoderDate(2025, 2, 5));
    const std::string cite = FormaterDate("dd\"/\"mm", EncoderDate(2025, 2, 5));
    TUtilitaireDate::DefinirSeparateurDate(avant);
    EXPECT_EQ(texte, "05·02");
    EXPECT_EQ(cite, "05/02") << "a quoted separator stays as written";
}

TEST(DateHeure, NomsFrancais) {
    EXPECT_EQ(NomMoisFrancais(2, true), "février");
    EXPECT_EQ(NomMoisFrancais(7, false), "juil.");
    EXPECT_EQ(NomJourFrancais(1, true), "dimanche");
    EXPECT_EQ(NomJourFrancais(7, false), "sam.");
    EXPECT_THROW(NomMoisFrancais(0, true), ERangeError);
    EXPECT_THROW(NomJourFrancais(8, true), ERangeError);
}
