#include "CommunProduits/base/ConversionsTexte.h"

#include "CommunProduits/base/Exceptions.h"
#include "platform/systeme/tests/EnvironnementEssai.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>

using namespace qv;
using qv::essai::TFuseauHoraireEssai;

namespace {

constexpr const char* CParis = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr double CUneHeure = 1.0 / 24;
constexpr double CUneMs = 1.0 / 86400000;

std::vector<uint8_t> V(std::string_view s) {
    return {s.begin(), s.end()};
}

} // namespace

TEST(ConversionsTexte, EntiersSignes) {
    struct Cas {
        const char* Texte;
        std::optional<int64_t> Attendu;
    };
    for (const Cas& c : {Cas{"42", 42},
                         Cas{"  42", 42},
                         Cas{"+42", 42},
                         Cas{"-42", -42},
                         Cas{"$FF", 255},
                         Cas{"0x1f", 31},
                         Cas{"X10", 16},
                         Cas{"-x10", -16},
                         Cas{"0", 0},
                         Cas{"9223372036854775807", INT64_MAX},
                         Cas{"-9223372036854775808", INT64_MIN},
                         Cas{"9223372036854775808", std::nullopt},
                         Cas{"", std::nullopt},
                         Cas{" ", std::nullopt},
                         Cas{"1 ", std::nullopt},
                         Cas{"1a", std::nullopt},
                         Cas{"0x", std::nullopt},
                         Cas{"--1", std::nullopt},
                         Cas{"1.0", std::nullopt},
                         Cas{"\t1", std::nullopt}}) {
        int64_t v = 7;
        EXPECT_EQ(TryTexteVersInt64(c.Texte, v), c.Attendu.has_value()) << c.Texte;
        if (c.Attendu) {
            EXPECT_EQ(v, *c.Attendu) << c.Texte;
        }
    }
    try {
        TexteVersInt64("abc");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'abc' n'est pas une valeur entière valide");
    }
}

TEST(ConversionsTexte, EntiersNonSignes) {
    uint64_t v;
    EXPECT_TRUE(TryTexteVersUInt64("18446744073709551615", v));
    EXPECT_EQ(v, UINT64_MAX);
    EXPECT_TRUE(TryTexteVersUInt64("$FFFFFFFFFFFFFFFF", v));
    EXPECT_EQ(v, UINT64_MAX);
    EXPECT_FALSE(TryTexteVersUInt64("18446744073709551616", v));
    EXPECT_FALSE(TryTexteVersUInt64("$10000000000000000", v));
    EXPECT_FALSE(TryTexteVersUInt64("-1", v));
    EXPECT_THROW(TexteVersUInt64("-1"), EConvertError);
}

TEST(ConversionsTexte, Reels) {
    struct Cas {
        double Valeur;
        const char* Texte;
    };
    for (const Cas& c : {Cas{0.0, "0"}, Cas{0.1, "0.1"}, Cas{-2.5, "-2.5"}, Cas{1e20, "1e+20"},
                         Cas{1.0 / 3, "0.333333333333333"}, Cas{123456789012345678.0, "1.23456789012346e+17"},
                         Cas{0.000123, "0.000123"}, Cas{std::numeric_limits<double>::infinity(), "inf"}}) {
        EXPECT_EQ(ReelVersTexte(c.Valeur), c.Texte);
        double relu;
        ASSERT_TRUE(TryTexteVersReel(c.Texte, relu)) << c.Texte;
        if (std::isfinite(c.Valeur)) {
            EXPECT_LE(std::fabs(relu - c.Valeur), std::fabs(c.Valeur) * 1e-14) << c.Texte;
        } else {
            EXPECT_EQ(relu, c.Valeur);
        }
    }
    EXPECT_TRUE(std::isnan(TexteVersReel(ReelVersTexte(std::nan("")))));
    double v;
    for (const char* t : {"1.5", " 1.5", "+1.5", "1e3", "-0.25", ".5", "1E-3"})
        EXPECT_TRUE(TryTexteVersReel(t, v)) << t;
    for (const char* t : {"1,5", "", "1.5x", "+-1", "1.5 ", "abc", "+"})
        EXPECT_FALSE(TryTexteVersReel(t, v)) << t;
    try {
        TexteVersReel("1,5");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'1,5' n'est pas une valeur en virgule flottante valide");
    }
}

