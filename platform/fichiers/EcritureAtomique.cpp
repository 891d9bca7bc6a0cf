#include "platform/fichiers/EcritureAtomique.h"

#include "platform/fichiers/FichiersPrives.h"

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

TResultatSysteme EcrireTout(int AFd, std::string_view AContenu) {
    const char* p = AContenu.data();
    size_t reste = AContenu.size();
    while (reste > 0) {
        const ssize_t n = ::write(AFd, p, reste);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Echec("write");
        }
        p += n;
        reste -= static_cast<size_t>(n);
    }
    return {};
}

// mkostemp creates 0600: the new content gets the mode it must have before it takes the name.
TResultatSysteme AppliquerDroits(int AFd, const std::string& AChemin, mode_t AMode,
                                 TypeDroitsRemplacement ADroits) {
    struct stat existant {};
    if (ADroits == TypeDroitsRemplacement::ConserverExistants && ::stat(AChemin.c_str(), &existant) == 0) {
        if (::fchmod(AFd, existant.st_mode & 07777) != 0)
            return Echec("fchmod");
        // A file that root rewrites keeps its owner; others cannot give files away and need not.
        if (::geteuid() == 0 && ::fchown(AFd, existant.st_uid, existant.st_gid) != 0)
            return Echec("fchown");
        return {};
    }
    if (::fchmod(AFd, AMode & 07777) != 0)
        return Echec("fchmod");
    return {};
}

TResultatSysteme SynchroniserDossier(const std::string& ADossier) {
    const int d = ::open(ADossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0)
        return Echec("open");
    TResultatSysteme r;
    if (::fsync(d) != 0)
        r = Echec("fsync");
    FermerDescripteur(d);
    return r;
}

} // namespace

TResultatSysteme RenommerFichier(const std::string& AAncien, const std::string& ANouveau, bool ARemplacer) {
    if (ARemplacer) {
        if (::rename(AAncien.c_str(), ANouveau.c_str()) != 0)
            return Echec("rename");
    } else if (::renameat2(AT_FDCWD, AAncien.c_str(), AT_FDCWD, ANouveau.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            return Echec("renameat2");
        // A file system without the flag: a second name, which refuses an existing one, then the old goes.
        if (::link(AAncien.c_str(), ANouveau.c_str()) != 0)
            return Echec("link");
        if (::unlink(AAncien.c_str()) != 0)
            return Echec("unlink");
    }
    const std::string ancien = DossierDe(AAncien);
    const std::string nouveau = DossierDe(ANouveau);
    TResultatSysteme r = SynchroniserDossier(nouveau);
    if (r.Reussi() && ancien != nouveau)
        r = SynchroniserDossier(ancien);
    return r;
}

TResultatSysteme EcrireFichierAtomiquement(const std::string& AChemin, std::string_view AContenu,
                                           mode_t AMode, TypeDroitsRemplacement ADroits) {
    if (AChemin.empty() || AChemin.back() == '/')
        return {EINVAL, "open"};
    const std::string dossier = DossierDe(AChemin);
    const std::string nom = AChemin.substr(AChemin.rfind('/') + 1);
    // Hidden, so that a reader listing the folder for its files does not take it for one.
    std::string temporaire = (dossier == "/" ? std::string() : dossier) + "/." + nom + ".XXXXXX";
    const int fd = ::mkostemp(temporaire.data(), O_CLOEXEC);
    if (fd < 0)
        return Echec("mkostemp");
    TResultatSysteme r = AppliquerDroits(fd, AChemin, AMode, ADroits);
    if (r.Reussi())
        r = EcrireTout(fd, AContenu);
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
    const int d = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0)
        return Echec("open");
    if (::fsync(d) != 0)
        r = Echec("fsync");
    FermerDescripteur(d);
    return r;
}

} // namespace qv::plateforme
