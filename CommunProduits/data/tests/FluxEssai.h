#pragma once
// A stream over memory whose operations a test can watch by overriding them.
#include "CommunProduits/base/Flux.h"

#include <cstdint>
#include <span>

namespace essai_flux {

class TFluxSurMemoire : public qv::TFlux {
public:
    TFluxSurMemoire() = default;
    explicit TFluxSurMemoire(std::span<const uint8_t> AContenu) : FMemoire(AContenu) {}
    size_t Lire(void* ABuffer, size_t ACompte) override { return FMemoire.Lire(ABuffer, ACompte); }
    size_t Ecrire(const void* ABuffer, size_t ACompte) override { return FMemoire.Ecrire(ABuffer, ACompte); }
    int64_t GetPosition() const override { return FMemoire.GetPosition(); }
    void SetPosition(int64_t APosition) override { FMemoire.SetPosition(APosition); }
    int64_t GetTaille() const override { return FMemoire.GetTaille(); }
    void SetTaille(int64_t ATaille) override { FMemoire.SetTaille(ATaille); }

private:
    qv::TFluxMemoire FMemoire;
};

} // namespace essai_flux
