#pragma once
// Random permutations, and the deterministic byte stream that scrambles secrets in memory.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// 0 .. ANombre-1 in a uniform random order, drawn with the process's shared generator (usable from
// any thread). Empty for 0; ERangeError for a negative count.
std::vector<int32_t> PermutationAleatoire(int32_t ANombre);

// ALongueur bytes derived from the source bytes: always the same for the same source, in every run.
std::vector<uint8_t> SuiteOctetsDerivee(const void* ASource, size_t ALongueurSource, size_t ALongueur);

} // namespace qv
