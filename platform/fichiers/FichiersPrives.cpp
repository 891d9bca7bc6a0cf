#include "platform/fichiers/FichiersPrives.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::plateforme {

namespace {

TResultatSysteme Echec(const char* AFonction) {
    return {errno ? errno : EIO, AFonction};
}

} // namespace

TResultatSysteme CreerFichierPrive(const std::string& ANom) {
    const int fd =
        ::open(ANom.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return Echec("open");
    ::close(fd);
    return {};
}

TResultatSysteme CreerDossierPrive(const std::string& ANom) {
    if (::mkdir(ANom.c_str(), S_IRWXU) != 0)
        return Echec("mkdir");
    return {};
}

TResultatSysteme RendreDossierPrive(const std::string& ANom) {
    // Opened without following a link, then checked and changed through the descriptor: the
    // entry cannot be swapped between the check and the change.
    const int fd = ::open(ANom.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            return {ENOTDIR, "open"};
        return Echec("open");
    }
    struct stat st {};
    TResultatSysteme r;
    if (::fstat(fd, &st) != 0)
        r = Echec("fstat");
    else if (st.st_uid != ::geteuid())
        r = {EPERM, "fstat"};
    else if ((st.st_mode & 07777) != S_IRWXU && ::fchmod(fd, S_IRWXU) != 0)
        r = Echec("fchmod");
    ::close(fd);
    return r;
}

void FermerDescripteur(int ADescripteur) noexcept {
    if (ADescripteur >= 0)
        ::close(ADescripteur);
}

} // namespace qv::plateforme
