#include "web-server/sessions/ChaineHttp.h"

#include "CommunProduits/base/Reels.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qv;

namespace essai_texte_http {
enum TypeEssaiEnum : uint8_t { eeUn, eeDeux, eeTrois };
QV_INFO_TYPE_ENUMERATION(TypeEssaiEnum, "TypeEssaiEnum", "eeUn", "eeDeux", "eeTrois");
} // namespace essai_texte_http
using namespace essai_texte_http;

namespace {

TDateTime Date(int a, int m, int j, int h = 0, int mi = 0, int s = 0) {
    return EncoderDate(a, m, j) + (h * 3600 + mi * 60 + s) / 86400.0;
}

template <class T> std::vector<T> Valeurs(const TypeEnsemble<T>& AEnsemble) {
    return AEnsemble.EnTableau();
}

} // namespace

TEST(ChaineHttp, Jetons) {
    std::string texte = "12;-3;x;;fin";
    std::string jeton;
    int32_t i = 99;
    uint32_t c = 99;
    EXPECT_TRUE(THttpChaine::DecoderInteger(texte, ";", i));
    EXPECT_EQ(i, 12);
    EXPECT_FALSE(THttpChaine::DecoderCardinal(texte, ";", c)) << "negative";
    EXPECT_EQ(texte, "x;;fin");
    EXPECT_FALSE(THttpChaine::DecoderInteger(texte, ";", i));
    EXPECT_EQ(i, 12) << "unchanged when the token does not convert";
    EXPECT_EQ(texte, ";fin") << "the token is consumed all the same";
    EXPECT_TRUE(THttpChaine::DecoderString(texte, ";", jeton));
    EXPECT_EQ(jeton, "");
    EXPECT_TRUE(THttpChaine::DecoderString(texte, ";", jeton));
    EXPECT_EQ(jeton, "fin");
    EXPECT_EQ(texte, "");
    texte = "3000000000|";
    EXPECT_FALSE(THttpChaine::DecoderInteger(texte, "|", i));
    texte = "a::b";
    EXPECT_TRUE(THttpChaine::DecoderString(texte, "::", jeton));
    EXPECT_EQ(jeton, "a");
    EXPECT_EQ(texte, "b");
}

TEST(ChaineHttp, BooleensEtEntiers) {
    EXPECT_EQ(THttpChaine::BooleanToString(true), "true");
    EXPECT_EQ(THttpChaine::BooleanToString(false), "false");
    for (const char* vrai : {"1", "TRUE", "True", "tRuE"})
        EXPECT_TRUE(THttpChaine::StringToBoolean(vrai)) << vrai;
    for (const char* faux : {"true ", "yes", "0", "", "2", "truex"})
        EXPECT_FALSE(THttpChaine::StringToBoolean(faux)) << faux;

    struct TCas {
        const char* Texte;
        uint32_t Cardinal;
        int32_t Entier;
    };
    const TCas cas[] = {
        {"42", 42, 42},          {"-5", 0, -5},        {"4294967296", 0, 0},
        {"4294967297", 1, 1},    {"abc", 0, 0},        {"", 0, 0},
        {"3000000000", 3000000000u, -1294967296},      {"-2147483648", 0, INT32_MIN},
        {"12abc", 0, 0},
    };
    for (const TCas& c : cas) {
        EXPECT_EQ(THttpChaine::StringToCardinal(c.Texte), c.Cardinal) << c.Texte;
        EXPECT_EQ(THttpChaine::StringToInteger(c.Texte), c.Entier) << c.Texte;
    }
    EXPECT_EQ(THttpChaine::CardinalToString(7, 2), "07");
    EXPECT_EQ(THttpChaine::CardinalToString(123, 2), "123");
    EXPECT_EQ(THttpChaine::CardinalToString(0, 4), "0000");
    EXPECT_EQ(THttpChaine::CardinalToString(4294967295u, 0), "4294967295");
}

