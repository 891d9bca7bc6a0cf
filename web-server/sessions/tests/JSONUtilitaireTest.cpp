#include "web-server/sessions/JSONUtilitaire.h"

#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Reels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

using namespace qv;
using U = TJSONUtilitaire;

namespace {

std::unique_ptr<TObjetJson> Lire(std::string_view ATexte) {
    auto o = U::Parse(ATexte);
    EXPECT_TRUE(o) << ATexte;
    return o;
}

std::string Texte(const std::unique_ptr<TObjetJson>& AObjet) {
    return U::ToStr(AObjet.get());
}

class TUtilitaireBareme : public TJSONUtilitaireProduit {
public:
    TypeNote BaremeParDefaut() override { return 20; }
};

} // namespace

TEST(JSONUtilitaire, CheminsEnEcriture) {
    auto o = std::make_unique<TObjetJson>();
    TObjetJson* b = U::SetString(o.get(), "a.b.c", "x");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Texte(o), R"({"a":{"b":{"c":"x"}}})");
    EXPECT_EQ(b, U::GetObjet(o.get(), "a.b"));
    U::SetInteger(o.get(), "a.b.d", 1);
    EXPECT_EQ(Texte(o), R"({"a":{"b":{"c":"x","d":1}}})") << "existing objects are descended into";
    EXPECT_EQ(U::SetInteger(o.get(), "a", 5), o.get());
    EXPECT_EQ(Texte(o), R"({"a":5})") << "the whole subtree replaced";
    U::SetBoolean(o.get(), " \t a.x\r\n", true);
    EXPECT_EQ(Texte(o), R"({"a":{"x":true}})") << "a number on the way is replaced by an object";

    auto p = Lire(R"({"a":1,"b":2})");
    U::SetInteger(p.get(), "a", 3);
    EXPECT_EQ(Texte(p), R"({"b":2,"a":3})") << "a replaced member moves to the end";

    EXPECT_EQ(U::SetInteger(p.get(), " \t", 1), nullptr);
    EXPECT_EQ(U::SetInteger(nullptr, "a", 1), nullptr);
    EXPECT_EQ(U::AddPair(p.get(), "c", nullptr), nullptr);
    EXPECT_EQ(Texte(p), R"({"b":2,"a":3})");
}

TEST(JSONUtilitaire, CheminsEnLecture) {
    auto o = Lire(R"({"a":{"b":{"c":7}," d":1},"n":3})");
    int32_t v;
    EXPECT_TRUE(U::GetInteger(o.get(), "a.b.c", v));
    EXPECT_EQ(v, 7);
    EXPECT_FALSE(U::GetInteger(o.get(), "a.x.c", v));
    EXPECT_FALSE(U::GetInteger(o.get(), "n.c", v)) << "n is no object";
    EXPECT_TRUE(U::GetInteger(o.get(), "a. d", v)) << "no trimming on reading";
    EXPECT_FALSE(U::GetInteger(o.get(), " n", v));
    EXPECT_FALSE(U::GetInteger(nullptr, "n", v));
    EXPECT_EQ(U::GetObjet(o.get(), "n"), nullptr);
    TObjetJson* x = nullptr;
    EXPECT_TRUE(U::GetObjet(o.get(), "a", x));
    EXPECT_EQ(x, U::GetObjet(o.get(), "a"));
}

TEST(JSONUtilitaire, TexteCompactEnAscii) {
    auto o = std::make_unique<TObjetJson>();
    U::SetString(o.get(), "s", "\"\\/\b\t\f\x01\x7F" "é€😀");
    U::SetString(o.get(), "l", "a\r\nb\rc\nd");
    U::SetString(o.get(), "bad", "\xFF" "x");
    U::SetString(o.get(), "é", "");
    EXPECT_EQ(Texte(o), R"({"s":"\"\\/\b\t\f\u0001)"
                        "\x7F"
                        R"(\u00E9\u20AC\uD83D\uDE00","l":"a\nb\nc\nd","bad":"\uFFFDx","\u00E9":""})");
    EXPECT_EQ(U::ToStr(nullptr), "");
    // Numbers read from outside keep their text.
    auto lu = Lire(R"({"n":[1.50,-0,1e300,12]})");
    EXPECT_EQ(Texte(lu), R"({"n":[1.50,-0,1e300,12]})");
}

