#pragma once
// Source folders of a small development client written by the tests into a temporary folder.
#include "platform/systeme/tests/DossierTemporaireEssai.h"
#include "web-server/core/PartieProtegeeHttp.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qv::essai {

struct TSourcesDev : TDossierTemporaire {
    TSourcesDev() : TDossierTemporaire("projetdev") {}

    // Writes a file (folders made as needed) and returns its full path.
    std::string Ecrire(const std::string& ARelatif, const std::string& AContenu) const {
        const std::filesystem::path p = std::filesystem::path(Chemin()) / ARelatif;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << AContenu;
        return p.string();
    }
};

// A protected-part writer that notes the files it is given.
class TPartieProtegeeEssai : public TImplemente<TObjetInterfacable, IPartieProtegeeHttp> {
public:
    void MettreAJourFichier(const std::string& AChemin) override { Fichiers.push_back(AChemin); }
    std::vector<std::string> Fichiers;
};

} // namespace qv::essai
