#pragma once
// Fingerprints of the short secrets an account keeps on the server (PIN, password): the secret is
// never stored, only PBKDF2-HMAC-SHA256 of it under a salt drawn from the secure random source,
// so that a copy of the stored data does not give the secrets back at the cost of one digest each.
//
// Stored form (little-endian): version 1 (u8), iteration count (u32), salt length (u8, 16 to 64),
// the salt, the 32-byte digest.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr uint8_t CVersionEmpreinteSecret = 1;
inline constexpr uint32_t CIterationsEmpreinteSecret = 20000;
// Counts outside this range are refused on reading: a damaged or forged count must not make one
// check last minutes.
inline constexpr uint32_t CIterationsEmpreinteSecretMin = 1000;
inline constexpr uint32_t CIterationsEmpreinteSecretMax = 1000000;
inline constexpr size_t CTailleSelEmpreinteSecret = 16;

struct TypeEmpreinteSecret {
    uint32_t Iterations = 0;
    std::vector<uint8_t> Sel;
    std::array<uint8_t, 32> Condensat{};
};

// A fresh salt; EExceptionChiffrement when the digest cannot be made, ERangeError for a count
// outside the accepted range.
std::vector<uint8_t> CalculerEmpreinteSecret(std::string_view ASecret,
                                             uint32_t AIterations = CIterationsEmpreinteSecret);
// False for bytes that are not a fingerprint of the stored form (length, version, salt length,
// count); never raises.
bool TryLireEmpreinteSecret(std::span<const uint8_t> AOctets, TypeEmpreinteSecret& AEmpreinte);
// The secret against a stored fingerprint, the digests compared in constant time; false for a
// fingerprint that does not read.
bool VerifierEmpreinteSecret(std::span<const uint8_t> AEmpreinte, std::string_view ASecret);

} // namespace qv
