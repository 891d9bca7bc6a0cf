#pragma once
// A high-resolution stopwatch with a readable duration:
//
//   TChronometre c("Chargement");
//   c.Start(); ... c.Stop();
//   c.TraceDebug();   // "Total = 1,235 ms (Chargement)"
//
// Ticks come from a monotonic counter. The counter and its frequency can be given, for tests and
// for callers that have their own clock.
#include <cstdint>
#include <string>

namespace qv {

class TChronometre {
public:
    using TLectureCompteur = int64_t (*)();

    // The monotonic nanosecond counter of the process.
    explicit TChronometre(std::string AName);
    // ALireCompteur gives ticks, AFrequence ticks per second (0: no duration can be given).
    TChronometre(std::string AName, TLectureCompteur ALireCompteur, int64_t AFrequence);

    // No effect while running.
    void Start();
    // No effect while stopped.
    void Stop();
    // "Total = <duration> (<name>)" for the interval between the last start and now (running) or
    // the stop (stopped); a running stopwatch keeps running from its start.
    std::string TraceDebug();

    // The duration of ATicks ticks in the largest of ns, µs, ms and s whose whole part is not 0
    // (seconds at most), with three decimals: "999,999 µs", "1,000 ms". Empty without frequency.
    std::string DureeEnTexte(int64_t ATicks) const;

    const std::string& Name() const noexcept { return FName; }
    bool Started() const noexcept { return FStarted; }

private:
    std::string FName;
    bool FStarted = false;
    int64_t FPerfCountOnStart = 0;
    int64_t FPerfCountOnStop = 0;
    // The frequency and 10^9, both divided by their common powers of ten.
    int64_t FFrequence = 0;
    int64_t FMultiplicateur = 0;
    TLectureCompteur FLireCompteur;
};

} // namespace qv
