#include "CommunProduits/data/SystemeFichiersVirtuel.h"

#include <gtest/gtest.h>

#include <map>

using namespace qv;

namespace {

// A storage in memory that counts its reads and lets a test change a datum behind the caches.
class TStockageMemoire : public TSystemeFichiersVirtuel {
public:
    TStockageMemoire() : TSystemeFichiersVirtuel(1) {}
    TBytesSfv LireDonnees(int32_t AIdent, int32_t) override {
        ++NbLectures;
        const auto it = Donnees.find(AIdent);
        return it == Donnees.end() ? TBytesSfv{} : it->second.first;
    }
    void EcrireDonnees(int32_t AIdent, int32_t, const TBytesSfv& ADonnees) override {
        if (ADonnees.empty())
            Donnees.erase(AIdent);
        else
            Donnees[AIdent] = {ADonnees, ++Revision};
    }
    int32_t GetRevision(int32_t AIdent, int32_t) override {
        const auto it = Donnees.find(AIdent);
        return it == Donnees.end() ? 0 : it->second.second;
    }
    int32_t NouvelIdent(int32_t) override {
        int32_t i = 2;
        while (Donnees.count(i))
            ++i;
        return i;
    }
    TypeFichierSfv Fichier(int32_t AIdent) {
        return FCacheFichiers.Deserialiser(FEncodeur, Donnees.at(AIdent).first);
    }

