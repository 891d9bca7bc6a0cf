#include "platform/processus/Lancement.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

extern char** environ;

namespace qv::plateforme {

int LancerProgramme(const std::string& AChemin, const std::vector<std::string>& AArguments,
                    uint32_t& AIdentifiant) noexcept {
    return LancerProgramme(AChemin, AArguments, std::string(), AIdentifiant);
}

int LancerProgramme(const std::string& AChemin, const std::vector<std::string>& AArguments,
                    const std::string& AFichierSortie, uint32_t& AIdentifiant) noexcept {
    if (AFichierSortie.find('\0') != std::string::npos)
        return EINVAL;
    if (AChemin.empty() || AChemin[0] != '/' || AChemin.find('\0') != std::string::npos)
        return EINVAL;
    for (const std::string& a : AArguments)
        if (a.find('\0') != std::string::npos)
            return EINVAL;
    std::vector<char*> argv;
    try {
        argv.reserve(AArguments.size() + 2);
        if (AArguments.empty())
            argv.push_back(const_cast<char*>(AChemin.c_str()));
        for (const std::string& a : AArguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
    } catch (...) {
        return ENOMEM;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributs;
    if (int e = posix_spawn_file_actions_init(&actions))
        return e;
    if (int e = posix_spawnattr_init(&attributs)) {
        posix_spawn_file_actions_destroy(&actions);
        return e;
    }
    sigset_t aucun, tous;
    sigemptyset(&aucun);
    sigfillset(&tous);
    int e = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!e && !AFichierSortie.empty()) {
        e = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, AFichierSortie.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!e)
            e = posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    if (!e)
        e = posix_spawnattr_setsigmask(&attributs, &aucun);
    if (!e)
        e = posix_spawnattr_setsigdefault(&attributs, &tous);
    if (!e)
        e = posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    if (!e)
        e = posix_spawn(&pid, AChemin.c_str(), &actions, &attributs, argv.data(), environ);
    posix_spawnattr_destroy(&attributs);
    posix_spawn_file_actions_destroy(&actions);
    if (!e)
        AIdentifiant = static_cast<uint32_t>(pid);
    return e;
}

namespace {
int CodeDeStatut(int AStatut) noexcept {
    return WIFEXITED(AStatut) ? WEXITSTATUS(AStatut) : WIFSIGNALED(AStatut) ? 128 + WTERMSIG(AStatut) : -1;
}
bool IdentifiantValide(uint32_t AIdentifiant) noexcept {
    return AIdentifiant != 0 && AIdentifiant <= static_cast<uint32_t>(INT32_MAX);
}
} // namespace

int EtatFinProgramme(uint32_t AIdentifiant, int& ACodeSortie) noexcept {
    if (!IdentifiantValide(AIdentifiant))
        return -1;
    int statut = 0;
    pid_t r;
    do
        r = ::waitpid(static_cast<pid_t>(AIdentifiant), &statut, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return -1;
    if (r == 0)
        return 0;
    ACodeSortie = CodeDeStatut(statut);
    return 1;
}

bool TerminerProgramme(uint32_t AIdentifiant) noexcept {
    return IdentifiantValide(AIdentifiant) && ::kill(static_cast<pid_t>(AIdentifiant), SIGKILL) == 0;
}

bool AttendreFinProgramme(uint32_t AIdentifiant, int& ACodeSortie) noexcept {
    if (!IdentifiantValide(AIdentifiant))
        return false;
    int statut = 0;
    pid_t r;
    do
        r = ::waitpid(static_cast<pid_t>(AIdentifiant), &statut, 0);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return false;
    ACodeSortie = CodeDeStatut(statut);
    return true;
}

} // namespace qv::plateforme
