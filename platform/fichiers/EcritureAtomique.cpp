#include "platform/fichiers/EcritureAtomique.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::plateforme {

namespace {

TResultatSysteme Echec(const char* AFonction) {
    return {errno ? errno : EIO, AFonction};
}

std::string DossierDe(const std::string& AChemin) {
    const size_t p = AChemin.rfind('/');
    if (p == std::string::npos)
        return ".";
    return p == 0 ? "/" : AChemin.substr(0, p);
}

TResultatSysteme EcrireTout(int AFd, const void* ADonnees, size_t ATaille) {
    const char* p = static_cast<const char*>(ADonnees);
    while (ATaille > 0) {
        const ssize_t n = ::write(AFd, p, ATaille);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Echec("write");
        }
        p += n;
        ATaille -= static_cast<size_t>(n);
    }
    return {};
}

} // namespace

TResultatSysteme EcrireFichierAtomiquement(const std::string& AChemin, const void* ADonnees, size_t ATaille) {
    if (AChemin.empty() || AChemin.back() == '/')
        return {EINVAL, "open"};
    std::string temporaire = AChemin + ".XXXXXX";
    const int fd = ::mkstemp(temporaire.data());
    if (fd < 0)
        return Echec("mkstemp");
    // mkstemp creates 0600: the new content keeps the mode of the file it replaces, else 0644.
    struct stat ancien {};
    const mode_t mode = ::stat(AChemin.c_str(), &ancien) == 0 ? (ancien.st_mode & 07777) : 0644;
    TResultatSysteme r;
    if (::fchmod(fd, mode) != 0)
        r = Echec("fchmod");
    if (r.Reussi())
        r = EcrireTout(fd, ADonnees, ATaille);
    if (r.Reussi() && ::fsync(fd) != 0)
        r = Echec("fsync");
    if (::close(fd) != 0 && r.Reussi())
        r = Echec("close");
    if (r.Reussi() && ::rename(temporaire.c_str(), AChemin.c_str()) != 0)
        r = Echec("rename");
    if (!r.Reussi()) {
        ::unlink(temporaire.c_str());
        return r;
    }
    const int dossier = ::open(DossierDe(AChemin).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dossier < 0)
        return Echec("open");
    if (::fsync(dossier) != 0)
        r = Echec("fsync");
    ::close(dossier);
    return r;
}

} // namespace qv::plateforme
