#pragma once
// Replacing a whole file so that readers see either the old content or the new one, never a part:
// the bytes go to a new private file of the same folder (created exclusively, so nothing can be
// slipped in its place), reach the disk, and the new file is renamed over the old name; the
// folder is then synchronised so that the rename survives a crash.
#include "platform/fichiers/FichiersSysteme.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qv::plateforme {

enum class TypeDroitsRemplacement : uint8_t {
    // A replaced file keeps its mode (and its owner and group when root rewrites it); a new file
    // gets the given mode.
    ConserverExistants,
    // The new content gets the given mode whatever the replaced file had.
    Imposer,
};

// Writes AContenu as AChemin's new content. On failure AChemin is untouched and no temporary file
// is left behind; Fonction names the failing call.
TResultatSysteme
EcrireFichierAtomiquement(const std::string& AChemin, std::string_view AContenu, mode_t AMode = 0644,
                          TypeDroitsRemplacement ADroits = TypeDroitsRemplacement::ConserverExistants);

// Gives AAncien the name ANouveau; without ARemplacer an existing ANouveau makes it fail (EEXIST),
// never replaced even by a concurrent creation. Both folders are synchronised so that the move
// survives a crash.
TResultatSysteme RenommerFichier(const std::string& AAncien, const std::string& ANouveau, bool ARemplacer);

} // namespace qv::plateforme
