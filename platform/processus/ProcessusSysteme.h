#pragma once
// The identifier of the running process and whether another process is alive.
#include <cstdint>

namespace qv::plateforme {

uint32_t IdentifiantProcessus() noexcept;
// True for the current process and for any process the system knows, also one that the caller
// has no right to signal; False for 0 and for identifiers beyond the system's range.
bool ProcessusExiste(uint32_t AIdentifiant) noexcept;

} // namespace qv::plateforme
