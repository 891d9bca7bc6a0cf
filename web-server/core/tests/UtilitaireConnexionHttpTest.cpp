#include "web-server/core/UtilitaireConnexionHttp.h"

#include "CommunProduits/base/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace qv;

namespace {

using U = TUtilitaireConnexionHttp;

std::vector<uint8_t> Octets(std::string_view s) {
    return {s.begin(), s.end()};
}

// Dates are local: the tests run in a zone an hour east of UTC in winter.
class FuseauParis : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        FAncien = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "Europe/Paris", 1);
        tzset();
    }
    void TearDown() override {
        if (FAncien)
            setenv("TZ", FAncien->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> FAncien;
};

TDateTime Local(int a, int m, int j, int h, int mi, int s) {
    return EncoderDate(a, m, j) + (h * 3600 + mi * 60 + s) / 86400.0;
}

bool MemeSeconde(TDateTime a, TDateTime b) {
    return std::fabs(a - b) * 86400 < 0.001;
}

} // namespace

TEST(UtilitaireConnexionHttp, AbsolutisePath) {
    const std::pair<const char*, const char*> cas[] = {
        {"", ""},
        {".", ""},
        {"..", ""},
        {"C:\\a\\b\\..\\c", "C:\\a\\c"},
        {"C:\\..\\x", "C:\\x"},
        {"C:\\a\\.\\b", "C:\\a\\b"},
        {"C:\\.", "C:\\"},
        {"C:\\", "C:\\"},
        {"C:\\a\\.", "C:\\a"},
        {"C:\\a\\..", "C:\\"},
        {"C:\\a\\..\\..\\..\\b", "C:\\b"},
        {"\\\\srv\\share\\..\\x", "\\\\srv\\x"},
        {"\\\\srv\\share\\..\\..\\x", "\\\\srv\\x"},
        {"\\a\\..\\b", "\\b"},
        {"..\\x", "x"},
        {"a\\b\\..\\c", "a\\c"},
        {"a\\b\\", "a\\b\\"},
    };
    for (const auto& [entree, attendu] : cas)
        EXPECT_EQ(U::AbsolutisePath(entree), attendu) << entree;
}

