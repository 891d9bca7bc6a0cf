#pragma once
// The program entry shared by both programs: stop signals kept for our own signal thread, the
// application loop, the application object's three phases, late finalisation and the exit code.
#include "CommunProduits/base/Application.h"

#include <functional>
#include <initializer_list>
#include <memory>

namespace qv {

// The windowed form for a program that runs in the foreground without a desktop: a failure of a
// phase, or of Demarrer (a run failure), is also written on the standard error, as the console form
// writes it, and gives the exit code 1, 2 or 3, so that a program that could not start never ends
// as a success.
class TApplicationPremierPlan : public TApplicationVantrelVcl {
public:
    using TApplicationVantrelVcl::TApplicationVantrelVcl;

protected:
    void ErreurInitialisation(const std::string& AClasse, const std::string& AMessage) override;
    void ErreurExecution(const std::string& AClasse, const std::string& AMessage) override;
    void ErreurFinalisation(const std::string& AClasse, const std::string& AMessage) override;
    void ErreurDemarrage(const std::string& AClasse, const std::string& AMessage) override;
};

// Builds the application object with AFabrique once the loop exists, runs it and returns the
// process exit code. ADeclarations: the declaration functions of the libraries the program links
// beyond this one, run after this library's. What escapes the phases (the phases themselves keep
// every exception) is written on the standard error and gives exit code 1.
int ExecuterProgramme(const std::function<std::unique_ptr<TApplicationVantrel>()>& AFabrique,
                      std::initializer_list<void (*)()> ADeclarations = {});

// Writes one line on the standard output at once (start and stop lines of the programs).
void EcrireLigneSortie(const char* ALigne);

} // namespace qv
