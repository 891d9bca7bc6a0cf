#pragma once
// Digests of byte ranges and whole streams, and the byte-array comparison that goes with them.
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/security/Chiffrement.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv {

// The digest of the whole stream, from its first byte, read in chunks; the stream's position is
// put back afterwards, also on failure. With CAlgoSHA256 a digest of another length than 32 bytes
// raises "La valeur de hachage n'a pas la taille attendue"; a stream that ends before its size
// raises EReadError "Erreur de lecture du flux".
std::vector<uint8_t> HacherFlux(THandleAlgorithme AAlgorithme, TFlux& AFlux);

// The SHA-256 of the bytes: always 32 bytes, else "La valeur de hachage n'a pas la taille attendue".
std::vector<uint8_t> HacherSHA256(const void* ADonnees, size_t ATaille);
std::vector<uint8_t> HacherSHA256(std::span<const uint8_t> AOctets);

// The MD5 of the bytes: 16 bytes.
std::vector<uint8_t> HacherMD5(std::span<const uint8_t> AOctets);

// Same length and same bytes.
bool OctetsIdentiques(std::span<const uint8_t> A, std::span<const uint8_t> B) noexcept;

} // namespace qv
