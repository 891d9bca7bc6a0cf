// Journal lines from 4 threads through a trace thread into a daily file: our asynchronous journal
// against spdlog's asynchronous logger on a file. Each iteration creates the writer, lets the
// threads queue their lines, then frees it, which waits until every line is in the file.
#include "CommunProduits/base/Journaux.h"
#include "bench/BenchCommun.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int CThreads = 4;
constexpr int CLignesParThread = 25000;

std::string Texte(int AThread, int ALigne) {
    return "Verificateur Base : table " + std::to_string(AThread) + ", enregistrement " +
           std::to_string(ALigne);
}

template <class F> void EnParallele(F AEcrire) {
    std::vector<std::thread> threads;
    for (int t = 0; t < CThreads; ++t)
        threads.emplace_back([t, &AEcrire] {
            for (int i = 0; i < CLignesParThread; ++i)
                AEcrire(Texte(t, i));
        });
    for (auto& t : threads)
        t.join();
}

class Dossier : public qv::essai::TDossierTemporaire {
public:
    Dossier() : TDossierTemporaire("bench-journaux") {}
    // Empties the folder between iterations.
    void Vider() {
        for (auto& e : fs::directory_iterator(Chemin()))
            fs::remove_all(e.path());
    }
};

void LignesNous(benchmark::State& state) {
    Dossier d;
    for (auto _ : state) {
        auto j = qv::CreerObjet<qv::TTraceurCustomJournalAsync>("Bench", d / "Bench", uint8_t{0}, 10,
                                                                uint8_t{1}, 100u, false);
        EnParallele([j](const std::string& ATexte) { j->Tracer(ATexte); });
        j->Liberer();
        state.PauseTiming();
        d.Vider();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * CThreads * CLignesParThread);
}

void LignesPair(benchmark::State& state) {
    Dossier d;
    for (auto _ : state) {
        auto pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(d / "Bench/2026-03-09.log");
        auto logger =
            std::make_shared<spdlog::async_logger>("Bench", sink, pool, spdlog::async_overflow_policy::block);
        logger->set_pattern("%H:%M:%S.%eZ %v", spdlog::pattern_time_type::utc);
        EnParallele([&logger](const std::string& ATexte) { logger->info(ATexte); });
        // The pool's destruction waits until its thread has written every queued line.
        logger.reset();
        pool.reset();
        sink.reset();
        state.PauseTiming();
        d.Vider();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * CThreads * CLignesParThread);
}

} // namespace

BENCHMARK(LignesNous)->Name("Lignes4Threads/Nous")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LignesPair)->Name("Lignes4Threads/Pair")->Unit(benchmark::kMillisecond)->UseRealTime();

QV_BENCH_MAIN();
