#pragma once
// Files and folders that only the current user may reach, created exclusively: a name is handed
// out only once its entry exists, so nobody can slip a file or a link in between. Also the
// closing of a descriptor that an owner object holds.
#include "platform/fichiers/FichiersSysteme.h"

#include <string>

namespace qv::plateforme {

// Creates an empty regular file readable and writable by its owner only (0600). Refused (EEXIST)
// when anything, a link included, has that name; a link is never followed.
TResultatSysteme CreerFichierPrive(const std::string& ANom);
// Creates a folder that only its owner may list, enter or change (0700); EEXIST when the name is
// taken (a link included). The parent must exist.
TResultatSysteme CreerDossierPrive(const std::string& ANom);
// Makes sure that the existing entry is a folder of the current user, not a link, and takes
// every right away from the others: ENOTDIR for a link or anything but a folder, EPERM for a
// folder of another user.
TResultatSysteme RendreDossierPrive(const std::string& ANom);

// Closes a descriptor; a negative one is ignored.
void FermerDescripteur(int ADescripteur) noexcept;

} // namespace qv::plateforme
