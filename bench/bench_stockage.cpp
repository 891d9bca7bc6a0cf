// One 10 KB datum made durable: committed to the single-file store (recovery file written and
// synchronised, folder synchronised) against SQLite in WAL mode with synchronous=FULL writing one
// 10 KB row in a transaction. Both in one temporary folder, their files kept between repetitions.
#include "bench/BenchCommun.h"

#include "CommunProduits/data/StockageMonoFichier.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace qv;

namespace {

// One folder for the whole run, removed at exit: the files of both sides stay from one repetition
// to the next, so that no repetition pays for the removal of the previous one's files (a removal
// leaves inodes that the file system skips for a while when it creates the next files).
const std::string& Dossier() {
    static const essai::TDossierTemporaire d("qv-bench-stockage", "/tmp");
    return d.Chemin();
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
    TMonoFichierTransactionnel m(mftAutonome, "", Dossier() + "/Ressources.bin", 0);
    int32_t ident = 2;
    for (auto _ : AEtat) {
        m.EcrireDonnees(ident, 0, Donnee());
        m.Commit();
        ident = ident == 50 ? 2 : ident + 1;
    }
}

void CommitPair(benchmark::State& AEtat) {
    sqlite3* db = nullptr;
    if (sqlite3_open((Dossier() + "/pair.db").c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("sqlite3_open");
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE IF NOT EXISTS d(id INTEGER PRIMARY KEY, v BLOB);",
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
}

} // namespace

BENCHMARK(CommitNous)->Name("Commit/Nous");
BENCHMARK(CommitPair)->Name("Commit/Pair");

QV_BENCH_MAIN();
