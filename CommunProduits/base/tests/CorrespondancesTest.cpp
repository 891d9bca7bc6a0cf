#include "CommunProduits/base/Correspondances.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace qv;

namespace {

template <class It> auto Tout(It&& AIterateur) {
    std::vector<std::decay_t<decltype(AIterateur.GetCurrent())>> r;
    for (const auto& x : AIterateur)
        r.push_back(x);
    return r;
}

template <class M> auto Cles(const M& AMapping, bool ATriParValeur = false, bool AReverse = false) {
    return Tout(AMapping.Keys(ATriParValeur, AReverse));
}

} // namespace

// Numbers in their own order: signed keys put negatives first, unsigned keys put the top of the
// range last. Checked against a std::map fed the same random operations.
TEST(Correspondances, OrdreDesClesSigneEtNonSigne) {
    std::mt19937 gen(3);
    TMappingIntegerInteger signe;
    TMappingCardinalInteger nonSigne;
    std::map<int32_t, int32_t> refSigne;
    std::map<uint32_t, int32_t> refNonSigne;
    for (int32_t i = 0; i < 500; ++i) {
        const uint32_t k = gen() % 64 == 0 ? 0xFFFFFFFFu - gen() % 3 : gen() % 200;
        const auto v = static_cast<int32_t>(gen());
        signe.SetValue(static_cast<int32_t>(k), v);
        nonSigne.SetValue(k, v);
        refSigne[static_cast<int32_t>(k)] = v;
        refNonSigne[k] = v;
    }
    ASSERT_EQ(signe.Count(), static_cast<int32_t>(refSigne.size()));
    std::vector<int32_t> attenduSigne;
    for (auto [k, v] : refSigne) {
        attenduSigne.push_back(k);
        EXPECT_EQ(signe.GetValue(k), v);
    }
    EXPECT_EQ(Cles(signe), attenduSigne);
    EXPECT_LT(attenduSigne.front(), 0);
    std::vector<uint32_t> attenduNonSigne;
    for (auto [k, v] : refNonSigne) {
        attenduNonSigne.push_back(k);
        int32_t lu = 0;
        EXPECT_TRUE(nonSigne.TryGetValue(k, lu));
        EXPECT_EQ(lu, v);
    }
    EXPECT_EQ(Cles(nonSigne), attenduNonSigne);
    EXPECT_GE(attenduNonSigne.back(), 0xFFFFFFFDu);
}

TEST(Correspondances, CleAbsente) {
    TMappingIntegerInteger entiers;
    entiers.SetValue(4, 40);
    EXPECT_EQ(entiers.GetValue(5), 0);
    EXPECT_FALSE(entiers.HasKey(5));
    EXPECT_TRUE(entiers.HasKey(4));

    TMappingDeuxIntegersListeInteger listes;
    EXPECT_EQ(listes.GetValue({1, 2}).Count(), 0);
    TMappingCardinalDomaine domaines;
    EXPECT_TRUE(domaines.GetValue(9).EstVide());
    EXPECT_FALSE(domaines.HasKey(9));

    TMappingCardinalInteger cardinaux;
    int32_t v = 77;
    EXPECT_FALSE(cardinaux.TryGetValue(1, v));
    EXPECT_EQ(v, 77); // untouched

    TMappingCardinalListeCardinal items;
    EXPECT_TRUE(items.GetItems(3).empty());
    // Nothing was added by the reads.
    EXPECT_EQ(entiers.Count(), 1);
    EXPECT_EQ(listes.Count(), 0);
    EXPECT_EQ(domaines.Count(), 0);
}

TEST(Correspondances, SetValueRemplace) {
    TMappingCardinalDomaine m(false);
    m.SetValue(7, TypeNumerosCycles{1, 2});
    m.SetValue(7, TypeNumerosCycles{5});
    EXPECT_EQ(m.Count(), 1);
    EXPECT_EQ(m.GetValue(7), TypeDomaine(TypeNumerosCycles{5}));
    EXPECT_EQ(m.NbAssocs(), 1);
}

