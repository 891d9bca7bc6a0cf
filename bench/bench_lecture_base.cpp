// Reading a whole stored base from its file, against the physical limit and SQLite:
// - Lecture/Nous: the base file read back into a fresh base (header, every table's block, each
//   article converted, its reference turned into a number and added through the table's index);
// - Lecture/Pair: the same file's bytes read into memory;
// - Lecture/PairSqlite: the same rows (same columns, the secrets as their enciphered bytes) loaded
//   from a file database into in-memory tables with their primary keys, in one transaction; the
//   group is a foreign key, checked and indexed, as our members' reference to their group;
// - Lecture/PairSqliteNue: the same into the bare tables, the group neither checked nor indexed.
// The base has 2 million members (a name, an enciphered secret and a group reference) in 1,000
// groups, about 200 MB on disk; QV_LECTURE_ARTICLES=<n> sets another number of members.
//
// Both readings into memory run the same way: one untimed round first, then five timed ones, each
// after the previous one's memory was freed. A single round right after writing the files measured
// mostly the state the writing left the heap in (a third slower than the next rounds, and worse on
// a loaded machine). QV_LECTURE_TAS_NEUF=1 gives instead every round a heap trimmed back to the
// system, as in a process that reads its first base: every page then comes fresh from the kernel,
// and most of the difference is the kernel clearing the 4 KB pages of the heap's small blocks
// (GLIBC_TUNABLES=glibc.malloc.hugetlb=1 puts the heap on huge pages for both sides).
#include "bench/BenchBaseEssai.h"
#include "bench/BenchCommun.h"

#include "CommunProduits/data/LectureBase.h"
#include "CommunProduits/data/tests/FichierZezBaseEssai.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench_lecture_base {

using namespace qv;
using namespace qv::bench;
using Octets = std::vector<uint8_t>;
// The base with its file; keys from a fixed key source, so that the written key block reads back.
using TEnsemble = essai_fichier_zez::TEnsembleFichier;

constexpr int64_t CArticlesParDefaut = 2'000'000;

int64_t NombreArticles() {
    if (const char* v = std::getenv("QV_LECTURE_ARTICLES"))
        if (const long long n = std::atoll(v); n > 0)
            return n;
    return CArticlesParDefaut;
}

// The base file, written once, and the same rows in a SQLite file.
struct TDonnees {
    std::filesystem::path Dossier;
    std::string NomBase;
    std::string NomSqlite;
    int64_t Taille = 0;

    TDonnees() {
        Dossier = std::filesystem::temp_directory_path() / ("bench_lecture_" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dossier);
        NomBase = (Dossier / "base.zz").string();
        NomSqlite = (Dossier / "base.sqlite").string();
        const int64_t n = NombreArticles();
        TEnsemble e;
        RemplirBase(*e.BaseXi, n);
        IFichierZezBase& f = *e.Base->Fichier();
        f.SetNomFichier(NomBase, true);
        if (f.Creer(GOF_LectureEcriture) || f.Ecrire(nullptr, 0, 0, false, false, false, nullptr, false))
            throw std::runtime_error("écriture de la base");
        f.Fermer();
        Taille = static_cast<int64_t>(std::filesystem::file_size(NomBase));
        EcrireSqlite(e);
    }
    ~TDonnees() {
        std::error_code ec;
        std::filesystem::remove_all(Dossier, ec);
    }

    void EcrireSqlite(TEnsemble& E);
};

void TDonnees::EcrireSqlite(TEnsemble& E) {
    std::filesystem::remove(NomSqlite);
    sqlite3* base = nullptr;
    if (sqlite3_open(NomSqlite.c_str(), &base) != SQLITE_OK)
        throw std::runtime_error("sqlite3_open");
    bench::EcrireSqlite(*E.BaseXi, base);
    sqlite3_close(base);
}

TDonnees& Donnees() {
    static TDonnees d;
    return d;
}

constexpr int CToursMesures = 5;

bool TasNeuf() {
    const char* v = std::getenv("QV_LECTURE_TAS_NEUF");
    return v && *v && *v != '0';
}

// Before each round, untimed.
void PreparerTour() {
    if (TasNeuf())
        malloc_trim(0);
}

