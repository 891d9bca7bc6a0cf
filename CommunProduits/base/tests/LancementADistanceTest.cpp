#include "CommunProduits/base/LancementADistance.h"

#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/LigneDeCommande.h"

#include "platform/processus/Lancement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace qv;

namespace {

// Started as the child of the relaunch test, this test program writes the arguments it received
// into the file named by the environment and ends before any test runs.
const bool GEchoEnfant = [] {
    const char* sortie = std::getenv("QV_ESSAI_ECHO_LANCEMENT");
    if (!sortie)
        return false;
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    std::string args((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::ofstream(sortie, std::ios::binary) << args;
    ::_exit(0);
}();

std::string CheminExecutable() {
    char chemin[4096];
    const ssize_t n = ::readlink("/proc/self/exe", chemin, sizeof chemin - 1);
    return n > 0 ? std::string(chemin, static_cast<size_t>(n)) : std::string();
}

// Puts the process's arguments back as the other tests expect them.
struct TArgumentsEssai {
    explicit TArgumentsEssai(std::vector<std::string> AArgs) {
        TLigneDeCommande::DefinirArguments(std::move(AArgs));
        TSingletonLancementADistance::Finaliser();
    }
    ~TArgumentsEssai() {
        TLigneDeCommande::DefinirArguments({"/usr/bin/programme"});
        TSingletonLancementADistance::Finaliser();
    }
};

} // namespace

TEST(LancementADistance, FaitsSelonLesArguments) {
    using V = std::vector<std::string>;
    struct Cas {
        V Arguments;
        bool DossierDistant;
        bool Distant;
        bool CopieLocale;
        const char* Exe;
        const char* Ligne;
    };
    const Cas cas[] = {
        {{"/local/X", "-CopieLocale", "-ExeOriginal", "\\\\srv\\app\\X.exe", "-Contexte", "C", "-maj"},
         false,
         false,
         true,
         "\\\\srv\\app\\X.exe",
         "\\\\srv\\app\\X.exe -maj "},
        {{"/local/X", "-DebugSimulerDistant"}, false, true, false, "", " -DebugSimulerDistant "},
        {{"/reseau/X", "-maj"}, true, true, false, "", " -maj "},
        {{"/local/X"}, false, false, false, "", " "},
        {{"/local/X", "-ExeOriginal"}, false, false, false, "", " "}, // the option is last
        {{"/local/X", "-ExeOriginal", "-maj"}, false, false, false, "-maj", "-maj "},
        // Options are "-" + the exact name, never "/" (a path) nor another case.
        {{"/local/X", "/CopieLocale", "-copielocale", "-Contexte"},
         false,
         false,
         false,
         "",
         " /CopieLocale -copielocale "},
        // After "--" nothing is an option; "--" itself is kept.
        {{"/local/X", "-ExeOriginal", "/srv/X", "--", "-CopieLocale", "-Contexte", "C"},
         false,
         false,
         false,
         "/srv/X",
         "/srv/X -- -CopieLocale -Contexte C "},
        {{"/local/X", "a b", "", "c"}, false, false, false, "", " a b  c "},
    };
    for (const Cas& c : cas) {
        const TLancementADistance l(c.Arguments, c.DossierDistant);
        const std::string quoi = c.Arguments.size() > 1 ? c.Arguments[1] : "(aucun)";
        EXPECT_EQ(l.EstLanceSurDisqueDistant(), c.Distant) << quoi;
        EXPECT_EQ(l.EstInitialementLanceSurDisqueDistant(), c.CopieLocale) << quoi;
        EXPECT_EQ(l.ExeOriginalDistant(), c.Exe) << quoi;
        EXPECT_EQ(l.LigneDeCommandeOriginale(), c.Ligne) << quoi;
    }
    EXPECT_EQ(TLancementADistance(
                  {"/x", "-CopieLocale", "-ExeOriginal", "/srv/X", "a b", "-Contexte", "C D", "e"}, false)
                  .ArgumentsLigneDeCommandeOriginale(),
              (V{"/srv/X", "a b", "e"}));
}

TEST(LancementADistance, SingletonLitLaLigneDeCommandeUneFois) {
    const std::string local = DossierTemporaireSysteme() + "programme";
    {
        TArgumentsEssai args({local, "-CopieLocale", "-ExeOriginal", "/srv/app/X", "-Contexte", "C", "-maj"});
        EXPECT_FALSE(
            TSingletonLancementADistance::EstLanceSurDisqueDistant()); // the temporary folder is local
        EXPECT_TRUE(TSingletonLancementADistance::EstInitialementLanceSurDisqueDistant());
        EXPECT_EQ(TSingletonLancementADistance::ExeOriginalDistant(), "/srv/app/X");
        EXPECT_EQ(TSingletonLancementADistance::LigneDeCommandeOriginale(), "/srv/app/X -maj ");
        // Computed once: a later change of the arguments changes nothing.
        TLigneDeCommande::DefinirArguments({local});
        EXPECT_TRUE(TSingletonLancementADistance::EstInitialementLanceSurDisqueDistant());
    }
    {
        TArgumentsEssai args({local, "-DebugSimulerDistant"});
        EXPECT_TRUE(TSingletonLancementADistance::EstLanceSurDisqueDistant());
        EXPECT_EQ(TSingletonLancementADistance::ArgumentsLigneDeCommandeOriginale(),
                  (std::vector<std::string>{"", "-DebugSimulerDistant"}));
    }
}

TEST(LancementADistance, RelanceDuProgrammeOriginalArgumentsIntacts) {
    ASSERT_FALSE(GEchoEnfant);
    const std::string exe = CheminExecutable();
    const std::vector<std::string> gardes = {
        "a b", "\"entre guillemets\"", "l'apostrophe", "$HOME; echo x", "", "*"};
    std::vector<std::string> args = {"/copie/locale/X", "-CopieLocale", "-ExeOriginal", exe};
    args.insert(args.end(), gardes.begin(), gardes.end());
    args.insert(args.end(), {"-Contexte", "C D"});
    const TLancementADistance l(args, false);
    const std::vector<std::string> liste = l.ArgumentsLigneDeCommandeOriginale();

    char modele[] = "/tmp/qv-relance-XXXXXX";
    const int fd = ::mkstemp(modele);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::setenv("QV_ESSAI_ECHO_LANCEMENT", modele, 1);
    uint32_t id = 0;
    const int e = plateforme::LancerProgramme(liste[0], liste, id);
    ::unsetenv("QV_ESSAI_ECHO_LANCEMENT");
    ASSERT_EQ(e, 0);
    int code = -1;
    ASSERT_TRUE(plateforme::AttendreFinProgramme(id, code));
    EXPECT_EQ(code, 0);

    std::ifstream f(modele, std::ios::binary);
    const std::string recu((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ::unlink(modele);
    std::string attendu = exe + '\0';
    for (const std::string& a : gardes)
        attendu += a + '\0';
    EXPECT_EQ(recu, attendu);
}
