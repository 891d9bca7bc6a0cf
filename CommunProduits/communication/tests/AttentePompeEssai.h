#pragma once
// The caller's wait in the channels' tests: each block pumps the channel's ends (at most 5 ms).
#include "CommunProduits/base/Attente.h"

#include <cstdint>
#include <functional>

namespace essai {

class TAttentePompe : public qv::TAttenteBloquante {
public:
    explicit TAttentePompe(std::function<void(int32_t)> APomper) : FPomper(std::move(APomper)) {}

protected:
    void EvaluerAttente(bool& AAttendre, bool& AVerifier) override {
        AAttendre = true;
        AVerifier = true;
    }
    bool BloquerSurEvenement(int64_t ADelai) override {
        FPomper(ADelai < 0 || ADelai > 5 ? 5 : static_cast<int32_t>(ADelai));
        return true;
    }

private:
    std::function<void(int32_t)> FPomper;
};

} // namespace essai
