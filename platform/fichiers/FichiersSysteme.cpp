#include "platform/fichiers/FichiersSysteme.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <string>
#include <utility>

namespace qv::plateforme {

namespace {

TResultatSysteme Echec(const char* AFonction) {
    return {errno ? errno : EIO, AFonction};
}

// Share modes are shared locks on four bytes far past any real content: one per access held
// and one per access refused. An opening first registers itself, then looks for a conflicting
// holder; two openers racing may both withdraw, never both succeed.
constexpr off_t COctetsPartage = static_cast<off_t>(0x7FFFFFFF00000000LL);
constexpr off_t COctetLecture = COctetsPartage;
constexpr off_t COctetEcriture = COctetsPartage + 1;
constexpr off_t COctetRefusLecture = COctetsPartage + 2;
constexpr off_t COctetRefusEcriture = COctetsPartage + 3;

int Verrouiller(int AFd, off_t AOctet) {
    struct flock v {};
    v.l_type = F_RDLCK;
    v.l_whence = SEEK_SET;
    v.l_start = AOctet;
    v.l_len = 1;
    return fcntl(AFd, F_OFD_SETLK, &v);
}

// True when another open file description holds a lock on the byte.
bool TenuAilleurs(int AFd, off_t AOctet, int& AErreur) {
    struct flock v {};
    v.l_type = F_WRLCK;
    v.l_whence = SEEK_SET;
    v.l_start = AOctet;
    v.l_len = 1;
    if (fcntl(AFd, F_OFD_GETLK, &v) != 0) {
        AErreur = errno;
        return false;
    }
    return v.l_type != F_UNLCK;
}

} // namespace

TFichierSysteme::TFichierSysteme(TFichierSysteme&& o) noexcept
    : FDescripteur(std::exchange(o.FDescripteur, -1)) {}

TFichierSysteme& TFichierSysteme::operator=(TFichierSysteme&& o) noexcept {
    if (this != &o) {
        Fermer();
        FDescripteur = std::exchange(o.FDescripteur, -1);
    }
    return *this;
}

void TFichierSysteme::Fermer() noexcept {
    if (FDescripteur >= 0)
        ::close(std::exchange(FDescripteur, -1));
}

TResultatSysteme TFichierSysteme::Ouvrir(const std::string& ANom, TypeAccesFichier AAcces,
                                         TypeOuvertureFichier AOuverture, TypePartageFichier APartage) {
    Fermer();
    int drapeaux = O_CLOEXEC;
    if (AOuverture == TypeOuvertureFichier::Creer)
        drapeaux |= O_CREAT;
    else if (AOuverture == TypeOuvertureFichier::CreerNouveau)
        drapeaux |= O_CREAT | O_EXCL;
    // Share locks need a readable descriptor; a write-only access opens for both when it may.
    int fd = -1;
    if (AAcces == TypeAccesFichier::Lecture) {
        fd = ::open(ANom.c_str(), drapeaux | O_RDONLY, 0666);
    } else {
        fd = ::open(ANom.c_str(), drapeaux | O_RDWR, 0666);
        if (fd < 0 && errno == EACCES && AAcces == TypeAccesFichier::Ecriture)
            fd = ::open(ANom.c_str(), drapeaux | O_WRONLY, 0666);
    }
    if (fd < 0)
        return Echec("open");
    FDescripteur = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        auto r = Echec("fstat");
        Fermer();
        return r;
    }
    if (S_ISDIR(st.st_mode)) {
        Fermer();
        return {EISDIR, "open"};
    }
    if (auto r = AppliquerPartage(AAcces, APartage); !r.Reussi()) {
        Fermer();
        return r;
    }
    if (AOuverture == TypeOuvertureFichier::Creer && S_ISREG(st.st_mode) && st.st_size > 0 &&
        ::ftruncate(fd, 0) != 0) {
        auto r = Echec("ftruncate");
        Fermer();
        return r;
    }
    return {};
}

TResultatSysteme TFichierSysteme::OuvrirAnonyme(const std::string& ADossier) {
    Fermer();
    const int fd = ::open(ADossier.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0)
        return Echec("open");
    FDescripteur = fd;
    return {};
}

