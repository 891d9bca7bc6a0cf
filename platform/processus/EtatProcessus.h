#pragma once
// Facts about the processes of the system: a snapshot of the running processes and whether the
// caller holds the administrator's rights.
#include <cstdint>
#include <vector>

namespace qv::plateforme {

// The identifiers of the processes running now (the numbered entries of /proc); False when the
// list cannot be read.
bool InstantaneProcessus(std::vector<uint32_t>& AIdentifiants);
// The calling thread acts as the superuser (effective user 0): the rights a member of the
// administrators has elsewhere.
bool EstSuperUtilisateur() noexcept;

} // namespace qv::plateforme