TEST(JSONUtilitaire, Analyse) {
    EXPECT_EQ(U::Parse("[1,2]"), nullptr);
    auto v = U::ParseToTJSONValue("[1,2]");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Type(), TypeValeurJson::Tableau);
    for (const char* mauvais : {"", "{", "{\"a\":}", "{} x", "\"\xFF\"", "nul"}) {
        EXPECT_EQ(U::Parse(mauvais), nullptr) << mauvais;
        EXPECT_EQ(U::ParseToTJSONValue(mauvais), nullptr) << mauvais;
    }
    EXPECT_EQ(U::ParseToTJSONValue(std::string(100000, '[') + std::string(100000, ']')), nullptr)
        << "nesting is capped";
}

TEST(JSONUtilitaire, Chaines) {
    auto o = std::make_unique<TObjetJson>();
    U::SetString(o.get(), "t", "a\r\nb");
    EXPECT_EQ(Texte(o), R"({"t":"a\nb"})");
    std::string s;
    EXPECT_TRUE(U::GetString(o.get(), "t", s, 0));
    EXPECT_EQ(s, "a\r\nb");
    EXPECT_TRUE(U::GetStringNative(o.get(), "t", s));
    EXPECT_EQ(s, "a\nb");

    auto lu = Lire(R"({"t":"ab\r\ncd","n":7,"u":"\u00e9\ud83d\ude00x"})");
    EXPECT_TRUE(U::GetString(lu.get(), "t", s, 3));
    EXPECT_EQ(s, "ab\r\n") << "CR LF counts as one";
    EXPECT_TRUE(U::GetString(lu.get(), "u", s, 2));
    EXPECT_EQ(s, "é") << "a character of two UTF-16 units is not split";
    EXPECT_TRUE(U::GetString(lu.get(), "u", s, 3));
    EXPECT_EQ(s, "é😀");
    EXPECT_FALSE(U::GetString(lu.get(), "n", s, 0)) << "a number is no string";
    EXPECT_EQ(s, "");
    EXPECT_FALSE(U::GetStringNative(lu.get(), "x", s));

    auto longue = std::make_unique<TObjetJson>();
    U::SetString(longue.get(), "t", std::string(12000, 'x'));
    EXPECT_TRUE(U::GetString(longue.get(), "t", s, CTailleMaxDefautJSON));
    EXPECT_EQ(s.size(), 10000u);
    EXPECT_TRUE(U::GetString(longue.get(), "t", s, 0));
    EXPECT_EQ(s.size(), 12000u);

    auto e = Lire(R"({"L":"lib","G":4,"E":3})");
    uint32_t g;
    EXPECT_TRUE(U::GetLibelle(e.get(), s, -1));
    EXPECT_EQ(s, "lib");
    EXPECT_TRUE(U::GetGenre(e.get(), g));
    EXPECT_EQ(g, 4u);
}

TEST(JSONUtilitaire, LectureDesNombres) {
    struct TCas {
        const char* Json;
        bool Entier;
        int32_t ValeurEntier;
        bool Cardinal;
        uint32_t ValeurCardinal;
        bool Int64;
        bool Reel;
        double ValeurReel;
    };
    const TCas cas[] = {
        {R"({"v":1.5})", false, 0, false, 0, false, true, 1.5},
        {R"({"v":"7"})", false, 0, false, 0, false, false, 0},
        {R"({"v":3000000000})", false, 0, true, 3000000000u, true, true, 3e9},
        {R"({"v":-1})", true, -1, false, 0, true, true, -1},
        {R"({"v":4294967297})", false, 0, true, 1, true, true, 4294967297.0},
        {R"({"v":1E2})", false, 0, false, 0, false, true, 100},
        {R"({"v":true})", false, 0, false, 0, false, false, 0},
        {R"({"v":99999999999999999999})", false, 0, false, 0, false, true, 1e20},
        {R"({})", false, 0, false, 0, false, false, 0},
    };
    for (const TCas& c : cas) {
        auto o = Lire(c.Json);
        int32_t i = 5;
        uint32_t u = 5;
        int64_t l = 5;
        double d = 5;
        EXPECT_EQ(U::GetInteger(o.get(), "v", i), c.Entier) << c.Json;
        EXPECT_EQ(i, c.ValeurEntier) << c.Json;
        EXPECT_EQ(U::GetCardinal(o.get(), "v", u), c.Cardinal) << c.Json;
        EXPECT_EQ(u, c.ValeurCardinal) << c.Json;
        EXPECT_EQ(U::GetInt64(o.get(), "v", l), c.Int64) << c.Json;
        EXPECT_EQ(U::GetDouble(o.get(), "v", d), c.Reel) << c.Json;
        EXPECT_DOUBLE_EQ(d, c.ValeurReel) << c.Json;
    }
}

