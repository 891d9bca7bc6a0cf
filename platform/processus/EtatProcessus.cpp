#include "platform/processus/EtatProcessus.h"

#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <unistd.h>

namespace qv::plateforme {

bool InstantaneProcessus(std::vector<uint32_t>& AIdentifiants) {
    AIdentifiants.clear();
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir("/proc"), &::closedir);
    if (!d)
        return false;
    while (const dirent* e = ::readdir(d.get())) {
        const char* nom = e->d_name;
        if (*nom < '1' || *nom > '9')
            continue;
        char* fin = nullptr;
        const unsigned long id = std::strtoul(nom, &fin, 10);
        if (*fin == '\0' && id <= UINT32_MAX)
            AIdentifiants.push_back(static_cast<uint32_t>(id));
    }
    return true;
}

bool EstSuperUtilisateur() noexcept {
    return ::geteuid() == 0;
}

} // namespace qv::plateforme
