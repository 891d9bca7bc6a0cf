// Compressing 1 MiB of generated JSON in the zlib form at the fastest level: our in-place routine
// against zlib's own one-call compress2 at the same level. Both allocate their output each time.
#include "CommunProduits/base/Compression.h"
#include "bench/BenchCommun.h"

#include <zlib.h>

#include <string>
#include <vector>

namespace {

// A timetable export: records with names, numbers and lists, varied by a xorshift sequence.
const std::vector<uint8_t>& Json() {
    static const std::vector<uint8_t> donnees = [] {
        std::string t = "[";
        uint64_t x = 0x9E3779B97F4A7C15ull;
        const char* matieres[] = {"Mathématiques", "Français",        "Histoire-géographie",
                                  "Anglais",       "Physique-chimie", "SVT",
                                  "EPS",           "Technologie"};
        while (t.size() < (size_t{1} << 20)) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            t += "{\"cours\":" + std::to_string(x % 100000) + ",\"matiere\":\"" + matieres[x % 8] +
                 "\",\"salle\":\"S" + std::to_string(x % 317) + "\",\"semaines\":[";
            for (uint64_t s = 0; s < x % 6 + 1; ++s)
                t += std::to_string((x >> (s * 5)) % 52 + 1) + (s == x % 6 ? "" : ",");
            t += "],\"duree\":" + std::to_string(x % 4 + 1) + ".5},";
        }
        t.resize(size_t{1} << 20);
        return std::vector<uint8_t>(t.begin(), t.end());
    }();
    return donnees;
}

void Nous(benchmark::State& state) {
    const auto& json = Json();
    for (auto _ : state) {
        std::vector<uint8_t> octets = json;
        qv::CompresserOctets(octets, qv::fcZlib);
        benchmark::DoNotOptimize(octets.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}

void Pair(benchmark::State& state) {
    const auto& json = Json();
    for (auto _ : state) {
        uLongf taille = compressBound(static_cast<uLong>(json.size()));
        std::vector<uint8_t> sortie(taille);
        if (compress2(sortie.data(), &taille, json.data(), static_cast<uLong>(json.size()), 1) != Z_OK)
            state.SkipWithError("compress2");
        sortie.resize(taille);
        benchmark::DoNotOptimize(sortie.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}

} // namespace

BENCHMARK(Nous)->Name("Compression1Mo/Nous")->Unit(benchmark::kMillisecond);
BENCHMARK(Pair)->Name("Compression1Mo/Pair")->Unit(benchmark::kMillisecond);

QV_BENCH_MAIN();
