#include "platform/json/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>

using namespace qv::plateforme;

namespace {

std::unique_ptr<TValeurJson> Lire(std::string_view ATexte) {
    std::unique_ptr<TValeurJson> v;
    const TResultatJson r = LireJson(ATexte, v);
    EXPECT_TRUE(r.Reussi) << ATexte << " : " << r.Message;
    return v;
}

} // namespace

TEST(Json, LectureEtEcritureRendentLeMemeTexte) {
    // Order of members, duplicate names and the exact text of numbers survive.
    const char* cas[] = {
        R"({"b":1,"a":[true,false,null],"b":"deux"})",
        R"([-0,1.50,1e300,-12.5E-3,12345678901234567890123])",
        R"({"vide":{},"liste":[],"imbrique":{"x":[{"y":[]}]}})",
        R"("texte")",
        R"(42)",
    };
    for (const char* texte : cas) {
        auto v = Lire(texte);
        ASSERT_TRUE(v);
        EXPECT_EQ(TexteJson(*v), texte);
        EXPECT_EQ(TexteJson(*v->Cloner()), texte);
    }
}

TEST(Json, ObjetLuDonneSesMembresDansLOrdre) {
    auto v = Lire(" \n{\"a\" : 1 , \"b\":\"x\\u00e9\\n\", \"a\":2}\t");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->Type(), TypeValeurJson::Objet);
    const auto& o = static_cast<const TObjetJson&>(*v);
    ASSERT_EQ(o.Nombre(), 3u);
    EXPECT_EQ(o.Nom(0), "a");
    EXPECT_EQ(o.Nom(2), "a");
    ASSERT_NE(o.Trouver("a"), nullptr);
    EXPECT_EQ(static_cast<const TNombreJson*>(o.Trouver("a"))->Texte(), "1");
    EXPECT_EQ(static_cast<const TChaineJson&>(o.Valeur(1)).Valeur(), "x\xC3\xA9\n");
    EXPECT_EQ(o.Trouver("c"), nullptr);
    EXPECT_THROW(o.Nom(3), std::out_of_range);
}

TEST(Json, RetraitDesMembresDUnNom) {
    auto v = Lire(R"({"a":1,"b":2,"a":3,"c":4})");
    ASSERT_TRUE(v);
    auto& o = static_cast<TObjetJson&>(*v);
    EXPECT_EQ(o.Retirer("a"), 2u);
    EXPECT_EQ(o.Retirer("z"), 0u);
    EXPECT_EQ(TexteJson(o), R"({"b":2,"c":4})");
}

TEST(Json, EcritureAvecUnAutreEcrivainDeChaines) {
    auto v = Lire(R"({"a":["x",{"b":"y"}],"n":1.50})");
    ASSERT_TRUE(v);
    std::string s;
    EcrireJson(*v, s, [](std::string_view ATexte, std::string& ASortie) { ASortie += "<" + std::string(ATexte) + ">"; });
    EXPECT_EQ(s, R"({<a>:[<x>,{<b>:<y>}],<n>:1.50})");
}

TEST(Json, TextesRefuses) {
    const std::string cas[] = {
        "",
        "   ",
        "{",
        "{\"a\":1,}",
        "[1 2]",
        "{} {}",
        "{}x",
        std::string("{}\0{}", 5),   // a zero byte does not end the text
        std::string("\"a\0b\"", 5), // nor hide inside a string
        "\"\xC3\x28\"",             // not UTF-8
        "\"\xED\xA0\x80\"",         // an encoded surrogate
        "NaN",
        "01",
        "'a'",
        "{\"a\":1 /* commentaire */}",
    };
    for (const std::string& texte : cas) {
        std::unique_ptr<TValeurJson> v = std::make_unique<TNulJson>();
        const TResultatJson r = LireJson(texte, v);
        EXPECT_FALSE(r.Reussi) << texte;
        EXPECT_FALSE(r.Message.empty()) << texte;
        EXPECT_FALSE(v) << texte;
    }
}

TEST(Json, ImbricationLimitee) {
    const std::string profond = std::string(100000, '[') + std::string(100000, ']');
    std::unique_ptr<TValeurJson> v;
    TResultatJson r = LireJson(profond, v);
    EXPECT_FALSE(r.Reussi);
    EXPECT_FALSE(v);

    const std::string limite = std::string(CProfondeurMaxJson, '[') + std::string(CProfondeurMaxJson, ']');
    EXPECT_TRUE(LireJson(limite, v).Reussi);
    const std::string auDela = "[" + limite + "]";
    EXPECT_FALSE(LireJson(auDela, v).Reussi);
    EXPECT_TRUE(LireJson("[[1]]", v, 2).Reussi);
    EXPECT_FALSE(LireJson("[[[1]]]", v, 2).Reussi);
}