TEST(JSONUtilitaire, EcritureDesNombres) {
    struct TCas {
        double Valeur;
        const char* Json;
    };
    const TCas cas[] = {
        {2, R"({"d":2.0})"},       {0.5, R"({"d":0.5})"},          {1e20, R"({"d":1E20})"},
        {-12.25, R"({"d":-12.25})"}, {1e-7, R"({"d":1E-7})"},      {0.1 + 0.2, R"({"d":0.3})"},
        {0, R"({"d":0.0})"},       {123456789012345678.0, R"({"d":1.23456789012346E17})"},
    };
    for (const TCas& c : cas) {
        auto o = std::make_unique<TObjetJson>();
        EXPECT_EQ(U::SetDouble(o.get(), "d", c.Valeur), o.get());
        EXPECT_EQ(Texte(o), c.Json);
        double relu;
        EXPECT_TRUE(U::GetDouble(o.get(), "d", relu)) << c.Json;
    }
    auto o = Lire(R"({"a":1})");
    EXPECT_EQ(U::SetDouble(o.get(), "a", std::numeric_limits<double>::quiet_NaN()), nullptr);
    EXPECT_EQ(U::SetDouble(o.get(), "b", -std::numeric_limits<double>::infinity()), nullptr);
    U::SetInteger(o.get(), "i", -7);
    U::SetCardinal(o.get(), "c", 4294967295u);
    U::SetInt64(o.get(), "l", INT64_MIN);
    EXPECT_EQ(Texte(o), R"({"a":1,"i":-7,"c":4294967295,"l":-9223372036854775808})");

    auto duree = std::make_unique<TObjetJson>();
    U::SetDuree(duree.get(), "sans", CSansDuree);
    U::SetDuree(duree.get(), "inf", std::numeric_limits<double>::infinity());
    U::SetDuree(duree.get(), "moins", -std::numeric_limits<double>::infinity());
    U::SetDuree(duree.get(), "autreNaN", BitsVersReel(0x7ff8000000000001ull));
    U::SetDuree(duree.get(), "d", 1.25);
    EXPECT_EQ(Texte(duree), R"({"sans":0.0,"inf":0.0,"d":1.25})");
    double d;
    EXPECT_TRUE(U::GetDuree(duree.get(), "d", d));
    EXPECT_EQ(d, 1.25);
}

