#pragma once
// A digest fed piece by piece, for data too large to hold at once (whole streams).
#include "platform/crypto/Crypto.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct evp_md_ctx_st;

namespace qv::plateforme {

class TEmpreinteIncrementale {
public:
    TEmpreinteIncrementale() noexcept = default;
    ~TEmpreinteIncrementale();
    TEmpreinteIncrementale(const TEmpreinteIncrementale&) = delete;
    TEmpreinteIncrementale& operator=(const TEmpreinteIncrementale&) = delete;

    // Starts (or starts again) with the algorithm named as the library knows it ("MD5", "SHA256"...).
    TResultatCrypto Demarrer(const char* AAlgorithme) noexcept;
    // Only after a successful Demarrer.
    TResultatCrypto Ajouter(const void* ADonnees, size_t ATaille) noexcept;
    // The digest of everything added; ATailleEmpreinte is the length the library produced. A new
    // Demarrer is needed before adding again.
    TResultatCrypto Terminer(std::array<uint8_t, 64>& AEmpreinte, size_t& ATailleEmpreinte) noexcept;

private:
    evp_md_ctx_st* FContexte = nullptr;
    bool FDemarre = false;
};

} // namespace qv::plateforme