void LireNous(TDonnees& AD, TEnsemble& AE) {
    TLectureZezBase lecture(*AE.Base);
    TParametresLectureFichiers p{AD.NomBase};
    p.Modes = {GOF_LectureSeule};
    benchmark::DoNotOptimize(lecture.LireBaseDepuisFichiers(p));
}

bool Complete(TEnsemble& AE) {
    return AE.BaseXi->Membres->NombreArticles() == static_cast<uint32_t>(NombreArticles());
}

void LectureNous(benchmark::State& AEtat) {
    TDonnees& d = Donnees();
    if (!TasNeuf()) {
        TEnsemble e;
        LireNous(d, e);
    }
    for (auto _ : AEtat) {
        AEtat.PauseTiming();
        PreparerTour();
        auto e = std::make_unique<TEnsemble>();
        AEtat.ResumeTiming();
        LireNous(d, *e);
        AEtat.PauseTiming();
        if (!Complete(*e)) {
            // Timing must not resume after an error.
            AEtat.SkipWithError("base incomplète");
            break;
        }
        e.reset();
        AEtat.ResumeTiming();
    }
    AEtat.SetBytesProcessed(AEtat.iterations() * d.Taille);
}

void LecturePair(benchmark::State& AEtat) {
    TDonnees& d = Donnees();
    for (auto _ : AEtat) {
        std::ifstream f(d.NomBase, std::ios::binary);
        Octets o(static_cast<size_t>(d.Taille));
        f.read(reinterpret_cast<char*>(o.data()), static_cast<std::streamsize>(o.size()));
        benchmark::DoNotOptimize(o.data());
    }
    AEtat.SetBytesProcessed(AEtat.iterations() * d.Taille);
}

// The rows loaded into a new in-memory database, left open for the caller to close.
// ACles: into the schema whose group is a checked and indexed foreign key, else into the bare one.
sqlite3* LireSqlite(TDonnees& AD, bool ACles) {
    sqlite3* base = nullptr;
    if (sqlite3_open(":memory:", &base) != SQLITE_OK)
        throw std::runtime_error("sqlite3_open");
    ExecuterSql(base, ACles ? CSchemaSqlite : CSchemaSqliteNu);
    if (ACles)
        ExecuterSql(base, "PRAGMA foreign_keys = ON");
    const std::string attacher = "ATTACH DATABASE '" + AD.NomSqlite + "' AS f";
    ExecuterSql(base, attacher.c_str());
    ExecuterSql(base, "BEGIN;"
                      "INSERT INTO groupes SELECT * FROM f.groupes;"
                      "INSERT INTO membres SELECT * FROM f.membres;"
                      "COMMIT;");
    return base;
}

void LecturePairSqlite(benchmark::State& AEtat, bool ACles) {
    TDonnees& d = Donnees();
    if (!TasNeuf())
        sqlite3_close(LireSqlite(d, ACles));
    for (auto _ : AEtat) {
        AEtat.PauseTiming();
        PreparerTour();
        AEtat.ResumeTiming();
        sqlite3* base = LireSqlite(d, ACles);
        AEtat.PauseTiming();
        const bool complete = Compter(base, "SELECT count(*) FROM membres") == NombreArticles();
        sqlite3_close(base);
        if (!complete) {
            AEtat.SkipWithError("base SQLite incomplète");
            break;
        }
        AEtat.ResumeTiming();
    }
    AEtat.SetBytesProcessed(AEtat.iterations() * d.Taille);
}

BENCHMARK(LectureNous)->Name("Lecture/Nous")->Unit(benchmark::kMillisecond)->Iterations(CToursMesures);
BENCHMARK(LecturePair)->Name("Lecture/Pair")->Unit(benchmark::kMillisecond)->Iterations(CToursMesures);
BENCHMARK_CAPTURE(LecturePairSqlite, cles, true)
    ->Name("Lecture/PairSqlite")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(CToursMesures);
BENCHMARK_CAPTURE(LecturePairSqlite, nue, false)
    ->Name("Lecture/PairSqliteNue")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(CToursMesures);

} // namespace bench_lecture_base

QV_BENCH_MAIN();
