#pragma once
// The ordered script files of a development space, as plain text or as the build file of the
// script compiler's "jscomp" build task.
#include "CommunProduits/base/Ensembles.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TProjetHttpDebug;

// The warning groups of the script compiler, in the order of their levels.
inline constexpr std::array<const char*, 26> C_GroupesAvertissementCompilateurJS = {
    "accessControls", "ambiguousFunctionDecl", "checkRegExp", "checkTypes", "checkVars", "const",
    "constantProperty", "deprecated", "duplicateMessage", "es5Strict", "externsValidation", "fileoverviewTags",
    "globalThis", "internetExplorerChecks", "invalidCasts", "missingProperties", "nonStandardJsDocs",
    "strictModuleDepCheck", "typeInvalidation", "undefinedNames", "undefinedVars", "unknownDefines", "uselessCode",
    "visibility", "misplacedTypeAnnotation", "es3"};
// 255 OFF, 0 WARNING, 1 ERROR; any other value writes no line.
using TNiveauxAvertissementCompilateurJS = std::array<uint8_t, C_GroupesAvertissementCompilateurJS.size()>;

struct TFichiersEspace {
    std::vector<std::string> Fichiers;         // the space's own scripts
    std::vector<std::string> FichiersExternes; // those of outside libraries ("LibExternes" folders)

    // Outside libraries first, one name a line.
    std::string SerialiserChaine() const;
    // AniveauCompilation: 0 whitespace, 2 advanced, otherwise simple.
    std::string SerialiserXML(const TNiveauxAvertissementCompilateurJS& ANiveaux, std::string ARepertoireSource,
                              const std::string& AFichierSortie, int32_t ANiveauCompilation,
                              const std::string& AClassPath) const;
};

// The scripts of a space of the development project in load order; empty lists when the project is
// null or not loaded.
TFichiersEspace ConstruireFichiersEspace(const TProjetHttpDebug* AProjet, uint32_t ANumeroEspace);

} // namespace qv
