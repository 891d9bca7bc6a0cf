#include "CommunProduits/base/Ensembles.h"

#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Guid.h"
#include "OutilsEssai.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace qv;
using qv::essai::MessageLeve;

namespace {

using EnsCard = TypeEnsemble<uint32_t>;
using EnsChaine = TypeEnsemble<std::string>;
using ListeCard = TypeListe<uint32_t>;
using ListeChaine = TypeListe<std::string>;

template <class C> auto Contenu(const C& c) {
    std::vector<typename C::TypeElement> r;
    for (const auto& x : c)
        r.push_back(x);
    return r;
}

const std::string CEtendue = "Erreur de vérification d'étendue";

} // namespace

// ---- Sets ----

TEST(Ensembles, AjouterGardeTrieSansDoublon) {
    EnsCard s;
    const std::vector<std::pair<uint32_t, bool>> ajouts = {
        {5, true}, {1, true}, {9, true}, {5, false}, {3, true}, {9, false}, {0xFFFFFFFF, true}};
    for (auto [v, nouveau] : ajouts)
        EXPECT_EQ(s.Ajouter(v), nouveau) << v;
    EXPECT_EQ(Contenu(s), (std::vector<uint32_t>{1, 3, 5, 9, 0xFFFFFFFF}));
    EXPECT_TRUE(s.Contient(3));
    EXPECT_FALSE(s.Contient(4));
    EXPECT_FALSE(EnsCard().Contient(0));
}

TEST(Ensembles, ChainesTrieesSelonLaLangue) {
    EnsChaine s;
    for (const char* c : {"f", "éclair", "Zoo", "eau", "f", "zoo"})
        s.Ajouter(c);
    // Byte order would give "Zoo", "eau", "f", "zoo", "éclair".
    EXPECT_EQ(Contenu(s), (std::vector<std::string>{"eau", "éclair", "f", "zoo", "Zoo"}));
    EXPECT_TRUE(s.Contient("Zoo"));
    EXPECT_FALSE(s.Contient("ZOO"));
    // Canonically equivalent texts are one element: the first one stays.
    EXPECT_FALSE(s.Ajouter("e\u0301clair"));
    EXPECT_TRUE(s.Contient("e\u0301clair"));
    EXPECT_EQ(s[1], "éclair");
}

TEST(Ensembles, EnleverEtSupprimer) {
    EnsCard s = EnsCard::CreerDepuisValeurs({4, 2, 8, 6});
    EXPECT_TRUE(s.Enlever(4));
    EXPECT_FALSE(s.Enlever(4));
    EXPECT_FALSE(s.Enlever(5));
    EXPECT_EQ(Contenu(s), (std::vector<uint32_t>{2, 6, 8}));
    EXPECT_EQ(s.Supprimer(-1), 8u);
    EXPECT_EQ(s.Supprimer(0), 2u);
    EXPECT_EQ(Contenu(s), (std::vector<uint32_t>{6}));

    EnsChaine c = EnsChaine::CreerDepuisValeurs({"b", "a", "c"});
    EXPECT_EQ(c.Supprimer(1), "b");
    EXPECT_TRUE(c.Enlever("c"));
    EXPECT_EQ(Contenu(c), (std::vector<std::string>{"a"}));
}

TEST(Ensembles, PositionsHorsEtendue) {
    EnsCard s = EnsCard::CreerDepuisValeurs({10, 20, 30});
    EXPECT_EQ(s.GetElement(-1), 30u);
    EXPECT_EQ(s.GetElement(-3), 10u);
    EXPECT_EQ(s[1], 20u);
    const std::vector<std::function<void()>> fautes = {
        [&] { s.GetElement(3); },          [&] { s.GetElement(-4); },        [&] { s.Supprimer(3); },
        [&] { s.Supprimer(-4); },          [&] { s.Inserer(4, 99); },        [&] { s.Inserer(-4, 99); },
        [] { EnsCard().GetElement(0); },   [] { EnsCard().GetElement(-1); }, [] { EnsCard().Supprimer(0); },
        [] { EnsChaine().GetElement(1); },
    };
    for (size_t i = 0; i < fautes.size(); ++i)
        EXPECT_EQ(MessageLeve<ERangeError>(fautes[i]), CEtendue) << i;
    EXPECT_EQ(Contenu(s), (std::vector<uint32_t>{10, 20, 30}));
}

