#pragma once
// Packing of a web client into program resources: every file its declaration lists, under its
// resource name, and the declaration itself with each file's checksum filled in.
#include "CommunProduits/base/ModulesRessources.h"

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The resources of the client whose files lie under ADossier ("\" in the declared names stands for
// the folder separator) and whose declaration is the JSON file ADeclaration. With ACalculerCRC every
// "c" of "requires" and "ressources" is replaced by the checksum of the file's bytes; otherwise the
// declaration is packed as written. A listed file that does not exist is left out. EConvertError
// when the declaration is not a JSON object.
std::vector<TPaquetRessources::TEntree> EntreesClientWeb(const std::string& ADossier, const std::string& ADeclaration,
                                                         std::string_view ANomInstance, bool ACalculerCRC);

} // namespace qv
