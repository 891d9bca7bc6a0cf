#include "Halvane/application/ApplicationFermetureApplicationSoeurs.h"

#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "platform/processus/EtatProcessus.h"
#include "platform/processus/ProcessusSysteme.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>

#include <unistd.h>

namespace qv {

namespace {

std::string CheminCanonique(const std::string& AChemin) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(AChemin, ec);
    return ec ? AChemin : p.string();
}

} // namespace

int32_t FermerApplicationsSoeurs(const std::string& AChemin, bool AChercherSeulement, int64_t ADelaiMs) {
    const std::string chemin = CheminCanonique(AChemin);
    const uint32_t moi = plateforme::IdentifiantProcessus();
    const uint32_t utilisateur = static_cast<uint32_t>(::getuid());
    std::vector<uint32_t> processus;
    if (!plateforme::InstantaneProcessus(processus))
        return 0;

    std::vector<uint32_t> soeurs;
    for (uint32_t id : processus) {
        plateforme::TInfosProcessus infos;
        if (id == moi || !plateforme::LireInfosProcessus(id, infos) || !infos.EnCours)
            continue;
        // File names are compared as the file system does: exactly.
        if (infos.Utilisateur != utilisateur || infos.Executable != chemin)
            continue;
        soeurs.push_back(id);
    }
    if (AChercherSeulement)
        return static_cast<int32_t>(soeurs.size());

    for (uint32_t id : soeurs)
        ::kill(static_cast<pid_t>(id), SIGTERM);
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ADelaiMs);
    for (uint32_t id : soeurs) {
        while (plateforme::ProcessusEnCours(id) && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (plateforme::ProcessusEnCours(id))
            ::kill(static_cast<pid_t>(id), SIGKILL);
    }
    return static_cast<int32_t>(soeurs.size());
}

TApplicationFermetureApplicationSoeurs::TApplicationFermetureApplicationSoeurs(std::string AChemin, int64_t ADelaiMs)
    : FCheminCompletApplication(std::move(AChemin)), FDelaiMs(ADelaiMs) {}

void TApplicationFermetureApplicationSoeurs::Initialize() {
    TApplicationVantrel::Initialize();
    if (FCheminCompletApplication.empty())
        FCheminCompletApplication = CheminProgramme();
    FChercherSeulement = TLigneDeCommande::ParametrePresent("RechercherUniquement");
}

void TApplicationFermetureApplicationSoeurs::Run() {
    const int32_t trouvees = FermerApplicationsSoeurs(FCheminCompletApplication, FChercherSeulement, FDelaiMs);
    DefinirCodeSortieProcessus(trouvees > 0 && FChercherSeulement ? 2 : 1);
}

} // namespace qv
