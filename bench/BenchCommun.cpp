#include "bench/BenchCommun.h"

#include <algorithm>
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
            const std::string nom = r.benchmark_name();
            const double t = r.GetAdjustedRealTime();
            if (auto p = nom.find("/Nous"); p != std::string::npos) {
                FNous[nom.substr(0, p) + nom.substr(p + 5)] = t;
            } else if (p = nom.find("/Pair"); p != std::string::npos) {
                // "/Pair" then the peer's name up to the next "/".
                const size_t fin = std::min(nom.find('/', p + 1), nom.size());
                const std::string pair = nom.substr(p + 5, fin - (p + 5));
                FPairs[nom.substr(0, p) + nom.substr(fin)][pair] = t;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [cas, nous] : FNous) {
            auto it = FPairs.find(cas);
            if (it == FPairs.end())
                continue;
            for (const auto& [pair, temps] : it->second)
                if (temps > 0)
                    std::printf("ratio %s: nous/pair%s = %.2f\n", cas.c_str(), pair.c_str(), nous / temps);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> FNous;
    std::map<std::string, std::map<std::string, double>> FPairs;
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
