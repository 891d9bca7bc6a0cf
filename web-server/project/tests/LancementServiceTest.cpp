#include "web-server/project/LancementService.h"

#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/base/ServiceVantrel.h"
#include "platform/systeme/Systeme.h"

#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace qv;

namespace {

// The service manager's variables of this process, put back at the end.
class LancementService : public ::testing::Test {
protected:
    void SetUp() override {
        if (plateforme::DebogueurAttache() || TSingletonServiceNTVantrel::EstLance())
            GTEST_SKIP() << "processus sous débogueur ou lancé en service";
        for (auto& [nom, valeur] : FVariables) {
            if (const char* v = std::getenv(nom))
                valeur = v;
            ::unsetenv(nom);
        }
        OptionsCommunProduits.autoriserlancementserveursansservicent = false;
    }
    void TearDown() override {
        for (auto& [nom, valeur] : FVariables)
            if (valeur)
                ::setenv(nom, valeur->c_str(), 1);
            else
                ::unsetenv(nom);
        OptionsCommunProduits.autoriserlancementserveursansservicent = false;
    }
    static std::string Message() {
        try {
            VerifierLancementEnService();
        } catch (const Exception& e) {
            return e.what();
        }
        return "(accepté)";
    }

    std::pair<const char*, std::optional<std::string>> FVariables[2] = {{"INVOCATION_ID", {}}, {"NOTIFY_SOCKET", {}}};
};

} // namespace

TEST_F(LancementService, ConsoleRefuseeSaufOption) {
    EXPECT_EQ(Message(), "Cette application doit fonctionner en tant que service Windows.\r\n"
                         "Pour la piloter, utilisez l'application d'administration accessible depuis votre menu "
                         "« Démarrer ».");
    OptionsCommunProduits.autoriserlancementserveursansservicent = true;
    EXPECT_EQ(Message(), "(accepté)");
}

TEST_F(LancementService, EnvironnementDuGestionnaireDeServices) {
    struct Cas {
        const char* nom;
        const char* valeur;
        bool accepte;
    };
    const Cas cas[] = {
        {"INVOCATION_ID", "3f0e7c2a9b8d4e1f8a6b5c4d3e2f1a0b", true},
        {"NOTIFY_SOCKET", "/run/systemd/notify", true},
        {"INVOCATION_ID", "", false},
    };
    for (const Cas& c : cas) {
        ::setenv(c.nom, c.valeur, 1);
        EXPECT_EQ(Message() == "(accepté)", c.accepte) << c.nom << "=" << c.valeur;
        ::unsetenv(c.nom);
    }
}


TEST_F(LancementService, ProcessusSousDebogueurAccepte) {
    // A child traced by this process starts from the console with the option off: the guard lets
    // it through. It answers through its exit code.
    const pid_t fils = ::fork();
    ASSERT_GE(fils, 0);
    if (fils == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(2);
        try {
            VerifierLancementEnService();
        } catch (...) {
            ::_exit(0);
        }
        ::_exit(1);
    }
    int statut = 0;
    ASSERT_EQ(::waitpid(fils, &statut, 0), fils);
    ASSERT_TRUE(WIFEXITED(statut));
    if (WEXITSTATUS(statut) == 2)
        GTEST_SKIP() << "ptrace refusé sur cette machine";
    EXPECT_EQ(WEXITSTATUS(statut), 1);
}
