#pragma once
// The installation's description of a service, written as a systemd unit file. Nothing here
// talks to the manager: enabling and starting the unit is the administrator's (or the package's)
// business.
#include <string>
#include <vector>

namespace qv::plateforme {

// The manager's start time-out written into the unit: what the program may take before its first
// report. Once it reports, its start-pending reports extend the time-out while it starts.
inline constexpr int CDelaiDemarrageServiceSecondes = 300;

struct TDescriptionUnite {
    // File name without ".service": letters, digits, ':', '-', '_' and '.' only.
    std::string NomService;
    std::string NomAffiche;
    std::string Description;
    // Absolute path of the program.
    std::string CheminExecutable;
    // Arguments after the program; the service switch "-svc" (any case) is added when missing.
    std::vector<std::string> Arguments;
    // Units the service needs started first (".service" added to a name without a unit suffix).
    std::vector<std::string> Dependances;
    // Account the service runs as; empty: the manager's default (root).
    std::string Utilisateur;
};

// The unit file text. Throws std::invalid_argument for a name that is not a unit name, a relative
// program path, a user name that is not one, or a line break or other control character in any
// value (it would add lines of its own to the unit). The password of the account has no place in
// a unit file: the manager starts the service as the user without one.
std::string TexteFichierUnite(const TDescriptionUnite& AUnite);

// Writes "<NomService>.service" into ADossier (replaced whole through a temporary file and a
// rename, mode 0644) and returns its path. Throws what TexteFichierUnite throws, and
// std::system_error when the file cannot be written.
std::string EcrireFichierUnite(const TDescriptionUnite& AUnite, const std::string& ADossier);

} // namespace qv::plateforme
