#pragma once
// The small web client of the tests (tests/client): a few scripts, a style sheet naming program
// images, a picture, their declaration (instance "Essai", checksums filled in by the packer) and a
// hand-broken twin of it (instance "EssaiCasse", packed as written).
#include "CommunProduits/base/ModulesRessources.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "web-server/project/ConteneurProjetsHttp.h"
#include "web-server/project/EmpaquetageClientWeb.h"
#include "web-server/project/FichiersVirtuelsProjetHttp.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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

// The same with the pictures its style sheet takes from the program: the photo as "icone-essai.png"
// and a small cursor as "flèche.cur".
inline TRefPaquet PaquetClientEssaiAvecImages() {
    auto entrees = EntreesClientEssai();
    std::ifstream f(DossierClientEssai() + "/images/photo.png", std::ios::binary);
    std::vector<uint8_t> photo{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    entrees.push_back({CGenreRessourcePng, "ICONE-ESSAI", 0, std::move(photo)});
    entrees.push_back({CGenreRessourceCurseur, "FLèCHE", 0, {0, 0, 2, 0, 1, 0}});
    return TPaquetRessources::DepuisOctets(TPaquetRessources::Empaqueter(std::move(entrees)));
}

// A background package held in memory; remembers the names asked for.
class TFondsEcranEssai : public TImplemente<TObjetInterfacable, IGestionMiseAJourFondsEcranPontrel> {
public:
    bool LireMedia(const std::string& ANom, std::vector<uint8_t>& AContenu, std::string& ATypeMedia) override {
        Demandes.push_back(ANom);
        const auto i = Entrees.find(ANom);
        if (i == Entrees.end())
            return false;
        AContenu.assign(i->second.first.begin(), i->second.first.end());
        ATypeMedia = i->second.second;
        return true;
    }
    // Name -> content and media type.
    std::map<std::string, std::pair<std::string, std::string>> Entrees;
    std::vector<std::string> Demandes;
};

// Registers the package in the process-wide dictionary for the life of the object.
class TEnregistrementFondsEcran {
public:
    explicit TEnregistrementFondsEcran(const TRef<TFondsEcranEssai>& AService) {
        TSingletonDictionnaireExtensions::AjouterExtension(GuidDeTypeInterface<IGestionMiseAJourFondsEcranPontrel>(),
                                                           TRef<IGestionMiseAJourFondsEcranPontrel>(AService).Get());
    }
    ~TEnregistrementFondsEcran() {
        TSingletonDictionnaireExtensions::SupprimerExtension(GuidDeTypeInterface<IGestionMiseAJourFondsEcranPontrel>());
    }
    TEnregistrementFondsEcran(const TEnregistrementFondsEcran&) = delete;
    TEnregistrementFondsEcran& operator=(const TEnregistrementFondsEcran&) = delete;
};

} // namespace qv::essai
