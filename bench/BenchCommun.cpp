#include "bench/BenchCommun.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qv::bench {

namespace {

class TRapporteurRatios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            std::string nom = r.benchmark_name();
            for (const char* cote : {"/Nous", "/Pair"}) {
                auto p = nom.find(cote);
                if (p == std::string::npos)
                    continue;
                std::string cas = nom.substr(0, p) + nom.substr(p + 5);
                double t = r.GetAdjustedRealTime();
                (cote[1] == 'N' ? FNous : FPair)[cas] = t;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [cas, nous] : FNous) {
            auto it = FPair.find(cas);
            if (it == FPair.end() || it->second <= 0)
                continue;
            std::printf("ratio %s: nous/pair = %.2f\n", cas.c_str(), nous / it->second);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> FNous, FPair;
};

} // namespace

int Executer(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRapporteurRatios rapporteur;
    benchmark::RunSpecifiedBenchmarks(&rapporteur);
    benchmark::Shutdown();
    return 0;
}

} // namespace qv::bench
