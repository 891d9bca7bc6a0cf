#pragma once
// Adding an open base file to an archive, with a fresh key block when the copy goes elsewhere.

#include <cstdint>
#include <string>

namespace qv {

class TCompresseurZip;
struct IFichierZezBase;
struct IGestionSecretChiffrementSymetrique;

// False when the file is not on disk or not open. With a key manager that asks for a new key
// block for ASupport, or a non-zero ADate, a rewritten copy is archived; otherwise the disk
// file itself, with its date. A stream that is neither is not archived and answers false.
bool Archiver(IFichierZezBase& AFichier, TCompresseurZip& AArchive,
              IGestionSecretChiffrementSymetrique* AGestion, uint8_t AGenreSupport, double ADate,
              const std::string& ADossierBase);

} // namespace qv
