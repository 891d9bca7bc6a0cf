#include "platform/processus/ProcessusSysteme.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <unistd.h>

namespace qv::plateforme {

uint32_t IdentifiantProcessus() noexcept {
    return static_cast<uint32_t>(::getpid());
}

bool ProcessusExiste(uint32_t AIdentifiant) noexcept {
    // 0 and negative values would address process groups, never one process.
    if (AIdentifiant == 0 || AIdentifiant > static_cast<uint32_t>(INT_MAX))
        return false;
    if (AIdentifiant == IdentifiantProcessus())
        return true;
    // Signal 0 only checks: a refusal means that the process exists.
    if (::kill(static_cast<pid_t>(AIdentifiant), 0) == 0)
        return true;
    return errno != ESRCH;
}

} // namespace qv::plateforme
