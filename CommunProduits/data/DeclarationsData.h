#pragma once
// Declares the interfaces and classes of this library, and of the libraries it builds on beyond the
// base, to the meta-information registry. Programs that link it hand it to ExecuterProgramme;
// calling it again changes nothing.

namespace qv {

void DeclarerClasses_CommunProduitsData();

} // namespace qv
