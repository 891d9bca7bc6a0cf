#pragma once
// Waiting in a test for something another thread or process does: the condition is looked at
// until it holds or a deadline generous enough for a loaded machine (sanitizers included) passes.
#include <chrono>
#include <thread>

namespace qv::essai {

inline constexpr std::chrono::seconds CDelaiAttenteEssai{60};

// Whether ACondition came to hold within ADelai.
template <class TCondition>
bool AttendreQue(TCondition&& ACondition, std::chrono::milliseconds ADelai = CDelaiAttenteEssai) {
    const auto limite = std::chrono::steady_clock::now() + ADelai;
    while (!ACondition()) {
        if (std::chrono::steady_clock::now() >= limite)
            return ACondition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace qv::essai
