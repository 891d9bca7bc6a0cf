#pragma once
// Counting and enumerating permutations and combinations of small integer sets (the schedules of
// oral examinations try them one by one). Arithmetic is 32-bit: a result that does not fit raises
// ERangeError rather than coming out wrapped.
#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

// Receives one permutation or combination; the array is reused for the next one.
using TProcTableauEntiers = std::function<void(const std::vector<int32_t>&)>;

// n! (1 for 0 and 1). ERangeError for a negative n or past 12!.
int32_t Factorielle(int32_t ANombre);

// The number of ways to choose AK among AN, 0 when AK is 0 and when AK exceeds AN. ERangeError
// for a negative argument or a count past 2^31 - 1.
int32_t NombreCombinaisons(int32_t AK, int32_t AN);

// Calls AProc once for each permutation of 0 .. AN - 1 (once with an empty array for 0). The
// element at each position of the remaining list goes in turn to the last free place, so for 3:
// (2 1 0) (1 2 0) (2 0 1) (0 2 1) (1 0 2) (0 1 2). ERangeError for a negative AN.
void ParcourirPermutations(int32_t AN, const TProcTableauEntiers& AProc);

// Calls AProc once for each strictly increasing sequence of AK numbers taken from 0 .. AN - 1, in
// lexicographic order; nothing when AK is 0 or exceeds AN. ERangeError for a negative argument.
void ParcourirCombinaisons(int32_t AK, int32_t AN, const TProcTableauEntiers& AProc);

} // namespace qv
