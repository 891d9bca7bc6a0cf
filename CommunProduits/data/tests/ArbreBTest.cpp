#include "CommunProduits/data/ArbreB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace qv;

namespace {

// Records indexed by article number; the tree holds numbers ordered by (key, number), like a
// non-unique sorted index. The comparer reads the records: the tree never stores keys.
struct TFixtureEnregistrements {
    std::vector<int32_t> Cles = std::vector<int32_t>(1, 0);
    bool Departager = true;
    bool ComparaisonInterdite = false;
    int32_t ComparaisonsInterdites = 0;

    int32_t Comparer(uint32_t A, uint32_t B) {
        if (ComparaisonInterdite)
            ++ComparaisonsInterdites;
        const int32_t a = Cles[A], b = Cles[B];
        if (a != b)
            return a < b ? -1 : 1;
        if (!Departager)
            return 0;
        return (A > B) - (A < B);
    }
    // A coarse prefix (several keys share one), so that the comparer still orders runs of equal
    // prefixes.
    TPrefixe Prefixe(uint32_t A) {
        if (ComparaisonInterdite)
            ++ComparaisonsInterdites;
        return {static_cast<uint64_t>(Cles[A]) / 8, static_cast<uint64_t>(Cles[A]) / 4 % 2};
    }
    NodeComparer Comparateur(bool APrefixe = false) {
        if (APrefixe)
            return NodeComparer::AvecPrefixe<TFixtureEnregistrements, &TFixtureEnregistrements::Comparer,
                                             &TFixtureEnregistrements::Prefixe>(this);
        return NodeComparer::De<TFixtureEnregistrements, &TFixtureEnregistrements::Comparer>(this);
    }
    uint32_t Nouveau(int32_t ACle) {
        Cles.push_back(ACle);
        return static_cast<uint32_t>(Cles.size() - 1);
    }
};

using TModele = std::set<std::pair<int32_t, uint32_t>>;

std::vector<uint32_t> Numeros(const TModele& AModele) {
    std::vector<uint32_t> r;
    for (const auto& [cle, num] : AModele)
        r.push_back(num);
    return r;
}

// Checks every structural invariant; answers the depth of the leaves.
int32_t VerifierNoeud(const BTreeSet& AArbre, PNode ANoeud, PNode AParent,
                      const std::function<int32_t(uint32_t, uint32_t)>& AComparer, uint32_t* AMin) {
    const TreeParams& p = AArbre.Params();
    EXPECT_EQ(ANoeud->pParent, AParent);
    if (AParent) {
        EXPECT_GE(ANoeud->keysCount, p.minkeys);
    }
    EXPECT_LE(ANoeud->keysCount, p.maxkeys);
    const uint32_t* k = ANoeud->keys();
    if (ANoeud->isLeaf()) {
        EXPECT_EQ(ANoeud->size, ANoeud->keysCount);
        for (int32_t i = 1; i < ANoeud->keysCount; ++i)
            EXPECT_LT(AComparer(k[i - 1], k[i]), 0);
        if (AMin && ANoeud->keysCount > 0)
            *AMin = k[0];
        return 0;
    }
    int32_t taille = 0, profondeur = -1;
    for (int32_t i = 0; i <= ANoeud->keysCount; ++i) {
        PNode c = ANoeud->children[i];
        uint32_t min = 0;
        const int32_t pr = VerifierNoeud(AArbre, c, ANoeud, AComparer, &min);
        if (profondeur >= 0) {
            EXPECT_EQ(pr, profondeur);
        }
        profondeur = pr;
        taille += c->size;
        if (i > 0) {
            EXPECT_EQ(k[i - 1], min) << "separator " << i - 1 << " does not name its child";
        } else if (AMin) {
            *AMin = min;
        }
        if (i < ANoeud->keysCount) {
            EXPECT_EQ(c->pRight, ANoeud->children[i + 1]);
        }
    }
    EXPECT_EQ(ANoeud->size, taille);
    return profondeur + 1;
}

// Every key of every node, separators included, carries its own key's prefix.
void VerifierPrefixes(const BTreeSet& AArbre, PNode ANoeud, TFixtureEnregistrements& AEnr) {
    for (int32_t i = 0; i < ANoeud->keysCount; ++i)
        EXPECT_TRUE(AArbre.Prefixe(ANoeud, i) == AEnr.Prefixe(ANoeud->keys()[i])) << "key " << ANoeud->keys()[i];
    if (!ANoeud->isLeaf())
        for (int32_t i = 0; i <= ANoeud->keysCount; ++i)
            VerifierPrefixes(AArbre, ANoeud->children[i], AEnr);
}

void VerifierArbre(const BTreeSet& AArbre, const TModele& AModele, TFixtureEnregistrements& AEnr) {
    const auto cmp = [&](uint32_t a, uint32_t b) { return AEnr.Comparer(a, b); };
    ASSERT_EQ(AArbre.Root()->pParent, nullptr);
    VerifierNoeud(AArbre, AArbre.Root(), nullptr, cmp, nullptr);
    if (AArbre.AvecPrefixes())
        VerifierPrefixes(AArbre, AArbre.Root(), AEnr);
    // Same-depth chains, both ways, from the leftmost node of each level.
    for (PNode debut = AArbre.Root(); debut; debut = debut->isLeaf() ? nullptr : debut->children[0]) {
        EXPECT_EQ(debut->pLeft, nullptr);
        for (PNode n = debut; n->pRight; n = n->pRight)
            EXPECT_EQ(n->pRight->pLeft, n);
    }
    const std::vector<uint32_t> attendu = Numeros(AModele);
    ASSERT_EQ(AArbre.Count(), static_cast<int32_t>(attendu.size()));
    ASSERT_EQ(AArbre.GetItems(), attendu);
}

} // namespace

