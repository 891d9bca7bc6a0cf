#include "web-server/sessions/JSONUtilitaireXi.h"

#include "CommunProduits/data/IndexXi.h"
#include "CommunProduits/data/XiClientServeur.h"

#include <gtest/gtest.h>

using namespace qv;

namespace essai_json_xi {

struct TSalle {
    uint32_t Ident = 0;
    std::string Nom;
};
QV_CHAMPS(TSalle, QV_CHAMP(Ident), QV_CHAMP(Nom));

struct TNote {
    std::string Nom;
};
QV_CHAMPS(TNote, QV_CHAMP(Nom));

template <class T> class TXiEssai : public TXiClientServeur_ {
public:
    TXiEssai() : TXiClientServeur_(DescripteurArticle<T>()) {}
};

} // namespace essai_json_xi

using namespace essai_json_xi;

namespace {

// Labels of the table: "salle <number>".
class TJSONSalles : public TJSONUtilitaireXi {
public:
    using TJSONUtilitaireXi::TJSONUtilitaireXi;
    std::string StrLibelle(uint32_t ANumero) override { return "salle " + std::to_string(ANumero); }
};

// Salles "b", "a", "c" by creation, then "b" deleted and "d" created: numbers and Idents differ.
class JSONUtilitaireXi : public ::testing::Test {
protected:
    JSONUtilitaireXi() {
        for (const char* nom : {"b", "a", "c"}) {
            TSalle s{0, nom};
            Xi->Creer(&s);
        }
        Xi->Supprimer(1);
        TSalle d{0, "d"};
        NumeroD = Xi->Creer(&d);
        Index = TIndexComparaison_::Create(Xi.Get(), Xi->CreerComparateurChamps({"Nom"}), ModeIndexDeclare(true));
        Mapper.SetSerialisationDonneesAjax(&Serialisation);
        Mapper.SetGenreTable(12);
    }

    std::string N(const std::unique_ptr<TObjetJson>& AObjet) {
        std::string n;
        TJSONUtilitaire::GetStringNative(AObjet.get(), "N", n);
        return n;
    }

    TRef<TXiEssai<TSalle>> Xi = Creer<TXiEssai<TSalle>>();
    TIndexComparaison_* Index = nullptr;
    uint32_t NumeroD = 0;
    TSerialisationDonneesAjax Serialisation;
    TJSONSalles Mapper{Xi.Get(), nullptr};
};

TRef<IChiffreurNumeroArticle> Chiffreur(uint8_t AOctet) {
    return Creer<TChiffreurNumeroArticle_>(Creer<TFournisseurCleExplicite>(std::vector<uint8_t>(16, AOctet),
                                                                           std::vector<uint8_t>(16, 2)));
}

} // namespace

