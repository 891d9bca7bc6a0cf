#pragma once
// A temporary folder that holds, for one test (or one test program), the roots of the special
// folders and both registry trees, so that nothing is read from or written to the machine's own.
#include "CommunProduits/base/LigneDeCommande.h"
#include "platform/processus/Processus.h"
#include "platform/registre/RegistreSysteme.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace qv::essai {

class TEnvironnementDossiers {
public:
    TEnvironnementDossiers() {
        std::string modele = (std::filesystem::temp_directory_path() / "dossiers-XXXXXX").string();
        if (!::mkdtemp(modele.data()))
            throw std::runtime_error("mkdtemp");
        FRacine = modele;
        Definir("XDG_DATA_HOME", FRacine + "/donnees");
        Definir("XDG_DOCUMENTS_DIR", FRacine + "/documents");
        Definir("XDG_CONFIG_HOME", FRacine + "/config");
        Definir("STATE_DIRECTORY", FRacine + "/etat");
        Definir("QV_ENVIRONNEMENT", {});
        using plateforme::TypeRacineRegistre;
        FMachine = plateforme::FichierRegistre(TypeRacineRegistre::Machine);
        FUtilisateur = plateforme::FichierRegistre(TypeRacineRegistre::Utilisateur);
        plateforme::DefinirFichierRegistre(TypeRacineRegistre::Machine,
                                           FRacine + "/etc/vantrel/registre.xml");
        plateforme::DefinirFichierRegistre(TypeRacineRegistre::Utilisateur,
                                           FRacine + "/config/vantrel/registre.xml");
    }
    ~TEnvironnementDossiers() {
        if (FAbandonne)
            return;
        plateforme::DefinirFichierRegistre(plateforme::TypeRacineRegistre::Machine, FMachine);
        plateforme::DefinirFichierRegistre(plateforme::TypeRacineRegistre::Utilisateur, FUtilisateur);
        for (auto& [nom, valeur] : FAvant)
            if (valeur)
                ::setenv(nom.c_str(), valeur->c_str(), 1);
            else
                ::unsetenv(nom.c_str());
        std::error_code ec;
        std::filesystem::remove_all(FRacine, ec);
    }
    TEnvironnementDossiers(const TEnvironnementDossiers&) = delete;
    TEnvironnementDossiers& operator=(const TEnvironnementDossiers&) = delete;

    // Sets a variable (unsets it for nullopt) until the end of this object.
    void Definir(const std::string& ANom, std::optional<std::string> AValeur) {
        if (!FAvant.count(ANom)) {
            const char* avant = std::getenv(ANom.c_str());
            FAvant.emplace(ANom, avant ? std::optional<std::string>(avant) : std::nullopt);
        }
        if (AValeur)
            ::setenv(ANom.c_str(), AValeur->c_str(), 1);
        else
            ::unsetenv(ANom.c_str());
    }
    // Leaves the folder, the variables and the registry files as they are (a child process that
    // ends must not take its parent's environment away).
    void Abandonner() noexcept { FAbandonne = true; }
    const std::string& Racine() const noexcept { return FRacine; }
    std::string operator/(const std::string& ANom) const { return FRacine + "/" + ANom; }

private:
    std::string FRacine;
    std::string FMachine;
    std::string FUtilisateur;
    std::map<std::string, std::optional<std::string>> FAvant;
    bool FAbandonne = false;
};

// The program's command line replaced for one test.
class TLigneDeCommandeEssai {
public:
    explicit TLigneDeCommandeEssai(std::vector<std::string> AArguments) {
        AArguments.insert(AArguments.begin(), "/opt/essai/Programme");
        TLigneDeCommande::DefinirArguments(std::move(AArguments));
    }
    ~TLigneDeCommandeEssai() { TLigneDeCommande::DefinirArguments(plateforme::ArgumentsProcessus()); }
    TLigneDeCommandeEssai(const TLigneDeCommandeEssai&) = delete;
    TLigneDeCommandeEssai& operator=(const TLigneDeCommandeEssai&) = delete;
};

inline void EcrireFichier(const std::string& ANom, const std::string& AContenu) {
    std::filesystem::create_directories(std::filesystem::path(ANom).parent_path());
    std::ofstream f(ANom, std::ios::binary | std::ios::trunc);
    f << AContenu;
}

inline std::string LireFichier(const std::string& ANom) {
    std::ifstream f(ANom, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace qv::essai
