// Looking a service up by interface GUID among ~100 registered ones: our dictionary's typed Get
// against a plain hash map find followed by the same interface query.
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "bench/BenchCommun.h"

#include <unordered_map>
#include <utility>

namespace {

constexpr int CNombreServices = 100;

template <int N> struct IService : virtual qv::IInterface {
    static constexpr qv::TGuid IID{0x5E7B1C00u + N,
                                   0x4D2A,
                                   static_cast<uint16_t>(N * 7919),
                                   {0x8F, 0x11, static_cast<uint8_t>(N), 0x3C, 0x5A, 0x77, 0x02, 0xE4}};
    virtual int Valeur() = 0;
};

template <int N> class TService : public qv::TImplemente<qv::TObjetInterfacable, IService<N>> {
public:
    int Valeur() override { return N; }
};

// The services looked up on each iteration, spread over the registered ones.
using Consultes = std::integer_sequence<int, 0, 13, 27, 42, 56, 71, 85, 99>;

template <int... N> void Recenser(qv::TDictionnaireExtensions& d, std::integer_sequence<int, N...>) {
    (d.AjouterExtension(IService<N>::IID, qv::Creer<TService<N>>()->CommeInterface()), ...);
}

template <int... N>
void Recenser(std::unordered_map<qv::TGuid, qv::TRef<qv::IInterface>>& m, std::integer_sequence<int, N...>) {
    (m.emplace(IService<N>::IID, qv::TRef<qv::IInterface>(qv::Creer<TService<N>>()->CommeInterface())), ...);
}

template <int... N>
int ConsulterNous(const qv::TDictionnaireExtensions& d, std::integer_sequence<int, N...>) {
    return (d.Get<IService<N>>()->Valeur() + ...);
}

template <int N> int UnPair(const std::unordered_map<qv::TGuid, qv::TRef<qv::IInterface>>& m) {
    auto it = m.find(IService<N>::IID);
    return qv::Supports<IService<N>>(it->second)->Valeur();
}

template <int... N>
int ConsulterPair(const std::unordered_map<qv::TGuid, qv::TRef<qv::IInterface>>& m,
                  std::integer_sequence<int, N...>) {
    return (UnPair<N>(m) + ...);
}

void LookupNous(benchmark::State& state) {
    qv::TDictionnaireExtensions d;
    Recenser(d, std::make_integer_sequence<int, CNombreServices>{});
    for (auto _ : state)
        benchmark::DoNotOptimize(ConsulterNous(d, Consultes{}));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Consultes::size()));
}

void LookupPair(benchmark::State& state) {
    std::unordered_map<qv::TGuid, qv::TRef<qv::IInterface>> m;
    Recenser(m, std::make_integer_sequence<int, CNombreServices>{});
    for (auto _ : state)
        benchmark::DoNotOptimize(ConsulterPair(m, Consultes{}));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Consultes::size()));
}

} // namespace

BENCHMARK(LookupNous)->Name("Lookup/Nous");
BENCHMARK(LookupPair)->Name("Lookup/Pair");

QV_BENCH_MAIN();