TEST(Correspondances, ParcoursDesCles) {
    TMappingIntegerInteger vide;
    auto it = vide.Keys(false, false);
    EXPECT_FALSE(it.MoveNext());
    auto inverse = vide.Keys(false, true);
    EXPECT_FALSE(inverse.MoveNext());

    TMappingIntegerInteger m; // zero-filled: no value order
    for (int32_t k : {5, -3, 12, 0})
        m.SetValue(k, -k);
    EXPECT_EQ(Cles(m, false, true), (std::vector<int32_t>{12, 5, 0, -3}));
    // The value order is asked but not maintained: key order.
    EXPECT_EQ(Cles(m, true, false), (std::vector<int32_t>{-3, 0, 5, 12}));
}

// With the value order, keys come by (value, key), and a changed value moves its key.
TEST(Correspondances, OrdreDesValeurs) {
    TMappingCardinalInteger m(true);
    const std::vector<std::pair<uint32_t, int32_t>> ajouts = {{1, 30}, {2, -5}, {3, 30}, {4, 10}, {5, -5}};
    for (auto [k, v] : ajouts)
        m.SetValue(k, v);
    EXPECT_EQ(Cles(m, true, false), (std::vector<uint32_t>{2, 5, 4, 1, 3}));
    EXPECT_EQ(Cles(m, true, true), (std::vector<uint32_t>{3, 1, 4, 5, 2}));
    m.SetValue(3, -100);
    m.SetValue(2, 50);
    EXPECT_EQ(Cles(m, true, false), (std::vector<uint32_t>{3, 5, 4, 1, 2}));
    EXPECT_EQ(Cles(m, false, false), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Tout(TITerateurMappingValeur<TMappingCardinalInteger>(m, true, false)),
              (std::vector<int32_t>{-100, -5, 10, 30, 50}));

    TMappingCardinalBoolean b(true);
    b.SetValue(1, true);
    b.SetValue(2, false);
    b.SetValue(3, true);
    b.SetValue(4, false);
    EXPECT_EQ(Cles(b, true, false), (std::vector<uint32_t>{2, 4, 1, 3}));
}

// Collections: fewer elements first, then element by element.
TEST(Correspondances, OrdreDesCollections) {
    TMappingCardinalEnsembleCardinal m(true);
    m.AddTo(1, 9);
    m.AddTo(2, 3);
    m.AddTo(2, 4);
    m.AddTo(3, 0xFFFFFFFF);
    m.AddTo(4, 3);
    m.AddTo(4, 2);
    // {9}, {3, 4}, {0xFFFFFFFF}, {2, 3}: one element before two, unsigned within.
    EXPECT_EQ(Cles(m, true, false), (std::vector<uint32_t>{1, 3, 4, 2}));
    m.AddTo(1, 1); // {1, 9} now comes first among the pairs
    EXPECT_EQ(Cles(m, true, false), (std::vector<uint32_t>{3, 1, 4, 2}));

    TMappingIntegerEnsembleInteger s(true);
    s.AddTo(1, 5);
    s.AddTo(2, -5);
    EXPECT_EQ(Cles(s, true, false), (std::vector<int32_t>{2, 1}));
}

// Week sets have no value order: the value index holds the most recently placed first, and a
// changed value is placed again.
TEST(Correspondances, DomainesSansOrdreDeValeur) {
    TMappingCardinalDomaine m(true);
    for (uint32_t k : {10, 20, 30})
        m.SetValue(k, TypeNumerosCycles{static_cast<int32_t>(k / 10)});
    EXPECT_EQ(Cles(m, true, false), (std::vector<uint32_t>{30, 20, 10}));
    m.SetValue(10, TypeNumerosCycles{7});
    EXPECT_EQ(Cles(m, true, false), (std::vector<uint32_t>{10, 30, 20}));
    m.SetValue(20, TypeNumerosCycles{8});
    EXPECT_EQ(Cles(m, true, false), (std::vector<uint32_t>{20, 10, 30}));
    EXPECT_EQ(m.GetValue(20), TypeDomaine(TypeNumerosCycles{8}));
}

