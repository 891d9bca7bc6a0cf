#pragma once
// Digests of byte ranges and whole streams, and the byte-array comparison that goes with them.
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/security/Chiffrement.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The digest of the whole stream, from its first byte, whatever its position: a memory stream in
// place, any other read in chunks of 16,384 bytes; the stream's position is put back afterwards,
// also on failure. With CAlgoSHA256 a digest of another length than 32 bytes
// raises "La valeur de hachage n'a pas la taille attendue"; a stream that ends before its size
// raises EReadError "Erreur de lecture du flux".
std::vector<uint8_t> HacherFlux(THandleAlgorithme AAlgorithme, TFlux& AFlux);

// The digest length of a hash algorithm handle (Exception SPseudoHandleNonGere for another handle).
int32_t TailleEmpreinteHachage(THandleAlgorithme AAlgorithme);
// The digest of the text's UTF-8 bytes (no terminator).
std::vector<uint8_t> HacherChaine(THandleAlgorithme AAlgorithme, std::string_view AChaine);

// Fixed-size forms: the general form, then "La valeur de hachage n'a pas la taille attendue" for a
// digest of another length (32 bytes for SHA-256, 16 for MD5, 20 for SHA-1). The MD5 of a text is
// HacherChaineMD5 of the base library.
std::vector<uint8_t> HacherTamponSHA256(const void* ADonnees, size_t ATaille);
std::vector<uint8_t> HacherChaineSHA256(std::string_view AChaine);
std::vector<uint8_t> HacherFluxSHA256(TFlux& AFlux);
std::vector<uint8_t> HacherTamponMD5(const void* ADonnees, size_t ATaille);
std::vector<uint8_t> HacherFluxMD5(TFlux& AFlux);
std::vector<uint8_t> HacherChaineSHA1(std::string_view AChaine);

// Standard Base64 (padded, no line breaks) of the text's bytes: the UTF-8 bytes, the code page of
// the system's texts here.
std::string EncoderBase64(std::string_view ATexte);
// The URL-safe alphabet without padding ("-" and "_" for "+" and "/").
std::string EncoderBase64Url(std::span<const uint8_t> AOctets);

// The SHA-256 of the bytes: always 32 bytes, else "La valeur de hachage n'a pas la taille attendue".
std::vector<uint8_t> HacherSHA256(const void* ADonnees, size_t ATaille);
std::vector<uint8_t> HacherSHA256(std::span<const uint8_t> AOctets);

// The MD5 of the bytes: 16 bytes.
std::vector<uint8_t> HacherMD5(std::span<const uint8_t> AOctets);

// Same length and same bytes.
bool OctetsIdentiques(std::span<const uint8_t> A, std::span<const uint8_t> B) noexcept;

} // namespace qv
