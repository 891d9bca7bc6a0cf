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
// The machine's network names as the system keeps them: the host name up to its first dot and
// the DNS domain after it (empty when the system name has no dot; nothing is asked of a resolver).
// 0, or the system error code.
int LireParametresReseau(std::string& ANomHote, std::string& ANomDomaine);
// Splits a system host name as LireParametresReseau does.
void SeparerNomHote(std::string_view ANomSysteme, std::string& ANomHote, std::string& ANomDomaine);

} // namespace qv::plateforme
