#pragma once
// Source folders of a small development client written by the tests into a temporary folder.
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include <filesystem>
#include <fstream>
#include <string>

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

} // namespace qv::essai