TEST(ArbreB, RacineFeuilleSeDivise64ValeursCroissantes) {
    BTreeSet s(32);
    for (uint32_t v = 1; v <= 63; ++v)
        ASSERT_TRUE(s.Add(v));
    EXPECT_TRUE(s.Root()->isLeaf());
    ASSERT_TRUE(s.Add(64));
    PNode r = s.Root();
    ASSERT_FALSE(r->isLeaf());
    ASSERT_EQ(r->keysCount, 1);
    EXPECT_EQ(r->keys()[0], 33u);
    EXPECT_EQ(r->children[0]->keysCount, 32);
    EXPECT_EQ(r->children[1]->keysCount, 32);
    EXPECT_EQ(r->size, 64);
}

TEST(ArbreB, OrdreNaturelNonSigne) {
    BTreeSet s(2);
    for (uint32_t v : {0x80000000u, 5u, 0xFFFFFFFFu, 7u})
        s.Add(v);
    EXPECT_EQ(s.GetItems(), (std::vector<uint32_t>{5u, 7u, 0x80000000u, 0xFFFFFFFFu}));
    EXPECT_EQ(s.GetMin(), 5u);
    EXPECT_EQ(s.GetMax(), 0xFFFFFFFFu);
}

namespace {
class TArbreCompte : public BTreeSet {
public:
    using BTreeSet::BTreeSet;
    int32_t NbChangements = 0;

protected:
    void BeforeChange() override { ++NbChangements; }
};
} // namespace

TEST(ArbreB, DoublonsRefusesSansChangement) {
    TFixtureEnregistrements enr;
    enr.Departager = false; // a unique index: equal keys are the same element
    TArbreCompte s(2, enr.Comparateur());
    const uint32_t a = enr.Nouveau(10), b = enr.Nouveau(20), c = enr.Nouveau(10);
    ASSERT_TRUE(s.Add(a));
    ASSERT_TRUE(s.Add(b));
    s.InitTrans();
    const int32_t avant = s.NbChangements;
    EXPECT_FALSE(s.Add(c)); // same key as a
    EXPECT_FALSE(s.Add(a));
    EXPECT_FALSE(s.Remove(enr.Nouveau(15)));
    EXPECT_EQ(s.NbChangements, avant);
    s.Rollback();
    EXPECT_EQ(s.GetItems(), (std::vector<uint32_t>{a, b}));
    // Searching by key finds the number that holds it.
    const LeafNodeRef r = s.FindNodeRef(c);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.Value(), a);
}

