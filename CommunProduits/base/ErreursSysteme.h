#pragma once
// Exceptions for failed system calls. The formats take three arguments: 0 = the error code,
// 1 = the system's text for it, 2 = the name of the failed call.
#include "CommunProduits/base/Exceptions.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// The standard format: "Erreur interne (open, 0x00000002) : No such file or directory".
inline constexpr const char* SErreurInterneSysteme = "Erreur interne (%2:s, 0x%0:.8x) : %1:s";

// The calling thread's last system error code.
uint32_t DerniereErreurSysteme() noexcept;
// 0 when AResultat, else the last system error code.
uint32_t ErreurSystemeSiEchec(bool AResultat) noexcept;
std::string FormaterErreurSysteme(std::string_view AFormat, uint32_t ACode, std::string_view AFonction);
// With the last system error code.
std::string MessageErreurSysteme(std::string_view AFormatRessource, std::string_view AFonction);
// A new exception for the caller to raise.
Exception CreerExceptionAvecMessage(std::string_view AFormatRessource, uint32_t ACode,
                                    std::string_view AFonction);
// The same with the last system error code: throw CreerExceptionErreurSysteme(SErreurInterneSysteme, "open").
Exception CreerExceptionErreurSysteme(std::string_view AFormatRessource, std::string_view AFonction);

} // namespace qv
