#include "CommunProduits/base/EncodageUrl.h"

#include "CommunProduits/base/Exceptions.h"
#include "platform/regex/Regex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

using namespace qv;

TEST(EncodageUrl, EncoderEtDecoderParametre) {
    struct Cas {
        std::string Texte;
        const char* Encode;
    };
    const Cas cas[] = {
        {"a b%c", "a+b%25c"},
        {"", ""},
        {"été €", "%C3%A9t%C3%A9+%E2%82%AC"},
        {"1+1=2", "1%2B1%3D2"}, // "+" escaped, or it would come back as a blank
        {"a&b/c?d#e", "a%26b%2Fc%3Fd%23e"},
        {"<x>\"{|}\\^[]`", "%3Cx%3E%22%7B%7C%7D%5C%5E%5B%5D%60"},
        {"tab\tcr\r\x7F", "tab%09cr%0D%7F"},
        {"-._~!$'()*,;:@", "-._~!$'()*,;:@"},
        {"AZaz09", "AZaz09"},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(EncoderParametreUrl(c.Texte), c.Encode) << c.Texte;
        EXPECT_EQ(DecoderParametreUrl(c.Encode), c.Texte) << c.Encode;
    }
    // A blank written "%20" or "+" reads the same.
    EXPECT_EQ(DecoderParametreUrl("a%20b+c"), "a b c");
}

TEST(EncodageUrl, UrlEntiereEchappeeJusquALaRequete) {
    EXPECT_EQ(EncoderUrlAvecPourcent("/mon dossier/100%/é?q=a b&r=é#f g"),
              "/mon%20dossier/100%25/%C3%A9?q=a b&r=é#f g");
    EXPECT_EQ(EncoderUrlOptions("/a b#c d", 0), "/a%20b#c d");
    EXPECT_EQ(EncoderUrlOptions("50%/a+b=c&d", 0), "50%/a+b=c&d"); // "%" kept without the option
    EXPECT_EQ(EncoderUrlOptions("a/b c", URL_ESCAPE_SEGMENT_ONLY), "a%2Fb%20c");
    EXPECT_EQ(EncoderUrlOptions("é", URL_ESCAPE_AS_UTF8), "%C3%A9");
}

