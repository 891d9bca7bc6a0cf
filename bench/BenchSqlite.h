#pragma once
// SQLite for the benchmarks that take it as a peer (their executables link it).
#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace qv::bench {

// std::runtime_error with SQLite's message when ASql fails.
inline void ExecuterSql(sqlite3* ABase, const char* ASql) {
    char* erreur = nullptr;
    if (sqlite3_exec(ABase, ASql, nullptr, nullptr, &erreur) != SQLITE_OK) {
        std::string m = erreur ? erreur : "sqlite";
        sqlite3_free(erreur);
        throw std::runtime_error(m);
    }
}

// A prepared statement, finalized with the object; a failed step raises std::runtime_error.
struct TRequete {
    sqlite3_stmt* S = nullptr;
    TRequete(sqlite3* ABase, const char* ASql) {
        if (sqlite3_prepare_v2(ABase, ASql, -1, &S, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(ABase));
    }
    ~TRequete() { sqlite3_finalize(S); }
    TRequete(const TRequete&) = delete;
    TRequete& operator=(const TRequete&) = delete;

    // The text and bytes must outlive the step.
    void Texte(int AIndice, const std::string& AValeur) {
        sqlite3_bind_text(S, AIndice, AValeur.data(), static_cast<int>(AValeur.size()), SQLITE_STATIC);
    }
    void Octets(int AIndice, std::span<const uint8_t> AValeur) {
        sqlite3_bind_blob(S, AIndice, AValeur.data(), static_cast<int>(AValeur.size()), SQLITE_STATIC);
    }
    void Entier(int AIndice, int64_t AValeur) { sqlite3_bind_int64(S, AIndice, AValeur); }
    int Pas() {
        const int r = sqlite3_step(S);
        if (r != SQLITE_ROW && r != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(S)));
        return r;
    }
    void Reprendre() {
        sqlite3_reset(S);
        sqlite3_clear_bindings(S);
    }
};

// The first column of the first row of ASql; -1 without a row.
inline int64_t Compter(sqlite3* ABase, const char* ASql) {
    TRequete r(ABase, ASql);
    return r.Pas() == SQLITE_ROW ? sqlite3_column_int64(r.S, 0) : -1;
}

} // namespace qv::bench