TEST(JSONUtilitaire, BooleensEtCouleurs) {
    auto o = Lire(R"({"v":true,"f":false,"n":1,"s":"true","c":"#F00","x":"nimporte"})");
    bool b = true;
    EXPECT_TRUE(U::GetBoolean(o.get(), "v", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(U::GetBoolean(o.get(), "f", b));
    EXPECT_FALSE(b);
    b = true;
    EXPECT_FALSE(U::GetBoolean(o.get(), "n", b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(U::GetBoolean(o.get(), "s"));
    EXPECT_TRUE(U::GetBoolean(o.get(), "v"));
    TCouleur c = 0;
    EXPECT_TRUE(U::GetColor(o.get(), "c", c));
    EXPECT_EQ(c, CouleurRVB(255, 0, 0));
    EXPECT_TRUE(U::GetColor(o.get(), "x", c));
    EXPECT_EQ(c, clWhite);
    EXPECT_FALSE(U::GetColor(o.get(), "n", c));
    auto w = std::make_unique<TObjetJson>();
    U::SetColor(w.get(), "c", CouleurRVB(0, 128, 255));
    U::SetBoolean(w.get(), "b", false);
    EXPECT_EQ(Texte(w), R"({"c":"#0080FF","b":false})");
}

TEST(JSONUtilitaire, ObjetsEtTableaux) {
    EXPECT_EQ(U::ToStr(U::CreerObjet(3, "lib", 2).get()), R"({"G":3,"L":"lib","P":2})");
    EXPECT_EQ(U::ToStr(U::CreerObjet(-1, "", -1).get()), R"({})");
    auto o = std::make_unique<TObjetJson>();
    TObjetJson* e = U::SetObjet(o.get(), "x.e", 0, "");
    ASSERT_NE(e, nullptr);
    U::SetInteger(e, "k", 1);
    TTableauJson* t = U::CreerTableau(o.get(), "t");
    U::AddElement(t, std::make_unique<TNombreJson>(int64_t{4}));
    U::AddElement(t, U::CreerObjet(1, "", -1));
    U::AddElement(t, std::make_unique<TChaineJson>("s"));
    U::AddElement(t, std::make_unique<TNombreJson>(2.5));
    U::AddElement(t, U::CreerObjet(2, "", -1));
    U::AddElement(t, nullptr);
    EXPECT_EQ(U::AddElement(nullptr, std::make_unique<TChaineJson>("s")), nullptr);
    EXPECT_EQ(Texte(o), R"({"x":{"e":{"G":0,"k":1}},"t":[4,{"G":1},"s",2.5,{"G":2}]})");
    EXPECT_EQ(U::GetTableau(o.get(), "t"), t);
    EXPECT_EQ(U::GetTableau(o.get(), "x"), nullptr);
    const TJSONHttpObjectDynArray objets = U::GetItemsObject(t);
    ASSERT_EQ(objets.size(), 2u);
    EXPECT_EQ(U::ToStr(objets[1]), R"({"G":2})");
    EXPECT_TRUE(U::GetItemsObject(nullptr).empty());
    EXPECT_EQ(U::GetTableauListeInteger(t).EnTableau(), (std::vector<int32_t>{4, 0}));
    TypeListe<int32_t> l;
    EXPECT_FALSE(U::GetTableauListeInteger(o.get(), "x", l));
    EXPECT_TRUE(U::GetTableauListeInteger(o.get(), "t", l));
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(U::GetTableauListeString(t).EnTableau(), (std::vector<std::string>{"s"}));

    EXPECT_EQ(U::AjouterTableau(o.get(), "y", nullptr), o.get());
    TObjetJson* porteur = U::AjouterTableau(o.get(), "z.w", std::make_unique<TTableauJson>());
    EXPECT_EQ(porteur, U::GetObjet(o.get(), "z"));
    auto seul = std::make_unique<TObjetJson>();
    TObjetJson* brut = seul.get();
    EXPECT_EQ(U::AjouterObjet(o.get(), "s", std::move(seul)), brut);
    EXPECT_EQ(U::AjouterObjet(nullptr, "s", std::make_unique<TObjetJson>()), nullptr);
}

TEST(JSONUtilitaire, ValeursTypees) {
    auto o = std::make_unique<TObjetJson>();
    EXPECT_EQ(U::SetDateTime(o.get(), "zero", 0, true), o.get());
    U::SetDateTime(o.get(), "dh", EncoderDate(2024, 12, 25) + 8.5 / 24, true);
    U::SetDateTime(o.get(), "d", EncoderDate(2024, 12, 25), true);
    U::SetTime(o.get(), "h", 0.75);
    U::SetDomaineCycle(o.get(), "dom", TypeNumerosCycles{1, 2, 3, 5});
    U::SetEnsembleNombre(o.get(), "en", TypeEnsemble<int32_t>::CreerDepuisValeurs({-1, 0, 1, 5, 6}));
    U::SetEnsembleNombre(o.get(), "ec", TypeEnsemble<uint32_t>::CreerDepuisValeurs({9u}));
    U::SetEnsembleCardinalEnDomaine(o.get(), "ed", TypeEnsemble<uint32_t>::CreerDepuisValeurs({1u, 2u, 3u}));
    U::SetArrondi(o.get(), "a", DemiPointLePlusProche);
    U::SetHtml(o.get(), "html", "<b>x</b>");
    U::SetHtmlSafe(o.get(), "safe", "<i>");
    U::SetStringBrute(o.get(), "brut", "a\r\nb");
    o->Ajouter("vide", U::CreerVariable(TypeHttpCategorie, std::unique_ptr<TValeurJson>()));
    EXPECT_EQ(Texte(o), R"({"dh":{"_T":7,"V":"25/12/2024 08:30:00"},"d":{"_T":7,"V":"25/12/2024"},)"
                        R"("h":{"_T":7,"V":"30/12/1899 18:00:00"},"dom":{"_T":8,"V":"[1..3,5]"},)"
                        R"("en":{"_T":26,"V":"[-1..1,5,6]"},"ec":{"_T":26,"V":"[9]"},"ed":{"_T":11,"V":"[1..3]"},)"
                        R"("a":{"_T":14,"V":"7"},"html":{"_T":21,"V":"<b>x</b>"},"safe":{"_T":27,"V":"<i>"},)"
                        R"("brut":{"_T":23,"V":"a\r\nb"},"vide":{"_T":0}})");

    TDateTime dt;
    EXPECT_TRUE(U::GetDateTime(o.get(), "dh", dt, true));
    EXPECT_DOUBLE_EQ(dt, EncoderDate(2024, 12, 25) + 8.5 / 24);
    EXPECT_TRUE(U::GetDateTime(o.get(), "dh", dt, false));
    EXPECT_DOUBLE_EQ(dt, EncoderDate(2024, 12, 25));
    EXPECT_FALSE(U::GetDateTime(o.get(), "dom", dt, false)) << "another code";
    TypeDomaine dom;
    EXPECT_TRUE(U::GetDomaineCycle(o.get(), "dom", dom));
    EXPECT_EQ(dom, TypeDomaine(TypeNumerosCycles{1, 2, 3, 5}));
    TypeEnsemble<int32_t> en;
    EXPECT_TRUE(U::GetEnsembleNombre(o.get(), "en", en));
    EXPECT_EQ(en.EnTableau(), (std::vector<int32_t>{-1, 0, 1, 5, 6}));
    EXPECT_FALSE(U::GetEnsembleNombre(o.get(), "ed", en));
    EXPECT_EQ(en.Count(), 0);
    std::string s;
    EXPECT_TRUE(U::GetStringBrute(o.get(), "brut", s));
    EXPECT_EQ(s, "a\r\nb");
    EXPECT_TRUE(U::GetStringBrute(o.get(), "html", s)) << "an object, but not a typed value 23";
    EXPECT_EQ(s, "");
    EXPECT_FALSE(U::GetStringBrute(o.get(), "rien", s));
    TValeurJson* v;
    EXPECT_FALSE(U::GetVariable(o.get(), "vide", TypeHttpCategorie, v)) << "no V";
}

TEST(JSONUtilitaire, ReconnaissanceDesValeursTypees) {
    struct TCas {
        const char* Json;
        bool Type;
        bool Variable;
        const char* Texte;
    };
    const TCas cas[] = {
        {R"({"_T":23,"V":"x"})", true, true, "x"},
        {R"({"_T":23,"V":12.50})", true, true, "12.50"},
        {R"({"_T":23,"V":[1]})", true, false, ""},
        {R"({"_T":28,"V":"x"})", false, false, ""},
        {R"({"_T":279,"V":"x"})", false, false, ""},
        {R"({"_T":21,"V":"x"})", true, false, ""},
        {R"({"_T":"23","V":"x"})", false, false, ""},
        {R"({"_T":-1,"V":"x"})", false, false, ""},
        {R"({"V":"x"})", false, false, ""},
    };
    for (const TCas& c : cas) {
        auto o = Lire(c.Json);
        TypeHttpVariable t;
        EXPECT_EQ(U::GetTypeVariable(o.get(), t), c.Type) << c.Json;
        std::string s = "avant";
        EXPECT_EQ(U::GetVariable(o.get(), "", TypeHttpChaineBrute, s), c.Variable) << c.Json;
        EXPECT_EQ(s, c.Texte) << c.Json;
    }
    TypeHttpVariable t;
    EXPECT_FALSE(U::GetTypeVariable(nullptr, t));
    EXPECT_EQ(U::GetValueVariable(nullptr), nullptr);
}

TEST(JSONUtilitaire, ListesDElements) {
    auto o = std::make_unique<TObjetJson>();
    TTableauJson* l = U::CreerListeElements(o.get(), "liste");
    U::AddElement(l, U::CreerObjet(1, "a", 0));
    TObjetJson* e = U::SetElement(o.get(), "un", U::CreerObjet(2, "", -1));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(U::SetElement(o.get(), "nul", nullptr), nullptr);
    EXPECT_EQ(Texte(o), R"({"liste":{"_T":24,"V":[{"G":1,"L":"a","P":0}]},"un":{"_T":24,"V":{"G":2}}})");
    TTableauJson* lu = nullptr;
    EXPECT_TRUE(U::GetListeElements(o.get(), "liste", lu));
    EXPECT_EQ(lu, l);
    EXPECT_FALSE(U::GetListeElements(o.get(), "rien", lu));
    EXPECT_EQ(lu, nullptr);
    U::SetInteger(o.get(), "n", 1);
    EXPECT_TRUE(U::GetListeElements(o.get(), "n", lu)) << "a member exists";
    EXPECT_EQ(lu, nullptr);
    EXPECT_THROW(U::GetListeElements(o.get(), "un", lu), EInvalidCast);
    TValeurJson* v;
    EXPECT_TRUE(U::GetVariable(o.get(), "un", TypeHttpElement, v));
    EXPECT_EQ(v, e);
}

TEST(JSONUtilitaire, EtatDesNoeuds) {
    struct TCas {
        const char* Json;
        TypeXmlEtatNoeud Etat;
    };
    const TCas cas[] = {
        {R"({"E":2})", XmlEtatNoeud_Modification}, {R"({"E":4})", XmlEtatNoeud_FilsModification},
        {R"({"E":5})", XmlEtatNoeud_Aucun},        {R"({"E":"2"})", XmlEtatNoeud_Aucun},
        {R"({})", XmlEtatNoeud_Aucun},             {R"({"E":4294967299})", XmlEtatNoeud_Suppression},
    };
    for (const TCas& c : cas) {
        auto o = Lire(c.Json);
        TypeXmlEtatNoeud etat = XmlEtatNoeud_Creation;
        EXPECT_TRUE(U::GetEtat(o.get(), etat));
        EXPECT_EQ(etat, c.Etat) << c.Json;
    }
}

TEST(JSONUtilitaire, NotesEtFichiers) {
    TUtilitaireBareme u;
    auto o = std::make_unique<TObjetJson>();
    u.SetNote(o.get(), "n", 12.5, 0);
    u.SetNote(o.get(), "s", BitsVersReel(0x7ff8000000000012ull), 0);
    u.SetNote(o.get(), "b", BitsVersReel(0x7ff8000000000012ull), 10);
    TJSONUtilitaireProduit p;
    p.SetNote(o.get(), "z", BitsVersReel(0x7ff8000000000012ull), 0);
    p.SetNote(o.get(), "a", BitsVersReel(0xfff8000000000011ull), 0);
    EXPECT_EQ(Texte(o), R"({"n":{"_T":10,"V":"12,5"},"s":{"_T":10,"V":"|8|20"},"b":{"_T":10,"V":"|8|10"},)"
                        R"("z":{"_T":10,"V":"|8"},"a":{"_T":10,"V":"|1"}})");

    TTableauJson fichiers;
    EXPECT_EQ(U::ToStr(TJSONUtilitaireProduit::CreerFichierBase64("QUJD", &fichiers).get()), R"({"_T":25,"V":0})");
    EXPECT_EQ(U::ToStr(TJSONUtilitaireProduit::CreerFichierBase64("REVG", &fichiers).get()), R"({"_T":25,"V":1})");
    EXPECT_EQ(U::ToStr(&fichiers), R"(["QUJD","REVG"])");
    EXPECT_EQ(TJSONUtilitaireProduit::CreerFichierBase64("QUJD", nullptr), nullptr);
}

TEST(JSONUtilitaire, FichierJSON) {
    const std::filesystem::path racine =
        std::filesystem::temp_directory_path() / ("json_utilitaire_" + std::to_string(getpid()));
    std::filesystem::remove_all(racine);
    auto o = std::make_unique<TObjetJson>();
    U::SetString(o.get(), "é", "ü");
    const std::string dossier = (racine / "a" / "b").string() + "/";
    ASSERT_TRUE(U::CreerFichierJSON(o.get(), dossier, "requete"));
    std::ifstream f(dossier + "requete.json", std::ios::binary);
    std::stringstream contenu;
    contenu << f.rdbuf();
    EXPECT_EQ(contenu.str(), R"({"\u00E9":"\u00FC"})");
    EXPECT_FALSE(U::CreerFichierJSON(nullptr, dossier, "x"));
    EXPECT_FALSE(TJSONUtilitaireProduit::CreerFichierJSONStockageDefaut(o.get(), "x"))
        << "no special-folders service registered";
    // A file standing where the folder should be.
    std::ofstream(racine / "fichier") << "x";
    EXPECT_FALSE(U::CreerFichierJSON(o.get(), (racine / "fichier" / "sous").string() + "/", "x"));
    std::filesystem::remove_all(racine);
}
