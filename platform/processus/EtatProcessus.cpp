#include "platform/processus/EtatProcessus.h"

#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <fstream>
#include <sys/stat.h>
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

bool ProcessusEnCours(uint32_t AIdentifiant) noexcept {
    try {
        std::ifstream stat("/proc/" + std::to_string(AIdentifiant) + "/stat");
        std::string ligne;
        if (!std::getline(stat, ligne))
            return false;
        // "pid (name) S ...": the name may hold blanks and parentheses; the state follows the last ')'.
        const size_t fin = ligne.rfind(')');
        if (fin == std::string::npos || fin + 2 >= ligne.size())
            return false;
        const char etat = ligne[fin + 2];
        return etat != 'Z' && etat != 'X' && etat != 'x';
    } catch (...) {
        return false;
    }
}

bool LireInfosProcessus(uint32_t AIdentifiant, TInfosProcessus& AInfos) {
    const std::string dossier = "/proc/" + std::to_string(AIdentifiant);
    struct stat s;
    if (::stat(dossier.c_str(), &s) != 0)
        return false;
    char chemin[4096];
    const ssize_t n = ::readlink((dossier + "/exe").c_str(), chemin, sizeof chemin - 1);
    if (n <= 0)
        return false;
    AInfos.Executable.assign(chemin, static_cast<size_t>(n));
    AInfos.Utilisateur = s.st_uid;
    AInfos.EnCours = ProcessusEnCours(AIdentifiant);
    return true;
}

} // namespace qv::plateforme
