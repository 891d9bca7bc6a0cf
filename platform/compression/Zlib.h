#pragma once
// Deflate streams and the CRC-32, through zlib. Window bits follow zlib's convention: -8 to -15 raw
// deflate, 8 to 15 the zlib wrapper, +16 gzip, +32 on inflate to recognise zlib or gzip, 0 on
// inflate to take the window from the zlib header.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv::plateforme {

enum class TypeResultatZlib : uint8_t {
    Succes,
    // The stream could not be set up (parameters zlib refuses, or no memory).
    ErreurInitialisation,
    // Deflate did not finish in one call, or the input is corrupt, truncated, of another form or
    // needs a preset dictionary.
    ErreurDonnees,
    // Inflating would produce more than the allowed size.
    LimiteDepassee,
};

// Compresses the whole input in one call into ASortie (replaced).
TypeResultatZlib DeflaterZlib(std::span<const uint8_t> AEntree, int ABitsFenetre, int ANiveau,
                              int ANiveauMemoire, int AStrategie, std::vector<uint8_t>& ASortie);

// Inflates up to the end of the first stream (later bytes are ignored) into ASortie (replaced).
// The output starts at APasInitial bytes (at least 1) and doubles as needed, never beyond
// ATailleMax + 1 bytes: more than ATailleMax bytes of output is LimiteDepassee.
TypeResultatZlib InflaterZlib(std::span<const uint8_t> AEntree, int ABitsFenetre, size_t APasInitial,
                              size_t ATailleMax, std::vector<uint8_t>& ASortie);

// The CRC-32 of zlib, continued from ACrcInitial (0 for a fresh checksum).
uint32_t Crc32Zlib(const void* ABuffer, size_t ATaille, uint32_t ACrcInitial) noexcept;

} // namespace qv::plateforme
