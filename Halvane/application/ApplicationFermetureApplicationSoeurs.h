#pragma once
// The start-up mode "FERMETUREAPPSOEURS": finds the other running processes of this executable
// and asks them to stop, ending them after a delay; with "RechercherUniquement" it only counts
// them. The exit code tells the caller what was found.
#include "CommunProduits/base/Application.h"

#include <cstdint>
#include <string>

namespace qv {

inline constexpr int64_t cDelaiArretApplicationsSoeurs = 10000;

// Counts the other processes of the executable AChemin that run as this process's user (another
// user's processes are never touched); unless AChercherSeulement, asks each to stop (SIGTERM) and
// ends it (SIGKILL) when it still runs after ADelaiMs.
int32_t FermerApplicationsSoeurs(const std::string& AChemin, bool AChercherSeulement,
                                 int64_t ADelaiMs = cDelaiArretApplicationsSoeurs);

class TApplicationFermetureApplicationSoeurs final : public TApplicationVantrel {
public:
    // AChemin: the executable whose siblings are looked for (this program's when empty).
    explicit TApplicationFermetureApplicationSoeurs(std::string AChemin = {},
                                                    int64_t ADelaiMs = cDelaiArretApplicationsSoeurs);

protected:
    void Initialize() override;
    // Exit code 2 when siblings were found while only counting, else 1.
    void Run() override;
    void Finalize() override { TApplicationVantrel::Finalize(); }
    void ErreurInitialisation(const std::string&, const std::string&) override { DefinirCodeSortieProcessus(-500); }
    void ErreurExecution(const std::string&, const std::string&) override { DefinirCodeSortieProcessus(-501); }
    void ErreurFinalisation(const std::string&, const std::string&) override { DefinirCodeSortieProcessus(-502); }

private:
    std::string FCheminCompletApplication;
    bool FChercherSeulement = false;
    int64_t FDelaiMs;
};

} // namespace qv
