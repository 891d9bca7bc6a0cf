#pragma once
// Reading of the program's command line by all start-up code. Arguments after a "--"
// are never seen. Options begin with "-" only: a path such as "/srv/x" is a value, not an option.
#include "CommunProduits/base/Finalisable.h"

#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TLigneDeCommande : public TClasseNonInstanciable {
public:
    // The number of arguments before the first "--" (argument 0, the program, not counted).
    static int ParamCount();
    // Argument AIndex (0: the program's full path); empty past ParamCount or below 0.
    static std::string ParamStr(int AIndex);
    // Argument AIndex is exactly "-" + ACommutateur (case-sensitive).
    static bool IemeParametreEst(int AIndex, std::string_view ACommutateur);
    static bool ParametrePresent(std::string_view ACommutateur);
    // The argument after the switch in AValeur (empty when it is the last one); False when that
    // value is itself an option, and False with AValeur unchanged when the switch is absent.
    static bool ValeurParam(std::string_view ACommutateur, std::string& AValeur);
    static bool ParametreEstUneOption(std::string_view AParam);
    // Every argument of the process, those after a "--" included ([0]: the program).
    static std::vector<std::string> TousLesArguments();

    // Replaces the process's own arguments (a program entry that was handed them, or a test);
    // AArguments[0] is the program.
    static void DefinirArguments(std::vector<std::string> AArguments);
};

} // namespace qv