TEST(Correspondances, AddToEnsembleEtListe) {
    TMappingCardinalEnsembleCardinal ens;
    TMappingCardinalListeCardinal liste;
    for (uint32_t e : {5, 2, 5, 9}) {
        ens.AddTo(1, e);
        liste.AddTo(1, e);
    }
    EXPECT_EQ(ens.GetItems(1), (std::vector<uint32_t>{2, 5, 9}));
    EXPECT_EQ(liste.GetItems(1), (std::vector<uint32_t>{5, 2, 5, 9}));
    EXPECT_EQ(ens.Count(), 1);

    TMappingDeuxIntegersListeInteger deux(false);
    deux.AddTo({1, 2}, 7);
    deux.AddTo({1, -1}, 8);
    deux.AddTo({-4, 9}, 9);
    deux.AddTo({1, 2}, 10);
    EXPECT_EQ(deux.GetValue({1, 2}).EnTableau(), (std::vector<int32_t>{7, 10}));
    const auto cles = Cles(deux);
    ASSERT_EQ(cles.size(), 3u);
    EXPECT_TRUE((cles[0] == TypeDeuxIntegers{-4, 9}));
    EXPECT_TRUE((cles[1] == TypeDeuxIntegers{1, -1}));
    EXPECT_TRUE((cles[2] == TypeDeuxIntegers{1, 2}));
}

