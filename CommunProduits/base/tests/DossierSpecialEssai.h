#pragma once
// Special folders under a test folder: every root is <folder>/app/<sub-folder>/.
#include "CommunProduits/base/DossierSpecial.h"

#include <filesystem>
#include <string>

namespace qv::essai {

// Root 0 under a test folder; remembers how it was asked.
class TDossierSpecialEssai : public TImplemente<TObjetInterfacable, IDossierSpecial> {
public:
    explicit TDossierSpecialEssai(std::string ARacine) : FRacine(std::move(ARacine)) {}
    std::string Dossier(uint8_t ARacine, TypeNiveauDossierSpecial ANiveau, uint8_t AOptions,
                        const std::string& ASousDossier) override {
        Racine = ARacine;
        Niveau = ANiveau;
        Options = AOptions;
        SousDossier = ASousDossier;
        const std::string d = FRacine + "/app/" + ASousDossier + "/";
        if (AOptions & CDossierCreer)
            std::filesystem::create_directories(d);
        return d;
    }
    std::string DossierApplication(const std::string&, uint8_t, TypeNiveauDossierSpecial, uint8_t,
                                   const std::string&) override {
        return {};
    }
    std::string DossierContexte(IContexteExecution*) override { return {}; }
    std::string DossierDonnees() override { return {}; }
    bool SetDossierDonnees(const std::string&) override { return false; }

    int Racine = -1;
    int Niveau = -1;
    int Options = -1;
    std::string SousDossier;

private:
    std::string FRacine;
};

} // namespace qv::essai
