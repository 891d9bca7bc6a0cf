#pragma once
// A configuration of external-file kinds over a temporary folder, for the tests of the table and of
// the store: kind 1 "DOCS" plain, kind 2 "PHOTO" plain with an alternate root, kind 3 "SECRET"
// enciphered and compressed, kind 4 "COPIE" plain; kinds 1 and 2 are synchronised, kind 1 also purged.
// Also the helpers of those tests.
#include "platform/systeme/tests/DossierTemporaireEssai.h"
#include "web-server/project/FichiersExternesConfiguration.h"
#include "web-server/project/FichiersExternesTable.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace essai_fichiers_externes {

enum : uint32_t { GDocs = 1, GPhoto = 2, GSecret = 3, GCopie = 4 };

class TConfigurationEssai : public qv::TConfigurationFichierExterne {
public:
    TConfigurationEssai(qv::TRef<qv::IFournisseurInformationsBase> AFournisseur, std::string ARacine)
        : TConfigurationFichierExterne(std::move(AFournisseur)), FRacine(std::move(ARacine)) {}
    int Initialisations = 0;
    std::string CheminBase;

    void Initialiser(const std::string& ACheminBase) override {
        ++Initialisations;
        CheminBase = ACheminBase;
        Ajouter(GDocs, "DOCS", qv::OptionsGenre({qv::OGFEX_ASynchroniser, qv::OGFEX_SuppressionFichiersObsoletes}));
        Ajouter(GPhoto, "PHOTO", qv::OptionsGenre({qv::OGFEX_ASynchroniser, qv::OGFEX_APublier}),
                {FRacine + "/ancienne"});
        Ajouter(GSecret, "SECRET", qv::OptionsGenre({qv::OGFEX_AChiffrer, qv::OGFEX_ACompresser}));
        Ajouter(GCopie, "COPIE", 0);
    }
    std::string GetRepertoireTransactions() override { return FRacine + "/_SysTransaction"; }
    void GetInfosHebergement(uint32_t AGenre, const std::string& AParam1, const std::string&, const std::string&,
                             std::string& ARacine,
                             std::vector<qv::TRef<qv::IModificateurNomFichier>>& AModificateurs) override {
        ARacine = GetRepertoireRacine(AGenre) + "/" + AParam1;
        AModificateurs.clear();
    }

protected:
    ~TConfigurationEssai() override = default;

private:
    void Ajouter(uint32_t AGenre, const std::string& ASousRepertoire, qv::TypeOptionsGenreFichierExterne AOptions,
                 std::vector<std::string> AAlternatifs = {}) {
        auto infos = std::make_unique<TInfosGenreFichierExterne>();
        infos->Genre = AGenre;
        infos->RepertoireRacinePrincipal = FRacine + "/principale";
        infos->RepertoiresRacinePrincipauxAlternatifs = std::move(AAlternatifs);
        infos->SousRepertoireGenre = ASousRepertoire;
        infos->Options = AOptions;
        AdapterInfosGenre(*infos);
        AjouterInfosGenre(std::move(infos));
    }
    std::string FRacine;
};

class TInstanciateurEssai : public qv::TInstanciateurConfigurationFichierExterne {
public:
    explicit TInstanciateurEssai(std::string ARacine)
        : TInstanciateurConfigurationFichierExterne({}), FRacine(std::move(ARacine)) {}
    int Instanciations = 0;
    qv::TRef<TConfigurationEssai> Derniere;
    qv::TRef<qv::IConfigurationFichierExterne> Instancier() override {
        ++Instanciations;
        Derniere = qv::Creer<TConfigurationEssai>(FournisseurInformationsBase(), FRacine);
        return qv::TRef<qv::IConfigurationFichierExterne>(Derniere.Get());
    }

protected:
    ~TInstanciateurEssai() override = default;

private:
    std::string FRacine;
};

// A temporary folder of the test, removed with its content; Nom gives a path inside it.
struct TDossierTemporaire : qv::essai::TDossierTemporaire {
    TDossierTemporaire() : qv::essai::TDossierTemporaire("fichiersexternes") {}
    std::string Nom(const std::string& ARelatif = {}) const { return ARelatif.empty() ? Chemin() : *this / ARelatif; }
};

inline std::vector<uint8_t> Texte(const std::string& ATexte) {
    return std::vector<uint8_t>(ATexte.begin(), ATexte.end());
}

// Writes a whole file, its folders made.
inline void Ecrire(const std::string& AChemin, const std::string& ATexte) {
    std::filesystem::create_directories(std::filesystem::path(AChemin).parent_path());
    qv::essai::EcrireFichier(AChemin, ATexte);
}

// The whole file; empty when it cannot be read.
inline std::string Lire(const std::string& AChemin) {
    std::ifstream f(AChemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// An in-memory base of the external-file table alone.
class TBaseXiFichiers : public qv::TBaseXi {
public:
    using TBaseXi::TBaseXi;
    qv::TXiFichierExterne* Fichiers = nullptr;

protected:
    void CreerTables() override {
        qv::TRef<qv::TXiFichierExterne> t = qv::Creer<qv::TXiFichierExterne>();
        Fichiers = t.Get();
        AjouterXi(Fichiers);
    }
};

} // namespace essai_fichiers_externes
