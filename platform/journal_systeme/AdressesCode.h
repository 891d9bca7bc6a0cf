#pragma once
// Where code lies: the loaded module image that holds a code address, and the code address at
// which an exception object was raised.
#include <cstdint>
#include <string>

namespace qv::plateforme {

// The module (the executable or a shared object) whose loaded segments hold AAdresse: its file
// name without folder and the address at which its image starts. False when no loaded image
// holds the address or the image has no name.
bool ModuleDeLAdresse(uintptr_t AAdresse, std::string& ANomModule, uintptr_t& ABase);

// The code address at which AObjetLeve (the thrown object itself: for a polymorphic exception,
// dynamic_cast<const void*>(&e)) was raised; 0 when unknown. Every throw of the process records
// its object and place for its thread (the latest few are kept), so only exceptions raised on
// the calling thread are known.
uintptr_t AdresseLevee(const void* AObjetLeve) noexcept;

} // namespace qv::plateforme
