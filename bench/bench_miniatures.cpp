// One thumbnail of a 3000x1000 PNG (generated here: gradients under a noise, opaque), fitted into the
// 200 and the 600 box and encoded again as PNG: our thumbnail fabrication (FabriquerMiniature, one
// thread) against libvips doing the same fit. Two peers:
//  - "PairVips": libvips's C API in the same process (vips_thumbnail_buffer then vips_pngsave_buffer
//    from the same bytes in memory), one worker thread and its operation cache off, so that every
//    iteration really works and the work is that of one thread as ours: the fair peer;
//  - "PairVipsthumbnail": the vipsthumbnail tool, spawned per iteration on a file of the same bytes
//    with its defaults (all its threads): process start-up included, the label says so.
// Wall time per thumbnail; the output sizes are checked once before timing.
#include "bench/BenchCommun.h"
#include "web-server/project/Miniatures.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef QV_AVEC_VIPS
#include <vips/vips.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace qv;

constexpr int32_t CLargeur = 3000;
constexpr int32_t CHauteur = 1000;

const std::vector<uint8_t>& Png() {
    static const std::vector<uint8_t> png = [] {
        plateforme::TImagePixels image(CLargeur, CHauteur);
        uint32_t x = 2463534242u;
        for (int32_t l = 0; l < CHauteur; ++l)
            for (int32_t c = 0; c < CLargeur; ++c) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                const uint32_t bruit = x & 0x0F;
                const uint32_t r = (c * 255 / CLargeur + bruit) & 0xFF;
                const uint32_t v = (l * 255 / CHauteur + bruit) & 0xFF;
                const uint32_t b = ((c + l) * 255 / (CLargeur + CHauteur) + (x >> 8 & 0x1F)) & 0xFF;
                image.SetPixel(c, l, 0xFF000000u | r << 16 | v << 8 | b);
            }
        return plateforme::EncoderPng(image);
    }();
    return png;
}

TypeGenreMiniature Genre(int64_t ACote) {
    return ACote == 200 ? TypeGenreMiniature::GM_200 : TypeGenreMiniature::GM_600;
}

// "LxH" of a PNG, read from its header.
std::string Dimensions(const std::vector<uint8_t>& APng) {
    if (APng.size() < 24)
        return "?";
    auto lire = [&](size_t p) {
        return static_cast<uint32_t>(APng[p]) << 24 | static_cast<uint32_t>(APng[p + 1]) << 16 |
               static_cast<uint32_t>(APng[p + 2]) << 8 | APng[p + 3];
    };
    return std::to_string(lire(16)) + "x" + std::to_string(lire(20));
}

std::string Attendu(int64_t ACote) {
    return std::to_string(ACote) + "x" + std::to_string((CHauteur * ACote + CLargeur / 2) / CLargeur);
}

void Nous(benchmark::State& state) {
    TypeDemandeFabrication demande{1, Genre(state.range(0)), Png()};
    if (const auto r = FabriquerMiniature(demande); Dimensions(r.ContenuMiniature) != Attendu(state.range(0))) {
        state.SkipWithError(("miniature " + Dimensions(r.ContenuMiniature) + " " + r.MessageException).c_str());
        return;
    }
    for (auto _ : state) {
        TypeResultatFabrication r = FabriquerMiniature(demande);
        benchmark::DoNotOptimize(r.ContenuMiniature.data());
    }
}

// ---- vipsthumbnail, one process per thumbnail ----

struct TDossier {
    fs::path Racine = fs::temp_directory_path() / ("bench_miniatures_" + std::to_string(::getpid()));
    TDossier() {
        fs::create_directories(Racine);
        std::ofstream f(Racine / "original.png", std::ios::binary);
        f.write(reinterpret_cast<const char*>(Png().data()), static_cast<std::streamsize>(Png().size()));
    }
    ~TDossier() {
        std::error_code ec;
        fs::remove_all(Racine, ec);
    }
};

const TDossier& Dossier() {
    static const TDossier d;
    return d;
}

bool Lancer(const std::vector<std::string>& AArguments) {
    std::vector<char*> argv;
    for (const auto& a : AArguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int statut = 0;
    return ::waitpid(pid, &statut, 0) == pid && WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
}

void PairVipsthumbnail(benchmark::State& state) {
    const std::string entree = (Dossier().Racine / "original.png").string();
    const std::string sortie = (Dossier().Racine / ("miniature" + std::to_string(state.range(0)) + ".png")).string();
    const std::vector<std::string> arguments = {"vipsthumbnail", entree, "--size", std::to_string(state.range(0)),
                                                "-o", sortie};
    if (!Lancer(arguments)) {
        state.SkipWithError("vipsthumbnail manque ou échoue : scripts/install-deps.sh --bench");
        return;
    }
    std::ifstream f(sortie, std::ios::binary);
    const std::vector<uint8_t> png{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    if (Dimensions(png) != Attendu(state.range(0))) {
        state.SkipWithError(("vipsthumbnail " + Dimensions(png)).c_str());
        return;
    }
    for (auto _ : state)
        if (!Lancer(arguments))
            state.SkipWithError("vipsthumbnail");
    state.SetLabel("démarrage du processus compris");
}

#ifdef QV_AVEC_VIPS
// The bytes of the thumbnail, empty on failure.
std::vector<uint8_t> MiniatureVips(int ACote) {
    VipsImage* image = nullptr;
    std::vector<uint8_t> r;
    if (vips_thumbnail_buffer(const_cast<uint8_t*>(Png().data()), Png().size(), &image, ACote, nullptr) != 0)
        return r;
    void* tampon = nullptr;
    size_t taille = 0;
    if (vips_pngsave_buffer(image, &tampon, &taille, nullptr) == 0) {
        r.assign(static_cast<uint8_t*>(tampon), static_cast<uint8_t*>(tampon) + taille);
        g_free(tampon);
    }
    g_object_unref(image);
    return r;
}

void PairVips(benchmark::State& state) {
    static const bool pret = [] {
        if (VIPS_INIT("bench_miniatures") != 0)
            return false;
        vips_cache_set_max(0);
        vips_concurrency_set(1);
        return true;
    }();
    const int cote = static_cast<int>(state.range(0));
    if (!pret || Dimensions(MiniatureVips(cote)) != Attendu(cote)) {
        state.SkipWithError(("vips " + std::string(vips_error_buffer())).c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<uint8_t> r = MiniatureVips(cote);
        benchmark::DoNotOptimize(r.data());
    }
    state.SetLabel("en processus, 1 thread");
}
#endif

} // namespace

BENCHMARK(Nous)->Name("Miniature3000x1000/Nous")->Arg(200)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef QV_AVEC_VIPS
BENCHMARK(PairVips)->Name("Miniature3000x1000/PairVips")->Arg(200)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(PairVipsthumbnail)
    ->Name("Miniature3000x1000/PairVipsthumbnail")
    ->Arg(200)
    ->Arg(600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

QV_BENCH_MAIN();
