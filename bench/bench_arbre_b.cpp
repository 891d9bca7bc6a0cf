// Sets of article numbers ordered by a key read from the records: the order-statistic B-tree
// against std::multimap keyed by the same key. One million articles with random keys; look-ups by
// key, and by rank (which the multimap can only answer by walking).
#include "bench/BenchCommun.h"

#include "CommunProduits/data/ArbreB.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <vector>

namespace {

using namespace qv;

constexpr int64_t CNombre = 1000000;
constexpr int32_t CNbRangs = 10;

struct TEnregistrements {
    std::vector<int32_t> Cles;
    explicit TEnregistrements(size_t ANombre) : Cles(ANombre + 1) {
        std::mt19937 gen(11);
        for (size_t i = 1; i <= ANombre; ++i)
            Cles[i] = static_cast<int32_t>(gen() % 100000000);
    }
    int32_t Comparer(uint32_t A, uint32_t B) {
        const int32_t a = Cles[A], b = Cles[B];
        if (a != b)
            return a < b ? -1 : 1;
        return (A > B) - (A < B);
    }
    NodeComparer Comparateur() {
        return NodeComparer::De<TEnregistrements, &TEnregistrements::Comparer>(this);
    }
};

TEnregistrements& Enregistrements() {
    static TEnregistrements e(CNombre);
    return e;
}

std::vector<uint32_t> OrdreAleatoire(uint32_t AGraine) {
    std::vector<uint32_t> v(CNombre);
    for (uint32_t i = 0; i < CNombre; ++i)
        v[i] = i + 1;
    std::shuffle(v.begin(), v.end(), std::mt19937(AGraine));
    return v;
}

void RemplirNous(BTreeSet& ASet) {
    for (uint32_t n = 1; n <= CNombre; ++n)
        ASet.Add(n);
}
void RemplirPair(std::multimap<int32_t, uint32_t>& AMap) {
    const auto& c = Enregistrements().Cles;
    for (uint32_t n = 1; n <= CNombre; ++n)
        AMap.emplace(c[n], n);
}

void InsertionNous(benchmark::State& AEtat) {
    auto& e = Enregistrements();
    for (auto _ : AEtat) {
        BTreeSet s(32, e.Comparateur());
        RemplirNous(s);
        benchmark::DoNotOptimize(s.Count());
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * CNombre);
}
void InsertionPair(benchmark::State& AEtat) {
    Enregistrements();
    for (auto _ : AEtat) {
        std::multimap<int32_t, uint32_t> m;
        RemplirPair(m);
        benchmark::DoNotOptimize(m.size());
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * CNombre);
}

void RechercheCleNous(benchmark::State& AEtat) {
    auto& e = Enregistrements();
    BTreeSet s(32, e.Comparateur());
    RemplirNous(s);
    const auto ordre = OrdreAleatoire(5);
    for (auto _ : AEtat) {
        int64_t n = 0;
        for (uint32_t a : ordre)
            n += s.FindNodeRef(a).found;
        benchmark::DoNotOptimize(n);
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * CNombre);
}
void RechercheClePair(benchmark::State& AEtat) {
    const auto& c = Enregistrements().Cles;
    std::multimap<int32_t, uint32_t> m;
    RemplirPair(m);
    const auto ordre = OrdreAleatoire(5);
    for (auto _ : AEtat) {
        int64_t n = 0;
        for (uint32_t a : ordre)
            for (auto it = m.lower_bound(c[a]); it != m.end() && it->first == c[a]; ++it)
                if (it->second == a) {
                    ++n;
                    break;
                }
        benchmark::DoNotOptimize(n);
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * CNombre);
}

std::vector<int32_t> Rangs() {
    std::mt19937 gen(8);
    std::vector<int32_t> r(CNbRangs);
    for (auto& k : r)
        k = static_cast<int32_t>(gen() % CNombre) + 1;
    return r;
}
void RangNous(benchmark::State& AEtat) {
    auto& e = Enregistrements();
    BTreeSet s(32, e.Comparateur());
    RemplirNous(s);
    const auto rangs = Rangs();
    for (auto _ : AEtat) {
        uint64_t n = 0;
        for (int32_t k : rangs)
            n += s.FindNThElement(k);
        benchmark::DoNotOptimize(n);
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * CNbRangs);
}
void RangPair(benchmark::State& AEtat) {
    std::multimap<int32_t, uint32_t> m;
    RemplirPair(m);
    const auto rangs = Rangs();
    for (auto _ : AEtat) {
        uint64_t n = 0;
        for (int32_t k : rangs)
            n += std::next(m.begin(), k - 1)->second;
        benchmark::DoNotOptimize(n);
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * CNbRangs);
}

} // namespace

BENCHMARK(InsertionNous)->Name("Insertion/Nous")->Unit(benchmark::kMillisecond);
BENCHMARK(InsertionPair)->Name("Insertion/Pair")->Unit(benchmark::kMillisecond);
BENCHMARK(RechercheCleNous)->Name("RechercheCle/Nous")->Unit(benchmark::kMillisecond);
BENCHMARK(RechercheClePair)->Name("RechercheCle/Pair")->Unit(benchmark::kMillisecond);
BENCHMARK(RangNous)->Name("Rang/Nous")->Unit(benchmark::kMicrosecond);
BENCHMARK(RangPair)->Name("Rang/Pair")->Unit(benchmark::kMicrosecond);

QV_BENCH_MAIN();