TEST(ConversionsTexte, Base64) {
    struct Cas {
        std::string Octets;
        std::string Texte;
    };
    for (const Cas& c : {Cas{"", ""}, Cas{"f", "Zg=="}, Cas{"fo", "Zm8="}, Cas{"foo", "Zm9v"},
                         Cas{"foob", "Zm9vYg=="}, Cas{std::string("\0\xFF\xFE", 3), "AP/+"}}) {
        EXPECT_EQ(EncoderBase64(V(c.Octets)), c.Texte);
        EXPECT_EQ(DecoderBase64(c.Texte), V(c.Octets));
    }
    // A CR LF after every 76 characters, none at the end.
    const std::vector<uint8_t> cinquanteSept(57, 0), cinquanteHuit(58, 0);
    EXPECT_EQ(EncoderBase64(cinquanteSept), std::string(76, 'A'));
    EXPECT_EQ(EncoderBase64(cinquanteHuit), std::string(76, 'A') + "\r\nAA==");
    EXPECT_EQ(EncoderBase64(cinquanteHuit, false), std::string(76, 'A') + "AA==");
    EXPECT_EQ(DecoderBase64(EncoderBase64(cinquanteHuit)), cinquanteHuit);
    EXPECT_EQ(DecoderBase64(" Zm9v\r\nYg==\n"), V("foob"));
    for (const char* t : {"Zg=", "Z===", "Zm9v=", "Zm9*", "=Zg=", "Zg==Zg==", "Zm9vY", "Zg=a"})
        EXPECT_THROW(DecoderBase64(t), EConvertError) << t;
}

TEST(ConversionsTexte, DateHeureVersIso8601) {
    TFuseauHoraireEssai paris(CParis);
    struct Cas {
        double Valeur;
        bool Utc;
        const char* Texte;
    };
    for (const Cas& c :
         {Cas{45000.5, true, "2023-03-15T12:00:00.000Z"},
          Cas{45000.5, false, "2023-03-15T12:00:00.000+01:00"},
          Cas{45122.25, false, "2023-07-15T06:00:00.000+02:00"},
          Cas{45000.5 + 1234 * CUneMs, true, "2023-03-15T12:00:01.234Z"},
          Cas{-1.25, true, "1899-12-29T06:00:00.000Z"},
          Cas{1.0 - CUneMs / 4, true, "1899-12-31T00:00:00.000Z"},
          Cas{-693593.0, true, "0001-01-01T00:00:00.000Z"}, Cas{2958465.5, true, "9999-12-31T12:00:00.000Z"}})
        EXPECT_EQ(DateHeureVersIso8601(c.Valeur, c.Utc), c.Texte) << c.Valeur;
    {
        TFuseauHoraireEssai utc("UTC0");
        EXPECT_EQ(DateHeureVersIso8601(45000.5, false), "2023-03-15T12:00:00.000Z") << "no offset: Z stays";
    }
    {
        TFuseauHoraireEssai ouest("XXX+03:30");
        EXPECT_EQ(DateHeureVersIso8601(45000.5, false), "2023-03-15T12:00:00.000-03:30");
    }
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), 2958466.0, -693594.0})
        EXPECT_THROW(DateHeureVersIso8601(v, true), EConvertError) << v;
}

TEST(ConversionsTexte, Iso8601VersDateHeure) {
    TFuseauHoraireEssai paris(CParis);
    struct Cas {
        const char* Texte;
        bool RetourUtc;
        double Attendu;
    };
    for (const Cas& c :
         {Cas{"2023-03-15T12:00:00.000Z", true, 45000.5},
          Cas{"2023-03-15T12:00:00.000Z", false, 45000.5 + CUneHeure},
          Cas{"2023-03-15T13:00:00+01:00", true, 45000.5}, Cas{"2023-03-15T10:30-0130", true, 45000.5},
          Cas{"2023-03-15T14:00:00+02", true, 45000.5},
          Cas{"2023-07-15T12:00:00Z", false, 45122.5 + 2 * CUneHeure}, Cas{"2023-03-15", false, 45000.0},
          Cas{"2023-03-15T12:00", false, 45000.5}, Cas{"2023-03-15T12:00:00", true, 45000.5 - CUneHeure},
          Cas{"2023-03-15T12:00:01.2346z", true, 45000.5 + 1235 * CUneMs},
          Cas{"1899-12-29T06:00:00Z", true, -1.25}}) {
        double v = Iso8601VersDateHeure(c.Texte, c.RetourUtc);
        EXPECT_NEAR(v, c.Attendu, CUneMs / 10) << c.Texte;
    }
    for (const char* t :
         {"2023-02-29", "2023-13-01", "2023-03-15T24:00", "2023-03-15T12:00:00.Z", "2023-03-15 12:00",
          "0000-01-01", "2023-3-15", "2023-03-15T12:00:00+1", "2023-03-15T12:00:00Zx", "abc", ""})
        EXPECT_THROW(Iso8601VersDateHeure(t, true), EConvertError) << t;
    try {
        Iso8601VersDateHeure("hier", false);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'hier' n'est pas une date ISO 8601 valide");
    }
    // Written in local time and read back in local time: the same value, summer and winter.
    for (double v : {45000.5 + 1234 * CUneMs, 45122.75})
        EXPECT_NEAR(Iso8601VersDateHeure(DateHeureVersIso8601(v, false), false), v, CUneMs / 10);
}
