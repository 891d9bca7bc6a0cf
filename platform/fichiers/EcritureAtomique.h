#pragma once
// Replacing a whole file so that readers see either the old content or the new one, never a part:
// the bytes go to a new file of the same folder, reach the disk, and the new file is renamed over
// the old name; the folder is then synchronised so that the rename survives a crash.
#include "platform/fichiers/FichiersSysteme.h"

#include <cstddef>
#include <string>

namespace qv::plateforme {

// Writes the bytes as AChemin's new content; the file keeps its mode (0644 for a new one).
// On failure AChemin is untouched and no temporary file is left behind.
TResultatSysteme EcrireFichierAtomiquement(const std::string& AChemin, const void* ADonnees, size_t ATaille);

} // namespace qv::plateforme
