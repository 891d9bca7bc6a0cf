#pragma once
// Whether the running program was started from a remote drive, or is the local copy that the
// update client made of such a program and started with "-CopieLocale -ExeOriginal <remote exe>",
// and the command line of that first launch. The facts are computed once, at the first question.
//
//   if (TSingletonLancementADistance::EstInitialementLanceSurDisqueDistant())
//       ... TSingletonLancementADistance::ArgumentsLigneDeCommandeOriginale() ...
#include "CommunProduits/base/Finalisable.h"

#include <string>
#include <vector>

namespace qv {

class TLancementADistance {
public:
    // From the process's command line and the drive of its executable's folder.
    TLancementADistance();
    // From an argument list (AArguments[0]: the program) and whether the program's folder is on a
    // remote drive; options are read as the command line reads them: "-" + name, before any "--".
    TLancementADistance(std::vector<std::string> AArguments, bool ADossierExeDistant);

    // True also with "-DebugSimulerDistant".
    bool EstLanceSurDisqueDistant() const noexcept { return FEstLanceSurDisqueDistant; }
    // "-CopieLocale" was given.
    bool EstInitialementLanceSurDisqueDistant() const noexcept {
        return FEstInitialementLanceSurDisqueDistant;
    }
    // The argument after "-ExeOriginal"; empty when the option is absent or last.
    const std::string& ExeOriginalDistant() const noexcept { return FExeOriginalDistant; }
    // The remote executable, then every argument of the process but "-CopieLocale" and
    // "-ExeOriginal" and "-Contexte" with the argument after each: the list to start the first
    // program again with, one entry per argument.
    std::vector<std::string> ArgumentsLigneDeCommandeOriginale() const;
    // The same as one text: the remote executable, a blank, then each kept argument followed by a
    // blank, without added quotes. For display and journals: an argument holding a blank cannot be
    // told apart here, so a program is started from the list, never from this text.
    std::string LigneDeCommandeOriginale() const;

private:
    bool FEstLanceSurDisqueDistant = false;
    bool FEstInitialementLanceSurDisqueDistant = false;
    std::string FExeOriginalDistant;
    std::vector<std::string> FArguments;
    // The number of arguments that may be options: those before the first "--".
    size_t FNombreOptions = 0;

    void Calculer(bool ADossierExeDistant, bool ASonderDossierExe);
    bool EstOption(size_t AIndice, const char* ANom) const;
};

// The one object of the process, created at the first question (by any thread) and freed at late
// finalisation.
class TSingletonLancementADistance : public TClasseFinalisable {
public:
    static bool EstLanceSurDisqueDistant();
    static bool EstInitialementLanceSurDisqueDistant();
    static std::string ExeOriginalDistant();
    static std::string LigneDeCommandeOriginale();
    static std::vector<std::string> ArgumentsLigneDeCommandeOriginale();
    static void Finaliser();
};

} // namespace qv
