#pragma once
// The cryptographic groundwork shared by the ciphers: the exception of failed cryptographic
// operations and its message builders, the algorithm handles, digests and random bytes.
#include "CommunProduits/base/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Failures of the cryptographic operation itself (encryption, signature, verification); internal
// failures (creating a key, drawing random bytes) raise the general Exception.
QV_DECLARER_EXCEPTION(EExceptionChiffrement, Exception);

inline constexpr const char* SEchecOperationChiffrement = "Échec de l'opération de chiffrement";
inline constexpr const char* SChiffrementImpossible = "Chiffrement impossible (%2:s, 0x%0:.8x) : %1:s";
inline constexpr const char* SEchecOperationHachage =
    "Échec de l'opération de hachage (%2:s, 0x%0:.8x) : %1:s";
inline constexpr const char* SVerificationSignatureEchouee =
    "La vérification de la signature a échoué (%2:s, 0x%0:.8x) : %1:s";
inline constexpr const char* SSignatureImpossible = "Signature impossible (%2:s, 0x%0:.8x) : %1:s";
inline constexpr const char* SNomCertificatImpossible =
    "Impossible d'obtenir le nom du certificat (%2:s, 0x%0:.8x) : %1:s";
inline constexpr const char* SPseudoHandleNonGere =
    "Le pseudo-handle cryptographique %x n'est pas géré sur ce système";

// Builds the text from the template (0 = code, 1 = the library's text for it, 2 = the call).
std::string MessageErreurCrypto(std::string_view AFormat, unsigned long ACode, std::string_view AFonction);
EExceptionChiffrement CreerExceptionChiffrement(std::string_view AFormat, unsigned long ACode,
                                                std::string_view AFonction);
// "Échec de l'opération de chiffrement".
EExceptionChiffrement CreerExceptionEchecChiffrement();

// Algorithms are named by fixed handle values.
using THandleAlgorithme = uintptr_t;
inline constexpr THandleAlgorithme CAlgoMD5 = 0x21;
inline constexpr THandleAlgorithme CAlgoSHA1 = 0x31;
inline constexpr THandleAlgorithme CAlgoSHA256 = 0x41;
inline constexpr THandleAlgorithme CAlgoSHA384 = 0x51;
inline constexpr THandleAlgorithme CAlgo3DesCbc = 0x141;
inline constexpr THandleAlgorithme CAlgoAesCbc = 0x1A1;
inline constexpr THandleAlgorithme CAlgoChacha20Poly1305 = 0x3A1;

// The algorithm handle to hand to the cryptographic layer. The layer here knows the fixed handles
// themselves (it names algorithms by them), so every handle goes through unchanged and nothing is
// opened per thread.
constexpr THandleAlgorithme ResoudrePseudoHandleBCrypt(THandleAlgorithme AAlgorithme) noexcept {
    return AAlgorithme;
}

// The digest of the bytes with a hash algorithm handle; another handle raises
// SPseudoHandleNonGere.
// The digest name of a hash handle; Exception SPseudoHandleNonGere for another handle.
const char* NomAlgorithmeHachage(THandleAlgorithme AAlgorithme);
std::vector<uint8_t> HacherTampon(THandleAlgorithme AAlgorithme, const void* ADonnees, size_t ATaille);
std::vector<uint8_t> Hacher(THandleAlgorithme AAlgorithme, std::span<const uint8_t> AOctets);

// Bytes from the system's secure random source; 0 gives an empty array without drawing.
std::vector<uint8_t> GenererOctetsAleatoires(size_t ANombre);
void RemplirOctetsAleatoires(void* ATampon, size_t ANombre);

} // namespace qv
