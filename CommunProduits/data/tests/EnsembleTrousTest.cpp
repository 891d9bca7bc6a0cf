#include "CommunProduits/data/EnsembleTrous.h"
#include "CommunProduits/data/TableXi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace qv;

namespace {

// The set against a sorted vector, with one copy of it per open level.
struct TModeleTrous {
    std::vector<uint32_t> Valeurs;
    std::vector<std::vector<uint32_t>> Niveaux;
};

void Comparer(const TEnsembleTrous& AEnsemble, const TModeleTrous& AModele, std::mt19937& AAlea) {
    ASSERT_EQ(AEnsemble.Count(), static_cast<int32_t>(AModele.Valeurs.size()));
    ASSERT_EQ(AEnsemble.ToArray(), AModele.Valeurs);
    for (int i = 0; i < 8 && !AModele.Valeurs.empty(); ++i) {
        const auto k = static_cast<int32_t>(AAlea() % AModele.Valeurs.size());
        ASSERT_EQ(AEnsemble.Items(k), AModele.Valeurs[static_cast<size_t>(k)]) << "rang " << k;
    }
    for (int i = 0; i < 8; ++i) {
        const uint32_t v = AAlea() % 6000;
        const auto it = std::lower_bound(AModele.Valeurs.begin(), AModele.Valeurs.end(), v);
        int32_t position = -1;
        const bool trouve = AEnsemble.Find(v, position);
        ASSERT_EQ(trouve, it != AModele.Valeurs.end() && *it == v) << v;
        ASSERT_EQ(position, it - AModele.Valeurs.begin()) << v;
    }
}

} // namespace

// Random changes, in random and in ascending order, inside nested levels committed or undone: the
// set answers as a plain sorted array would, across many block splits and emptied blocks.
TEST(EnsembleTrous, CommeUnTableauTrieSousOperationsAleatoires) {
    for (uint32_t graine : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(graine);
        std::mt19937 alea(graine);
        TEnsembleTrous e;
        TModeleTrous m;
        uint32_t suivantCroissant = 0;
        for (int pas = 0; pas < 20000; ++pas) {
            const uint32_t choix = alea() % 1000;
            if (choix < 450) {
                // Half of the additions climb, as a table freeing its numbers in order.
                const uint32_t v = choix < 225 ? alea() % 6000 : (suivantCroissant += 1 + alea() % 3) % 6000;
                const auto it = std::lower_bound(m.Valeurs.begin(), m.Valeurs.end(), v);
                const bool nouveau = it == m.Valeurs.end() || *it != v;
                if (nouveau)
                    m.Valeurs.insert(it, v);
                ASSERT_EQ(e.Add(v), nouveau);
            } else if (choix < 800 && !m.Valeurs.empty()) {
                // Smallest, largest, anywhere.
                const auto n = static_cast<uint32_t>(m.Valeurs.size());
                const uint32_t p = choix < 600 ? 0 : choix < 700 ? n - 1 : alea() % n;
                ASSERT_EQ(e.Delete(static_cast<int32_t>(p)), m.Valeurs[p]);
                m.Valeurs.erase(m.Valeurs.begin() + p);
            } else if (choix < 850) {
                const uint32_t v = alea() % 6000;
                const auto it = std::find(m.Valeurs.begin(), m.Valeurs.end(), v);
                ASSERT_EQ(e.Remove(v), it != m.Valeurs.end());
                if (it != m.Valeurs.end())
                    m.Valeurs.erase(it);
            } else if (choix < 853) {
                e.Clear();
                m.Valeurs.clear();
            } else if (choix < 900) {
                e.InitTrans();
                m.Niveaux.push_back(m.Valeurs);
            } else if (choix < 950) {
                e.Commit();
                if (!m.Niveaux.empty())
                    m.Niveaux.pop_back();
            } else {
                e.Rollback();
                if (!m.Niveaux.empty()) {
                    m.Valeurs = m.Niveaux.back();
                    m.Niveaux.pop_back();
                }
            }
            ASSERT_EQ(e.NbTransactions(), static_cast<int32_t>(m.Niveaux.size()));
            Comparer(e, m, alea);
        }
    }
}