TResultatSysteme TFichierSysteme::Nommer(const std::string& ANom) {
    // Through /proc, which needs no privilege; by the descriptor itself where /proc is missing.
    const std::string chemin = "/proc/self/fd/" + std::to_string(FDescripteur);
    if (::linkat(AT_FDCWD, chemin.c_str(), AT_FDCWD, ANom.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return {};
    if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0)
        return Echec("linkat");
    if (::linkat(FDescripteur, "", AT_FDCWD, ANom.c_str(), AT_EMPTY_PATH) != 0)
        return Echec("linkat");
    return {};
}

TResultatSysteme TFichierSysteme::AppliquerPartage(TypeAccesFichier AAcces, TypePartageFichier APartage) {
    const int accMode = ::fcntl(FDescripteur, F_GETFL) & O_ACCMODE;
    if (accMode == O_WRONLY)
        return {}; // cannot take part: no read lock on a write-only descriptor
    const bool lit = AAcces != TypeAccesFichier::Ecriture;
    const bool ecrit = AAcces != TypeAccesFichier::Lecture;
    const bool refuseLecture =
        APartage == TypePartageFichier::RefusLecture || APartage == TypePartageFichier::Exclusif;
    const bool refuseEcriture =
        APartage == TypePartageFichier::RefusEcriture || APartage == TypePartageFichier::Exclusif;
    const std::pair<bool, off_t> marques[] = {{lit, COctetLecture},
                                              {ecrit, COctetEcriture},
                                              {refuseLecture, COctetRefusLecture},
                                              {refuseEcriture, COctetRefusEcriture}};
    for (auto [actif, octet] : marques) {
        if (actif && Verrouiller(FDescripteur, octet) != 0) {
            // A file system without locks cannot share-check: the file opens as if nothing were refused.
            if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL)
                return {};
            return Echec("fcntl");
        }
    }
    const std::pair<bool, off_t> conflits[] = {{lit, COctetRefusLecture},
                                               {ecrit, COctetRefusEcriture},
                                               {refuseLecture, COctetLecture},
                                               {refuseEcriture, COctetEcriture}};
    for (auto [actif, octet] : conflits) {
        int erreur = 0;
        if (actif && TenuAilleurs(FDescripteur, octet, erreur))
            return {CErreurPartage, "open"};
        if (erreur)
            return {erreur, "fcntl"};
    }
    return {};
}

TResultatSysteme TFichierSysteme::LireA(uint64_t APosition, void* ATampon, size_t ATaille, size_t& ALus) {
    ALus = 0;
    auto* p = static_cast<char*>(ATampon);
    while (ALus < ATaille) {
        ssize_t n = ::pread(FDescripteur, p + ALus, ATaille - ALus, static_cast<off_t>(APosition + ALus));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Echec("pread");
        }
        if (n == 0)
            break;
        ALus += static_cast<size_t>(n);
    }
    return {};
}

TResultatSysteme TFichierSysteme::EcrireA(uint64_t APosition, const void* ADonnees, size_t ATaille) {
    const auto* p = static_cast<const char*>(ADonnees);
    size_t ecrits = 0;
    while (ecrits < ATaille) {
        ssize_t n =
            ::pwrite(FDescripteur, p + ecrits, ATaille - ecrits, static_cast<off_t>(APosition + ecrits));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Echec("pwrite");
        }
        if (n == 0)
            return {EIO, "pwrite"};
        ecrits += static_cast<size_t>(n);
    }
    return {};
}

TResultatSysteme TFichierSysteme::Taille(uint64_t& ATaille) {
    struct stat st {};
    if (::fstat(FDescripteur, &st) != 0)
        return Echec("fstat");
    ATaille = static_cast<uint64_t>(st.st_size);
    return {};
}

TResultatSysteme TFichierSysteme::DefinirTaille(uint64_t ATaille) {
    if (::ftruncate(FDescripteur, static_cast<off_t>(ATaille)) != 0)
        return Echec("ftruncate");
    return {};
}

TResultatSysteme TFichierSysteme::Synchroniser() {
    if (::fdatasync(FDescripteur) != 0)
        return Echec("fdatasync");
    return {};
}

// ---------------------------------------------------------------------------------------------

TDossierSysteme::TDossierSysteme(TDossierSysteme&& o) noexcept
    : FDescripteur(std::exchange(o.FDescripteur, -1)) {}

TDossierSysteme& TDossierSysteme::operator=(TDossierSysteme&& o) noexcept {
    if (this != &o) {
        Fermer();
        FDescripteur = std::exchange(o.FDescripteur, -1);
    }
    return *this;
}