TEST_F(FuseauParis, DateRfc1123AllerEtRetour) {
    // 08:49:37 UTC is 09:49:37 in Paris in November.
    const TDateTime local = Local(1994, 11, 6, 9, 49, 37) + 0.4 / 86400; // milliseconds dropped
    EXPECT_EQ(U::RFC1123_Date(local), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_TRUE(MemeSeconde(U::RFC1123_StrToDate("Sun, 06 Nov 1994 08:49:37 GMT"), Local(1994, 11, 6, 9, 49, 37)));
    // Summer time: two hours.
    EXPECT_EQ(U::RFC1123_Date(Local(2024, 7, 1, 2, 0, 5)), "Mon, 01 Jul 2024 00:00:05 GMT");
    // The day before in UTC.
    EXPECT_EQ(U::RFC1123_Date(Local(2025, 1, 1, 0, 30, 0)), "Tue, 31 Dec 2024 23:30:00 GMT");
    // Without "GMT" the text is taken as it stands.
    EXPECT_TRUE(MemeSeconde(U::RFC1123_StrToDate("Sun, 06 Nov 1994 08:49:37"), Local(1994, 11, 6, 8, 49, 37)));
}

TEST_F(FuseauParis, DateRfc1123Illisible) {
    // Unreadable time fields count as 0; an impossible date raises.
    EXPECT_TRUE(MemeSeconde(U::RFC1123_StrToDate("Sun, 06 Nov 1994 xx:yy:zz"), Local(1994, 11, 6, 0, 0, 0)));
    for (const char* t : {"", "garbage", "Sun, 31 Feb 1994 08:49:37 GMT", "Sun, 06 nov 1994 08:49:37 GMT",
                          "Sun, 06 anF 1994 08:49:37 GMT", "Sun, 06 Nov 1994 25:49:37 GMT", "Sun, 00 Nov 1994 08:49:37"})
        EXPECT_THROW(U::RFC1123_StrToDate(t), EConvertError) << t;
}

TEST(UtilitaireConnexionHttp, FormatsCompressionAcceptes) {
    struct Cas {
        const char* Entete;
        std::vector<std::pair<std::string, double>> Attendu;
    };
    const Cas cas[] = {
        {"gzip, deflate;q=0.5", {{"gzip", 1}, {"deflate", 0.5}, {"identity", 0.25}}},
        {"*;q=0", {{"*", 0}}},
        {"br", {{"br", 1}, {"identity", 0.5}}},
        {"gzip, deflate", {{"gzip", 1}, {"deflate", 1}, {"identity", 0.5}}},
        {"deflate;q=1, gzip;q=0.5", {{"deflate", 1}, {"gzip", 0.5}, {"identity", 0.25}}},
        {" gzip ; q = 0.2 , br;q=0.8", {{"br", 0.8}, {"gzip", 0.2}, {"identity", 0.1}}},
        {"gzip;q=0, identity;q=0", {{"gzip", 0}, {"identity", 0}}},
        {"gzip;Q=abc", {{"gzip", 1}, {"identity", 0.5}}},           // unreadable weight: 1
        {"gzip;q=0.5;level=1", {{"gzip", 1}, {"identity", 0.5}}},    // three parts: weight ignored
        {"IDENTITY;q=0.3, gzip", {{"gzip", 1}, {"IDENTITY", 0.3}}},
        {"", {{"identity", 0.5}}},
        {"gzip;q=nan", {{"gzip", 1}, {"identity", 0.5}}},
    };
    for (const Cas& c : cas) {
        auto liste = U::GetFormatsCompressionAcceptes(c.Entete);
        ASSERT_EQ(liste->Count(), c.Attendu.size()) << c.Entete;
        for (size_t i = 0; i < c.Attendu.size(); ++i) {
            EXPECT_EQ((*liste)[i].Nom(), c.Attendu[i].first) << c.Entete;
            EXPECT_DOUBLE_EQ((*liste)[i].Poids(), c.Attendu[i].second) << c.Entete;
        }
    }
    auto l = U::GetFormatsCompressionAcceptes("GZip");
    EXPECT_TRUE(l->Contient("gzip"));
    EXPECT_FALSE(l->Contient("deflate"));
}

TEST(UtilitaireConnexionHttp, ParametreHttp) {
    std::string v;
    EXPECT_TRUE(U::ExtraireParametreHttp("a=1&B=2&c", "b", v));
    EXPECT_EQ(v, "2");
    EXPECT_TRUE(U::ExtraireParametreHttp("a=1&B=2&c", "c", v));
    EXPECT_EQ(v, "");
    EXPECT_TRUE(U::ExtraireParametreHttp("x=a%20b=c&x=2", "x", v)); // as written, first one
    EXPECT_EQ(v, "a%20b=c");
    EXPECT_FALSE(U::ExtraireParametreHttp("a=1&B=2&c", "d", v));
    EXPECT_FALSE(U::ExtraireParametreHttp("", "a", v));
    EXPECT_FALSE(U::ExtraireParametreHttp("ab=1", "a", v));
}

TEST(UtilitaireConnexionHttp, ChaineProxy) {
    EXPECT_EQ(U::ExtraireChaineProxy("192.0.2.7", ""), "");
    EXPECT_EQ(U::ExtraireChaineProxy("192.0.2.7", "10.0.0.1"), "192.0.2.7");
    EXPECT_EQ(U::ExtraireChaineProxy("192.0.2.7", "10.0.0.1, 10.0.0.2"), " 10.0.0.2, 192.0.2.7");
    EXPECT_EQ(U::ExtraireChaineProxy("192.0.2.7", "a,b,c"), "b,c, 192.0.2.7");
}

TEST(UtilitaireConnexionHttp, FormulaireMultiPartie) {
    std::string tous;
    for (int i = 0; i < 256; ++i)
        tous += static_cast<char>(i);
    const std::string corps = "--XyZ\r\n"
                              "Content-Disposition: form-data; name=\"fichier2\"; filename=\"autre.txt\"\r\n"
                              "\r\n"
                              "mauvais\r\n"
                              "--XyZ\r\n"
                              "content-disposition: form-data; NAME=\"Fichier\"; filename=\"r\xC3\xA9sum\xC3\xA9.bin\"\r\n"
                              "Content-Type: application/octet-stream\r\n"
                              "\r\n" +
                              tous +
                              "\r\n--XyZ\r\n"
                              "Content-Disposition: form-data; name=\"texte\"\r\n"
                              "\r\n"
                              "valeur\r\n"
                              "--XyZ--\r\n";
    const auto octets = Octets(corps);
    std::string nom;
    std::vector<uint8_t> valeur;
    ASSERT_TRUE(U::ExtraireDonneeFormulaireMultiPartie("fichier", "XyZ", octets, nom, valeur));
    EXPECT_EQ(nom, "r\xC3\xA9sum\xC3\xA9.bin");
    EXPECT_EQ(valeur, Octets(tous));
    ASSERT_TRUE(U::ExtraireDonneeFormulaireMultiPartie("texte", "XyZ", octets, nom, valeur));
    EXPECT_EQ(nom, "");
    EXPECT_EQ(valeur, Octets("valeur"));
    // A longer field name that begins with the one asked does not select its part.
    ASSERT_TRUE(U::ExtraireDonneeFormulaireMultiPartie("fichier2", "XyZ", octets, nom, valeur));
    EXPECT_EQ(valeur, Octets("mauvais"));
    EXPECT_FALSE(U::ExtraireDonneeFormulaireMultiPartie("absent", "XyZ", octets, nom, valeur));
    EXPECT_TRUE(nom.empty());
    EXPECT_TRUE(valeur.empty());
    EXPECT_FALSE(U::ExtraireDonneeFormulaireMultiPartie("texte", "", octets, nom, valeur));
    // Without the closing boundary the value is empty.
    const auto tronque = Octets("--b\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\nabc");
    EXPECT_TRUE(U::ExtraireDonneeFormulaireMultiPartie("x", "b", tronque, nom, valeur));
    EXPECT_TRUE(valeur.empty());
}

TEST(UtilitaireConnexionHttp, TextesDesStatuts) {
    EXPECT_EQ(U::DescriptionStatut(404), "Not Found");
    EXPECT_EQ(U::MessageStatut(404),
              "The server has not found anything matching the requested address (URI) ( not found ).");
    EXPECT_EQ(U::DescriptionStatut(416), "Requested range unsatifiable");
    EXPECT_EQ(U::DescriptionStatut(304), "Not Modified");
    EXPECT_EQ(U::MessageStatut(304), "");
    EXPECT_EQ(U::DescriptionStatut(422), "Unprocessable Entity");
    EXPECT_EQ(U::MessageStatut(422), "");
    EXPECT_EQ(U::MessageStatut(306), "Switch Proxy");
    for (uint16_t sansEntree : {402, 408, 410, 502, 0, 999}) {
        EXPECT_EQ(U::DescriptionStatut(sansEntree), "") << sansEntree;
        EXPECT_EQ(U::MessageStatut(sansEntree), "") << sansEntree;
    }
    for (uint16_t sansMessage : {100, 101, 200, 201, 202, 203, 204, 205, 206, 304}) {
        EXPECT_NE(U::DescriptionStatut(sansMessage), "") << sansMessage;
        EXPECT_EQ(U::MessageStatut(sansMessage), "") << sansMessage;
    }
}
