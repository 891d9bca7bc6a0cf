#pragma once
// The fingerprint of a base, by which the data server checks that an in-memory copy is in step with
// its own base: the SHA-256 of the stable Idents of every article of every table, in Ident order,
// table after table, each table closed by the marker "STBX". Local Idents are left out. The
// detailed form is a readable listing of the same data, sent instead on a request for details.
// Both only read the base.
#include "CommunProduits/data/BaseXi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The bytes that close each table in the fingerprinted stream.
inline constexpr uint8_t CMarqueurTableEmpreinte[4] = {0x53, 0x54, 0x42, 0x58}; // "STBX"

// The bytes hashed: per table, its non-local Idents in ascending order as 32-bit little-endian
// numbers, then "STBX".
std::vector<uint8_t> DonneesEmpreinteBaseXi(TBaseXi& ABase);
// 32 bytes; "La valeur de hachage n'a pas la taille attendue" when the hash provider fails so.
std::vector<uint8_t> CalculerEmpreinteBaseXiMinimale(TBaseXi& ABase);
// Lines separated by CR LF: per table its class name; for a table with articles, each Ident in
// Ident order (an Ident 0 framed by 24 asterisks with the table's diagnostic of the number), then
// "Fin de " followed by the class name twice.
std::string CalculerEmpreinteBaseXiDetaillee(TBaseXi& ABase);

} // namespace qv
