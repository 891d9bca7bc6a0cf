#pragma once
// The file of the base cache for reconnection: the last base received from the data server, kept
// so that the next transfer only carries what changed. The file is only a hint: it is written
// atomically, readable by the service's user alone, and a file that does not read back in full
// (another format, damaged bytes, a content that does not decipher or decompress, wrong rights)
// is ignored, so the whole base is asked for and the cache written again.
//
// Layout (little-endian; a byte array is its 32-bit length then its bytes):
//   32-bit 0x53435043 ("CPCS");
//   byte array: the UTF-8 upper-case hexadecimal text of the content cipher's fingerprint;
//   byte array: the content cipher's AES information;
//   byte array: the base stream, compressed with zlib, then enciphered with the content cipher;
//   up to the end: the block definitions of the base.
#include "CommunProduits/data/FichierReseau.h"
#include "CommunProduits/data/FormatterZez.h"
#include "CommunProduits/data/SqueletteZez.h"
#include "CommunProduits/security/Chiffreur.h"
#include "CommunProduits/security/GestionChiffrementCertificats.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qv {

inline constexpr uint32_t CEnTeteCacheZezBase = 0x53435043;
inline constexpr const char* SFormatCacheNonSupporte =
    "format de cache plus supporté, le prochain cache écrit sera bon";
inline constexpr const char* CDossierCacheZezBase = "Cache";
// The largest base stream a cache may give back once decompressed.
inline constexpr size_t CTailleMaxFluxCacheZezBase = size_t{1} << 30;
// A larger file is not read: no cache of a base that fits the limit above comes near it.
inline constexpr int64_t CTailleMaxFichierCacheZezBase = int64_t{2} << 30;

// The content cipher and the two byte arrays that let the cipher provider rebuild it.
struct TypeInfosChiffrementCacheZezBase {
    TRef<IChiffreur> Chiffreur;
    std::vector<uint8_t> Empreinte;
    std::vector<uint8_t> InfosAES;
};

struct TypeContenuCacheZezBase {
    std::vector<uint8_t> FluxBase;
    std::vector<uint8_t> DefinitionsBlocs;
};

// "<data folder>/Cache/<base>_<NN>.cnb", NN the number in two upper-case hexadecimal digits; empty
// for a base without a name or a folder.
std::string NomFichierCacheZezBase(const std::string& ADossierDonnees, const std::string& ANomBase, uint8_t ANumero);

// The file's bytes. Raises when the content cannot be compressed or enciphered.
std::vector<uint8_t> ComposerCacheZezBase(const TypeInfosChiffrementCacheZezBase& AInfos,
                                          std::span<const uint8_t> AFluxBase,
                                          std::span<const uint8_t> ADefinitionsBlocs);
// Never raises: false, with an empty content, for bytes that do not read back in full.
bool TryLireCacheZezBase(std::span<const uint8_t> AOctets, IFournisseurChiffreurAESDepuisRSA& AFournisseur,
                         TypeContenuCacheZezBase& AContenu);

// Writes the file atomically with mode 0600, its folder created private (0700) when missing.
// False when it could not be written; never raises.
bool EcrireFichierCacheZezBase(const std::string& AChemin, const TypeInfosChiffrementCacheZezBase& AInfos,
                               std::span<const uint8_t> AFluxBase, std::span<const uint8_t> ADefinitionsBlocs);
// False for a missing file, a file that is not a regular file of the service's user kept from
// the others, a file past CTailleMaxFichierCacheZezBase, and a file that does not read back;
// never raises.
bool LireFichierCacheZezBase(const std::string& AChemin, IFournisseurChiffreurAESDepuisRSA& AFournisseur,
                             TypeContenuCacheZezBase& AContenu);

// The skeleton's raw data is cut in pieces of this size.
inline constexpr int32_t CTailleBlocCacheZezBase = 0x8000;

// What a cache gives a reconnection: the skeleton's fingerprints to send to the data server, the
// skeleton, and the reader over the cached base stream that the full stream is rebuilt from.
struct TypeCacheZezBaseCharge {
    std::vector<uint8_t> Empreintes;
    std::unique_ptr<TSqueletteZezFichier> Squelette;
    std::unique_ptr<TFichierReseau> Reseau;
    // Reads through Reseau: declared after it, freed before it.
    std::unique_ptr<TZezFormatter> Lecteur;
};

// The skeleton of a cached base through the reading class that AClasses finds for the stream
// (AExtension: the base file's, with its dot). Never raises: false, with nothing loaded, when no
// class reads the stream as a single-file base or no skeleton comes out of it.
bool ChargerCacheZezBase(TypeContenuCacheZezBase AContenu, IListeZezFormatterClass& AClasses,
                         const std::string& AExtension, TypeCacheZezBaseCharge& ACharge);
// The full base stream from the data server's minimal stream and a loaded cache; empty when it
// cannot be rebuilt (then the whole base is asked for).
std::vector<uint8_t> ReconstituerFluxCompletCacheZezBase(std::span<const uint8_t> AFluxMinimalServeur,
                                                         TypeCacheZezBaseCharge& ACharge);

} // namespace qv