// Ten thousand holes freed in ascending order, then taken back smallest first: the blocks fill
// whole and empty from the front.
TEST(EnsembleTrous, TrousCroissantsPuisReprisParLeBas) {
    TEnsembleTrous e;
    for (uint32_t v = 1; v <= 10000; ++v)
        ASSERT_TRUE(e.Add(v * 2));
    EXPECT_EQ(e.Count(), 10000);
    EXPECT_EQ(e.Items(9999), 20000u);
    int32_t p = 0;
    EXPECT_TRUE(e.Find(10000, p));
    EXPECT_EQ(p, 4999);
    for (uint32_t v = 1; v <= 10000; ++v)
        ASSERT_EQ(e.Delete(0), v * 2);
    EXPECT_EQ(e.Count(), 0);
    EXPECT_FALSE(e.Find(2, p));
    EXPECT_EQ(p, 0);
}

// An emptying undone brings every number back, with the changes made after it undone first.
TEST(EnsembleTrous, ViderPuisAnnuler) {
    TEnsembleTrous e;
    for (uint32_t v = 1; v <= 1000; ++v)
        e.Add(v * 3);
    e.InitTrans();
    e.Delete(0);
    e.Clear();
    e.Add(7);
    e.InitTrans();
    e.Clear();
    e.Commit();
    e.Rollback();
    ASSERT_EQ(e.Count(), 1000);
    EXPECT_EQ(e.Items(0), 3u);
    EXPECT_EQ(e.Items(999), 3000u);
    EXPECT_FALSE(e.EnTransaction());
}

namespace {

struct TCase {
    int32_t Valeur = 0;
};

} // namespace

QV_CHAMPS(TCase, QV_CHAMP(Valeur));

// A table's numbering under additions and single deletions in random order, plain and inside
// levels undone: the next number is the smallest one free below the highest article, the ranks of
// the creation index are the present numbers in order, and an undone level gives every number back.
TEST(EnsembleTrous, NumerosLibresDUneTableContreUnModele) {
    std::mt19937 alea(7);
    TRef<TCustomXi> xi = Creer<TCustomXi>(DescripteurArticle<TCase>());
    const uint32_t decalage = xi->TranslationNum();
    std::set<uint32_t> presents;
    std::vector<std::set<uint32_t>> niveaux;
    auto prochain = [&] {
        uint32_t n = decalage + 1;
        for (uint32_t p : presents) {
            if (p != n)
                break;
            ++n;
        }
        return n;
    };
    for (int pas = 0; pas < 6000; ++pas) {
        const uint32_t choix = alea() % 100;
        if (choix < 50 || presents.empty()) {
            TCase c{pas};
            const uint32_t attendu = prochain();
            ASSERT_EQ(xi->AjouterArticle(&c), attendu);
            presents.insert(attendu);
        } else if (choix < 94) {
            auto it = presents.begin();
            std::advance(it, static_cast<long>(alea() % presents.size()));
            ASSERT_TRUE(xi->SupprimerArticle(*it));
            presents.erase(it);
        } else if (choix < 97) {
            xi->DebuterTransaction();
            niveaux.push_back(presents);
        } else if (!niveaux.empty()) {
            if (choix < 99) {
                xi->ValiderTransaction();
            } else {
                xi->AnnulerTransaction();
                presents = niveaux.back();
            }
            niveaux.pop_back();
        }
        ASSERT_EQ(xi->ProchainNumero(), prochain()) << "pas " << pas;
        ASSERT_EQ(xi->NombreArticles(), presents.size());
        ASSERT_EQ(xi->GetNumerosArticles(), std::vector<uint32_t>(presents.begin(), presents.end()));
        if (!presents.empty()) {
            const auto rang = static_cast<int32_t>(1 + alea() % presents.size());
            auto it = presents.begin();
            std::advance(it, rang - 1);
            ASSERT_EQ(xi->IndexCreation()->NumeroDeRang(rang), *it);
            ASSERT_EQ(xi->IndexCreation()->RangDeNumero(*it), rang);
        }
    }
    while (!niveaux.empty()) {
        xi->AnnulerTransaction();
        presents = niveaux.back();
        niveaux.pop_back();
    }
    EXPECT_EQ(xi->GetNumerosArticles(), std::vector<uint32_t>(presents.begin(), presents.end()));
    EXPECT_EQ(xi->ProchainNumero(), prochain());
}
