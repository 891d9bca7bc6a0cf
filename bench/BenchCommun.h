#pragma once
// Benchmarks come in pairs: "<Cas>/Nous" runs our code, "<Cas>/Pair" the same work through a
// well-known peer. The shared main prints, after the usual table, one ratio line per pair:
//   ratio <Cas>: nous/pair = 0.82
// Further peers of the same case are named "<Cas>/Pair<Nom>" ("Insertion/PairSqlite") and get a
// line of their own ("ratio Insertion: nous/pairSqlite = 0.40").
#include <benchmark/benchmark.h>

#define QV_BENCH_MAIN()                                                                                      \
    int main(int argc, char** argv) {                                                                        \
        return qv::bench::Executer(argc, argv);                                                              \
    }

namespace qv::bench {
int Executer(int argc, char** argv);
}