TEST(ArbreB, CurseursRangsEtFinDeSequence) {
    BTreeSet s(2);
    for (uint32_t v = 10; v <= 200; v += 10)
        s.Add(v);
    // Absent values: the rank they would get.
    EXPECT_EQ(s.GetOrder(s.FindNodeRef(5)), 1);
    EXPECT_EQ(s.GetOrder(s.FindNodeRef(15)), 2);
    EXPECT_EQ(s.GetOrder(s.FindNodeRef(105)), 11);
    EXPECT_EQ(s.GetOrder(s.FindNodeRef(205)), 21);
    // Past the end of the last leaf; inserting there appends.
    LeafNodeRef fin = s.FindNThElementNodeRef(s.Count() + 1);
    EXPECT_FALSE(fin.found);
    EXPECT_TRUE(fin.IsMaxElem());
    EXPECT_EQ(fin.node, s.FindLastRefForInsert().node);
    EXPECT_EQ(fin.index, s.FindLastRefForInsert().index);
    s.InsertAt(300, fin);
    EXPECT_EQ(s.GetMax(), 300u);
    EXPECT_EQ(s.FindNThElement(21), 300u);
    EXPECT_EQ(s.FindNThElement(0), 0u);
    EXPECT_EQ(s.FindNThElement(22), 0u);
    // Walking with Next visits every element in order.
    std::vector<uint32_t> vus;
    LeafNodeRef r = s.FindNThElementNodeRef(1);
    do
        vus.push_back(r.Value());
    while (r.Next());
    EXPECT_EQ(vus, s.GetItems());
    EXPECT_EQ(r.index, -1);
    // The cursor of element n-1 moved one place on is the place of element n.
    LeafNodeRef apres = s.FindNThRefForInsert(8, true);
    apres.NextRealRef();
    EXPECT_EQ(apres.Value(), s.FindNThElement(8));
}

TEST(ArbreB, ViderEntierementRendUneFeuilleVide) {
    BTreeSet s(2);
    for (uint32_t v = 1; v <= 100; ++v)
        s.Add(v);
    for (uint32_t v = 1; v <= 100; ++v) {
        ASSERT_TRUE(s.Remove(v));
        ASSERT_EQ(s.Count(), static_cast<int32_t>(100 - v));
        ASSERT_EQ(s.GetMin(), v == 100 ? 0u : v + 1);
    }
    EXPECT_TRUE(s.Root()->isLeaf());
    EXPECT_EQ(s.Root()->keysCount, 0);
}

// Random insertions and removals against a model, for small and table-sized degrees, with and
// without key prefixes.
class ArbreBPrefixes : public testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(SansEtAvec, ArbreBPrefixes, testing::Bool());

TEST_P(ArbreBPrefixes, ModeleAleatoire) {
    for (int32_t degre : {2, 3, 5, 32}) {
        SCOPED_TRACE(degre);
        TFixtureEnregistrements enr;
        BTreeSet s(degre, enr.Comparateur(GetParam()));
        ASSERT_EQ(s.AvecPrefixes(), GetParam());
        TModele m;
        std::mt19937 gen(1234u + static_cast<uint32_t>(degre));
        const int32_t nbOps = degre == 32 ? 12000 : 4000;
        for (int32_t op = 0; op < nbOps; ++op) {
            // Phases that grow then shrink the set, with few distinct keys (many duplicates).
            const bool croissance = (op / 1000) % 2 == 0;
            if (m.empty() || gen() % 100 < (croissance ? 65u : 35u)) {
                const uint32_t n = enr.Nouveau(static_cast<int32_t>(gen() % 50));
                ASSERT_TRUE(s.Add(n));
                m.insert({enr.Cles[n], n});
            } else {
                auto it = std::next(m.begin(), static_cast<long>(gen() % m.size()));
                const uint32_t n = it->second;
                const LeafNodeRef r = s.FindNodeRef(n);
                ASSERT_TRUE(r.found);
                ASSERT_EQ(r.Value(), n);
                ASSERT_EQ(s.GetOrder(r), std::distance(m.begin(), it) + 1);
                if (gen() % 2)
                    s.RemoveAt(n, r);
                else
                    ASSERT_TRUE(s.Remove(n));
                m.erase(it);
            }
            if (op % 97 == 0) {
                VerifierArbre(s, m, enr);
                // The insertion place of an absent number has the rank it would get.
                const uint32_t absent = enr.Nouveau(static_cast<int32_t>(gen() % 50));
                const LeafNodeRef r = s.FindNodeRef(absent);
                ASSERT_FALSE(r.found);
                ASSERT_EQ(s.GetOrder(r),
                          std::distance(m.begin(), m.lower_bound({enr.Cles[absent], absent})) + 1);
            }
        }
        VerifierArbre(s, m, enr);
        int32_t rang = 1;
        for (const auto& [cle, num] : m) {
            ASSERT_EQ(s.FindNThElement(rang), num);
            const LeafNodeRef r = s.FindNThElementNodeRef(rang);
            ASSERT_TRUE(r.found);
            ASSERT_EQ(r.Value(), num);
            ASSERT_EQ(s.GetOrder(r), rang);
            ASSERT_TRUE(s.Contains(num));
            ++rang;
        }
    }
}

