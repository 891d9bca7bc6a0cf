#pragma once
// Block ciphers in CBC mode with PKCS#7 padding. A key object holds the key schedule for its
// whole life; every operation starts again from the IV it is given, with no chaining between
// calls. Calls on one object must not overlap.
#include "platform/crypto/Crypto.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct evp_cipher_ctx_st;
struct evp_md_st;

namespace qv::plateforme {

enum class TAlgorithmeSymetrique { AesCbc, TripleDesCbc };

class TCleSymetrique {
public:
    TCleSymetrique() noexcept = default;
    ~TCleSymetrique();
    TCleSymetrique(const TCleSymetrique&) = delete;
    TCleSymetrique& operator=(const TCleSymetrique&) = delete;

    // AES takes a 16-, 24- or 32-byte key, 3DES a 24-byte key; any other length fails.
    TResultatCrypto Creer(TAlgorithmeSymetrique AAlgorithme, const uint8_t* ACle, size_t ATailleCle) noexcept;
    bool Creee() const noexcept { return FChiffrement != nullptr; }
    // 16 for AES, 8 for 3DES.
    size_t TailleBloc() const noexcept { return FTailleBloc; }

    // AIv holds TailleBloc bytes. ASortie must hold ATaille + TailleBloc bytes (room for the
    // padding in both directions); ATailleSortie receives the length written. A wrong key or IV
    // and damaged data fail the padding check of Dechiffrer.
    TResultatCrypto Chiffrer(const uint8_t* AIv, const void* ASource, size_t ATaille, void* ASortie,
                             size_t& ATailleSortie) noexcept;
    TResultatCrypto Dechiffrer(const uint8_t* AIv, const void* ASource, size_t ATaille, void* ASortie,
                               size_t& ATailleSortie) noexcept;

private:
    TResultatCrypto Executer(evp_cipher_ctx_st* AContexte, bool AChiffrement, const uint8_t* AIv,
                             const void* ASource, size_t ATaille, void* ASortie,
                             size_t& ATailleSortie) noexcept;

    evp_cipher_ctx_st* FChiffrement = nullptr;
    evp_cipher_ctx_st* FDechiffrement = nullptr;
    size_t FTailleBloc = 0;
};

// The process's fetched digest for "MD5", "SHA1", "SHA256" or "SHA384"; null for another name.
const evp_md_st* AlgorithmeEmpreinte(const char* AAlgorithme) noexcept;

// The digest of the bytes with the algorithm named as the library knows it ("MD5", "SHA1",
// "SHA256", "SHA384"); ATailleEmpreinte is the length the library produced.
TResultatCrypto EmpreinteNommee(const char* AAlgorithme, const void* ADonnees, size_t ATaille,
                                std::array<uint8_t, 64>& AEmpreinte, size_t& ATailleEmpreinte) noexcept;

} // namespace qv::plateforme
