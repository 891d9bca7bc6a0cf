#include "CommunProduits/base/Chronometre.h"

#include <gtest/gtest.h>

#include <regex>

using namespace qv;

namespace {

int64_t GTicks = 0;
int64_t LireTicks() {
    return GTicks;
}

} // namespace

TEST(Chronometre, DureeEnTexte) {
    struct Cas {
        int64_t Frequence;
        int64_t Ticks;
        const char* Texte;
    };
    const Cas cas[] = {
        {1000000000, 0, "0,000 ns"},
        {1000000000, 999, "999,000 ns"},
        {1000000000, 1000, "1,000 µs"},
        {1000000000, 999999, "999,999 µs"},
        {1000000000, 1000000, "1,000 ms"},
        {1000000000, 1234567, "1,235 ms"},
        {1000000000, 5000000000000, "5000,000 s"}, // seconds are the largest unit
        {10000000, 15, "1,500 µs"},                // 100 ns ticks
        {1000, 1, "1,000 ms"},
        {3, 1, "333,333 ms"},
        // No power of ten in common with 10^9: the product needs more than 64 bits.
        {3, 3000000000000, "1000000000000,000 s"},
        {0, 12345, ""},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TChronometre("c", &LireTicks, c.Frequence).DureeEnTexte(c.Ticks), c.Texte)
            << c.Ticks << " à " << c.Frequence;
}

TEST(Chronometre, DemarrageArretEtTrace) {
    GTicks = 100;
    TChronometre c("Chargement", &LireTicks, 1000000000);
    EXPECT_EQ(c.TraceDebug(), "Total = 0,000 ns (Chargement)"); // never started
    EXPECT_FALSE(c.Started());

    c.Start();
    GTicks = 600;
    c.Start(); // running: the first start counts
    GTicks = 2100;
    // A running stopwatch is measured up to now and keeps running from its start.
    EXPECT_EQ(c.TraceDebug(), "Total = 2,000 µs (Chargement)");
    EXPECT_TRUE(c.Started());
    GTicks = 5100;
    c.Stop();
    GTicks = 9999;
    c.Stop(); // stopped: no effect
    EXPECT_EQ(c.TraceDebug(), "Total = 5,000 µs (Chargement)");
    EXPECT_FALSE(c.Started());

    c.Start(); // a new interval
    GTicks = 10000;
    c.Stop();
    EXPECT_EQ(c.TraceDebug(), "Total = 1,000 ns (Chargement)");
    EXPECT_EQ(TChronometre("f", &LireTicks, 0).TraceDebug(), "Total =  (f)");
}

TEST(Chronometre, HorlogeDuProcessus) {
    TChronometre c("réel");
    c.Start();
    c.Stop();
    EXPECT_TRUE(
        std::regex_match(c.TraceDebug(), std::regex("Total = [0-9]+,[0-9]{3} (ns|µs|ms|s) \\(réel\\)")))
        << c.TraceDebug();
}