TEST_F(JSONUtilitaireXi, ElementSansChiffreur) {
    const uint32_t ident = Xi->GetIdent(NumeroD);
    ASSERT_NE(ident, NumeroD) << "the fixture must tell numbers from Idents";
    struct TCas {
        uint32_t Numero;
        const char* Libelle;
        int32_t Genre, Position;
        bool AvecLibelle;
        std::string Json;
    };
    const std::string nd = std::to_string(NumeroD);
    const TCas cas[] = {
        {NumeroD, "", 3, 5, true, R"({"L":"salle )" + nd + R"(","N":"12#4","G":3,"P":5})"},
        {NumeroD, "x", -1, -1, true, R"({"L":"x","N":"12#4"})"},
        {NumeroD, "x", 0, 0, false, R"({"N":"12#4","G":0,"P":0})"},
        {0, "", -1, -1, false, R"({"N":"0"})"},
        {99, "", -1, -1, false, R"({"N":"0"})"},
        {NumeroD, "", -1, CPositionDansIndex, false, R"({"N":"12#4"})"},
    };
    for (const TCas& c : cas)
        EXPECT_EQ(TJSONUtilitaire::ToStr(Mapper.ArticleToJSON(c.Numero, c.Libelle, c.Genre, c.Position, c.AvecLibelle).get()),
                  c.Json);
    TypeElementJSON e = TypeElementJSON::Create(NumeroD, 12);
    e.SetLibelle("é").SetGenre(1).SetPosition(2);
    EXPECT_EQ(TJSONUtilitaire::ToStr(Mapper.ArticleToJSON(e, true).get()), R"({"L":"\u00E9","N":"12#4","G":1,"P":2})");
}

TEST_F(JSONUtilitaireXi, PositionDansLIndex) {
    TJSONSalles avecIndex(Xi.Get(), Index);
    // Order by name: a, c, d.
    EXPECT_EQ(TJSONUtilitaire::ToStr(avecIndex.ArticleToJSON(NumeroD, "", -1, CPositionDansIndex, false).get()),
              R"({"N":"0#4","P":3})");
    EXPECT_EQ(TJSONUtilitaire::ToStr(avecIndex.ArticleToJSON(2, "", -1, CPositionDansIndex, false).get()),
              R"({"N":"0#2","P":1})");
    EXPECT_EQ(TJSONUtilitaire::ToStr(avecIndex.ArticleToJSON(50, "", -1, CPositionDansIndex, false).get()),
              R"({"N":"0","P":0})")
        << "an absent article has rank 0";
}

TEST_F(JSONUtilitaireXi, LectureDesNumeros) {
    struct TCas {
        const char* Json;
        int32_t GenreMapper;
        bool Reussi;
        uint32_t Numero; // 0: none; 1000: NumeroD
    };
    const TCas cas[] = {
        {R"({"N":"12#4"})", 12, true, 1000},
        {R"({"N":"7#4"})", 12, false, 1000},
        {R"({"N":"7#4"})", 0, true, 1000},
        {R"({"N":"x#4"})", 12, false, 1000},
        {R"({"N":"4"})", 12, true, 1000},
        {R"({"N":"0"})", 12, false, 0},
        {R"({"N":"12#1"})", 12, false, 0},
        {R"({"N":4})", 12, false, 0},
        {R"({"N":"12#4#5"})", 12, false, 0},
        {R"({"N":"12#"})", 12, false, 0},
        {R"({"N":"abc"})", 12, false, 0},
        {R"({})", 12, false, 0},
    };
    for (const TCas& c : cas) {
        Mapper.SetGenreTable(c.GenreMapper);
        auto o = TJSONUtilitaire::Parse(c.Json);
        uint32_t numero = 77;
        EXPECT_EQ(Mapper.GetNumeroJSON(o.get(), numero), c.Reussi) << c.Json;
        EXPECT_EQ(numero, c.Numero == 1000 ? NumeroD : c.Numero) << c.Json;
    }
    uint32_t numero = 77;
    EXPECT_FALSE(Mapper.GetNumeroJSON(nullptr, numero));
    EXPECT_EQ(numero, 0u);
    Mapper.SetGenreTable(12);
    auto parent = TJSONUtilitaire::Parse(R"({"a":{"b":{"N":"12#4"}}})");
    EXPECT_TRUE(Mapper.GetNumeroJSON(parent.get(), "a.b", numero));
    EXPECT_EQ(numero, NumeroD);
    EXPECT_FALSE(Mapper.GetNumeroJSON(parent.get(), "a.c", numero));
}

TEST_F(JSONUtilitaireXi, AvecChiffreur) {
    Serialisation.SetChiffreurNumeroArticle(Chiffreur(1));
    auto o = Mapper.ArticleToJSON(NumeroD, "", -1, -1, false);
    const std::string n = N(o);
    ASSERT_EQ(n.rfind("12#", 0), 0u) << n;
    EXPECT_NE(n, "12#4");
    EXPECT_EQ(n.substr(3), Serialisation.ChiffreurNumeroArticle()->Chiffrer(4, *Xi));
    uint32_t numero = 0;
    EXPECT_TRUE(Mapper.GetNumeroJSON(o.get(), numero));
    EXPECT_EQ(numero, NumeroD);

    // Plain Idents and another session's texts do not read under a cipher; nothing raises.
    auto clair = TJSONUtilitaire::Parse(R"({"N":"12#4"})");
    EXPECT_FALSE(Mapper.GetNumeroJSON(clair.get(), numero));
    EXPECT_EQ(numero, 0u);
    Serialisation.SetChiffreurNumeroArticle(Chiffreur(9));
    EXPECT_FALSE(Mapper.GetNumeroJSON(o.get(), numero));
    Serialisation.SetChiffreurNumeroArticle({});
    EXPECT_FALSE(Mapper.GetNumeroJSON(o.get(), numero)) << "without a cipher the text reads as a decimal";
    EXPECT_EQ(N(Mapper.ArticleToJSON(NumeroD, "", -1, -1, false)), "12#4");
}

TEST_F(JSONUtilitaireXi, TableSansIdents) {
    TRef<TXiEssai<TNote>> xi = Creer<TXiEssai<TNote>>();
    TNote n{"x"};
    const uint32_t numero = xi->Creer(&n);
    TJSONUtilitaireXi mapper(xi.Get(), nullptr);
    mapper.SetGenreTable(3);
    auto o = mapper.ArticleToJSON(numero, "", -1, -1, true);
    EXPECT_EQ(TJSONUtilitaire::ToStr(o.get()), R"({"N":"0"})");
    uint32_t relu = 5;
    EXPECT_FALSE(mapper.GetNumeroJSON(o.get(), relu));
    EXPECT_EQ(relu, 0u);
}

TEST_F(JSONUtilitaireXi, LectureDesElements) {
    auto o = TJSONUtilitaire::Parse(R"({"L":"a\r\nb","N":"7#4","G":3,"P":-4})");
    TypeElementJSON e;
    EXPECT_FALSE(Mapper.JSONToArticle(o.get(), e)) << "another kind";
    TypeElementJSON attendu = TypeElementJSON::Create(NumeroD, 12);
    attendu.SetLibelle("a\r\nb").SetGenre(3).SetPosition(-4);
    EXPECT_EQ(e, attendu) << "members read whatever the number gives";

    auto mauvais = TJSONUtilitaire::Parse(R"({"N":"12#4","G":-1,"P":"2","L":5})");
    EXPECT_TRUE(Mapper.JSONToArticle(mauvais.get(), e));
    EXPECT_EQ(e, TypeElementJSON::Create(NumeroD, 12));
    EXPECT_FALSE(Mapper.JSONToArticle(nullptr, e));
    EXPECT_EQ(e, TypeElementJSON::Init());
    EXPECT_EQ(e.Genre, -1);
    EXPECT_EQ(e.Position, -1);
}

TEST_F(JSONUtilitaireXi, ListesDeNumeros) {
    const uint32_t numeroA = Xi->ChercherNumeroParIdent(2);
    auto t = TJSONUtilitaire::ParseToTJSONValue(R"(["12#4",{"N":"12#2"},{"N":"12#1"},{"N":"12#4"},7])");
    ASSERT_TRUE(t);
    auto* tableau = static_cast<TTableauJson*>(t.get());
    EXPECT_EQ(Mapper.GetListeNumerosJSON(tableau), (std::vector<uint32_t>{numeroA, NumeroD}));
    EXPECT_EQ(Mapper.GetNumerosJSON(tableau).EnTableau(), (std::vector<uint32_t>{numeroA, NumeroD}));
    EXPECT_TRUE(Mapper.GetListeNumerosJSON(nullptr).empty());
}

TEST(JSONUtilitaireXiGenre, GenreDUnNumeroChiffre) {
    struct TCas {
        const char* Texte;
        int32_t Genre;
    };
    const TCas cas[] = {{"12#abc", 12}, {"12#", 0}, {"#abc", 0}, {"0#abc", 0}, {"-3#abc", 0},
                        {"abc", 0},     {"1#2#3", 0}, {"x#1", 0}, {"7#0", 7}};
    for (const TCas& c : cas) {
        EXPECT_EQ(TJSONUtilitaireXi::GetGenreTableDeNumeroChiffre(c.Texte, true), c.Genre) << c.Texte;
        EXPECT_EQ(TJSONUtilitaireXi::GetGenreTableDeNumeroChiffre(c.Texte, false), c.Genre) << c.Texte;
    }
}