TEST(ArbreB, RetirerPremierDUneFeuilleMetAJourLeSeparateur) {
    BTreeSet s(2);
    for (uint32_t v = 1; v <= 30; ++v)
        s.Add(v * 10);
    // The first element of every leaf but the first.
    for (PNode f = s.FindNThElementNodeRef(1).node->pRight; f; f = f->pRight) {
        const uint32_t premier = f->keys()[0];
        ASSERT_TRUE(s.Remove(premier));
        break;
    }
    TFixtureEnregistrements rien;
    TModele m;
    for (uint32_t v : s.GetItems())
        m.insert({static_cast<int32_t>(v), v});
    // Keys equal their numbers here: check with the natural order.
    rien.Cles.resize(400);
    for (uint32_t v = 0; v < 400; ++v)
        rien.Cles[v] = static_cast<int32_t>(v);
    VerifierArbre(s, m, rien);
    for (uint32_t v : s.GetItems())
        EXPECT_TRUE(s.FindNodeRef(v).found) << v;
}

// Nested transactions against a model: every rollback gives back exactly the set from before the
// level (prefixes included), without calling the comparer nor the prefix.
TEST_P(ArbreBPrefixes, TransactionsImbriqueesAleatoires) {
    for (int32_t degre : {2, 4, 32}) {
        SCOPED_TRACE(degre);
        TFixtureEnregistrements enr;
        BTreeSet s(degre, enr.Comparateur(GetParam()));
        TModele m;
        std::vector<TModele> niveaux;
        std::mt19937 gen(99u + static_cast<uint32_t>(degre));
        for (int32_t op = 0; op < 6000; ++op) {
            const uint32_t t = gen() % 1000;
            if (t < 30 && niveaux.size() < 6) {
                s.InitTrans();
                niveaux.push_back(m);
            } else if (t < 50 && !niveaux.empty()) {
                s.Commit();
                niveaux.pop_back();
            } else if (t < 70 && !niveaux.empty()) {
                enr.ComparaisonInterdite = true;
                s.Rollback();
                enr.ComparaisonInterdite = false;
                m = niveaux.back();
                niveaux.pop_back();
                VerifierArbre(s, m, enr);
            } else if (t < 75) {
                s.Clear();
                m.clear();
            } else if (t < 600 || m.empty()) {
                const uint32_t n = enr.Nouveau(static_cast<int32_t>(gen() % 40));
                ASSERT_TRUE(s.Add(n));
                m.insert({enr.Cles[n], n});
            } else {
                auto it = std::next(m.begin(), static_cast<long>(gen() % m.size()));
                ASSERT_TRUE(s.Remove(it->second));
                m.erase(it);
            }
            ASSERT_EQ(s.EnTransaction(), !niveaux.empty());
        }
        while (!niveaux.empty()) {
            s.Rollback();
            m = niveaux.back();
            niveaux.pop_back();
        }
        VerifierArbre(s, m, enr);
        EXPECT_EQ(enr.ComparaisonsInterdites, 0);
    }
}

TEST(ArbreB, ViderDansUneTransactionPuisAnnuler) {
    BTreeSet s(2);
    for (uint32_t v : {4u, 8u, 15u, 16u, 23u, 42u})
        s.Add(v);
    const std::vector<uint32_t> avant = s.GetItems();
    s.InitTrans();
    s.Add(7);
    s.Remove(15);
    s.Rollback();
    EXPECT_EQ(s.GetItems(), avant);
    EXPECT_FALSE(s.EnTransaction());

    s.InitTrans();
    s.Add(99);
    s.Clear();
    s.Add(1);
    s.InitTrans(); // an inner level that clears and commits hands its backup outward
    s.Clear();
    s.Add(2);
    s.Commit();
    EXPECT_EQ(s.GetItems(), std::vector<uint32_t>{2});
    s.Rollback();
    EXPECT_EQ(s.GetItems(), avant);
}

