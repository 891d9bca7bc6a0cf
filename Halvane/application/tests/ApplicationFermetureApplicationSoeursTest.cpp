#include "Halvane/application/ApplicationFermetureApplicationSoeurs.h"

#include "platform/processus/EtatProcessus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace qv;
namespace fs = std::filesystem;

namespace {

pid_t Lancer(const std::vector<std::string>& AArguments) {
    std::vector<char*> argv;
    for (const auto& a : AArguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

// Waits until the process runs AExecutable (a shell that execs it takes a moment).
bool AttendreExecutable(pid_t APid, const std::string& AExecutable) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    plateforme::TInfosProcessus infos;
    while (std::chrono::steady_clock::now() < fin) {
        if (plateforme::LireInfosProcessus(static_cast<uint32_t>(APid), infos) && infos.Executable == AExecutable)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int Signal(pid_t APid) {
    int statut = 0;
    if (::waitpid(APid, &statut, 0) != APid)
        return -1;
    return WIFSIGNALED(statut) ? WTERMSIG(statut) : 0;
}

class FermetureApplicationsSoeurs : public ::testing::Test {
protected:
    fs::path Dossier = fs::temp_directory_path() / ("soeurs-" + std::to_string(::getpid()));
    std::string Executable, Homonyme;

    void SetUp() override {
        fs::create_directories(Dossier / "ailleurs");
        Executable = (Dossier / "programme").string();
        Homonyme = (Dossier / "ailleurs" / "programme").string();
        fs::copy_file("/bin/sleep", Executable, fs::copy_options::overwrite_existing);
        fs::copy_file("/bin/sleep", Homonyme, fs::copy_options::overwrite_existing);
    }
    void TearDown() override { fs::remove_all(Dossier); }
};

} // namespace

TEST_F(FermetureApplicationsSoeurs, CompterPuisArreterSansToucherAuxAutres) {
    const pid_t docile = Lancer({Executable, "100"});
    // Ignores the stop request: ended after the delay.
    const pid_t tetu = Lancer({"/bin/sh", "-c", "trap '' TERM; exec '" + Executable + "' 100"});
    const pid_t homonyme = Lancer({Homonyme, "100"});
    ASSERT_TRUE(AttendreExecutable(docile, Executable));
    ASSERT_TRUE(AttendreExecutable(tetu, Executable));
    ASSERT_TRUE(AttendreExecutable(homonyme, Homonyme));

    EXPECT_EQ(FermerApplicationsSoeurs(Executable, true), 2);
    EXPECT_TRUE(plateforme::ProcessusEnCours(static_cast<uint32_t>(docile)));

    EXPECT_EQ(FermerApplicationsSoeurs(Executable, false, 300), 2);
    EXPECT_EQ(Signal(docile), SIGTERM);
    EXPECT_EQ(Signal(tetu), SIGKILL);
    EXPECT_TRUE(plateforme::ProcessusEnCours(static_cast<uint32_t>(homonyme)));
    EXPECT_EQ(FermerApplicationsSoeurs(Executable, true), 0);

    ::kill(homonyme, SIGKILL);
    Signal(homonyme);
}
