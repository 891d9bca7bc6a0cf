#pragma once
// The tag-length-value form of a property tree: a compact binary document without version or
// checksum. Little-endian throughout; lengths and counts are signed 32-bit.
//
//   document: "TLVtlv", N (count of entries), N entries
//   entry:    L (name length, > 0), name (UTF-8), tag (1 byte, the value's kind),
//             V (value length; absent for a sub-tree), value (for a sub-tree: a nested document)
//
// The writer emits each level in name order; the reader accepts any order, skips values whose
// length does not fit their kind, and skips and counts entries of unknown kinds. Documents come
// from files: every length is checked against the bytes left before anything is allocated, and
// nesting is bounded.
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/Proprietes.h"

#include <cstdint>

namespace qv {

QV_DECLARER_EXCEPTION(EExceptionSauvegardeurTLV, EExceptionSauvegardeur);

inline constexpr const char* SEnteteTLV = "TLVtlv";
inline constexpr const char* STLVNomVide = "EcrireTLV : écriture d'une propriété de nom vide";
inline constexpr const char* STLVTagInconnu = "Tag de type %d inconnu dans EcrireTLV";
inline constexpr const char* STLVEnteteNonRespecte = "Header \"%s\" non respecté, trouvé $%s";
inline constexpr const char* STLVNombreNegatif = "Corruption : header indique %d propriétés";
inline constexpr const char* STLVNomLuVide = "Corruption : nom de propriété vide";
inline constexpr const char* STLVTailleNegative = "Corruption : taille de propriété vide";
inline constexpr const char* STLVImbricationExcessive = "Corruption : plus de %d niveaux de sous-propriétés";

// The deepest sub-tree level written or read (the root is level 0).
inline constexpr int32_t CImbricationMaxTLV = 64;

class TSauvegardeurTLV final : public TSauvegardeur {
public:
    // The stream is not owned.
    explicit TSauvegardeurTLV(TFlux& AStream) noexcept : TSauvegardeurTLV(AStream, 0) {}

    // Empties the tree and reads one document from the stream's position; answers the number of
    // entries skipped for their unknown kind, nested documents included. Malformed documents raise
    // EExceptionSauvegardeurTLV, a stream ending too soon EReadError, a name already present the
    // tree's duplicate error; the tree then holds what was read so far.
    int32_t Lire(TProprietes& AProprietes) override;
    // Writes one document for the tree at the stream's position; nothing for nullptr.
    void Ecrire(const TProprietes* AProprietes) override;
    void Rewind() override { FSTream->SetPosition(0); }

    static int32_t LireTLV(TProprietes& AProprietes, TFlux& AStream);
    static void EcrireTLV(const TProprietes* AProprietes, TFlux& AStream);

private:
    TSauvegardeurTLV(TFlux& AStream, int32_t ANiveau) noexcept : FSTream(&AStream), FNiveau(ANiveau) {}

    int32_t LireEntier();
    // Refuses a length that goes past the end of the stream.
    void VerifierRestant(int32_t ATaille);
    void Sauter(int32_t ATaille);
    void EcrireEntier(int32_t AValeur);
    void EcrireLongueur(size_t ATaille);

    TFlux* FSTream;
    // The level, in the tree being read or written, of the tree this document describes.
    int32_t FNiveau;
};

} // namespace qv
