#pragma once
// The text of a code address for exception reports: the module that holds it and the offset from
// the module's start ("Halvane+1A2F"), or the bare address.
#include <cstdint>
#include <string>

namespace qv {

// 16 upper-case hexadecimal digits.
std::string AdresseEnHexa(uintptr_t AAdresse);

// "<module>+<offset in upper-case hexadecimal>" when a loaded module holds the address; otherwise
// AdresseEnHexa when AHexaSiInconnue, else an empty text.
std::string AdresseDansModule(uintptr_t AAdresse, bool AHexaSiInconnue);

// AdresseDansModule (with the hexadecimal fallback) of the place where the exception being handled
// was raised on this thread; the text of address 0 when no exception is being handled or its place
// is not known.
std::string AdresseException();

} // namespace qv
