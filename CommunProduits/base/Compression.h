#pragma once
// Compression of byte arrays in place, in the raw deflate, zlib and gzip forms. Decompressed data
// often comes from peers and browsers, so its size is bounded.
//
//   std::vector<uint8_t> corps = ...;
//   CompresserOctets(corps, fcGzip);
//   DecompresserOctets(corps, fcAutomatique);   // zlib or gzip, recognised by their header
#include "CommunProduits/base/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// Passed by number: any other number is handed to zlib as the window bits 0 (on decompression,
// the zlib form with the window its header announces; compression refuses it).
enum TypeFormatCompression : int32_t {
    fcDeflateBrut = 0,
    fcZlib = 1,
    fcGzip = 2,
    // zlib or gzip, decompression only.
    fcAutomatique = 3,
};

QV_DECLARER_EXCEPTION(EErreurCompression, Exception);
// The decompressed data would exceed the size allowed by the caller.
QV_DECLARER_EXCEPTION(ELimiteDecompression, EErreurCompression);

inline constexpr const char* SErreurCompression = "Erreur de compression.";
inline constexpr const char* SErreurDecompression = "Erreur de Decompression.";
inline constexpr const char* SLimiteDecompression =
    "Erreur de Decompression : les données décompressées dépassent %d octets.";

// The default bound of a decompressed array.
inline constexpr size_t CTailleMaxDecompression = size_t{64} << 20;

// Replaces the array by its compressed form (fastest level). EErreurCompression
// "Erreur de compression." when the stream cannot be set up or does not finish in one call.
void CompresserOctets(std::vector<uint8_t>& AOctets, int32_t AFormat);

// Replaces the array by its decompressed form; bytes after the end of the compressed stream are
// ignored. EErreurCompression "Erreur de Decompression." for corrupt, truncated or foreign data,
// ELimiteDecompression past ATailleMax bytes of output. On error the array is unchanged.
void DecompresserOctets(std::vector<uint8_t>& AOctets, int32_t AFormat,
                        size_t ATailleMax = CTailleMaxDecompression);

} // namespace qv
