// Sorting 200,000 French names by the rules of French (accents count, case ignored): our comparer
// in std::sort against ICU's sort keys built once per name, then sorted as plain bytes.
#include "CommunProduits/base/CollationIcu.h"
#include "bench/BenchCommun.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t CNombreNoms = 200000;

// "Prénom Nom" from French-looking pieces with accents, ligatures and mixed case. The generator
// only makes test data: a fixed seed keeps every run on the same names.
const std::vector<std::string>& Noms() {
    static const std::vector<std::string> noms = [] {
        const char* prenoms[] = {"Émile",  "Éloïse",  "Zoé",    "Chloé",    "Noël",   "Anaïs",
                                 "Jérôme", "Hélène",  "Maëlle", "Gaëtan",   "Loïc",   "Agnès",
                                 "Cécile", "Renée",   "Ève",    "François", "Benoît", "Inès",
                                 "Léa",    "Raphaël", "Andrée", "Joël",     "Mathéo", "Œnone"};
        const char* debuts[] = {"Du", "Le",  "Ma",  "Be",  "Cô", "Fa", "Gé", "Lo", "Mé", "Pe", "Ro", "Sé",
                                "Va", "Tho", "Cha", "Bré", "Lé", "Mo", "Œu", "Dé", "Ga", "Bo", "Ri", "É"};
        const char* milieux[] = {"ch", "rr", "pon", "ll", "rt", "nn", "ss", "br", "ff", "gn", "qu", "r"};
        const char* fins[] = {"et", "ier", "eau", "ard", "ès", "é", "ette", "ot", "in", "elle", "ois", "ez"};
        std::mt19937 g(20240611u);
        auto choisir = [&](const auto& t) { return t[g() % std::size(t)]; };
        std::vector<std::string> r;
        r.reserve(CNombreNoms);
        for (size_t i = 0; i < CNombreNoms; ++i) {
            std::string nom = std::string(choisir(debuts)) + choisir(milieux) + choisir(fins);
            if (g() % 4 == 0)
                std::transform(nom.begin(), nom.end(), nom.begin(),
                               [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
            r.push_back(std::string(choisir(prenoms)) + " " + nom);
        }
        return r;
    }();
    return noms;
}

void TriNomsNous(benchmark::State& state) {
    qv::TRef<qv::TGestionIcu> gestion = qv::Creer<qv::TGestionIcu>(true, "fr-FR");
    qv::TRef<qv::IComparateurChaines> comparateur =
        gestion->CreerComparateur(qv::CForceIcuSecondaire, "fr-FR");
    for (auto _ : state) {
        std::vector<std::string> noms = Noms();
        std::sort(noms.begin(), noms.end(),
                  [&](const std::string& a, const std::string& b) { return comparateur->Compare(a, b) < 0; });
        benchmark::DoNotOptimize(noms.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(CNombreNoms));
}

void TriNomsPair(benchmark::State& state) {
    UErrorCode e = U_ZERO_ERROR;
    UCollator* collateur = ucol_open("fr_FR", &e);
    ucol_setStrength(collateur, UCOL_SECONDARY);
    for (auto _ : state) {
        std::vector<std::string> noms = Noms();
        std::vector<std::string> cles(noms.size());
        std::u16string u;
        for (size_t i = 0; i < noms.size(); ++i) {
            const std::string& n = noms[i];
            u.resize(n.size());
            int32_t l = 0;
            UErrorCode ec = U_ZERO_ERROR;
            u_strFromUTF8(reinterpret_cast<UChar*>(u.data()), static_cast<int32_t>(u.size()), &l, n.data(),
                          static_cast<int32_t>(n.size()), &ec);
            std::string& cle = cles[i];
            cle.resize(64);
            int32_t t =
                ucol_getSortKey(collateur, reinterpret_cast<const UChar*>(u.data()), l,
                                reinterpret_cast<uint8_t*>(cle.data()), static_cast<int32_t>(cle.size()));
            if (t > static_cast<int32_t>(cle.size())) {
                cle.resize(static_cast<size_t>(t));
                t = ucol_getSortKey(collateur, reinterpret_cast<const UChar*>(u.data()), l,
                                    reinterpret_cast<uint8_t*>(cle.data()), t);
            }
            cle.resize(static_cast<size_t>(t));
        }
        std::vector<uint32_t> ordre(noms.size());
        std::iota(ordre.begin(), ordre.end(), 0u);
        std::sort(ordre.begin(), ordre.end(), [&](uint32_t a, uint32_t b) { return cles[a] < cles[b]; });
        std::vector<std::string> tries;
        tries.reserve(noms.size());
        for (uint32_t i : ordre)
            tries.push_back(std::move(noms[i]));
        benchmark::DoNotOptimize(tries.data());
    }
    ucol_close(collateur);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(CNombreNoms));
}

} // namespace

BENCHMARK(TriNomsNous)->Name("TriNoms/Nous")->Unit(benchmark::kMillisecond);
BENCHMARK(TriNomsPair)->Name("TriNoms/Pair")->Unit(benchmark::kMillisecond);

QV_BENCH_MAIN();