// The keys live in the records: an article's entry is found while its record still holds the old
// key, then the record changes and the article goes back in at its new place.
TEST_P(ArbreBPrefixes, ChangementDeCleParCurseurTrouveAvant) {
    TFixtureEnregistrements enr;
    BTreeSet s(2, enr.Comparateur(GetParam()));
    std::vector<uint32_t> n;
    for (int32_t k = 0; k < 40; ++k) {
        n.push_back(enr.Nouveau(k * 10));
        s.Add(n.back());
    }
    s.InitTrans();
    const LeafNodeRef ancien = s.FindNodeRef(n[3]);
    ASSERT_TRUE(ancien.found);
    s.RemoveAt(n[3], ancien);
    enr.Cles[n[3]] = 1000;
    ASSERT_TRUE(s.Add(n[3]));
    EXPECT_EQ(s.GetMax(), n[3]);
    EXPECT_EQ(s.GetOrder(s.FindNodeRef(n[3])), 40);
    // Rolling back by rank needs no comparison: the old key comes back with the record.
    enr.Cles[n[3]] = 30;
    enr.ComparaisonInterdite = true;
    s.Rollback();
    enr.ComparaisonInterdite = false;
    EXPECT_EQ(s.GetItems(), n);
    EXPECT_EQ(enr.ComparaisonsInterdites, 0);
    // The old key's prefix came back with the number: searches by the old key find it.
    TModele m;
    for (uint32_t v : n)
        m.insert({enr.Cles[v], v});
    VerifierArbre(s, m, enr);
    EXPECT_EQ(s.GetOrder(s.FindNodeRef(n[3])), 4);
}

// Numbers that come in key order take the place past the last one after one comparison; the
// same set must come out whatever the order, a number present is refused, and a rollback undoes
// the appended ones.
TEST_P(ArbreBPrefixes, AjoutsEnOrdrePuisEnDesordreEtAnnulation) {
    for (int32_t degre : {2, 32}) {
        SCOPED_TRACE(degre);
        TFixtureEnregistrements enr;
        BTreeSet s(degre, enr.Comparateur(GetParam()));
        TModele m;
        const auto ajouter = [&](int32_t ACle) {
            const uint32_t n = enr.Nouveau(ACle);
            ASSERT_TRUE(s.Add(n));
            m.insert({ACle, n});
        };
        for (int32_t cle = 0; cle < 3000; ++cle)
            ajouter(cle / 3); // runs of equal keys, ordered by number
        VerifierArbre(s, m, enr);
        // The last and a middle number again: refused, nothing changes.
        ASSERT_FALSE(s.Add(m.rbegin()->second));
        ASSERT_FALSE(s.Add(std::next(m.begin(), 1500)->second));
        VerifierArbre(s, m, enr);
        std::mt19937 gen(77u);
        for (int32_t i = 0; i < 500; ++i)
            ajouter(static_cast<int32_t>(gen() % 1200));
        VerifierArbre(s, m, enr);
        const TModele avant = m;
        s.InitTrans();
        for (int32_t cle = 1200; cle < 1800; ++cle)
            ajouter(cle);
        VerifierArbre(s, m, enr);
        s.Rollback();
        VerifierArbre(s, avant, enr);
    }
}

