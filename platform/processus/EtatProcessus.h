#pragma once
// Facts about the processes of the system: a snapshot of the running processes and whether the
// caller holds the administrator's rights.
#include <cstdint>
#include <string>
#include <vector>

namespace qv::plateforme {

// The identifiers of the processes running now (the numbered entries of /proc); False when the
// list cannot be read.
bool InstantaneProcessus(std::vector<uint32_t>& AIdentifiants);
// The calling thread acts as the superuser (effective user 0): the rights a member of the
// administrators has elsewhere.
bool EstSuperUtilisateur() noexcept;

// What is known of another process: its executable's full path (the target of /proc/<id>/exe),
// its real user and whether it is still running (a process that ended but was not yet reaped by
// its parent is no longer running). False when the process is gone or cannot be read.
struct TInfosProcessus {
    std::string Executable;
    uint32_t Utilisateur = 0;
    bool EnCours = false;
};
bool LireInfosProcessus(uint32_t AIdentifiant, TInfosProcessus& AInfos);
// Still running (see above); False once ended, even unreaped.
bool ProcessusEnCours(uint32_t AIdentifiant) noexcept;

} // namespace qv::plateforme