TEST(EncodageUrl, DecodageSequencesMalFormees) {
    struct Cas {
        const char* Texte;
        const char* Decode;
    };
    const Cas cas[] = {
        {"%41%4a%4A", "AJJ"}, // either case
        {"100%", "100%"},     // nothing after "%"
        {"%4", "%4"},         // one digit
        {"%G1%1G", "%G1%1G"}, // not hexadecimal
        {"%%41", "%A"},       // the first "%" stays, the second starts a sequence
        {"%2541", "%41"},     // decoded once only
        {"a+b", "a+b"},       // "+" is not a blank here
        {"%C3%A9", "é"},
        {"%C3", "\xEF\xBF\xBD"}, // a cut UTF-8 sequence
        {"%FF%41", "\xEF\xBF\xBD"
                   "A"}, // a byte that is never UTF-8
        {"%C3%A9%E9", "é\xEF\xBF\xBD"},
        {"é%20", "é "},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(DecoderTexteUrl(c.Texte), c.Decode) << c.Texte;
}

TEST(EncodageUrl, OptionsInconnuesRefusees) {
    EXPECT_THROW(EncoderUrlOptions("a", 0x80000000u), EArgumentException);
    EXPECT_THROW(DecoderUrlOptions("a", URL_ESCAPE_PERCENT), EArgumentException);
    EXPECT_EQ(DecoderUrlOptions("%41", URL_UNESCAPE_AS_UTF8), "A");
}

TEST(EncodageUrl, ExtraireParametreUrl) {
    struct Cas {
        const char* Nom;
        const char* Url;
        bool Decoder;
        const char* Valeur;
        const char* UrlApres;
    };
    const Cas cas[] = {
        {"x", "a?x=1&y=2", false, "1", "a?y=2"},      {"x", "a?y=2&x=1", false, "1", "a?y=2"},
        {"x", "a?x=1#f", false, "1", "a?#f"},         {"x", "a?x=1", false, "1", "a"},
        {"x", "a?y=2&x=1#f", false, "1", "a?y=2&#f"}, {"x", "a?y=2&x=1&z=3", false, "1", "a?y=2&z=3"},
        {"x", "a?x=1#f&z", false, "1", "a?#f&z"}, // a fragment ends the value
        {"x", "a?xx=1&x=2", false, "2", "a?xx=1"},    {"x", "a?X=1", false, "", "a?X=1"}, // exact case
        {"x", "a?y=2", false, "", "a?y=2"},           {"x", "a?x=", false, "", "a"},
        {"x", "a?x=a+b%3D", true, "a b=", "a"},       {"x", "a?x=a+b%3D", false, "a+b%3D", "a"},
        {"x", "a&x=1?x=2", false, "2", "a&x=1"}, // "?" is looked for first
    };
    for (const Cas& c : cas) {
        std::string url = c.Url;
        EXPECT_EQ(ExtraireParametreUrl(c.Nom, url, c.Decoder), c.Valeur) << c.Url;
        EXPECT_EQ(url, c.UrlApres) << c.Url;
    }
}

TEST(EncodageUrl, Barres) {
    EXPECT_EQ(SansBarreFinale("a//"), "a/");
    EXPECT_EQ(SansBarreFinale(""), "");
    EXPECT_EQ(SansBarreInitiale("//a"), "/a");
    EXPECT_EQ(SansBarreInitiale("a"), "a");
    EXPECT_EQ(AvecBarreFinale("a"), "a/");
    EXPECT_EQ(AvecBarreFinale("a/"), "a/");
    EXPECT_EQ(AvecBarreFinale(""), "");
    EXPECT_EQ(UrlSansParametres("/p?a=1?b"), "/p");
    EXPECT_EQ(UrlSansParametres("/p"), "/p");
}

TEST(EncodageUrl, ParametresDUneUrl) {
    using L = std::vector<TypeParametreUrl>;
    struct Cas {
        const char* Url;
        L Attendu;
    };
    const Cas cas[] = {
        {"/p?a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"/p?a=b=c&d=1", {{"a", "b=c"}, {"d", "1"}}}, // a value keeps its "="
        {"/p?a=%20x+y&b", {{"a", "%20x+y"}}},         // not decoded; a name without value is skipped
        {"/p?a=&b=2", {{"b", "2"}}},                  // an empty value is no parameter
        {"/p?a=1&A=2&b=3&a=4", {{"a", "4"}, {"b", "3"}}},
        {"/p", {}},
        {"", {}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TypeParametresUrl::DecoderUrl(c.Url).Liste, c.Attendu) << c.Url;

    TypeParametresUrl p = TypeParametresUrl::DecoderUrl("?Jeton=1&x=2");
    p.Ajouter("/autre?jeton=3&y=4");
    EXPECT_EQ(p.Liste, (L{{"Jeton", "3"}, {"x", "2"}, {"y", "4"}})); // the first name's case stays
    EXPECT_EQ(p.EnChaine(), "?Jeton=3&x=2&y=4");
    EXPECT_EQ(TypeParametresUrl().EnChaine(), "");
}

// Where names and values begin and end: a name runs from "?" or "&" to the first "=" (it may hold
// "&" or "?"), a value from there to the next "&" (it may hold "=", "?" or "#"); bytes that are not
// UTF-8 end both.
TEST(EncodageUrl, LimitesDesNomsEtDesValeurs) {
    using L = std::vector<TypeParametreUrl>;
    struct Cas {
        std::string Url;
        L Attendu;
    };
    const Cas cas[] = {
        {"/p?a&b=1", {{"a&b", "1"}}},
        {"/p?=1&b=2", {{"b", "2"}}},
        {"/p?a=1#frag&b=2", {{"a", "1#frag"}, {"b", "2"}}},
        {"?a=1?b=2", {{"a", "1?b=2"}}},
        {"/p?a=1?b=2&c=3", {{"a", "1?b=2"}, {"c", "3"}}},
        {"x&a=1", {{"a", "1"}}},
        {"/p?a=1&&b=2", {{"a", "1"}, {"&b", "2"}}},
        {"/p?a==&b=1", {{"a", "="}, {"b", "1"}}},
        {"/p?a=1&b", {{"a", "1"}}},
        {"/p??a=1", {{"?a", "1"}}},
        {"&=&a=1", {{"a", "1"}}},
        {"/p?a=1&b=2&a", {{"a", "1"}, {"b", "2"}}},
        {"/p?a=1\n&b=2", {{"a", "1\n"}, {"b", "2"}}},
        {"/p?a", {}},
        {"/p?a=", {}},
        {"/p?&&&", {}},
        {"/p?=", {}},
        {"/p?a=b&c=d=e&f", {{"a", "b"}, {"c", "d=e"}}},
        {"/p?\xc3\xa9=\xc3\xbc&b=3", {{"\xc3\xa9", "\xc3\xbc"}, {"b", "3"}}},
        {"/p?x=\xef\xbf\xbd&y=\xf0\x9f\x98\x80", {{"x", "\xef\xbf\xbd"}, {"y", "\xf0\x9f\x98\x80"}}},
        {"/p?a\xff=1&b=2", {{"b", "2"}}},
        {"/p?a=1\xff" "2&b=3", {{"a", "1"}, {"b", "3"}}},
        {"/p?a=\xff&b=3", {{"b", "3"}}},
        {"/p?x=a\xc0\xaf" "b", {{"x", "a"}}},
        {"/p?x=a\xed\xa0\x80" "b", {{"x", "a"}}},
        {"/p?x=a\xf4\x90\x80\x80", {{"x", "a"}}},
        {"/p?x=a\xc3", {{"x", "a"}}},
        {"/p?x=a\xe2\x82" "A&y=1", {{"x", "a"}, {"y", "1"}}},
        {"/p?\xc3=1&y=2", {{"y", "2"}}},
        {"/p?x=1\xff?y=2", {{"x", "1"}, {"y", "2"}}},
        {std::string("/p?a\0b=1&c=\0", 12), {{std::string("a\0b", 3), "1"}, {"c", std::string("\0", 1)}}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TypeParametresUrl::DecoderUrl(c.Url).Liste, c.Attendu) << c.Url;
}

// The parameters are those the regular expression (\?|\&)([^=]+)\=([^&]+) finds left to right, on
// texts drawn from the characters that matter, bytes that are not UTF-8 included.
TEST(EncodageUrl, ParametresCommeLExpressionReguliere) {
    plateforme::TExpressionReguliere e;
    std::string erreur;
    ASSERT_TRUE(e.Compiler(R"((\?|\&)([^=]+)\=([^&]+))", erreur)) << erreur;
    const std::vector<std::string> morceaux = {"?", "&", "=", "a", "B", "#", "\n", std::string(1, '\0'),
                                               "\xc3\xa9", "\xc3", "\xa9", "\xff", "\xe2\x82", "\xed\xa0\x80",
                                               "\xf0\x9f\x98\x80"};
    std::mt19937 alea(20261217);
    for (int essai = 0; essai < 20000; ++essai) {
        std::string url;
        const int longueur = static_cast<int>(alea() % 14);
        for (int k = 0; k < longueur; ++k)
            url += morceaux[alea() % morceaux.size()];
        std::vector<TypeParametreUrl> attendu;
        const auto correspondances = e.Correspondances(url, 0, erreur);
        ASSERT_TRUE(correspondances) << erreur;
        for (const auto& c : *correspondances)
            attendu.push_back({std::string(c.Groupe(url, 2)), std::string(c.Groupe(url, 3))});
        TypeParametresUrl p;
        p.Ajouter(url);
        // The matches merged by name as Ajouter merges them: each one alone is one parameter.
        TypeParametresUrl q;
        for (const auto& x : attendu)
            q.Ajouter("?" + x.nom + "=" + x.valeur);
        ASSERT_EQ(p.Liste, q.Liste) << testing::PrintToString(url);
    }
}

// Many separators before one "=": one pass over the text, not one per separator.
TEST(EncodageUrl, ParametresEnTempsLineaire) {
    const std::string url = "/page?" + std::string(100000, '&') + "=";
    const std::string complement = "x?" + std::string(100000, '&') + "=1";
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_TRUE(TypeParametresUrl::DecoderUrl(url).Liste.empty());
    TypeParametresUrl p;
    p.Ajouter(url);
    EXPECT_TRUE(p.Liste.empty());
    EXPECT_EQ(ConstruireUrl(url, complement, true, false),
              "/page?" + std::string(100000, '&') + "=1");
    // Linear work takes milliseconds even under the sanitizers; the quadratic walk took seconds
    // for each call.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(3));
}

TEST(EncodageUrl, ConstruireUrl) {
    struct Cas {
        const char* Base;
        const char* Complement;
        bool IgnorerChemin;
        bool SansBarre;
        const char* Attendu;
    };
    const Cas cas[] = {
        {"/app/?a=1", "page?b=2&a=3", false, false, "/app/page?a=3&b=2"},
        {"/app?a=1", "/page", false, false, "/app/page?a=1"},
        {"/app/?a=1", "page?b=2", true, false, "/app/?a=1&b=2"},
        {"/app/?a=1", "page?b=2", true, true, "/app?a=1&b=2"},
        {"/app/", "?b=2", false, true, "/app?b=2"},
        {"/app/", "", false, true, "/app/"}, // no parameter: the final "/" stays
        {"", "page", false, false, "page"},
        {"https://h.fr/base", "sous/page", false, false, "https://h.fr/base/sous/page"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(ConstruireUrl(c.Base, c.Complement, c.IgnorerChemin, c.SansBarre), c.Attendu)
            << c.Base << " + " << c.Complement;
}
