#include "platform/service/Instances.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::plateforme {

namespace {

// A folder that only its owner (the calling user) can use.
bool EstDossierPrive(const struct stat& AInfo) {
    return S_ISDIR(AInfo.st_mode) && AInfo.st_uid == ::geteuid() && (AInfo.st_mode & 077) == 0;
}

int PreparerDossier(const std::string& ADossier) {
    if (::mkdir(ADossier.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    struct stat info {};
    if (::lstat(ADossier.c_str(), &info) != 0)
        return errno;
    return EstDossierPrive(info) ? 0 : EPERM;
}

} // namespace

std::string ChoisirDossierExecution(const char* AXdgRuntimeDir, uid_t AUtilisateur) {
    if (AXdgRuntimeDir && AXdgRuntimeDir[0] == '/') {
        struct stat info {};
        if (::stat(AXdgRuntimeDir, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == AUtilisateur &&
            (info.st_mode & 077) == 0) {
            std::string dossier = AXdgRuntimeDir;
            while (dossier.size() > 1 && dossier.back() == '/')
                dossier.pop_back();
            return dossier + "/vantrel";
        }
    }
    return AUtilisateur == 0 ? std::string("/run/vantrel") : "/tmp/vantrel-" + std::to_string(AUtilisateur);
}

int DossierExecution(std::string& ADossier) {
    std::string dossier = ChoisirDossierExecution(std::getenv("XDG_RUNTIME_DIR"), ::geteuid());
    int e = PreparerDossier(dossier);
    if (e == 0)
        ADossier = dossier;
    return e;
}

std::string NomFichierObjet(std::string_view ANom) {
    static constexpr char hexa[] = "0123456789ABCDEF";
    bool queDesPoints = ANom.find_first_not_of('.') == std::string_view::npos;
    std::string r;
    for (char c : ANom) {
        auto o = static_cast<unsigned char>(c);
        bool garde = !queDesPoints && ((o >= 'a' && o <= 'z') || (o >= 'A' && o <= 'Z') ||
                                       (o >= '0' && o <= '9') || o == '.' || o == '-' || o == '_');
        if (garde) {
            r += c;
        } else {
            r += '%';
            r += hexa[o >> 4];
            r += hexa[o & 15];
        }
    }
    if (r.empty())
        r = "%";
    if (r.size() > 200) {
        // FNV-1a over the whole name keeps long names that share a beginning apart.
        uint64_t h = 0xcbf29ce484222325ull;
        for (char c : ANom)
            h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        char suffixe[18];
        std::snprintf(suffixe, sizeof suffixe, "~%016llX", static_cast<unsigned long long>(h));
        r.resize(183);
        r += suffixe;
    }
    return r;
}

TSlotInstance::TSlotInstance(TSlotInstance&& AAutre) noexcept
    : FDescripteur(AAutre.FDescripteur), FChemin(std::move(AAutre.FChemin)) {
    AAutre.FDescripteur = -1;
}

TSlotInstance& TSlotInstance::operator=(TSlotInstance&& AAutre) noexcept {
    if (this != &AAutre) {
        Liberer();
        FDescripteur = AAutre.FDescripteur;
        FChemin = std::move(AAutre.FChemin);
        AAutre.FDescripteur = -1;
    }
    return *this;
}

int TSlotInstance::Prendre(const std::string& AChemin) {
    Liberer();
    // The holder removes the file when it lets the slot go: a taker that locked a file which
    // was removed (or replaced) meanwhile starts again on the file now in place.
    for (int essai = 0; essai < 100; ++essai) {
        int fd = ::open(AChemin.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return errno == ELOOP ? EPERM : errno;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int e = errno;
            ::close(fd);
            return e == EWOULDBLOCK ? EWOULDBLOCK : e;
        }
        struct stat ouvert {
        }, enPlace{};
        if (::fstat(fd, &ouvert) == 0 && ::stat(AChemin.c_str(), &enPlace) == 0 &&
            ouvert.st_dev == enPlace.st_dev && ouvert.st_ino == enPlace.st_ino) {
            FDescripteur = fd;
            FChemin = AChemin;
            return 0;
        }
        ::close(fd);
    }
    return EAGAIN;
}

void TSlotInstance::Liberer() noexcept {
    if (FDescripteur < 0)
        return;
    // Removed while still locked, so that nobody can lock this file afterwards believing it is
    // the slot.
    ::unlink(FChemin.c_str());
    ::close(FDescripteur);
    FDescripteur = -1;
    FChemin.clear();
}

} // namespace qv::plateforme