TEST(Json, EcritureDesChaines) {
    struct {
        std::string Valeur;
        std::string Attendu;
    } cas[] = {
        {"a\"b\\c/", R"("a\"b\\c/")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x01\x1F\x7F", 3), R"("\u0001\u001f\u007f")"},
        {std::string("\0", 1), R"("\u0000")"},
        {"\xC2\x85\xC2\xA0", "\"\\u0085\xC2\xA0\""}, // C1 controls escaped, the rest kept
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        {"a\xFF"
         "b\xC3",
         "\"a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\""}, // not UTF-8: U+FFFD
    };
    for (const auto& c : cas)
        EXPECT_EQ(TexteJson(TChaineJson(c.Valeur)), c.Attendu);

    TObjetJson o;
    o.Ajouter("n\"om", std::make_unique<TNombreJson>(int64_t{-7}));
    o.Ajouter("r", std::make_unique<TNombreJson>(0.1));
    o.Ajouter("nul", nullptr);
    EXPECT_EQ(TexteJson(o), R"({"n\"om":-7,"r":0.1,"nul":null})");
}

TEST(Json, NombresConstruits) {
    EXPECT_THROW(TNombreJson(std::nan("")), std::invalid_argument);
    EXPECT_THROW(TNombreJson(1.0 / 0.0), std::invalid_argument);
    const char* refuses[] = {"", "-", "1.", ".5", "+1", "1e", "0x10", "1 ", "00"};
    for (const char* t : refuses)
        EXPECT_THROW(TNombreJson::DepuisTexte(t), std::invalid_argument) << t;
    EXPECT_EQ(TNombreJson::DepuisTexte("-1.25e+3")->Texte(), "-1.25e+3");
}

TEST(Json, ValeursLuesLibereesDansNImporteQuelOrdre) {
    // A document's values share their memory: each must stay whole until it is freed itself,
    // whatever else of the document goes first (sanitizers check the rest).
    const std::string texte = R"({"a":[1,"une chaîne assez longue pour le tas",{"b":null}],"c":true,"a":2.5})";
    {
        auto v = Lire(texte);
        ASSERT_TRUE(v);
        auto& o = static_cast<TObjetJson&>(*v);
        o.Ajouter("d", std::make_unique<TChaineJson>("ajouté après la lecture"));
        EXPECT_EQ(o.Retirer("a"), 2u);
        auto copie = o.Cloner();
        v.reset();
        EXPECT_EQ(TexteJson(*copie), R"({"c":true,"d":"ajouté après la lecture"})");
    }
    {
        // A member kept by a copy after the document is gone, and a document freed by another thread.
        auto v = Lire(texte);
        ASSERT_TRUE(v);
        auto tableau = static_cast<const TObjetJson&>(*v).Valeur(0).Cloner();
        std::thread([d = std::move(v)]() mutable { d.reset(); }).join();
        EXPECT_EQ(TexteJson(*tableau), R"([1,"une chaîne assez longue pour le tas",{"b":null}])");
    }
    // Values made after a refused text come from the heap again.
    std::unique_ptr<TValeurJson> v;
    EXPECT_FALSE(LireJson(R"({"a":[1,2,{"b":"x"})", v).Reussi);
    auto seule = std::make_unique<TNombreJson>(int64_t{7});
    EXPECT_EQ(TexteJson(*seule), "7");
}

TEST(Json, GrandsConteneursLusEnEntier) {
    // Containers are filled when they close: many members, nested, keep their order.
    std::string texte = "[";
    for (int i = 0; i < 5000; ++i)
        texte += std::string(i ? "," : "") + R"({"N":)" + std::to_string(i) + R"(,"L":["élève",)" +
                 std::to_string(i) + R"(],"N":"dernier"})";
    texte += "]";
    auto v = Lire(texte);
    ASSERT_TRUE(v);
    const auto& t = static_cast<const TTableauJson&>(*v);
    ASSERT_EQ(t.Nombre(), 5000u);
    const auto& o = static_cast<const TObjetJson&>(t.Element(4321));
    ASSERT_EQ(o.Nombre(), 3u);
    EXPECT_EQ(o.Nom(1), "L");
    EXPECT_EQ(static_cast<const TNombreJson&>(static_cast<const TTableauJson&>(o.Valeur(1)).Element(1)).Texte(),
              "4321");
    EXPECT_EQ(TexteJson(*v), texte);
}
