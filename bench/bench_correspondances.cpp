// Mappings and associations with Cardinal keys: inserting random keys and looking them up (half
// present, half absent), against std::map and against absl::btree_map holding the same values.
// Our records keep their orders as sorted leaves of slot numbers, so an insertion shifts one leaf:
// the insertion cases weigh that against the trees' node allocations.
#include "bench/BenchCommun.h"

#include "CommunProduits/base/Associations.h"
#include "CommunProduits/base/Correspondances.h"

#include <absl/container/btree_map.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

using namespace qv;

std::vector<uint32_t> Cles(size_t ANombre, uint32_t AGraine) {
    std::mt19937 gen(AGraine);
    std::vector<uint32_t> r(ANombre);
    for (auto& v : r)
        v = gen();
    return r;
}

// Half of the keys present, half absent.
std::vector<uint32_t> Recherchees(const std::vector<uint32_t>& APresentes) {
    const std::vector<uint32_t> absentes = Cles(APresentes.size(), 99);
    std::vector<uint32_t> r;
    for (size_t i = 0; i < APresentes.size(); ++i)
        r.push_back(i % 2 ? APresentes[i] : absentes[i]);
    return r;
}

TypeDomaine Domaine(uint32_t ACle) {
    return TypeDomaine((static_cast<uint64_t>(ACle) << 1) & CMasqueCycles);
}

// ---- Mapping ----

void InsertionNous(benchmark::State& AEtat) {
    const auto cles = Cles(static_cast<size_t>(AEtat.range(0)), 1);
    for (auto _ : AEtat) {
        TMappingCardinalInteger m(false);
        for (uint32_t k : cles)
            m.SetValue(k, static_cast<int32_t>(k));
        benchmark::DoNotOptimize(m.Count());
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

template <class Arbre> void InsertionArbre(benchmark::State& AEtat) {
    const auto cles = Cles(static_cast<size_t>(AEtat.range(0)), 1);
    for (auto _ : AEtat) {
        Arbre m;
        for (uint32_t k : cles)
            m[k] = static_cast<int32_t>(k);
        benchmark::DoNotOptimize(m.size());
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

void RechercheNous(benchmark::State& AEtat) {
    const auto cles = Cles(static_cast<size_t>(AEtat.range(0)), 1);
    const auto cherchees = Recherchees(cles);
    TMappingCardinalInteger m(false);
    for (uint32_t k : cles)
        m.SetValue(k, static_cast<int32_t>(k));
    for (auto _ : AEtat) {
        int64_t total = 0;
        for (uint32_t k : cherchees) {
            int32_t v;
            if (m.TryGetValue(k, v))
                total += v;
        }
        benchmark::DoNotOptimize(total);
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

template <class Arbre> void RechercheArbre(benchmark::State& AEtat) {
    const auto cles = Cles(static_cast<size_t>(AEtat.range(0)), 1);
    const auto cherchees = Recherchees(cles);
    Arbre m;
    for (uint32_t k : cles)
        m[k] = static_cast<int32_t>(k);
    for (auto _ : AEtat) {
        int64_t total = 0;
        for (uint32_t k : cherchees)
            if (auto it = m.find(k); it != m.end())
                total += it->second;
        benchmark::DoNotOptimize(total);
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

// ---- Association ----

void InsertionAssociationNous(benchmark::State& AEtat) {
    const auto cles = Cles(static_cast<size_t>(AEtat.range(0)), 2);
    for (auto _ : AEtat) {
        auto a = Creer<TAssociationCardinalDomaine>();
        for (uint32_t k : cles)
            a->AjouterDomaine(k, Domaine(k));
        benchmark::DoNotOptimize(a->Count());
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

template <class Arbre> void InsertionAssociationArbre(benchmark::State& AEtat) {
    const auto cles = Cles(static_cast<size_t>(AEtat.range(0)), 2);
    for (auto _ : AEtat) {
        Arbre a;
        for (uint32_t k : cles)
            a[k].AjouterDomaine(Domaine(k));
        benchmark::DoNotOptimize(a.size());
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

void RechercheAssociationNous(benchmark::State& AEtat) {
    const auto cles = Cles(static_cast<size_t>(AEtat.range(0)), 2);
    const auto cherchees = Recherchees(cles);
    auto a = Creer<TAssociationCardinalDomaine>();
    for (uint32_t k : cles)
        a->AjouterDomaine(k, Domaine(k));
    for (auto _ : AEtat) {
        int64_t total = 0;
        for (uint32_t k : cherchees)
            total += a->GetValue(k).NombreCycles();
        benchmark::DoNotOptimize(total);
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

template <class Arbre> void RechercheAssociationArbre(benchmark::State& AEtat) {
    const auto cles = Cles(static_cast<size_t>(AEtat.range(0)), 2);
    const auto cherchees = Recherchees(cles);
    Arbre a;
    for (uint32_t k : cles)
        a[k].AjouterDomaine(Domaine(k));
    for (auto _ : AEtat) {
        int64_t total = 0;
        for (uint32_t k : cherchees) {
            auto it = a.find(k);
            total += it != a.end() ? it->second.NombreCycles() : 0;
        }
        benchmark::DoNotOptimize(total);
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

using TMap = std::map<uint32_t, int32_t>;
using TBtree = absl::btree_map<uint32_t, int32_t>;
using TMapDomaines = std::map<uint32_t, TypeDomaine>;
using TBtreeDomaines = absl::btree_map<uint32_t, TypeDomaine>;

constexpr int64_t CNombreCles = 100000;

#define QV_BENCH_PAIRE(CAS, NOUS, PAIR)                                                                      \
    BENCHMARK(NOUS)->Name(CAS "/Nous")->Arg(CNombreCles)->Unit(benchmark::kMillisecond);                     \
    BENCHMARK(PAIR)->Name(CAS "/Pair")->Arg(CNombreCles)->Unit(benchmark::kMillisecond)

QV_BENCH_PAIRE("Insertion", InsertionNous, InsertionArbre<TMap>);
QV_BENCH_PAIRE("Recherche", RechercheNous, RechercheArbre<TMap>);
QV_BENCH_PAIRE("InsertionAssociation", InsertionAssociationNous, InsertionAssociationArbre<TMapDomaines>);
QV_BENCH_PAIRE("RechercheAssociation", RechercheAssociationNous, RechercheAssociationArbre<TMapDomaines>);

QV_BENCH_PAIRE("InsertionBtree", InsertionNous, InsertionArbre<TBtree>);
QV_BENCH_PAIRE("RechercheBtree", RechercheNous, RechercheArbre<TBtree>);
QV_BENCH_PAIRE("InsertionAssociationBtree", InsertionAssociationNous,
               InsertionAssociationArbre<TBtreeDomaines>);
QV_BENCH_PAIRE("RechercheAssociationBtree", RechercheAssociationNous,
               RechercheAssociationArbre<TBtreeDomaines>);

} // namespace

QV_BENCH_MAIN();
