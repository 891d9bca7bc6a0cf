// Sets of numbers and of strings: building and searching, against a balanced tree (std::set) and
// against a sorted vector searched with lower_bound. The string peers use the same locale
// comparison as our sets, so that the containers are measured, not the comparers.
#include "bench/BenchCommun.h"

#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/Ensembles.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qv;

struct TInferieurChaines {
    bool operator()(const std::string& A, const std::string& B) const {
        return ComparerChainesListes(A, B) < 0;
    }
};

std::vector<uint32_t> Cardinaux(size_t ANombre, uint32_t AGraine) {
    std::mt19937 gen(AGraine);
    std::vector<uint32_t> r(ANombre);
    for (auto& v : r)
        v = gen();
    return r;
}

std::vector<std::string> Chaines(size_t ANombre, uint32_t AGraine) {
    static const char* const CPrefixes[] = {"Élève ", "eleve ", "Classe ", "salle ", "Professeur "};
    std::mt19937 gen(AGraine);
    std::vector<std::string> r(ANombre);
    for (auto& v : r)
        v = std::string(CPrefixes[gen() % 5]) + std::to_string(gen() % 1000000);
    return r;
}

// Half of the keys present, half absent.
template <class T> std::vector<T> Cles(const std::vector<T>& APresents, const std::vector<T>& AAbsents) {
    std::vector<T> r;
    for (size_t i = 0; i < APresents.size(); ++i)
        r.push_back(i % 2 ? APresents[i] : AAbsents[i]);
    return r;
}

template <class T> std::vector<T> Valeurs(size_t ANombre, uint32_t AGraine) {
    if constexpr (std::is_same_v<T, uint32_t>)
        return Cardinaux(ANombre, AGraine);
    else
        return Chaines(ANombre, AGraine);
}

template <class T>
using TArbre =
    std::conditional_t<std::is_same_v<T, std::string>, std::set<T, TInferieurChaines>, std::set<T>>;

template <class T> bool Inferieur(const T& A, const T& B) {
    return TypeEnsemble<T>::Comparer(A, B) < 0;
}

// ---- Building ----

template <class T> void InsertionNous(benchmark::State& AEtat) {
    const auto v = Valeurs<T>(static_cast<size_t>(AEtat.range(0)), 1);
    for (auto _ : AEtat) {
        TypeEnsemble<T> s;
        for (const T& x : v)
            s.Ajouter(x);
        benchmark::DoNotOptimize(s.Count());
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}
template <class T> void InsertionPair(benchmark::State& AEtat) {
    const auto v = Valeurs<T>(static_cast<size_t>(AEtat.range(0)), 1);
    for (auto _ : AEtat) {
        TArbre<T> s;
        for (const T& x : v)
            s.insert(x);
        benchmark::DoNotOptimize(s.size());
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

// Ascending input, the usual way these sets are filled.
template <class T> std::vector<T> ValeursCroissantes(size_t ANombre) {
    auto v = Valeurs<T>(ANombre, 2);
    std::sort(v.begin(), v.end(), Inferieur<T>);
    return v;
}
template <class T> void InsertionCroissanteNous(benchmark::State& AEtat) {
    const auto v = ValeursCroissantes<T>(static_cast<size_t>(AEtat.range(0)));
    for (auto _ : AEtat) {
        TypeEnsemble<T> s;
        for (const T& x : v)
            s.Ajouter(x);
        benchmark::DoNotOptimize(s.Count());
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}
template <class T> void InsertionCroissantePair(benchmark::State& AEtat) {
    const auto v = ValeursCroissantes<T>(static_cast<size_t>(AEtat.range(0)));
    for (auto _ : AEtat) {
        TArbre<T> s;
        for (const T& x : v)
            s.insert(s.end(), x);
        benchmark::DoNotOptimize(s.size());
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

// ---- Searching ----

template <class T> void RechercheNous(benchmark::State& AEtat) {
    const auto v = Valeurs<T>(static_cast<size_t>(AEtat.range(0)), 3);
    const auto cles = Cles(v, Valeurs<T>(v.size(), 4));
    const TypeEnsemble<T> s = TypeEnsemble<T>::CreerDepuisValeurs(v);
    for (auto _ : AEtat) {
        size_t n = 0;
        for (const T& c : cles)
            n += s.Contient(c);
        benchmark::DoNotOptimize(n);
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}
template <class T> void RecherchePair(benchmark::State& AEtat) {
    const auto v = Valeurs<T>(static_cast<size_t>(AEtat.range(0)), 3);
    const auto cles = Cles(v, Valeurs<T>(v.size(), 4));
    const TArbre<T> s(v.begin(), v.end());
    for (auto _ : AEtat) {
        size_t n = 0;
        for (const T& c : cles)
            n += s.find(c) != s.end();
        benchmark::DoNotOptimize(n);
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}
template <class T> void RechercheVecteurPair(benchmark::State& AEtat) {
    auto v = Valeurs<T>(static_cast<size_t>(AEtat.range(0)), 3);
    const auto cles = Cles(v, Valeurs<T>(v.size(), 4));
    std::sort(v.begin(), v.end(), Inferieur<T>);
    for (auto _ : AEtat) {
        size_t n = 0;
        for (const T& c : cles) {
            auto it = std::lower_bound(v.begin(), v.end(), c, Inferieur<T>);
            n += it != v.end() && !Inferieur(c, *it);
        }
        benchmark::DoNotOptimize(n);
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

#define QV_BENCH_PAIRE(CAS, NOUS, PAIR, TYPE)                                                                \
    BENCHMARK(NOUS<TYPE>)->Name(CAS "/Nous")->Arg(100)->Arg(10000);                                          \
    BENCHMARK(PAIR<TYPE>)->Name(CAS "/Pair")->Arg(100)->Arg(10000)

QV_BENCH_PAIRE("InsertionCardinal", InsertionNous, InsertionPair, uint32_t);
QV_BENCH_PAIRE("InsertionCroissanteCardinal", InsertionCroissanteNous, InsertionCroissantePair, uint32_t);
QV_BENCH_PAIRE("RechercheCardinal", RechercheNous, RecherchePair, uint32_t);
QV_BENCH_PAIRE("RechercheVecteurCardinal", RechercheNous, RechercheVecteurPair, uint32_t);
QV_BENCH_PAIRE("InsertionChaine", InsertionNous, InsertionPair, std::string);
QV_BENCH_PAIRE("InsertionCroissanteChaine", InsertionCroissanteNous, InsertionCroissantePair, std::string);
QV_BENCH_PAIRE("RechercheChaine", RechercheNous, RecherchePair, std::string);
QV_BENCH_PAIRE("RechercheVecteurChaine", RechercheNous, RechercheVecteurPair, std::string);

} // namespace

QV_BENCH_MAIN();
