#pragma once
// The caller's wait in the channels' tests: each block pumps the channel's ends (at most 5 ms). A
// wait that lasts beyond its limit (60 s) raises instead of leaving the test hanging.
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/Exceptions.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace essai {

class TAttentePompe : public qv::TAttenteBloquante {
public:
    explicit TAttentePompe(std::function<void(int32_t)> APomper,
                           std::chrono::milliseconds ALimite = std::chrono::seconds(60))
        : FPomper(std::move(APomper)), FLimite(ALimite) {}

    void Attendre(qv::IConditionFinDAttente* ACondition, int64_t ADelaiMaxAvantVerif) override {
        // Waits nest (a call served while waiting calls out again): each has its own limit.
        struct TRestaurer {
            std::chrono::steady_clock::time_point& Fin;
            std::chrono::steady_clock::time_point Precedente;
            ~TRestaurer() { Fin = Precedente; }
        } restaurer{FFin, std::exchange(FFin, std::chrono::steady_clock::now() + FLimite)};
        TAttenteBloquante::Attendre(ACondition, ADelaiMaxAvantVerif);
    }

protected:
    void EvaluerAttente(bool& AAttendre, bool& AVerifier) override {
        AAttendre = true;
        AVerifier = true;
    }
    bool BloquerSurEvenement(int64_t ADelai) override {
        FPomper(ADelai < 0 || ADelai > 5 ? 5 : static_cast<int32_t>(ADelai));
        if (std::chrono::steady_clock::now() > FFin)
            throw qv::Exception("Attente de plus de " + std::to_string(FLimite.count()) + " ms.");
        return true;
    }

private:
    std::function<void(int32_t)> FPomper;
    std::chrono::milliseconds FLimite;
    std::chrono::steady_clock::time_point FFin = std::chrono::steady_clock::time_point::max();
};

} // namespace essai
