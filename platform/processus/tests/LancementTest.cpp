#include "platform/processus/Lancement.h"
#include "platform/processus/EtatProcessus.h"
#include "platform/processus/ProcessusSysteme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// When this test program is started as the child of a launch test, it writes what it received
// (its arguments, whether the descriptor it was told about is open, whether SIGUSR1 is blocked)
// into the file named by the environment, then ends before any test runs.
const bool GEchoEnfant = [] {
    const char* sortie = std::getenv("QV_ESSAI_ECHO_ARGUMENTS");
    if (!sortie)
        return false;
    // The descriptor first, before this code opens any of its own.
    std::string compte;
    if (const char* fd = std::getenv("QV_ESSAI_DESCRIPTEUR"))
        compte += ::fcntl(std::atoi(fd), F_GETFD) < 0 && errno == EBADF ? "ferme;" : "ouvert;";
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    std::string args((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    sigset_t masque;
    sigprocmask(SIG_BLOCK, nullptr, &masque);
    compte += sigismember(&masque, SIGUSR1) ? "bloque" : "libre";
    std::ofstream o(sortie, std::ios::binary);
    o << compte << '\n' << args;
    o.close();
    ::_exit(0);
}();

std::string LireFichier(const std::string& AChemin) {
    std::ifstream f(AChemin, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string CheminExecutable() {
    char chemin[4096];
    const ssize_t n = ::readlink("/proc/self/exe", chemin, sizeof chemin - 1);
    return n > 0 ? std::string(chemin, static_cast<size_t>(n)) : std::string();
}

} // namespace

using namespace qv::plateforme;

TEST(Lancement, ArgumentsRecusTelsQuelsSansShellNiDescripteursHerites) {
    ASSERT_FALSE(GEchoEnfant);
    char modele[] = "/tmp/qv-lancement-XXXXXX";
    const int fdFichier = ::mkstemp(modele);
    ASSERT_GE(fdFichier, 0);
    ::close(fdFichier);
    // A descriptor without close-on-exec, as a socket or an instance lock would be; numbered high so
    // that the child's own first files cannot take its number.
    const int fdHerite = ::fcntl(STDERR_FILENO, F_DUPFD, 200);
    ASSERT_GE(fdHerite, 200);
    ::setenv("QV_ESSAI_ECHO_ARGUMENTS", modele, 1);
    ::setenv("QV_ESSAI_DESCRIPTEUR", std::to_string(fdHerite).c_str(), 1);
    sigset_t usr1, ancien;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, &ancien);

    const std::string exe = CheminExecutable();
    const std::vector<std::string> args = {
        exe, "a b", "\"guillemets\"", "l'apostrophe", "$(touch x)", "; rm -rf /", "", "é\\t*"};
    uint32_t id = 0;
    const int e = LancerProgramme(exe, args, id);

    pthread_sigmask(SIG_SETMASK, &ancien, nullptr);
    ::unsetenv("QV_ESSAI_ECHO_ARGUMENTS");
    ::unsetenv("QV_ESSAI_DESCRIPTEUR");
    ::close(fdHerite);
    ASSERT_EQ(e, 0);
    int code = -1;
    ASSERT_TRUE(AttendreFinProgramme(id, code));
    EXPECT_EQ(code, 0);

    std::string attendu = "ferme;libre\n";
    for (const std::string& a : args)
        attendu += a + '\0';
    EXPECT_EQ(LireFichier(modele), attendu);
    ::unlink(modele);
}

TEST(Lancement, CheminsEtArgumentsRefuses) {
    uint32_t id = 0;
    EXPECT_EQ(LancerProgramme("true", {}, id), EINVAL); // no search of PATH
    EXPECT_EQ(LancerProgramme("", {}, id), EINVAL);
    EXPECT_EQ(LancerProgramme(std::string("/bin/true\0x", 11), {}, id), EINVAL);
    EXPECT_EQ(LancerProgramme("/bin/true", {"true", std::string("a\0b", 3)}, id), EINVAL);
    EXPECT_EQ(LancerProgramme("/nonexistent/program", {}, id), ENOENT);
    int code = 0;
    EXPECT_FALSE(AttendreFinProgramme(IdentifiantProcessus(), code)); // not a child
    EXPECT_FALSE(AttendreFinProgramme(0, code));
}

TEST(Lancement, CodeDeSortieDuProgramme) {
    uint32_t id = 0;
    ASSERT_EQ(LancerProgramme("/bin/false", {}, id), 0);
    int code = 0;
    ASSERT_TRUE(AttendreFinProgramme(id, code));
    EXPECT_EQ(code, 1);
}

TEST(EtatProcessus, InstantaneContientLesProcessusVivantsSeulement) {
    std::vector<uint32_t> ids;
    ASSERT_TRUE(InstantaneProcessus(ids));
    EXPECT_NE(std::find(ids.begin(), ids.end(), IdentifiantProcessus()), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 0u), ids.end());

    uint32_t id = 0;
    ASSERT_EQ(LancerProgramme("/bin/true", {}, id), 0);
    int code = 0;
    ASSERT_TRUE(AttendreFinProgramme(id, code));
    ASSERT_TRUE(InstantaneProcessus(ids));
    EXPECT_EQ(std::find(ids.begin(), ids.end(), id), ids.end());
}

TEST(EtatProcessus, SuperUtilisateurSelonUtilisateurEffectif) {
    EXPECT_EQ(EstSuperUtilisateur(), ::geteuid() == 0);
}

TEST(Lancement, SortieRecueillieDansUnFichier) {
    char modele[] = "/tmp/qv-sortie-XXXXXX";
    const int fd = ::mkstemp(modele);
    ASSERT_GE(fd, 0);
    ::close(fd);
    uint32_t id = 0;
    // echo gets its arguments as they are: no shell joins, splits or expands them.
    ASSERT_EQ(LancerProgramme("/bin/echo", {"echo", "a  b", "\"c\"", "$HOME"}, modele, id), 0);
    int code = -1;
    ASSERT_TRUE(AttendreFinProgramme(id, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(LireFichier(modele), "a  b \"c\" $HOME\n");
    ::unlink(modele);
}

TEST(Lancement, EtatPuisTerminaisonDUnProgrammeEnCours) {
    uint32_t id = 0;
    ASSERT_EQ(LancerProgramme("/bin/sleep", {"sleep", "600"}, id), 0);
    int code = -1;
    EXPECT_EQ(EtatFinProgramme(id, code), 0);
    ASSERT_TRUE(TerminerProgramme(id));
    ASSERT_TRUE(AttendreFinProgramme(id, code));
    EXPECT_EQ(code, 128 + SIGKILL);
    EXPECT_EQ(EtatFinProgramme(id, code), -1); // reaped: no longer a child
    EXPECT_FALSE(TerminerProgramme(0));
}