    std::map<int32_t, std::pair<TBytesSfv, int32_t>> Donnees;
    int32_t Revision = 0;
    int NbLectures = 0;
};

TEST(EncodeurSfv, TaillesEnGroupesDeSeptBits) {
    TEncodeurDecodeurSfv e;
    struct Cas {
        int64_t Taille;
        TBytesSfv Octets;
    };
    for (const Cas& c : {Cas{0, {0x00}}, Cas{127, {0x7F}}, Cas{128, {0x81, 0x00}}, Cas{200, {0x81, 0x48}},
                         Cas{INT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}}) {
        uint8_t tampon[16];
        uint8_t* p = tampon;
        size_t reste = sizeof tampon;
        e.EcrireTaille(p, reste, c.Taille);
        EXPECT_EQ(TBytesSfv(tampon, p), c.Octets) << c.Taille;
        EXPECT_EQ(e.GetTailleEncodageTaille(c.Taille), static_cast<int>(c.Octets.size()));
        const uint8_t* q = c.Octets.data();
        size_t r = c.Octets.size();
        EXPECT_EQ(e.LireTaille(q, r), c.Taille);
        EXPECT_EQ(r, 0u);
    }
}

TEST(EncodeurSfv, ErreursDEncodage) {
    TEncodeurDecodeurSfv e;
    uint8_t tampon[4];
    uint8_t* p = tampon;
    size_t reste = 4;
    EXPECT_THROW(e.EcrireTaille(p, reste, -1), EExceptionSfv);
    EXPECT_THROW(e.EcrireValeurNonTypee(p, reste, "abcde", 5), EExceptionSfv);
    const TBytesSfv dix(10, 0x81);
    const uint8_t* q = dix.data();
    reste = dix.size();
    EXPECT_THROW(e.LireTaille(q, reste), EExceptionSfv) << "ten bytes with bit 7 set";
    const TBytesSfv court = {0x05, 'a', 'b'};
    q = court.data();
    reste = court.size();
    try {
        e.LireBytes(q, reste);
        FAIL();
    } catch (const EExceptionSfv& x) {
        EXPECT_STREQ(x.what(), "Erreur d'encodage.");
    }
}

TEST(SystemeFichiersVirtuel, EcrireSousUnCheminCreeLesParents) {
    TStockageMemoire fs;
    fs.EcrireValeur<std::string>("/a/b", "texte", false);
    ASSERT_EQ(fs.Donnees.size(), 3u);
    EXPECT_EQ(fs.Fichier(2).Valeur.Genre, CGenreValeurSfvString) << "/a/b under the first new ident";
    const TypeFichierSfv a = fs.Fichier(3);
    ASSERT_EQ(a.RefElements.size(), 1u);
    EXPECT_EQ(a.RefElements[0], (TypeRefElementFichierSfv{"b", 2}));
    EXPECT_TRUE(a.Valeur.EstVide());
    const TypeFichierSfv racine = fs.Fichier(1);
    ASSERT_EQ(racine.RefElements.size(), 1u);
    EXPECT_EQ(racine.RefElements[0], (TypeRefElementFichierSfv{"a", 3}));
    std::string s;
    ASSERT_TRUE(fs.TryLireValeur<std::string>("/a/b", s, false));
    EXPECT_EQ(s, "texte");
    EXPECT_FALSE(fs.TryLireValeur<std::string>("/a", s, false)) << "a file with children only has no value";
    EXPECT_FALSE(fs.TryLireValeur<std::string>("/x/y", s, false));
}

TEST(SystemeFichiersVirtuel, AttributsAjoutesSansToucherLeReste) {
    TStockageMemoire fs;
    fs.EcrireValeur<int32_t>("/a", 5, true);
    fs.EcrireValeur<std::string>("/a/c", "enfant", true);
    std::string s;
    EXPECT_FALSE(fs.TryLireValeur<std::string>("/a/@k", s, true));
    fs.EcrireValeur<std::string>("/a/@k", "v1", true);
    fs.EcrireValeur<std::string>("/a/@b", "v0", true);
    ASSERT_TRUE(fs.TryLireValeur<std::string>("/a/@k", s, true));
    EXPECT_EQ(s, "v1");
    int32_t n = 0;
    ASSERT_TRUE(fs.TryLireValeur<int32_t>("/a", n, true));
    EXPECT_EQ(n, 5);
    const TypeFichierSfv a = fs.Fichier(2);
    ASSERT_EQ(a.Attributs.size(), 2u);
    EXPECT_EQ(a.Attributs[0].Nom, "b") << "attributes sorted by name";
    EXPECT_EQ(a.RefElements.size(), 1u);
    // A replaced attribute value is read anew, not from the cache.
    fs.EcrireValeur<std::string>("/a/@k", "v2", false);
    ASSERT_TRUE(fs.TryLireValeur<std::string>("/a/@k", s, true));
    EXPECT_EQ(s, "v2");
    // An attribute of a missing file creates it with an empty value.
    fs.EcrireValeur<bool>("/z/@drapeau", true, false);
    bool b = false;
    ASSERT_TRUE(fs.TryLireValeur<bool>("/z/@drapeau", b, false));
    EXPECT_TRUE(b);
    EXPECT_FALSE(fs.TryLireValeur<bool>("/z", b, false));
}

TEST(SystemeFichiersVirtuel, TypesEtGenres) {
    TStockageMemoire fs;
    fs.EcrireValeur<TBytesSfv>("/o", TBytesSfv{1, 2, 3}, false);
    fs.EcrireValeur<double>("/d", -2.5, false);
    fs.EcrireValeur<int32_t>("/i", -7, false);
    TBytesSfv o;
    double d = 0;
    int32_t i = 0;
    ASSERT_TRUE(fs.TryLireValeur<TBytesSfv>("/o", o, false));
    ASSERT_TRUE(fs.TryLireValeur<double>("/d", d, false));
    ASSERT_TRUE(fs.TryLireValeur<int32_t>("/i", i, false));
    EXPECT_EQ(o, (TBytesSfv{1, 2, 3}));
    EXPECT_EQ(d, -2.5);
    EXPECT_EQ(i, -7);
    bool b = false;
    EXPECT_THROW(fs.TryLireValeur<bool>("/i", b, false), EExceptionSfv) << "Integer read as Boolean";
    std::string s;
    EXPECT_THROW(fs.TryLireValeur<std::string>("/d", s, false), EExceptionSfv);
    int64_t inconnu = 0;
    try {
        fs.TryLireValeur<int64_t>("/i", inconnu, false);
        FAIL();
    } catch (const EListError& x) {
        EXPECT_STREQ(x.what(), "Élément introuvable");
    }
}

TEST(SystemeFichiersVirtuel, CheminsMalFormesEtRacine) {
    TStockageMemoire fs;
    std::string s;
    for (auto op : {0, 1}) {
        try {
            if (op == 0)
                fs.TryLireValeur<std::string>("a", s, false);
            else
                fs.EcrireValeur<std::string>("a", "x", false);
            FAIL();
        } catch (const EExceptionSfv& x) {
            EXPECT_STREQ(x.what(), "Nom de chemin mal formé.");
        }
    }
    EXPECT_FALSE(fs.TryLireValeur<std::string>("", s, false));
    fs.EcrireValeur<std::string>("", "racine", false);
    ASSERT_TRUE(fs.TryLireValeur<std::string>("", s, false));
    EXPECT_EQ(s, "racine");
    EXPECT_EQ(fs.Donnees.count(1), 1u);
}

TEST(SystemeFichiersVirtuel, CacheRefuseApresChangementDeRevision) {
    TStockageMemoire fs;
    fs.EcrireValeur<std::string>("/a", "un", true);
    std::string s;
    const int lectures = fs.NbLectures;
    ASSERT_TRUE(fs.TryLireValeur<std::string>("/a", s, true));
    EXPECT_EQ(fs.NbLectures, lectures) << "served by the cache";
    // Someone else changes the datum: its revision changes, the cached value is refused.
    TypeFichierSfv f = fs.Fichier(2);
    f.Valeur = TypeValeurSfv{CGenreValeurSfvString, TBytesSfv{'d', 'e', 'u', 'x'}};
    TCacheFichiersSfv c;
    fs.EcrireDonnees(2, 0, c.Serialiser(TEncodeurDecodeurSfv{}, f));
    ASSERT_TRUE(fs.TryLireValeur<std::string>("/a", s, true));
    EXPECT_EQ(s, "deux");
    EXPECT_GT(fs.NbLectures, lectures);
    // Purged caches read from the storage again.
    const int avant = fs.NbLectures;
    ASSERT_TRUE(fs.TryLireValeur<std::string>("/a", s, true));
    EXPECT_EQ(fs.NbLectures, avant);
    fs.PurgerCaches(0);
    ASSERT_TRUE(fs.TryLireValeur<std::string>("/a", s, true));
    EXPECT_GT(fs.NbLectures, avant);
}

TEST(CacheSfv, OublierEnleveLeCheminEtCeQuiEstDessous) {
    TCacheIntegerSfv c;
    for (const char* chemin : {"/a", "/a!", "/a/@k", "/a/b", "/a/b/c", "/ab"})
        c.SetValeur(chemin, 0, 2, 1, 1);
    c.SetValeur("/a/b", 1, 2, 1, 1);
    EXPECT_THROW(c.SetValeur("/a", 0, 2, 1, 1), EListError);
    c.Oublier("/a", 0);
    EXPECT_EQ(c.NombreEntrees(), 3u) << "/a!, /ab and level 1 stay";
}

TEST(FichierSfv, DecodageRefuseLesOctetsEnTrop) {
    TCacheFichiersSfv c;
    TEncodeurDecodeurSfv e;
    TypeFichierSfv f;
    f.Valeur = {CGenreValeurSfvInteger, {1, 0, 0, 0}};
    f.RefElements = {{"x", 4}, {"b", 3}};
    f.Attributs = {{"z", {CGenreValeurSfvString, {'t'}}}};
    TBytesSfv octets = c.Serialiser(e, f);
    TypeFichierSfv lu = c.Deserialiser(e, octets);
    EXPECT_EQ(lu.RefElements[0].Nom, "b") << "sorted when read";
    EXPECT_EQ(lu.Attributs, f.Attributs);
    octets.push_back(0);
    EXPECT_THROW(c.Deserialiser(e, octets), EExceptionSfv);
    octets.resize(octets.size() - 3);
    EXPECT_THROW(c.Deserialiser(e, octets), EExceptionSfv);
}

} // namespace