TEST(ChaineHttp, Dates) {
    struct TCas {
        TDateTime Date;
        bool AvecHeure;
        const char* Texte;
    };
    const TCas cas[] = {
        {Date(2025, 3, 5, 0, 0, 30), true, "05/03/2025 00:00:30"},
        {Date(2025, 3, 5), true, "05/03/2025"},
        {Date(2025, 3, 5, 10, 15), false, "05/03/2025"},
        {Date(2024, 12, 25, 8, 30), true, "25/12/2024 08:30:00"},
        {Date(2024, 12, 25, 23, 59, 59) + 0.9 / 86400.0, true, "25/12/2024 23:59:59"},
        {Date(987, 1, 2), false, "02/01/987"},
        {1e300, true, ""},
    };
    for (const TCas& c : cas)
        EXPECT_EQ(THttpChaine::TDateTimeToString(c.Date, c.AvecHeure), c.Texte) << c.Texte;
}

TEST(ChaineHttp, LectureDates) {
    struct TCas {
        const char* Texte;
        bool AvecHeure;
        TDateTime Attendu;
    };
    const TCas cas[] = {
        {"5.3.2025", false, Date(2025, 3, 5)},
        {"05/03/2025 10:15", true, Date(2025, 3, 5, 10, 15)},
        {"05/03/2025 10:15:07 suite", true, Date(2025, 3, 5, 10, 15, 7)},
        {"05/03/2025 10:15", false, Date(2025, 3, 5)},
        {"31/02/2025", false, 0},
        {"29/02/2024", false, Date(2024, 2, 29)},
        {"", false, 0},
        {"05/03", false, 0},
        {"aa/03/2025", false, 0},
        {"05/03/2025 25:00", true, 0},
        {"05/03/2025 xx", true, 0},
        {"05/03/2025 xx", false, Date(2025, 3, 5)},
        {"-1/03/2025", false, 0},
    };
    for (const TCas& c : cas)
        EXPECT_DOUBLE_EQ(THttpChaine::StringToTDateTime(c.Texte, c.AvecHeure), c.Attendu) << c.Texte;
}