TEST(Ensembles, InsererSansControleDOrdre) {
    EnsCard s = EnsCard::CreerDepuisValeurs({10, 20});
    s.Inserer(2, 30); // at the end
    s.Inserer(0, 5);
    s.Inserer(-1, 25); // before the last
    EXPECT_EQ(Contenu(s), (std::vector<uint32_t>{5, 10, 20, 25, 30}));
}

TEST(Ensembles, Dichotomie) {
    const EnsCard s = EnsCard::CreerDepuisValeurs({10, 20, 30, 40});
    struct Cas {
        uint32_t x;
        int32_t borne;
        bool trouve;
        int32_t pos;
    };
    const Cas cas[] = {{20, 0, true, 1},  {25, 0, false, 2}, {5, 0, false, 0}, {50, 0, false, 4},
                       {10, 1, false, 1}, {40, 2, true, 3},  {20, 4, false, 4}};
    for (const Cas& c : cas) {
        int32_t pos = -1;
        EXPECT_EQ(s.Dichotomie(c.x, pos, c.borne), c.trouve) << c.x;
        EXPECT_EQ(pos, c.pos) << c.x;
    }
    int32_t pos;
    EXPECT_THROW(s.Dichotomie(10, pos, 5), ERangeError);
    EXPECT_THROW(s.Dichotomie(10, pos, -1), ERangeError);
}

TEST(Ensembles, OperationsEnsemblistes) {
    const EnsCard a = EnsCard::CreerDepuisValeurs({1, 3}), b = EnsCard::CreerDepuisValeurs({2, 3}),
                  abc = EnsCard::CreerDepuisValeurs({1, 2, 3}), vide;
    EXPECT_TRUE((a + b).IsEqual({1, 2, 3}));
    EXPECT_TRUE((a * b).IsEqual({3}));
    EXPECT_TRUE((abc - EnsCard::CreerDepuisValeurs({2})).IsEqual({1, 3}));
    EXPECT_TRUE((a - b).IsEqual({1}));
    EXPECT_TRUE((b - abc).IsEqual({}));
    EXPECT_TRUE((a + vide).IsEqual({1, 3}));
    EXPECT_TRUE((vide + b).IsEqual({2, 3}));
    EXPECT_TRUE((a * vide).IsEqual({}));
    EXPECT_TRUE((a - vide).IsEqual({1, 3}));
    EXPECT_TRUE((vide - a).IsEqual({}));
    EXPECT_TRUE(a + b == abc);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a == abc);
    EXPECT_FALSE(abc.IsEqual({1, 2}));
    EXPECT_FALSE(abc.IsEqual({1, 2, 4}));

    // Larger sets against a reference.
    std::mt19937 gen(7);
    std::vector<uint32_t> x(500), y(700);
    for (auto& v : x)
        v = gen() % 1000;
    for (auto& v : y)
        v = gen() % 1000;
    const std::set<uint32_t> sx(x.begin(), x.end()), sy(y.begin(), y.end());
    std::vector<uint32_t> u, i, d;
    std::set_union(sx.begin(), sx.end(), sy.begin(), sy.end(), std::back_inserter(u));
    std::set_intersection(sx.begin(), sx.end(), sy.begin(), sy.end(), std::back_inserter(i));
    std::set_difference(sx.begin(), sx.end(), sy.begin(), sy.end(), std::back_inserter(d));
    const EnsCard ex = EnsCard::CreerDepuisValeurs(x), ey = EnsCard::CreerDepuisValeurs(y);
    EXPECT_EQ(Contenu(ex + ey), u);
    EXPECT_EQ(Contenu(ex * ey), i);
    EXPECT_EQ(Contenu(ex - ey), d);
}

TEST(Ensembles, OperationsEnPlace) {
    EnsCard s = EnsCard::CreerDepuisValeurs({1, 5});
    EXPECT_EQ(s.AjouterEnsemble(EnsCard::CreerDepuisValeurs({5, 7, 9})), 2);
    EXPECT_EQ(s.AjouterEnsemble(s), 0);
    EXPECT_TRUE(s.IsEqual({1, 5, 7, 9}));
    s.AjouterValeurs({9, 3, 3, 11});
    EXPECT_TRUE(s.IsEqual({1, 3, 5, 7, 9, 11}));
    s.EnleverValeurs({11, 1, 1, 100});
    EXPECT_TRUE(s.IsEqual({3, 5, 7, 9}));
    s.IntersecterValeurs({9, 4, 5, 5});
    EXPECT_TRUE(s.IsEqual({5, 9}));
    s.Intersecter(EnsCard::CreerDepuisValeurs({9}));
    EXPECT_TRUE(s.IsEqual({9}));
    s.Intersecter(s);
    EXPECT_TRUE(s.IsEqual({9}));

    EnsChaine c = EnsChaine::CreerDepuisValeurs({"b"});
    EXPECT_EQ(c.AjouterEnsemble(EnsChaine::CreerDepuisValeurs({"a", "b", "c"})), 2);
    c.EnleverValeurs({"b"});
    EXPECT_TRUE(c.IsEqual({"a", "c"}));
}

