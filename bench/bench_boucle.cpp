// Cross-thread wake-up of a waiting loop: another thread posts, the loop thread handles the
// message and answers, the poster waits for the answer (one round trip per iteration).
#include "bench/BenchCommun.h"

#include "CommunProduits/base/ApplicationBoucle.h"

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace qv;

namespace {

void ReveilNous(benchmark::State& AEtat) {
    plateforme::TEvenementAutoReset reponse, pret;
    IApplicationBoucle* application = nullptr;
    std::thread boucle([&] {
        TApplicationBoucle a;
        a.DefinirSurMessage([&](TMessageApplication& m, bool& ATraite) {
            if (m.Code == cMessageUtilisateur) {
                ATraite = true;
                reponse.Signaler();
            }
        });
        application = &a;
        pret.Signaler();
        a.Run();
    });
    pret.Attendre(plateforme::cDelaiInfini);
    for (auto _ : AEtat) {
        application->PosterMessage({cMessageUtilisateur, 0, 0});
        reponse.Attendre(plateforme::cDelaiInfini);
    }
    application->Terminate();
    boucle.join();
}

void ReveilPair(benchmark::State& AEtat) {
    std::mutex mutex;
    std::condition_variable demandeCv, reponseCv;
    bool demande = false, reponse = false, fin = false;
    std::thread boucle([&] {
        std::unique_lock verrou(mutex);
        for (;;) {
            demandeCv.wait(verrou, [&] { return demande || fin; });
            if (fin)
                return;
            demande = false;
            reponse = true;
            reponseCv.notify_one();
        }
    });
    for (auto _ : AEtat) {
        std::unique_lock verrou(mutex);
        demande = true;
        demandeCv.notify_one();
        reponseCv.wait(verrou, [&] { return reponse; });
        reponse = false;
    }
    {
        std::lock_guard verrou(mutex);
        fin = true;
    }
    demandeCv.notify_one();
    boucle.join();
}

} // namespace

BENCHMARK(ReveilNous)->Name("Reveil/Nous")->UseRealTime();
BENCHMARK(ReveilPair)->Name("Reveil/Pair")->UseRealTime();

QV_BENCH_MAIN();
