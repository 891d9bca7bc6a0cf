// One 10 KB datum made durable: committed to the single-file store (recovery file written and
// synchronised, folder synchronised) against SQLite in WAL mode with synchronous=FULL writing one
// 10 KB row in a transaction. Both in a temporary folder.
#include "bench/BenchCommun.h"

#include "CommunProduits/data/StockageMonoFichier.h"

#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace qv;

namespace {

std::string DossierTemporaire() {
    char modele[] = "/tmp/qv-bench-stockage-XXXXXX";
    if (!::mkdtemp(modele))
        throw std::runtime_error("mkdtemp");
    return modele;
}

void Supprimer(const std::string& ADossier) {
    std::system(("rm -rf '" + ADossier + "'").c_str());
}

const TBytesSfv& Donnee() {
    static const TBytesSfv d = [] {
        TBytesSfv r(10 * 1024);
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = static_cast<uint8_t>(i * 7);
        return r;
    }();
    return d;
}

void CommitNous(benchmark::State& AEtat) {
    const std::string dossier = DossierTemporaire();
    {
        TMonoFichierTransactionnel m(mftAutonome, "", dossier + "/Ressources.bin", 0);
        int32_t ident = 2;
        for (auto _ : AEtat) {
            m.EcrireDonnees(ident, 0, Donnee());
            m.Commit();
            ident = ident == 50 ? 2 : ident + 1;
        }
    }
    Supprimer(dossier);
}

void CommitPair(benchmark::State& AEtat) {
    const std::string dossier = DossierTemporaire();
    sqlite3* db = nullptr;
    if (sqlite3_open((dossier + "/pair.db").c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("sqlite3_open");
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE d(id INTEGER PRIMARY KEY, v BLOB);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO d(id, v) VALUES(?, ?)", -1, &st, nullptr);
    int ident = 2;
    for (auto _ : AEtat) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_int(st, 1, ident);
        sqlite3_bind_blob(st, 2, Donnee().data(), static_cast<int>(Donnee().size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error("sqlite3_step");
        sqlite3_reset(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        ident = ident == 50 ? 2 : ident + 1;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    Supprimer(dossier);
}

} // namespace

BENCHMARK(CommitNous)->Name("Commit/Nous");
BENCHMARK(CommitPair)->Name("Commit/Pair");

QV_BENCH_MAIN();