// Adding one by one and sorting once must give the same set, on both sides of the threshold.
TEST(Ensembles, AffecterValeursDeChaqueCoteDuSeuil) {
    static_assert(EnsCard::Seuil == 60);
    static_assert(EnsChaine::Seuil == 3000);
    static_assert(TypeEnsemble<TGuid>::Seuil == 120);
    std::mt19937 gen(11);
    for (int32_t n : {0, 1, 59, 60, 61, 500}) {
        std::vector<uint32_t> v(static_cast<size_t>(n));
        for (auto& x : v)
            x = gen() % 40; // plenty of duplicates
        const std::set<uint32_t> ref(v.begin(), v.end());
        EnsCard s;
        s.AffecterValeurs(v);
        EXPECT_EQ(Contenu(s), std::vector<uint32_t>(ref.begin(), ref.end())) << n;
    }
    // Strings, with values equal under the comparer: the first one given is kept either way.
    for (int32_t n : {10, 3000, 3500}) {
        std::vector<std::string> v = {"e\u0301t\u00e9", "\u00e9te\u0301"};
        for (int32_t i = 2; i < n; ++i)
            v.push_back("k" + std::to_string(gen() % 900));
        EnsChaine s = EnsChaine::CreerDepuisValeurs(v);
        EnsChaine unParUn;
        for (const auto& x : v)
            unParUn.Ajouter(x);
        EXPECT_EQ(Contenu(s), Contenu(unParUn)) << n;
        int32_t pos;
        ASSERT_TRUE(s.Dichotomie("été", pos));
        EXPECT_EQ(s[pos], "e\u0301t\u00e9") << n;
    }
}

TEST(Ensembles, CroissanceDuTableau) {
    EnsCard s;
    ListeCard l;
    std::vector<int32_t> vuesS, vuesL;
    for (uint32_t i = 0; i < 61; ++i) {
        s.Ajouter(i);
        l.Ajouter(i);
        if (vuesS.empty() || vuesS.back() != s.Capacite())
            vuesS.push_back(s.Capacite());
        if (vuesL.empty() || vuesL.back() != l.Capacite())
            vuesL.push_back(l.Capacite());
    }
    const std::vector<int32_t> attendu = {8, 12, 18, 27, 40, 60, 90};
    EXPECT_EQ(vuesS, attendu);
    EXPECT_EQ(vuesL, attendu);

    // Inserting in the middle grows the same way.
    EnsCard m;
    for (uint32_t i = 0; i < 9; ++i)
        m.Ajouter(100 - i);
    EXPECT_EQ(m.Capacite(), 12);

    // Emptying keeps the array; a trimmed array of 3 grows to 8.
    s.Vider();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.Capacite(), 90);
    EnsCard t = EnsCard::CreerDepuisValeurs({1, 2, 3});
    EXPECT_EQ(t.Capacite(), 3);
    t.Ajouter(4);
    EXPECT_EQ(t.Capacite(), 8);
}

