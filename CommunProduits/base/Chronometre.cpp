#include "CommunProduits/base/Chronometre.h"

#include "CommunProduits/base/Format.h"

#include <chrono>
#include <utility>

namespace qv {

namespace {

int64_t CompteurNanosecondes() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TChronometre::TChronometre(std::string AName)
    : TChronometre(std::move(AName), &CompteurNanosecondes, 1000000000) {}

TChronometre::TChronometre(std::string AName, TLectureCompteur ALireCompteur, int64_t AFrequence)
    : FName(std::move(AName)), FFrequence(AFrequence), FMultiplicateur(1000000000),
      FLireCompteur(ALireCompteur) {
    while (FFrequence > 0 && FFrequence % 10 == 0 && FMultiplicateur % 10 == 0) {
        FFrequence /= 10;
        FMultiplicateur /= 10;
    }
}

void TChronometre::Start() {
    if (FStarted)
        return;
    FStarted = true;
    FPerfCountOnStart = FLireCompteur();
}

void TChronometre::Stop() {
    if (!FStarted)
        return;
    FStarted = false;
    FPerfCountOnStop = FLireCompteur();
}

std::string TChronometre::TraceDebug() {
    const bool enMarche = FStarted;
    Stop();
    const std::string texte = DureeEnTexte(FPerfCountOnStop - FPerfCountOnStart);
    FStarted = enMarche;
    return Formater("Total = %s (%s)", {texte, FName});
}

std::string TChronometre::DureeEnTexte(int64_t ATicks) const {
    if (FFrequence <= 0)
        return {};
    // 128 bits: ticks of a frequency that has no power of ten in common with 10^9 would overflow.
    const __int128 ns = static_cast<__int128>(ATicks) * FMultiplicateur / FFrequence;
    const __int128 absolu = ns < 0 ? -ns : ns;
    static constexpr std::pair<int64_t, const char*> CUnites[] = {
        {1000000000, " s"}, {1000000, " ms"}, {1000, " µs"}, {1, " ns"}};
    for (const auto& [diviseur, unite] : CUnites)
        if (absolu >= diviseur || diviseur == 1)
            return Formater("%.3f", {static_cast<double>(ns) / static_cast<double>(diviseur)}) + unite;
    return {};
}

} // namespace qv
