#include "platform/dossiers/DossiersSysteme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>

using namespace qv::plateforme;

namespace {

// Sets variables for one test and puts the previous values back.
class Variables {
public:
    Variables(std::initializer_list<std::pair<const char*, const char*>> AValeurs) {
        for (auto [nom, valeur] : AValeurs) {
            const char* avant = std::getenv(nom);
            FAvant.emplace(nom, avant ? std::optional<std::string>(avant) : std::nullopt);
            if (valeur)
                ::setenv(nom, valeur, 1);
            else
                ::unsetenv(nom);
        }
    }
    ~Variables() {
        for (auto& [nom, valeur] : FAvant)
            if (valeur)
                ::setenv(nom.c_str(), valeur->c_str(), 1);
            else
                ::unsetenv(nom.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> FAvant;
};

} // namespace

TEST(DossiersSysteme, DossiersXdgEtRepliSurLeDossierPersonnel) {
    struct Cas {
        const char* variable;
        std::function<std::string()> dossier;
        const char* sousDossier;
    } cas[] = {
        {"XDG_DATA_HOME", DossierDonneesUtilisateur, "/.local/share"},
        {"XDG_CONFIG_HOME", DossierConfigurationUtilisateur, "/.config"},
        {"XDG_DOCUMENTS_DIR", DossierDocumentsUtilisateur, "/Documents"},
    };
    for (const auto& c : cas) {
        {
            Variables v{{c.variable, "/srv/xdg/"}, {"HOME", "/home/essai"}};
            EXPECT_EQ(c.dossier(), "/srv/xdg") << c.variable; // final "/" dropped
        }
        {
            // A relative path is not valid for these variables: the home folder's default applies.
            Variables v{{c.variable, "relatif/xdg"}, {"HOME", "/home/essai"}};
            EXPECT_EQ(c.dossier(), std::string("/home/essai") + c.sousDossier) << c.variable;
        }
        {
            Variables v{{c.variable, nullptr}, {"HOME", "/home/essai"}};
            EXPECT_EQ(c.dossier(), std::string("/home/essai") + c.sousDossier) << c.variable;
        }
    }
}

TEST(DossiersSysteme, SansHomeLaBaseDesComptesDonneLeDossierPersonnel) {
    Variables v{{"HOME", nullptr}, {"XDG_CONFIG_HOME", nullptr}};
    std::string personnel = DossierPersonnel();
    // The account database gives every user of this machine an absolute home folder.
    ASSERT_FALSE(personnel.empty());
    EXPECT_EQ(personnel[0], '/');
    EXPECT_EQ(DossierConfigurationUtilisateur(), (personnel == "/" ? std::string() : personnel) + "/.config");
}

TEST(DossiersSysteme, DossierEtatDuService) {
    {
        Variables v{{"STATE_DIRECTORY", nullptr}};
        EXPECT_EQ(DossierEtatService(), "/var/lib");
    }
    {
        Variables v{{"STATE_DIRECTORY", "/var/lib/halvane/:/var/lib/autre"}};
        EXPECT_EQ(DossierEtatService(), "/var/lib/halvane");
    }
    {
        Variables v{{"STATE_DIRECTORY", "relatif"}};
        EXPECT_EQ(DossierEtatService(), "/var/lib");
    }
    EXPECT_EQ(DossierConfigurationSysteme(), "/etc");
}
