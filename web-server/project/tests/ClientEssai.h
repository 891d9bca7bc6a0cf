#pragma once
// The small web client of the tests (tests/client): a few scripts, a style sheet naming program
// images, a picture, their declaration (instance "Essai", checksums filled in by the packer) and a
// hand-broken twin of it (instance "EssaiCasse", packed as written).
#include "CommunProduits/base/ModulesRessources.h"
#include "web-server/project/EmpaquetageClientWeb.h"

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::essai {

// __FILE__ may be relative to the build's root folder, which lies above the test executable.
inline std::string DossierClientEssai() {
    const std::filesystem::path relatif = std::filesystem::path(__FILE__).parent_path() / "client";
    if (relatif.is_absolute())
        return relatif.string();
    for (std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe").parent_path();
         p.has_relative_path(); p = p.parent_path())
        if (std::filesystem::is_directory(p / relatif))
            return std::filesystem::weakly_canonical(p / relatif).string();
    throw std::runtime_error("Client d'essai introuvable : " + relatif.string());
}

// The resources of both declarations and of the files they list.
inline std::vector<TPaquetRessources::TEntree> EntreesClientEssai() {
    const std::string dossier = DossierClientEssai();
    auto entrees = EntreesClientWeb(dossier, dossier + "/declarationProjets_Essai.json", "Essai", true);
    std::set<std::string> noms;
    for (const auto& e : entrees)
        noms.insert(e.Nom);
    for (auto& e : EntreesClientWeb(dossier, dossier + "/declarationProjets_EssaiCasse.json", "EssaiCasse", false))
        if (noms.insert(e.Nom).second)
            entrees.push_back(std::move(e));
    return entrees;
}

inline TRefPaquet PaquetClientEssai() {
    return TPaquetRessources::DepuisOctets(TPaquetRessources::Empaqueter(EntreesClientEssai()));
}

} // namespace qv::essai