void TDossierSysteme::Fermer() noexcept {
    if (FDescripteur >= 0)
        ::close(std::exchange(FDescripteur, -1));
}

TResultatSysteme TDossierSysteme::Ouvrir(const std::string& AChemin, bool ASuivreLien) {
    Fermer();
    int fd = ::open(AChemin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (ASuivreLien ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return Echec("open");
    FDescripteur = fd;
    return {};
}

TResultatSysteme TDossierSysteme::OuvrirSousDossier(const TDossierSysteme& AParent, const std::string& ANom,
                                                    bool ARendreModifiable) {
    Fermer();
    // A path descriptor pins the very folder seen (never a link), even when its rights forbid reading.
    int chemin = ::openat(AParent.FDescripteur, ANom.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (chemin < 0)
        return Echec("openat");
    if (ARendreModifiable) {
        struct stat st {};
        if (::fstat(chemin, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU) {
            char lien[64];
            std::snprintf(lien, sizeof lien, "/proc/self/fd/%d", chemin);
            ::chmod(lien, (st.st_mode & 07777) | S_IRWXU); // a failure shows when the content is removed
        }
    }
    int fd = ::openat(chemin, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    TResultatSysteme r = fd < 0 ? Echec("openat") : TResultatSysteme{};
    ::close(chemin);
    FDescripteur = fd;
    return r;
}

TResultatSysteme TDossierSysteme::Lister(std::vector<TEntreeDossier>& AEntrees) const {
    AEntrees.clear();
    int fd = ::openat(FDescripteur, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Echec("openat");
    DIR* d = ::fdopendir(fd);
    if (!d) {
        auto r = Echec("fdopendir");
        ::close(fd);
        return r;
    }
    TResultatSysteme r;
    for (;;) {
        errno = 0;
        dirent* e = ::readdir(d);
        if (!e) {
            if (errno)
                r = Echec("readdir");
            break;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        TypeEntreeDossier type = TypeEntreeDossier::Autre;
        switch (e->d_type) {
        case DT_REG:
            type = TypeEntreeDossier::Fichier;
            break;
        case DT_DIR:
            type = TypeEntreeDossier::Dossier;
            break;
        case DT_LNK:
            type = TypeEntreeDossier::Lien;
            break;
        case DT_UNKNOWN: {
            struct stat st {};
            if (::fstatat(FDescripteur, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISREG(st.st_mode)   ? TypeEntreeDossier::Fichier
                       : S_ISDIR(st.st_mode) ? TypeEntreeDossier::Dossier
                       : S_ISLNK(st.st_mode) ? TypeEntreeDossier::Lien
                                             : TypeEntreeDossier::Autre;
            break;
        }
        default:
            break;
        }
        AEntrees.push_back({e->d_name, type});
    }
    ::closedir(d);
    return r;
}

TResultatSysteme TDossierSysteme::SupprimerFichier(const std::string& ANom) const {
    if (::unlinkat(FDescripteur, ANom.c_str(), 0) != 0)
        return Echec("unlinkat");
    return {};
}

TResultatSysteme TDossierSysteme::SupprimerDossier(const std::string& ANom) const {
    if (::unlinkat(FDescripteur, ANom.c_str(), AT_REMOVEDIR) != 0)
        return Echec("unlinkat");
    return {};
}

// ---------------------------------------------------------------------------------------------

TResultatSysteme SonderDossier(const std::string& AChemin, bool& AContientEntrees) {
    AContientEntrees = false;
    DIR* d = ::opendir(AChemin.c_str());
    if (!d)
        return Echec("opendir");
    TResultatSysteme r;
    for (;;) {
        errno = 0;
        dirent* e = ::readdir(d);
        if (!e) {
            if (errno)
                r = Echec("readdir");
            break;
        }
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            AContientEntrees = true;
            break;
        }
    }
    ::closedir(d);
    return r;
}

namespace {

std::string Parent(const std::string& AChemin) {
    size_t p = AChemin.find_last_of('/');
    if (p == std::string::npos)
        return ".";
    while (p > 0 && AChemin[p - 1] == '/')
        --p;
    return p == 0 ? "/" : AChemin.substr(0, p);
}

} // namespace

TResultatSysteme PointDeMontage(const std::string& AChemin, std::string& APoint) {
    std::string courant = AChemin.empty() ? "." : AChemin;
    while (courant.size() > 1 && courant.back() == '/')
        courant.pop_back();
    struct stat st {};
    // Up to the nearest existing parent: a path not created yet lies on its parent's volume.
    while (::stat(courant.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return Echec("stat");
        std::string parent = Parent(courant);
        if (parent == courant)
            return Echec("stat");
        courant = std::move(parent);
    }
    if (!S_ISDIR(st.st_mode))
        courant = Parent(courant);
    char* reel = ::realpath(courant.c_str(), nullptr);
    if (!reel)
        return Echec("realpath");
    courant = reel;
    std::free(reel);
    if (::stat(courant.c_str(), &st) != 0)
        return Echec("stat");
    while (courant != "/") {
        std::string parent = Parent(courant);
        struct stat sp {};
        if (::stat(parent.c_str(), &sp) != 0)
            return Echec("stat");
        if (sp.st_dev != st.st_dev)
            break;
        courant = std::move(parent);
        st = sp;
    }
    APoint = courant == "/" ? courant : courant + "/";
    return {};
}

TResultatSysteme LireInfosVolume(const std::string& AChemin, TInfosVolume& AInfos) {
    AInfos = {};
    struct statfs sf {};
    if (::statfs(AChemin.c_str(), &sf) != 0)
        return Echec("statfs");
    switch (static_cast<unsigned long>(sf.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42ul: // CIFS
    case 0xFE534D42ul: // SMB2
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case 0x6B414653ul: // AFS (kernel client)
    case NCP_SUPER_MAGIC:
    case V9FS_MAGIC:
    case CEPH_SUPER_MAGIC:
    case 0x65735546ul: // FUSE
    case ISOFS_SUPER_MAGIC:
    case UDF_SUPER_MAGIC:
        AInfos.Distant = true;
        break;
    default:
        break;
    }
    int v[2];
    static_assert(sizeof v == sizeof sf.f_fsid);
    std::memcpy(v, &sf.f_fsid, sizeof v);
    AInfos.Identifiant = static_cast<uint32_t>(v[0]) ^ static_cast<uint32_t>(v[1]);
    return {};
}

int64_t DecalageHeureLocale(int64_t ASecondesUtc) noexcept {
    time_t t = static_cast<time_t>(ASecondesUtc);
    struct tm local {};
    if (!::localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

TResultatSysteme CheminExecutable(std::string& AChemin) {
    std::string tampon(256, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", tampon.data(), tampon.size());
        if (n < 0)
            return Echec("readlink");
        if (static_cast<size_t>(n) < tampon.size()) {
            tampon.resize(static_cast<size_t>(n));
            AChemin = std::move(tampon);
            return {};
        }
        tampon.resize(tampon.size() * 2);
    }
}

void EcrireSortieDebogueur(std::string_view ALigne) noexcept {
    std::string ligne;
    try {
        ligne.reserve(ALigne.size() + 1);
        ligne.append(ALigne);
        ligne += '\n';
    } catch (...) {
        return;
    }
    // One write per line, so that the lines of several threads do not interleave.
    size_t ecrits = 0;
    while (ecrits < ligne.size()) {
        ssize_t n = ::write(STDERR_FILENO, ligne.data() + ecrits, ligne.size() - ecrits);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        ecrits += static_cast<size_t>(n);
    }
}

TResultatSysteme MemoirePriveeProcessus(uint64_t& AOctets) {
    AOctets = 0;
    FILE* f = std::fopen("/proc/self/smaps_rollup", "re");
    if (!f)
        return Echec("fopen");
    char ligne[256];
    bool trouve = false;
    while (std::fgets(ligne, sizeof ligne, f)) {
        unsigned long long ko = 0;
        if (std::sscanf(ligne, "Private_Clean: %llu kB", &ko) == 1 ||
            std::sscanf(ligne, "Private_Dirty: %llu kB", &ko) == 1 ||
            std::sscanf(ligne, "Swap: %llu kB", &ko) == 1) {
            AOctets += ko * 1024;
            trouve = true;
        }
    }
    const bool erreur = std::ferror(f);
    std::fclose(f);
    if (erreur)
        return {EIO, "fgets"};
    if (!trouve)
        return {ENODATA, "smaps_rollup"};
    return {};
}

} // namespace qv::plateforme
