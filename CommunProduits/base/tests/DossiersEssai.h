#pragma once
// A temporary folder that holds, for one test (or one test program), the roots of the special
// folders and both registry trees, so that nothing is read from or written to the machine's own.
#include "CommunProduits/base/LigneDeCommande.h"
#include "platform/processus/Processus.h"
#include "platform/registre/RegistreSysteme.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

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
        Definir("XDG_DATA_HOME", Racine() + "/donnees");
        Definir("XDG_DOCUMENTS_DIR", Racine() + "/documents");
        Definir("XDG_CONFIG_HOME", Racine() + "/config");
        Definir("STATE_DIRECTORY", Racine() + "/etat");
        Definir("QV_ENVIRONNEMENT", {});
        using plateforme::TypeRacineRegistre;
        FMachine = plateforme::FichierRegistre(TypeRacineRegistre::Machine);
        FUtilisateur = plateforme::FichierRegistre(TypeRacineRegistre::Utilisateur);
        plateforme::DefinirFichierRegistre(TypeRacineRegistre::Machine,
                                           Racine() + "/etc/vantrel/registre.xml");
        plateforme::DefinirFichierRegistre(TypeRacineRegistre::Utilisateur,
                                           Racine() + "/config/vantrel/registre.xml");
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
    void Abandonner() noexcept {
        FAbandonne = true;
        FDossier.Abandonner();
    }
    const std::string& Racine() const noexcept { return FDossier.Chemin(); }
    std::string operator/(const std::string& ANom) const { return FDossier / ANom; }

private:
    TDossierTemporaire FDossier{"dossiers"};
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

} // namespace qv::essai
