// Week-set operations over many sets: our record against plain 64-bit words and std::popcount.
#include "CommunProduits/base/Domaine.h"
#include "bench/BenchCommun.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t CNombreEnsembles = 4096;

// Deterministic sets with a mix of runs and isolated weeks.
std::vector<uint64_t> Ensembles() {
    std::vector<uint64_t> r(CNombreEnsembles);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (uint64_t& v : r) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        v = (x | (x >> 1)) & qv::CMasqueCycles;
    }
    return r;
}

void OperationsNous(benchmark::State& state) {
    std::vector<qv::TypeDomaine> ensembles;
    for (uint64_t v : Ensembles())
        ensembles.emplace_back(v);
    for (auto _ : state) {
        int64_t total = 0;
        for (size_t i = 0; i < ensembles.size(); ++i) {
            qv::TypeDomaine a = ensembles[i], b = ensembles[(i + 1) % ensembles.size()];
            qv::TypeDomaine u = a + b, n = a * b;
            total += u.NombreCycles() + n.NombreCycles() + (n <= a) + a.EstDisjoint(b - a);
            int32_t debut, fin;
            bool estUnIntervalle;
            u.PremierIntervalle(debut, fin, estUnIntervalle);
            total += fin - debut + estUnIntervalle + u.DernierCycle();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * CNombreEnsembles);
}

void OperationsPair(benchmark::State& state) {
    std::vector<uint64_t> ensembles = Ensembles();
    for (auto _ : state) {
        int64_t total = 0;
        for (size_t i = 0; i < ensembles.size(); ++i) {
            uint64_t a = ensembles[i], b = ensembles[(i + 1) % ensembles.size()];
            uint64_t u = a | b, n = a & b;
            total += std::popcount(u) + std::popcount(n) + ((n & ~a) == 0) + ((a & (b & ~a)) == 0);
            int32_t debut = 0, fin = 0;
            bool estUnIntervalle = false;
            if (u != 0) {
                debut = std::countr_zero(u);
                fin = debut + std::countr_one(u >> debut) - 1;
                estUnIntervalle = (u >> debut) == ((uint64_t{2} << (fin - debut)) - 1);
            }
            total += fin - debut + estUnIntervalle + (u == 0 ? 0 : 63 - std::countl_zero(u));
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * CNombreEnsembles);
}

void IntervallesNous(benchmark::State& state) {
    std::vector<qv::TypeDomaine> ensembles;
    for (uint64_t v : Ensembles())
        ensembles.emplace_back(v);
    for (auto _ : state) {
        size_t total = 0;
        for (qv::TypeDomaine d : ensembles)
            total += d.EnIntervalles().size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * CNombreEnsembles);
}

void IntervallesPair(benchmark::State& state) {
    std::vector<uint64_t> ensembles = Ensembles();
    for (auto _ : state) {
        size_t total = 0;
        for (uint64_t v : ensembles) {
            std::vector<uint64_t> runs;
            while (v != 0) {
                int debut = std::countr_zero(v);
                uint64_t run = ((uint64_t{1} << std::countr_one(v >> debut)) - 1) << debut;
                runs.push_back(run);
                v &= ~run;
            }
            total += runs.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * CNombreEnsembles);
}

} // namespace

BENCHMARK(OperationsNous)->Name("Operations/Nous");
BENCHMARK(OperationsPair)->Name("Operations/Pair");
BENCHMARK(IntervallesNous)->Name("Intervalles/Nous");
BENCHMARK(IntervallesPair)->Name("Intervalles/Pair");

QV_BENCH_MAIN();