TEST(Correspondances, ClesChainesOrdinales) {
    TMappingStringListeCardinal m(false);
    for (const char* c : {"b", "B", "a", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80", "ab", "é"})
        m.AddTo(c, 1);
    m.AddTo("a", 2);
    EXPECT_TRUE(m.HasKey("B"));
    EXPECT_FALSE(m.HasKey("A"));
    // Upper case first, then by code unit: é (E9) < U+1F600 (D83D...) < U+FFFD.
    EXPECT_EQ(Cles(m),
              (std::vector<std::string>{"B", "a", "ab", "b", "é", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD"}));
    EXPECT_EQ(m.GetItems("a"), (std::vector<uint32_t>{1, 2}));
}

TEST(Correspondances, ComparerChainesOrdinalUtf16) {
    struct TCas {
        const char *A, *B;
        int32_t Attendu;
    };
    const std::vector<TCas> cas = {
        {"", "", 0},
        {"abc", "abc", 0},
        {"ab", "abc", -1},
        {"Z", "a", -1},
        {"a\xEF\xBF\xBD", "a\xF0\x9F\x98\x80", 1},    // U+FFFD after a surrogate pair
        {"\xEE\x80\x80", "\xF0\x90\x80\x80", 1},      // U+E000 after U+10000
        {"\xED\x9F\xBF", "\xF0\x90\x80\x80", -1},     // U+D7FF before U+10000
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", -1}, // two pairs: the low surrogates decide
        {"\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", -1}, // U+10000 before U+10FFFF
        {"\xC3\xA9", "\xE4\xB8\x80", -1},             // é before 一
        {"\xFF", "\xFE", 1},                          // malformed: by bytes
    };
    for (const auto& c : cas) {
        EXPECT_EQ(ComparerChainesOrdinalUtf16(c.A, c.B), c.Attendu) << c.A << " / " << c.B;
        EXPECT_EQ(ComparerChainesOrdinalUtf16(c.B, c.A), -c.Attendu) << c.B << " / " << c.A;
    }
}

// A copy shares the arrays until one side changes; an iterator sees the mapping as it was.
TEST(Correspondances, CopieSurEcriture) {
    TMappingCardinalListeCardinal a;
    a.AddTo(1, 10);
    a.AddTo(2, 20);
    TMappingCardinalListeCardinal b = a;
    EXPECT_EQ(b.Assocs().Donnees(), a.Assocs().Donnees());
    auto walk = a.Keys(false, false);
    b.AddTo(1, 11);
    b.AddTo(3, 30);
    b.SetValue(2, TypeListe<uint32_t>::CreerDepuisTableau({99}));
    EXPECT_EQ(a.GetItems(1), (std::vector<uint32_t>{10}));
    EXPECT_EQ(a.GetItems(2), (std::vector<uint32_t>{20}));
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(b.GetItems(1), (std::vector<uint32_t>{10, 11}));
    EXPECT_EQ(b.GetItems(2), (std::vector<uint32_t>{99}));
    EXPECT_EQ(b.Count(), 3);

    a.AddTo(0, 5);
    a.Clear();
    EXPECT_EQ(Tout(walk), (std::vector<uint32_t>{1, 2}));

    // A value iterator copies each value out: the walk is not disturbed by changes either.
    TMappingCardinalListeCardinal c;
    c.AddTo(4, 1);
    TITerateurMappingValeur<TMappingCardinalListeCardinal> valeurs(c, false, false);
    c.AddTo(4, 2);
    ASSERT_TRUE(valeurs.MoveNext());
    EXPECT_EQ(valeurs.GetCurrent().EnTableau(), (std::vector<uint32_t>{1}));
    EXPECT_FALSE(valeurs.MoveNext());
}

// Storage and indexes grow by 10; Clear keeps them and starts again from slot 0.
TEST(Correspondances, CroissanceEtClear) {
    TMappingIntegerInteger m(true);
    for (int32_t k = 0; k < 11; ++k)
        m.SetValue(k, k);
    EXPECT_EQ(m.Assocs().Longueur(), 20);
    EXPECT_EQ(m.IndexParCle().Longueur(), 20);
    EXPECT_EQ(m.IndexParValeur().Longueur(), 20);
    const auto* stockage = m.Assocs().Donnees();
    m.Clear();
    EXPECT_EQ(m.Count(), 0);
    EXPECT_FALSE(m.HasKey(3));
    m.SetValue(42, 1);
    EXPECT_EQ(m.NbAssocs(), 1);
    EXPECT_EQ(m.Assocs().Donnees(), stockage);
    EXPECT_EQ(m.Assocs()[0].Cle, 42);
    EXPECT_EQ(m.IndexParCle()[0], 0);
    EXPECT_EQ(Cles(m, true, false), (std::vector<int32_t>{42}));
}

namespace {

// What a mapping with the value order should show: keys in key order and in (value, key) order.
struct TAttendu {
    std::vector<int32_t> ParCle, ParValeur;
};

TAttendu Attendu(const std::map<int32_t, int32_t>& AModele) {
    TAttendu r;
    std::vector<std::pair<int32_t, int32_t>> paires;
    for (auto [k, v] : AModele) {
        r.ParCle.push_back(k);
        paires.emplace_back(v, k);
    }
    std::sort(paires.begin(), paires.end());
    for (auto [v, k] : paires)
        r.ParValeur.push_back(k);
    return r;
}

} // namespace

// Random insertions and replacements, with runs of ascending and descending keys, against a
// std::map; copies and walks taken on the way must still show the mapping as it was then.
TEST(Correspondances, ModeleAleatoireAvecInstantanes) {
    for (const bool avecValeurs : {false, true}) {
        SCOPED_TRACE(avecValeurs);
        std::mt19937 gen(11);
        TMappingIntegerInteger m(avecValeurs);
        std::map<int32_t, int32_t> modele;
        struct TInstantane {
            TMappingIntegerInteger Copie;
            TMappingIntegerInteger::TIterateurClef ParCle, ParValeur, Inverse;
            TAttendu Attendu;
        };
        std::vector<TInstantane> instantanes;
        for (int32_t i = 0; i < 30000; ++i) {
            int32_t k;
            if (i < 3000)
                k = 100000 + i; // ascending run
            else if (i < 6000)
                k = -i; // descending run
            else
                k = static_cast<int32_t>(gen() % 20000) - 10000;
            const auto v = static_cast<int32_t>(gen() % 500) - 250;
            m.SetValue(k, v);
            modele[k] = v;
            if (i % 4000 == 1999)
                instantanes.push_back({m, m.Keys(false, false), m.Keys(true, false), m.Keys(false, true),
                                       Attendu(modele)});
        }
        ASSERT_EQ(m.Count(), static_cast<int32_t>(modele.size()));
        const TAttendu fin = Attendu(modele);
        EXPECT_EQ(Cles(m), fin.ParCle);
        EXPECT_EQ(Cles(m, true, false), avecValeurs ? fin.ParValeur : fin.ParCle);
        for (int32_t k = -11000; k < 11000; k += 7) {
            const auto it = modele.find(k);
            int32_t lu = 12345;
            ASSERT_EQ(m.TryGetValue(k, lu), it != modele.end()) << k;
            EXPECT_EQ(lu, it != modele.end() ? it->second : 12345);
        }
        for (auto [k, v] : modele)
            ASSERT_EQ(m.GetValue(k), v);

        ASSERT_EQ(instantanes.size(), 8u);
        for (auto& s : instantanes) {
            const auto inverse = std::vector<int32_t>(s.Attendu.ParCle.rbegin(), s.Attendu.ParCle.rend());
            EXPECT_EQ(Tout(s.ParCle), s.Attendu.ParCle);
            EXPECT_EQ(Tout(s.ParValeur), avecValeurs ? s.Attendu.ParValeur : s.Attendu.ParCle);
            EXPECT_EQ(Tout(s.Inverse), inverse);
            EXPECT_EQ(Cles(s.Copie), s.Attendu.ParCle);
            // The copy changes on its own.
            s.Copie.SetValue(-20000, 1);
            EXPECT_EQ(Cles(s.Copie).front(), -20000);
            EXPECT_EQ(s.Copie.Count(), static_cast<int32_t>(s.Attendu.ParCle.size()) + 1);
        }
        EXPECT_FALSE(m.HasKey(-20000));
        EXPECT_EQ(Cles(m), fin.ParCle);
    }
}

// Without a value order the value index puts the most recently placed first: many keys, then
// replaced values that come back to the front.
TEST(Correspondances, ValeursSansOrdreNombreuses) {
    TMappingCardinalDomaine m(true);
    std::vector<uint32_t> attendu; // most recently placed first
    for (uint32_t k = 0; k < 3000; ++k) {
        m.SetValue(k * 3 % 3001, TypeNumerosCycles{1});
        attendu.insert(attendu.begin(), k * 3 % 3001);
    }
    std::mt19937 gen(5);
    for (int32_t i = 0; i < 500; ++i) {
        const uint32_t k = attendu[gen() % attendu.size()];
        m.SetValue(k, TypeNumerosCycles{2});
        attendu.erase(std::find(attendu.begin(), attendu.end(), k));
        attendu.insert(attendu.begin(), k);
    }
    EXPECT_EQ(Cles(m, true, false), attendu);
    EXPECT_EQ(m.Count(), 3000);
}

// The order index alone, against a sorted vector: insertions at the searched place, removals at
// random ranks, growing past many leaves, shrinking to nothing and growing again; copies taken on
// the way keep their contents.
TEST(Correspondances, IndexOrdonneContreModele) {
    std::mt19937 gen(7);
    detail::TIndexOrdonne index;
    std::vector<int32_t> modele;
    std::vector<std::pair<detail::TIndexOrdonne, std::vector<int32_t>>> copies;
    const auto verifier = [](const detail::TIndexOrdonne& AIndex, const std::vector<int32_t>& AModele) {
        ASSERT_EQ(AIndex.Nombre(), static_cast<int32_t>(AModele.size()));
        EXPECT_GE(AIndex.Longueur(), AIndex.Nombre());
        for (int32_t i = 0; i < AIndex.Nombre(); ++i)
            ASSERT_EQ(AIndex[i], AModele[static_cast<size_t>(i)]) << i;
    };
    // Phases: target size, share of insertions in percent.
    const std::vector<std::pair<size_t, uint32_t>> phases = {{6000, 80}, {0, 35}, {3000, 70}, {200, 40}};
    for (auto [cible, partInsertions] : phases) {
        while (modele.size() != cible) {
            if (modele.empty() || gen() % 100 < partInsertions) {
                const auto v = static_cast<int32_t>(gen() % 100000);
                int32_t pos;
                const bool trouve =
                    index.Chercher([v](int32_t s) { return (v > s) - (v < s); }, pos);
                const auto it = std::lower_bound(modele.begin(), modele.end(), v);
                ASSERT_EQ(pos, it - modele.begin());
                ASSERT_EQ(trouve, it != modele.end() && *it == v);
                index.Preparer(10);
                index.Inserer(pos, v);
                modele.insert(it, v);
            } else if (!modele.empty()) {
                const auto pos = static_cast<int32_t>(gen() % modele.size());
                index.Preparer(10);
                index.Retirer(pos);
                modele.erase(modele.begin() + pos);
            }
            if (gen() % 1500 == 0)
                copies.emplace_back(index, modele);
        }
        verifier(index, modele);
        if (!modele.empty()) {
            const int32_t i = static_cast<int32_t>(modele.size() / 2);
            EXPECT_EQ(modele[static_cast<size_t>(index.Rang(modele[static_cast<size_t>(i)]))],
                      modele[static_cast<size_t>(i)]);
        }
        EXPECT_EQ(index.Rang(-1), index.Nombre());
    }
    ASSERT_GE(copies.size(), 5u);
    for (const auto& [copie, attendu] : copies)
        verifier(copie, attendu);
    index.Vider();
    EXPECT_EQ(index.Nombre(), 0);
    int32_t pos = -1;
    EXPECT_FALSE(index.Chercher([](int32_t) { return 0; }, pos));
    EXPECT_EQ(pos, 0);
}
