#pragma once
// Cryptographic services of the system: the secure random source, digests and the wiping of
// secrets. Errors come back as the library's error code and the name of the failing call.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::plateforme {

// 0 on success, else the library's error code (never 0 on failure) and the failing call.
struct TResultatCrypto {
    unsigned long Code = 0;
    const char* Fonction = "";
    bool Reussi() const noexcept { return Code == 0; }
};

// The library's text for one of its error codes.
std::string TexteErreurCrypto(unsigned long ACode);

// ATaille bytes from the system's secure random source (never a seeded generator).
// The failure of AFonction with the first queued library error, the queue then emptied (the later
// entries would be reported against an unrelated call).
TResultatCrypto EchecCrypto(const char* AFonction) noexcept;

TResultatCrypto OctetsAleatoires(void* ATampon, size_t ATaille) noexcept;
// A value drawn uniformly in [0, ABorne) from the secure source; ABorne 0 or 1 gives 0.
TResultatCrypto EntierAleatoire(uint32_t ABorne, uint32_t& AValeur) noexcept;
// A value drawn uniformly in [0, 1) with 53 random bits.
TResultatCrypto ReelAleatoire(double& AValeur) noexcept;

// The MD5 digest of the bytes; ATailleEmpreinte is the length the library produced.
TResultatCrypto EmpreinteMd5(const void* ADonnees, size_t ATaille, std::array<uint8_t, 64>& AEmpreinte,
                             size_t& ATailleEmpreinte) noexcept;

// The SHA-256 digest of the bytes (integrity of downloaded data).
TResultatCrypto EmpreinteSha256(const void* ADonnees, size_t ATaille,
                                std::array<uint8_t, 32>& AEmpreinte) noexcept;

// HMAC-SHA256 of the bytes under the key (seals of values the program issues and reads back).
TResultatCrypto SceauHmacSha256(const void* ACle, size_t ATailleCle, const void* ADonnees, size_t ATaille,
                                std::array<uint8_t, 32>& ASceau) noexcept;
// Equal bytes, compared in a time that does not depend on where they differ.
bool OctetsEgauxTempsConstant(const void* A, const void* B, size_t ATaille) noexcept;

// Overwrites the bytes with zeros in a way the compiler may not drop.
void EffacerMemoire(void* ATampon, size_t ATaille) noexcept;

} // namespace qv::plateforme
