#include "platform/dossiers/DossiersSysteme.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qv::plateforme {

namespace {

// A variable that names a folder counts only when it holds an absolute path (a relative one is
// invalid for the XDG rules and would depend on the current folder).
std::string VariableDossier(const char* ANom) {
    const char* v = ::secure_getenv(ANom);
    if (!v || v[0] != '/')
        return {};
    std::string r(v);
    while (r.size() > 1 && r.back() == '/')
        r.pop_back();
    return r;
}

std::string SousDossierPersonnel(const char* AVariable, const char* ASousDossier) {
    std::string r = VariableDossier(AVariable);
    if (!r.empty())
        return r;
    std::string personnel = DossierPersonnel();
    if (personnel.empty())
        return {};
    return (personnel == "/" ? std::string() : personnel) + "/" + ASousDossier;
}

} // namespace

std::string DossierPersonnel() {
    std::string r = VariableDossier("HOME");
    if (!r.empty())
        return r;
    long taille = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> tampon(taille > 0 ? static_cast<size_t>(taille) : 16384);
    passwd entree{};
    passwd* trouve = nullptr;
    if (::getpwuid_r(::getuid(), &entree, tampon.data(), tampon.size(), &trouve) != 0 || !trouve ||
        !trouve->pw_dir || trouve->pw_dir[0] != '/')
        return {};
    r = trouve->pw_dir;
    while (r.size() > 1 && r.back() == '/')
        r.pop_back();
    return r;
}

std::string DossierDonneesUtilisateur() {
    return SousDossierPersonnel("XDG_DATA_HOME", ".local/share");
}

std::string DossierConfigurationUtilisateur() {
    return SousDossierPersonnel("XDG_CONFIG_HOME", ".config");
}

std::string DossierDocumentsUtilisateur() {
    return SousDossierPersonnel("XDG_DOCUMENTS_DIR", "Documents");
}

std::string DossierEtatService() {
    const char* v = ::secure_getenv("STATE_DIRECTORY");
    if (v && v[0] == '/') {
        std::string r(v);
        r = r.substr(0, r.find(':'));
        while (r.size() > 1 && r.back() == '/')
            r.pop_back();
        return r;
    }
    return "/var/lib";
}

std::string DossierConfigurationSysteme() {
    return "/etc";
}

} // namespace qv::plateforme
