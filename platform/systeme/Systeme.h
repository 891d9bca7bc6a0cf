#pragma once
// Process and thread facts from the operating system.
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::plateforme {

// The calling thread's last system error (errno).
int DerniereErreur() noexcept;
// The system's text for an error code.
std::string TexteErreur(int ACode);
// Names the calling thread for debuggers and ps; Linux keeps 15 bytes, cut on a UTF-8 boundary.
void NommerThread(std::string_view ANom);
// Identifier of the calling thread (gettid), never 0.
uint64_t IdentifiantThread() noexcept;
// A debugger (any tracer) is attached to the process.
bool DebogueurAttache() noexcept;

} // namespace qv::plateforme
