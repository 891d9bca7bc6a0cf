#include "platform/systeme/Systeme.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qv::plateforme {

int DerniereErreur() noexcept { return errno; }

std::string TexteErreur(int ACode) {
    char buf[256];
    // GNU strerror_r returns the text, possibly not in buf.
    const char* t = strerror_r(ACode, buf, sizeof buf);
    return t ? std::string(t) : std::string();
}

void NommerThread(std::string_view ANom) {
    size_t n = ANom.size() > 15 ? 15 : ANom.size();
    while (n > 0 && n < ANom.size() && (static_cast<unsigned char>(ANom[n]) & 0xC0) == 0x80)
        --n;
    std::string court(ANom.substr(0, n));
    pthread_setname_np(pthread_self(), court.c_str());
}

bool DebogueurAttache() noexcept {
    // "TracerPid:\t<pid>" in the process status; 0 when nothing traces the process.
    FILE* f = std::fopen("/proc/self/status", "re");
    if (!f)
        return false;
    char ligne[256];
    long traceur = 0;
    while (std::fgets(ligne, sizeof ligne, f))
        if (std::sscanf(ligne, "TracerPid: %ld", &traceur) == 1)
            break;
    std::fclose(f);
    return traceur != 0;
}

uint64_t IdentifiantThread() noexcept {
    thread_local uint64_t id = static_cast<uint64_t>(::syscall(SYS_gettid));
    return id;
}

} // namespace qv::plateforme

namespace qv::plateforme {

void SeparerNomHote(std::string_view ANomSysteme, std::string& ANomHote, std::string& ANomDomaine) {
    const size_t point = ANomSysteme.find('.');
    ANomHote = std::string(ANomSysteme.substr(0, point));
    ANomDomaine = point == std::string_view::npos ? std::string() : std::string(ANomSysteme.substr(point + 1));
}

int LireParametresReseau(std::string& ANomHote, std::string& ANomDomaine) {
    char nom[256] = {};
    if (::gethostname(nom, sizeof nom - 1) != 0)
        return errno;
    SeparerNomHote(nom, ANomHote, ANomDomaine);
    return 0;
}

} // namespace qv::plateforme