TEST(ChaineHttp, Reels) {
    struct TCas {
        double Valeur;
        const char* Virgule;
        const char* Point;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const TCas cas[] = {
        {12.5, "12,5", "12.5"},
        {20, "20", "20"},
        {-0.25, "-0,25", "-0.25"},
        {0.1 + 0.2, "0,3", "0.3"},
        {1e20, "1E20", "1E20"},
        {1e15, "1E15", "1E15"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {0.00001, "0,00001", "0.00001"},
        {0.000001, "1E-6", "1E-6"},
        {-1.5e-7, "-1,5E-7", "-1.5E-7"},
        {1.0 / 3, "0,333333333333333", "0.333333333333333"},
        {0.0, "0", "0"},
        {nan, "NAN", "NAN"},
        {inf, "INF", "INF"},
        {-inf, "-INF", "-INF"},
    };
    for (const TCas& c : cas) {
        EXPECT_EQ(THttpChaine::DoubleToString(c.Valeur), c.Virgule) << c.Point;
        EXPECT_EQ(TexteReelGeneral(c.Valeur, '.'), c.Point);
    }
}

TEST(ChaineHttp, Couleurs) {
    EXPECT_EQ(THttpChaine::TColorToString(CouleurRVB(255, 0, 0)), "#FF0000");
    EXPECT_EQ(THttpChaine::TColorToString(CouleurRVB(0x12, 0xAB, 0x0C)), "#12AB0C");
    struct TCas {
        const char* Texte;
        TCouleur Couleur;
    };
    const TCas cas[] = {
        {"#F00", CouleurRVB(255, 0, 0)}, {"#FF0000", CouleurRVB(255, 0, 0)}, {"#GG0000", clWhite},
        {"clRed", clRed},                {"255", 255},                      {"rouge", clWhite},
        {"", clWhite},                   {"#12AB0C", CouleurRVB(0x12, 0xAB, 0x0C)},
    };
    for (const TCas& c : cas)
        EXPECT_EQ(THttpChaine::StringToTColor(c.Texte), c.Couleur) << c.Texte;
}

TEST(ChaineHttp, Semaines) {
    TypeDomaine d = TypeNumerosCycles{1, 2, 3, 5, 7, 8};
    EXPECT_EQ(THttpChaine::TypeDomaineCycleToStringCourte(d), "[1..3,5,7..8]");
    EXPECT_EQ(THttpChaine::TypeDomaineCycleToStringCourte(TypeDomaine()), "[]");
    EXPECT_EQ(THttpChaine::StringCourteToTypeDomaineCycle("[1..3,5,7..8]"), d);
    EXPECT_EQ(THttpChaine::StringCourteToTypeDomaineCycle("[3..1]"), TypeDomaine());
    EXPECT_EQ(THttpChaine::StringCourteToTypeDomaineCycle("[2,4,63,6]"), TypeDomaine(TypeNumerosCycles{2, 4}))
        << "stops at the first invalid week, keeping the weeks before";
    EXPECT_EQ(THttpChaine::StringCourteToTypeDomaineCycle("1..3"), TypeDomaine());
    EXPECT_EQ(THttpChaine::StringCourteToTypeDomaineCycle("["), TypeDomaine());

    const std::string longue = THttpChaine::TypeDomaineCycleToString(d);
    EXPECT_EQ(longue, "11101011" + std::string(54, '0'));
    EXPECT_EQ(THttpChaine::StringToTypeDomaineCycle(longue), d);
    EXPECT_EQ(THttpChaine::StringToTypeDomaineCycle("01x1"), TypeDomaine(TypeNumerosCycles{2, 4}));
    EXPECT_EQ(THttpChaine::StringToTypeDomaineCycle(std::string(70, '1')), TypeDomaine::FromArray({}) + TypeDomaine(TypeNumerosCycles::Intervalle(1, 62)))
        << "only the first 62 characters count";
}

TEST(ChaineHttp, EcritureEnsembles) {
    struct TCas {
        std::vector<int32_t> Valeurs;
        const char* Texte;
    };
    const TCas cas[] = {
        {{1, 2, 3, 5, 7, 8}, "[1..3,5,7,8]"}, {{4}, "[4]"}, {{}, "[]"}, {{-2, -1, 0}, "[-2..0]"},
        {{8, 7}, "[7,8]"},                    {{1, 3, 4, 5, 6, 10, 11}, "[1,3..6,10,11]"},
    };
    for (const TCas& c : cas) {
        auto e = TypeEnsemble<int32_t>::CreerDepuisValeurs(std::span<const int32_t>(c.Valeurs));
        EXPECT_EQ(THttpChaine::EnsembleIntegerToString(e), c.Texte);
    }
    auto c = TypeEnsemble<uint32_t>::CreerDepuisValeurs({4294967295u, 4294967294u, 0u});
    EXPECT_EQ(THttpChaine::EnsembleCardinalToString(c), "[0,4294967294,4294967295]");
}

TEST(ChaineHttp, LectureEnsembles) {
    struct TCas {
        const char* Texte;
        bool Reussi;
        std::vector<int32_t> Valeurs;
    };
    const TCas cas[] = {
        {"[3,1..2]", true, {1, 2, 3}},
        {"[1,,2]", false, {}},
        {"0110", true, {1, 2}},
        {"", true, {}},
        {"[]", true, {}},
        {"[5..3]", true, {}},
        {"[-2..0,7]", true, {-2, -1, 0, 7}},
        {"[1,x]", false, {}},
        {"[1..]", false, {}},
        {"[,]", false, {}},
        {"[1,2,]", false, {}},
        {"]1[", true, {1}},
        {"x1y1", true, {1, 3}},
        {"[0..2000000000]", false, {}},
        {"[2,2,1]", true, {1, 2}},
    };
    for (const TCas& c : cas) {
        TypeEnsemble<int32_t> e = TypeEnsemble<int32_t>::CreerDepuisValeurs({99});
        EXPECT_EQ(THttpChaine::StringToEnsembleInteger(c.Texte, e), c.Reussi) << c.Texte;
        EXPECT_EQ(Valeurs(e), c.Valeurs) << c.Texte;
    }
    TypeEnsemble<uint32_t> u;
    EXPECT_TRUE(THttpChaine::StringToEnsembleCardinal("[4294967295,7]", u));
    EXPECT_EQ(Valeurs(u), (std::vector<uint32_t>{7, 4294967295u}));
}

TEST(ChaineHttp, Enumerations) {
    const TInfoType* info = &InfoType<TypeEssaiEnum>();
    uint8_t v = eeTrois;
    EXPECT_EQ(THttpChaine::ValEnumInfoToInteger(info, &v), 2);
    EXPECT_EQ(THttpChaine::EnumInfoToString(info, &v), "eeTrois");
    v = 3;
    EXPECT_EQ(THttpChaine::ValEnumInfoToInteger(info, &v), -1);
    EXPECT_EQ(THttpChaine::EnumInfoToString(info, &v), "");
    EXPECT_EQ(THttpChaine::ValEnumInfoToInteger(nullptr, &v), -1);
    int32_t entier = 1;
    EXPECT_EQ(THttpChaine::ValEnumInfoToInteger(&InfoType<int32_t>(), &entier), -1) << "not an enumeration";
    THttpChaine::StockerEnumere1Octet(&v, eeDeux);
    EXPECT_EQ(THttpChaine::EnumInfoToString(info, &v), "eeDeux");
    EXPECT_EQ(THttpChaine::TypeArrondiToString(PointLePlusProche), "8");
    EXPECT_EQ(THttpChaine::TypeArrondiToString(PasDArrondi), "0");
}

TEST(ChaineHttp, CaracteresInterditsXml) {
    EXPECT_EQ(THttpChaine::SupprimerCaracteresInterditsXml(std::string("a\x01\tb\nc\rd\x7F" "e&shy;f\x1F", 17)),
              "a\tb\nc\rde\xC2\xAD" "f");
    EXPECT_EQ(THttpChaine::SupprimerCaracteresInterditsXml(std::string("\0é", 3)), "é");
    EXPECT_EQ(THttpChaine::SupprimerCaracteresInterditsXml("&shy"), "&shy");
}

TEST(ChaineHttp, Notes) {
    struct TCas {
        uint64_t Bits;
        double Bareme;
        const char* Texte;
    };
    const TCas cas[] = {
        {0xfff8000000000011ull, 20, "|1"}, {0xfff8000000000013ull, 20, "|2"}, {0xfff8000000000014ull, 20, "|3"},
        {0xfff8000000000012ull, 20, "|4"}, {0xfff8000000000010ull, 20, "|5"}, {0x7ff8000000000011ull, 20, "|6"},
        {0x7ff8000000000010ull, 20, "|7"}, {0x7ff8000000000012ull, 20, "|8|20"},
        {0x7ff8000000000012ull, 12.5, "|8|12,5"}, {0x7ff8000000000012ull, 0, "|8"},
        {0xfff8000000000011ull, 0, "|1"},
    };
    for (const TCas& c : cas)
        EXPECT_EQ(THttpChaineNote::TypeNoteToString(BitsVersReel(c.Bits), c.Bareme), c.Texte) << c.Texte;
    EXPECT_EQ(THttpChaineNote::TypeNoteToString(14.25, 20), "14,25");
    EXPECT_EQ(THttpChaineNote::TypeNoteToString(20, 20), "20");
    EXPECT_EQ(THttpChaineNote::CodeNoteSpeciale(BitsVersReel(0x7ff8000000000000ull)), 0);
}
