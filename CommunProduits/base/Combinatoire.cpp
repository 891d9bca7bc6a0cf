#include "CommunProduits/base/Combinatoire.h"

#include "CommunProduits/base/Exceptions.h"

#include <cstdint>

namespace qv {

namespace {

[[noreturn]] void ErreurEtendue() {
    throw ERangeError(SErreurVerificationEtendue);
}

void Permuter(std::vector<int32_t>& AReste, std::vector<int32_t>& ATableau,
              const TProcTableauEntiers& AProc) {
    const size_t m = AReste.size();
    if (m == 0) {
        AProc(ATableau);
        return;
    }
    for (size_t i = 0; i < m; ++i) {
        const int32_t e = AReste[i];
        ATableau[m - 1] = e;
        AReste.erase(AReste.begin() + static_cast<ptrdiff_t>(i));
        Permuter(AReste, ATableau, AProc);
        AReste.insert(AReste.begin() + static_cast<ptrdiff_t>(i), e);
    }
}

void Combiner(int32_t APosition, int32_t ADebut, int32_t AN, std::vector<int32_t>& ATableau,
              const TProcTableauEntiers& AProc) {
    const bool derniere = APosition + 1 == static_cast<int32_t>(ATableau.size());
    for (int32_t v = ADebut; v < AN; ++v) {
        ATableau[static_cast<size_t>(APosition)] = v;
        if (derniere)
            AProc(ATableau);
        else
            Combiner(APosition + 1, v + 1, AN, ATableau, AProc);
    }
}

} // namespace

int32_t Factorielle(int32_t ANombre) {
    if (ANombre < 0)
        ErreurEtendue();
    int64_t r = 1;
    for (int32_t i = 2; i <= ANombre; ++i) {
        r *= i;
        if (r > INT32_MAX)
            ErreurEtendue();
    }
    return static_cast<int32_t>(r);
}

int32_t NombreCombinaisons(int32_t AK, int32_t AN) {
    if (AK < 0 || AN < 0)
        ErreurEtendue();
    if (AK == 0 || AK > AN)
        return 0;
    // C(n, k) = C(n, n - k); with the smaller k each partial product is itself a count of
    // combinations no larger than the result, and each division is exact.
    const int32_t k = AK < AN - AK ? AK : AN - AK;
    int64_t r = 1;
    for (int32_t i = 0; i < k; ++i) {
        r = r * (AN - i) / (i + 1);
        if (r > INT32_MAX)
            ErreurEtendue();
    }
    return static_cast<int32_t>(r);
}

void ParcourirPermutations(int32_t AN, const TProcTableauEntiers& AProc) {
    if (AN < 0)
        ErreurEtendue();
    std::vector<int32_t> reste(static_cast<size_t>(AN));
    for (int32_t i = 0; i < AN; ++i)
        reste[static_cast<size_t>(i)] = i;
    std::vector<int32_t> tableau(static_cast<size_t>(AN));
    Permuter(reste, tableau, AProc);
}

void ParcourirCombinaisons(int32_t AK, int32_t AN, const TProcTableauEntiers& AProc) {
    if (AK < 0 || AN < 0)
        ErreurEtendue();
    if (AK == 0 || AK > AN)
        return;
    std::vector<int32_t> tableau(static_cast<size_t>(AK));
    Combiner(0, 0, AN, tableau, AProc);
}

} // namespace qv