TEST(Ensembles, CopieSurEcriture) {
    const EnsCard original = EnsCard::CreerDepuisValeurs({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const std::vector<uint32_t> avant = Contenu(original);
    const std::vector<std::pair<const char*, std::function<void(EnsCard&)>>> changements = {
        {"Ajouter", [](EnsCard& c) { c.Ajouter(0); }},
        {"Ajouter en fin", [](EnsCard& c) { c.Ajouter(11); }},
        {"Enlever", [](EnsCard& c) { c.Enlever(5); }},
        {"Supprimer", [](EnsCard& c) { c.Supprimer(0); }},
        {"Inserer", [](EnsCard& c) { c.Inserer(3, 77); }},
        {"Vider puis Ajouter",
         [](EnsCard& c) {
             c.Vider();
             c.Ajouter(42);
         }},
        {"AjouterEnsemble", [](EnsCard& c) { c.AjouterEnsemble(EnsCard::CreerDepuisValeurs({50})); }},
        {"Intersecter", [](EnsCard& c) { c.IntersecterValeurs({2}); }},
        {"AffecterValeurs", [](EnsCard& c) { c.AffecterValeurs({9}); }},
        {"TableauInterne",
         [](EnsCard& c) {
             (void)c.TableauInterne();
             c.Ajouter(0);
         }},
    };
    for (const auto& [nom, changer] : changements) {
        EnsCard copie = original;
        changer(copie);
        EXPECT_EQ(Contenu(original), avant) << nom;
        EXPECT_NE(Contenu(copie), avant) << nom;
    }
    // And the other way round: the copy is not disturbed by changes to the original.
    EnsChaine a = EnsChaine::CreerDepuisValeurs({"x", "y"});
    const EnsChaine b = a;
    a.Ajouter("a");
    a.Enlever("y");
    EXPECT_EQ(Contenu(b), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(Contenu(a), (std::vector<std::string>{"a", "x"}));
}

TEST(Ensembles, LectureEtDoublonNeCopientPas) {
    EnsCard s;
    for (uint32_t i = 1; i <= 8; ++i)
        s.Ajouter(i); // count = capacity = 8: TableauInterne has nothing to cut
    EnsCard copie = s;
    EXPECT_FALSE(copie.Ajouter(3));
    EXPECT_TRUE(copie.Contient(8));
    EXPECT_EQ(copie.GetElement(-1), 8u);
    const TTableauPartage<uint32_t> interne = s.TableauInterne();
    EXPECT_EQ(NombreReferencesTableau(interne), 3); // s, copie and interne share one array
    copie.Ajouter(9);
    EXPECT_EQ(NombreReferencesTableau(interne), 2);
    EXPECT_EQ(interne.Longueur(), 8);
    EXPECT_EQ(Contenu(s).size(), 8u);
}

TEST(Ensembles, TableauxEtIteration) {
    EnsCard s;
    for (uint32_t i : {5u, 1u, 3u})
        s.Ajouter(i);
    EXPECT_EQ(s.Capacite(), 8);
    EXPECT_EQ(s.EnTableau(), (std::vector<uint32_t>{1, 3, 5}));
    EXPECT_EQ(s.Capacite(), 8);
    const TTableauPartage<uint32_t> t = s.TableauInterne();
    EXPECT_EQ(s.Capacite(), 3);
    EXPECT_EQ(t.Longueur(), 3);
    EXPECT_EQ(t.Donnees(), s.TableauInterne().Donnees()); // shared, not copied
    s.Ajouter(4);
    EXPECT_EQ(std::vector<uint32_t>(t.begin(), t.end()), (std::vector<uint32_t>{1, 3, 5}));
    EXPECT_TRUE(EnsCard().EnTableau().empty());
    EXPECT_FALSE(EnsCard().TableauInterne().EstAssigne());

    // The iteration sees the elements present when it started, whatever happens meanwhile.
    std::vector<uint32_t> vus;
    for (uint32_t x : s) {
        vus.push_back(x);
        s.Ajouter(x + 100);
        s.Enlever(5);
    }
    EXPECT_EQ(vus, (std::vector<uint32_t>{1, 3, 4, 5}));
    EXPECT_TRUE(s.IsEqual({1, 3, 4, 101, 103, 104, 105}));

    auto it = s.GetEnumerator();
    std::vector<uint32_t> parEnumerateur;
    while (it.MoveNext())
        parEnumerateur.push_back(it.GetCurrent());
    EXPECT_EQ(parEnumerateur, s.EnTableau());
    auto vide = EnsCard().GetEnumerator();
    EXPECT_FALSE(vide.MoveNext());
}

TEST(Ensembles, DeplacementLaisseUnEnsembleVide) {
    EnsChaine a = EnsChaine::CreerDepuisValeurs({"a", "b"});
    EnsChaine b = std::move(a);
    EXPECT_EQ(a.Count(), 0); // NOLINT(bugprone-use-after-move): a moved-from set is a valid empty set
    EXPECT_TRUE(a.Ajouter("c"));
    EXPECT_EQ(Contenu(b), (std::vector<std::string>{"a", "b"}));
    ListeCard l = ListeCard::CreerDepuisTableau({3, 1});
    ListeCard m;
    m = std::move(l);
    EXPECT_EQ(l.Count(), 0); // NOLINT(bugprone-use-after-move)
    EXPECT_FALSE(l.NonTrie());
    EXPECT_TRUE(m.NonTrie());
}

// ---- Class-wide comparers ----

namespace {
struct Inverse {
    int32_t v;
};
struct AutreInverse {
    int32_t v;
};
int32_t ComparerInverse(const Inverse& a, const Inverse& b) {
    return b.v - a.v;
}
} // namespace

template <> struct qv::TComparateurParDefaut<Inverse> {
    static int32_t Comparer(const Inverse& a, const Inverse& b) { return (a.v > b.v) - (a.v < b.v); }
};
template <> struct qv::TComparateurParDefaut<AutreInverse> {
    static int32_t Comparer(const AutreInverse& a, const AutreInverse& b) {
        return (a.v > b.v) - (a.v < b.v);
    }
};

TEST(Ensembles, ComparateurRemplaceUneSeuleFois) {
    using E = TypeEnsemble<Inverse>;
    E avant;
    for (int32_t v : {1, 3, 2})
        avant.Ajouter(Inverse{v});
    EXPECT_EQ(avant[0].v, 1);

    E::DefinirComparateur(&ComparerInverse);
    E apres;
    for (int32_t v : {1, 3, 2})
        apres.Ajouter(Inverse{v});
    EXPECT_EQ(apres[0].v, 3);
    EXPECT_EQ(apres[2].v, 1);
    EXPECT_EQ(E::Comparer(Inverse{1}, Inverse{5}), 1); // normalised to -1, 0, 1

    EXPECT_EQ(MessageLeve<ENotSupportedException>([] { E::DefinirComparateur(&ComparerInverse); }),
              "Réaffectation double non autorisée");
    // The list of the same type has its own comparer, still replaceable once.
    EXPECT_EQ(TypeListe<Inverse>::Comparer(Inverse{1}, Inverse{5}), -1);
    TypeListe<Inverse>::DefinirComparateur(&ComparerInverse);
    EXPECT_EQ(TypeListe<Inverse>::Comparer(Inverse{1}, Inverse{5}), 1);
    EXPECT_THROW(TypeListe<Inverse>::DefinirComparateur(nullptr), ENotSupportedException);
    // Another type is untouched.
    EXPECT_EQ(TypeEnsemble<AutreInverse>::Comparer(AutreInverse{1}, AutreInverse{5}), -1);
}

TEST(Ensembles, ComparateurDesChainesInstalleAuDemarrage) {
    EXPECT_THROW(EnsChaine::DefinirComparateur(nullptr), ENotSupportedException);
    EXPECT_THROW(ListeChaine::DefinirComparateur(nullptr), ENotSupportedException);
    EXPECT_EQ(EnsChaine::Comparer("éclair", "fable"), -1);
}

TEST(Ensembles, ComparateursParDefaut) {
    // Reals in the total order: NaN has a place, -0 and +0 are one element.
    TypeEnsemble<double> r;
    for (double v : {1.0, std::nan(""), -0.0, 0.0, -std::numeric_limits<double>::infinity()})
        r.Ajouter(v);
    ASSERT_EQ(r.Count(), 4);
    EXPECT_TRUE(std::isinf(r[0]));
    EXPECT_TRUE(std::isnan(r[3]));
    // Records with their own order, pairs, arrays, GUIDs.
    TypeEnsemble<std::pair<uint32_t, uint32_t>> p =
        TypeEnsemble<std::pair<uint32_t, uint32_t>>::CreerDepuisValeurs({{2, 1}, {1, 9}, {2, 0}, {1, 9}});
    EXPECT_TRUE(p.IsEqual({{1, 9}, {2, 0}, {2, 1}}));
    TypeEnsemble<std::vector<uint32_t>> t;
    t.Ajouter({1, 2});
    t.Ajouter({1});
    t.Ajouter({1, 2});
    EXPECT_EQ(t.Count(), 2);
    EXPECT_EQ(t[0], std::vector<uint32_t>{1});
    TypeEnsemble<TGuid> g;
    g.Ajouter(TGuid::Parse("{00000002-0000-0000-0000-000000000000}"));
    g.Ajouter(TGuid::Parse("{00000001-0000-0000-0000-000000000000}"));
    EXPECT_EQ(g[0].D1, 1u);
    // Lists as elements: element by element, then by count.
    TypeListe<ListeCard> ll;
    ll.Ajouter(ListeCard::CreerDepuisTableau({1, 2}));
    ll.Ajouter(ListeCard::CreerDepuisTableau({1}));
    EXPECT_TRUE(ll.NonTrie());
    EXPECT_EQ(ll.IndiceDe(ListeCard::CreerDepuisTableau({1})), 1);
}

// ---- Lists ----

TEST(Listes, DrapeauNonTrie) {
    struct Cas {
        std::vector<uint32_t> ajouts;
        bool nonTrie;
    };
    const Cas cas[] = {
        {{}, false}, {{3}, false}, {{3, 5, 5}, false}, {{3, 5, 4}, true}, {{3, 5, 4, 9}, true}};
    for (const Cas& c : cas) {
        ListeCard l;
        for (uint32_t v : c.ajouts)
            l.Ajouter(v);
        EXPECT_EQ(l.NonTrie(), c.nonTrie);
        EXPECT_EQ(l.EnTableau(), c.ajouts); // kept in the order of appending
        l.Vider();
        EXPECT_FALSE(l.NonTrie());
        EXPECT_EQ(l.Count(), 0);
    }
    ListeCard l = ListeCard::CreerDepuisTableau({1, 2, 3});
    EXPECT_TRUE(l.NonTrie()); // an arbitrary array is not trusted to be sorted
    EXPECT_EQ(l.Capacite(), 3);
}

TEST(Listes, EnleverTousRecalculeLeDrapeau) {
    struct Cas {
        std::vector<uint32_t> depart;
        uint32_t x;
        int32_t enleves;
        std::vector<uint32_t> reste;
        bool nonTrie;
    };
    const Cas cas[] = {
        {{1, 3, 2, 3}, 3, 2, {1, 2}, false}, {{3, 1, 2}, 1, 1, {3, 2}, true}, {{2, 2, 2}, 2, 3, {}, false},
        {{1, 2, 3}, 9, 0, {1, 2, 3}, false}, // nothing removed: the order is still worked out
        {{5, 1, 5, 0}, 5, 2, {1, 0}, true},
    };
    for (const Cas& c : cas) {
        ListeCard l = ListeCard::CreerDepuisTableau(c.depart);
        const ListeCard copie = l;
        EXPECT_EQ(l.EnleverTous(c.x), c.enleves);
        EXPECT_EQ(l.EnTableau(), c.reste);
        EXPECT_EQ(l.NonTrie(), c.nonTrie);
        EXPECT_EQ(copie.EnTableau(), c.depart);
    }
    // X taken from the list itself.
    ListeChaine s = ListeChaine::CreerDepuisTableau({"a", "b", "a"});
    EXPECT_EQ(s.EnleverTous(s[0]), 2);
    EXPECT_EQ(s.EnTableau(), std::vector<std::string>{"b"});
}

TEST(Listes, IndiceDe) {
    // Sorted, 10 elements with duplicates: binary search, first of the equal ones.
    ListeCard l;
    for (uint32_t v : {1, 2, 4, 4, 4, 4, 7, 7, 8, 9})
        l.Ajouter(v);
    ASSERT_FALSE(l.NonTrie());
    struct Cas {
        uint32_t x;
        int32_t attendu;
    };
    for (const Cas& c : {Cas{4, 2}, Cas{7, 6}, Cas{1, 0}, Cas{9, 9}, Cas{3, -11}, Cas{0, -11}, Cas{10, -11}})
        EXPECT_EQ(l.IndiceDe(c.x), c.attendu) << c.x;
    EXPECT_TRUE(l.Contient(8));
    EXPECT_FALSE(l.Contient(5));

    // Unsorted: scanned from the start.
    ListeCard n = ListeCard::CreerDepuisTableau({9, 4, 7, 4, 1, 1, 3, 8, 2, 0});
    EXPECT_EQ(n.IndiceDe(4), 1);
    EXPECT_EQ(n.IndiceDe(0), 9);
    EXPECT_EQ(n.IndiceDe(5), -11);
    EXPECT_EQ(ListeCard().IndiceDe(1), -1);

    ListeChaine c;
    for (const char* s : {"b", "a", "B"})
        c.Ajouter(s);
    EXPECT_EQ(c.IndiceDe("B"), 2);
    EXPECT_EQ(c.IndiceDe("c"), -4);
}

TEST(Listes, SuppressionsEtErreurs) {
    ListeCard l = ListeCard::CreerDepuisTableau({10, 20, 30, 40, 50});
    EXPECT_EQ(l.Supprimer(-1), 50u);
    EXPECT_EQ(l.Supprimer(1), 20u);
    EXPECT_EQ(l.EnTableau(), (std::vector<uint32_t>{10, 30, 40}));
    l.SupprimerPlage(0, 2);
    EXPECT_EQ(l.EnTableau(), std::vector<uint32_t>{40});

    ListeCard m = ListeCard::CreerDepuisTableau({1, 2, 3});
    EXPECT_EQ(MessageLeve<EArgumentException>([&] { m.SupprimerPlage(0, 0); }), "Argument non valide");
    EXPECT_EQ(MessageLeve<EArgumentException>([&] { m.SupprimerPlage(0, -1); }), "Argument non valide");
    EXPECT_EQ(MessageLeve<EArgumentException>([&] { m.ReserverCapacite(-1); }), "Argument non valide");
    const std::vector<std::function<void()>> fautes = {
        [&] { m.Supprimer(3); },           [&] { m.Supprimer(-4); },        [&] { m.GetElement(3); },
        [&] { m.SupprimerPlage(2, 2); },   [&] { m.SupprimerPlage(3, 1); }, [] { ListeCard().Supprimer(0); },
        [] { ListeCard().Supprimer(-1); },
    };
    for (size_t i = 0; i < fautes.size(); ++i)
        EXPECT_EQ(MessageLeve<ERangeError>(fautes[i]), CEtendue) << i;
    EXPECT_EQ(m.EnTableau(), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(m.GetElement(-1), 3u);
}

TEST(Listes, AjoutsEnBlocEtReserve) {
    ListeCard l;
    l.AjouterValeurs({5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    EXPECT_EQ(l.Capacite(), 15); // the growth rule once, on 10
    l.AjouterValeurs({1});
    EXPECT_TRUE(l.NonTrie());
    EXPECT_EQ(l.Capacite(), 15);
    l.ReserverCapacite(100);
    EXPECT_EQ(l.Capacite(), 100);
    l.ReserverCapacite(50);
    EXPECT_EQ(l.Capacite(), 100);
    EXPECT_EQ(l.Count(), 11);

    ListeCard a = ListeCard::CreerDepuisTableau({1, 2});
    ListeCard b;
    b.AjouterListe(a);
    b.AjouterListe(a);
    EXPECT_EQ(b.EnTableau(), (std::vector<uint32_t>{1, 2, 1, 2}));
    EXPECT_TRUE(b.NonTrie());
    b.AjouterListe(b); // itself
    EXPECT_EQ(b.EnTableau(), (std::vector<uint32_t>{1, 2, 1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(a.EnTableau(), (std::vector<uint32_t>{1, 2}));
}

TEST(Listes, ElementsDeLaListeElleMeme) {
    // Appending an element of the list while the array grows: the value must survive the move.
    ListeChaine l;
    for (int i = 0; i < 8; ++i)
        l.Ajouter("élément assez long pour ne pas tenir en place " + std::to_string(i));
    ASSERT_EQ(l.Count(), l.Capacite());
    l.Ajouter(l[0]);
    EXPECT_EQ(l[8], l[0]);
    l.AjouterValeurs(l.TableauInterne().Vue());
    EXPECT_EQ(l.Count(), 18);
    EXPECT_EQ(l[17], l[8]);

    EnsChaine e;
    for (int i = 0; i < 8; ++i)
        e.Ajouter("clé " + std::to_string(i));
    e.Inserer(0, e[7]);
    EXPECT_EQ(e[0], "clé 7");
}

TEST(Listes, CopieSurEcriture) {
    const ListeChaine original = ListeChaine::CreerDepuisTableau({"c", "a", "b"});
    const std::vector<std::pair<const char*, std::function<void(ListeChaine&)>>> changements = {
        {"Ajouter", [](ListeChaine& l) { l.Ajouter("z"); }},
        {"Supprimer", [](ListeChaine& l) { l.Supprimer(0); }},
        {"SupprimerPlage", [](ListeChaine& l) { l.SupprimerPlage(1, 2); }},
        {"EnleverTous", [](ListeChaine& l) { l.EnleverTous("a"); }},
        {"Vider puis Ajouter",
         [](ListeChaine& l) {
             l.Vider();
             l.Ajouter("q");
         }},
        {"AffecterTableau", [](ListeChaine& l) { l.AffecterTableau({"x"}); }},
        {"ReserverCapacite puis Ajouter",
         [](ListeChaine& l) {
             l.ReserverCapacite(40);
             l.Ajouter("y");
         }},
    };
    for (const auto& [nom, changer] : changements) {
        ListeChaine copie = original;
        changer(copie);
        EXPECT_EQ(original.EnTableau(), (std::vector<std::string>{"c", "a", "b"})) << nom;
        EXPECT_TRUE(original.NonTrie()) << nom;
        EXPECT_NE(copie.EnTableau(), original.EnTableau()) << nom;
    }
}

TEST(Listes, Iteration) {
    ListeCard l = ListeCard::CreerDepuisTableau({3, 1, 2});
    std::vector<uint32_t> vus;
    for (uint32_t x : l) {
        vus.push_back(x);
        l.Ajouter(x);
    }
    EXPECT_EQ(vus, (std::vector<uint32_t>{3, 1, 2}));
    EXPECT_EQ(l.EnTableau(), (std::vector<uint32_t>{3, 1, 2, 3, 1, 2}));
}

// ---- The operations of the string instances ----

TEST(EnsemblesChaines, ContientUnDe) {
    const EnsChaine s = EnsChaine::CreerDepuisValeurs({"b", "d", "f"});
    struct Cas {
        std::vector<std::string> valeurs;
        bool attendu;
    };
    const Cas cas[] = {{{"a", "c", "f"}, true}, {{"a", "c", "e"}, false}, {{}, false}, {{"B"}, false}, {{"d"}, true}};
    for (const Cas& c : cas)
        EXPECT_EQ(s.ContientUnDe(c.valeurs), c.attendu) << (c.valeurs.empty() ? "" : c.valeurs[0]);
    EXPECT_FALSE(EnsChaine().ContientUnDe({"a"}));
}

TEST(EnsemblesChaines, AffecterValeursAuDelaDuSeuilCommeEnDeca) {
    std::mt19937 gen(7);
    std::vector<std::string> grand;
    for (int32_t i = 0; i < 5000; ++i)
        grand.push_back("v" + std::to_string(gen() % 1200));
    EnsChaine s;
    s.AffecterValeurs(grand);
    EnsChaine unParUn;
    for (const auto& x : grand)
        unParUn.Ajouter(x);
    EXPECT_EQ(Contenu(s), Contenu(unParUn));
    EXPECT_LT(s.Count(), 1201);
    for (int32_t i = 1; i < s.Count(); ++i)
        EXPECT_LT(EnsChaine::Comparer(s[i - 1], s[i]), 0) << i;
    // Merged in: the values already present are not counted again.
    EXPECT_EQ(s.AjouterEnsemble(s), 0);
    s.AjouterValeurs({"v1", "zz", "zz"});
    EXPECT_EQ(s.Count(), unParUn.Count() + 1);
}

TEST(ListesChaines, ExtraireEnleverSupprimer) {
    ListeChaine l = ListeChaine::CreerDepuisTableau({"a", "c", "b", "c", "d"});
    EXPECT_EQ(l.Extraire(-1), "d");
    EXPECT_EQ(l.Extraire(0), "a");
    EXPECT_EQ(l.EnTableau(), (std::vector<std::string>{"c", "b", "c"}));
    // Out of range: nothing read, nothing removed.
    EXPECT_EQ(MessageLeve<ERangeError>([&] { l.Extraire(3); }), CEtendue);
    EXPECT_EQ(MessageLeve<ERangeError>([&] { l.Extraire(-4); }), CEtendue);
    EXPECT_EQ(l.Count(), 3);

    EXPECT_EQ(l.Enlever("x"), 0);
    EXPECT_EQ(l.EnTableau(), (std::vector<std::string>{"c", "b", "c"}));
    EXPECT_EQ(l.Enlever("c"), 2);
    EXPECT_EQ(l.EnTableau(), std::vector<std::string>{"b"});
    EXPECT_FALSE(l.NonTrie());

    ListeChaine m = ListeChaine::CreerDepuisTableau({"1", "2", "3", "4"});
    m.Supprimer(1, 2);
    EXPECT_EQ(m.EnTableau(), (std::vector<std::string>{"1", "4"}));
    EXPECT_EQ(MessageLeve<ERangeError>([&] { m.Supprimer(2, 1); }), CEtendue);
    EXPECT_EQ(MessageLeve<EArgumentException>([&] { m.Supprimer(0, 0); }), "Argument non valide");
    m.Vider();
    EXPECT_EQ(m.Count(), 0);
    EXPECT_FALSE(m.NonTrie());
    EXPECT_EQ(m.IndiceDe("1"), -1);
}
