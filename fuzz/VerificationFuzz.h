#pragma once
// What a fuzz target asserts: a broken property ends the run where libFuzzer records the input.
#include <cstdlib>

namespace qv::fuzz {

inline void Verifier(bool ACondition) {
    if (!ACondition)
        std::abort();
}

} // namespace qv::fuzz
