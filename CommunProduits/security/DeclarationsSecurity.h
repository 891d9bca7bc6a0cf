#pragma once
// Declares this library's serialisable classes to the meta-information registry and registers its
// start-up checks. Programs that link it call it at start-up (ExecuterProgramme's declarations);
// calling it again changes nothing.

namespace qv {

void DeclarerClasses_CommunProduitsSecurity();

} // namespace qv