// The lower bound by prefix alone: the first element whose prefix is not below the one asked for,
// before, between, on and past the elements, without a call to the comparer.
TEST(ArbreB, BorneInferieurePrefixeSansComparaison) {
    for (int32_t degre : {2, 32}) {
        SCOPED_TRACE(degre);
        TFixtureEnregistrements enr;
        BTreeSet s(degre, enr.Comparateur(true));
        TModele m;
        std::mt19937 gen(5u);
        for (int32_t i = 0; i < 2000; ++i) {
            const uint32_t n = enr.Nouveau(8 + static_cast<int32_t>(gen() % 400) * 2);
            ASSERT_TRUE(s.Add(n));
            m.insert({enr.Cles[n], n});
        }
        enr.ComparaisonInterdite = true;
        for (int32_t cle = 0; cle < 830; ++cle) {
            const TPrefixe p{static_cast<uint64_t>(cle) / 8, static_cast<uint64_t>(cle) / 4 % 2};
            const auto attendu = std::find_if(m.begin(), m.end(), [&](const auto& e) {
                return !(TPrefixe{static_cast<uint64_t>(e.first) / 8, static_cast<uint64_t>(e.first) / 4 % 2} < p);
            });
            LeafNodeRef r = s.BorneInferieurePrefixe(p);
            ASSERT_EQ(s.GetOrder(r), std::distance(m.begin(), attendu) + 1) << cle;
            r.NextRealRef();
            ASSERT_EQ(r.IsValid() ? r.Value() : 0u, attendu == m.end() ? 0u : attendu->second) << cle;
        }
        EXPECT_EQ(enr.ComparaisonsInterdites, 0);
        enr.ComparaisonInterdite = false;
    }
}

// Values given in order build the tree level by level: every invariant holds for any count around
// the node sizes, the ranks are those of the values, and the tree then changes as any other. On a
// tree that is not empty, or inside a transaction, they are inserted one by one and roll back.
TEST_P(ArbreBPrefixes, AjouterTriesConstruitUnArbreValide) {
    for (int32_t degre : {2, 3, 32}) {
        for (int32_t nombre : {0, 1, 2, 2 * degre - 1, 2 * degre, 2 * degre + 1, 4 * degre * degre,
                               4 * degre * degre + 1, 5000}) {
            SCOPED_TRACE(std::to_string(degre) + " " + std::to_string(nombre));
            TFixtureEnregistrements enr;
            BTreeSet s(degre, enr.Comparateur(GetParam()));
            TModele m;
            std::vector<uint32_t> valeurs;
            std::vector<TPrefixe> prefixes;
            for (int32_t i = 0; i < nombre; ++i) {
                const uint32_t n = enr.Nouveau(i / 3);
                valeurs.push_back(n);
                prefixes.push_back(enr.Prefixe(n));
                m.insert({enr.Cles[n], n});
            }
            enr.ComparaisonInterdite = true;
            s.AjouterTries(valeurs, GetParam() ? std::span<const TPrefixe>(prefixes) : std::span<const TPrefixe>());
            enr.ComparaisonInterdite = false;
            EXPECT_EQ(enr.ComparaisonsInterdites, 0);
            VerifierArbre(s, m, enr);
            for (int32_t rang = 1; rang <= nombre; rang += 1 + nombre / 50) {
                ASSERT_EQ(s.FindNThElement(rang), valeurs[static_cast<size_t>(rang - 1)]);
                ASSERT_EQ(s.GetOrder(s.FindNodeRef(valeurs[static_cast<size_t>(rang - 1)])), rang);
            }
            std::mt19937 gen(static_cast<uint32_t>(nombre + degre));
            for (int32_t op = 0; op < 400; ++op) {
                if (m.empty() || gen() % 2) {
                    const uint32_t n = enr.Nouveau(static_cast<int32_t>(gen() % (nombre / 3 + 2)));
                    ASSERT_TRUE(s.Add(n));
                    m.insert({enr.Cles[n], n});
                } else {
                    auto it = std::next(m.begin(), static_cast<long>(gen() % m.size()));
                    ASSERT_TRUE(s.Remove(it->second));
                    m.erase(it);
                }
            }
            VerifierArbre(s, m, enr);

            // Appended to a tree that is not empty, inside a transaction.
            const TModele avant = m;
            s.InitTrans();
            std::vector<uint32_t> suite;
            std::vector<TPrefixe> prefixesSuite;
            for (int32_t i = 0; i < 150; ++i) {
                const uint32_t n = enr.Nouveau(1000000 + i);
                suite.push_back(n);
                prefixesSuite.push_back(enr.Prefixe(n));
                m.insert({enr.Cles[n], n});
            }
            s.AjouterTries(suite, GetParam() ? std::span<const TPrefixe>(prefixesSuite) : std::span<const TPrefixe>());
            VerifierArbre(s, m, enr);
            s.Rollback();
            VerifierArbre(s, avant, enr);
        }
    }
}
