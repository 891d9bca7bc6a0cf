#include "platform/canaux/AdressesSockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>

namespace qv::plateforme {

namespace {

bool LirePort(const std::string& ATexte, uint16_t& APort) {
    if (ATexte.empty() || ATexte.size() > 5)
        return false;
    uint32_t v = 0;
    for (char c : ATexte) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + uint32_t(c - '0');
    }
    if (v > 65535)
        return false;
    APort = uint16_t(v);
    return true;
}

bool LireIpv4(const std::string& ATexte, sockaddr_storage& AAdresse) {
    in_addr a{};
    if (inet_pton(AF_INET, ATexte.c_str(), &a) != 1)
        return false;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&AAdresse);
    v4->sin_family = AF_INET;
    v4->sin_addr = a;
    return true;
}

bool LireIpv6(const std::string& ATexte, sockaddr_storage& AAdresse) {
    std::string adresse = ATexte;
    uint32_t portee = 0;
    if (const size_t p = adresse.find('%'); p != std::string::npos) {
        const std::string nom = adresse.substr(p + 1);
        uint16_t n = 0;
        if (LirePort(nom, n))
            portee = n;
        else if (!(portee = if_nametoindex(nom.c_str())))
            return false;
        adresse.resize(p);
    }
    in6_addr a{};
    if (inet_pton(AF_INET6, adresse.c_str(), &a) != 1)
        return false;
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&AAdresse);
    v6->sin6_family = AF_INET6;
    v6->sin6_addr = a;
    v6->sin6_scope_id = portee;
    return true;
}

} // namespace

int TexteEnAdresseSocket(int AFamille, const std::string& ATexte, sockaddr_storage& AAdresse) {
    AAdresse = {};
    std::string hote = ATexte;
    uint16_t port = 0;
    bool crochets = false;
    if (!hote.empty() && hote[0] == '[') {
        const size_t fin = hote.find(']');
        if (fin == std::string::npos)
            return EINVAL;
        const std::string reste = hote.substr(fin + 1);
        if (!reste.empty() && (reste[0] != ':' || !LirePort(reste.substr(1), port)))
            return EINVAL;
        hote = hote.substr(1, fin - 1);
        crochets = true;
    } else if (std::count(hote.begin(), hote.end(), ':') == 1) {
        const size_t p = hote.find(':');
        if (!LirePort(hote.substr(p + 1), port))
            return EINVAL;
        hote.resize(p);
    }
    bool ok = false;
    if ((AFamille == AF_INET || AFamille == AF_UNSPEC) && !crochets)
        ok = LireIpv4(hote, AAdresse);
    if (!ok && (AFamille == AF_INET6 || AFamille == AF_UNSPEC))
        ok = LireIpv6(hote, AAdresse);
    if (!ok) {
        AAdresse = {};
        return EINVAL;
    }
    if (AAdresse.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&AAdresse)->sin_port = htons(port);
    else
        reinterpret_cast<sockaddr_in6*>(&AAdresse)->sin6_port = htons(port);
    return 0;
}

int AdresseSocketEnTexte(const sockaddr_storage& AAdresse, std::string& ATexte) {
    char texte[INET6_ADDRSTRLEN + IF_NAMESIZE + 2] = {};
    if (AAdresse.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&AAdresse);
        inet_ntop(AF_INET, &v4->sin_addr, texte, sizeof texte);
        ATexte = texte;
        if (v4->sin_port)
            ATexte += ":" + std::to_string(ntohs(v4->sin_port));
        return 0;
    }
    if (AAdresse.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&AAdresse);
        inet_ntop(AF_INET6, &v6->sin6_addr, texte, sizeof texte);
        std::string adresse = texte;
        if (v6->sin6_scope_id)
            adresse += "%" + std::to_string(v6->sin6_scope_id);
        ATexte = v6->sin6_port ? "[" + adresse + "]:" + std::to_string(ntohs(v6->sin6_port)) : adresse;
        return 0;
    }
    return EAFNOSUPPORT;
}

int PortService(const std::string& ANom, const std::string& AProtocole) {
    servent s{};
    servent* trouve = nullptr;
    char tampon[4096];
    if (getservbyname_r(ANom.c_str(), AProtocole.c_str(), &s, tampon, sizeof tampon, &trouve) != 0 || !trouve)
        return -1;
    return ntohs(uint16_t(trouve->s_port));
}

int ResoudreNomSocket(const std::string& ANom, const std::string& AService, int AFlags, int AFamille, int AType,
                      int AProtocole, std::vector<sockaddr_storage>& AAdresses, std::string& ATexteErreur) {
    addrinfo indices{};
    indices.ai_flags = AFlags;
    indices.ai_family = AFamille;
    indices.ai_socktype = AType;
    indices.ai_protocol = AProtocole;
    addrinfo* resultats = nullptr;
    const int code = getaddrinfo(ANom.c_str(), AService.empty() ? nullptr : AService.c_str(), &indices, &resultats);
    AAdresses.clear();
    if (code != 0) {
        ATexteErreur = gai_strerror(code);
        return code;
    }
    for (addrinfo* r = resultats; r; r = r->ai_next) {
        sockaddr_storage a{};
        std::memcpy(&a, r->ai_addr, std::min<size_t>(r->ai_addrlen, sizeof a));
        AAdresses.push_back(a);
    }
    freeaddrinfo(resultats);
    return 0;
}

bool AdressesInterfaces(int AFamille, std::vector<std::string>& AAdresses) {
    ifaddrs* liste = nullptr;
    if (getifaddrs(&liste) != 0)
        return false;
    AAdresses.clear();
    for (ifaddrs* i = liste; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AFamille || (AFamille != AF_INET && AFamille != AF_INET6))
            continue;
        char texte[INET6_ADDRSTRLEN] = {};
        const void* octets = AFamille == AF_INET
                                 ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr)
                                 : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr);
        if (inet_ntop(AFamille, octets, texte, sizeof texte))
            AAdresses.push_back(texte);
    }
    freeifaddrs(liste);
    return true;
}

} // namespace qv::plateforme

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qv::plateforme {

std::string NomProcessusPortTcp(uint16_t APort) {
    std::ifstream table("/proc/net/tcp");
    std::string ligne;
    std::getline(table, ligne); // the heading
    std::string inode;
    while (std::getline(table, ligne)) {
        std::istringstream champs(ligne);
        std::string numero, locale, distante, etat, files, minuteur, reessais, uid, delai;
        champs >> numero >> locale >> distante >> etat >> files >> minuteur >> reessais >> uid >> delai >> inode;
        const size_t deuxPoints = locale.find(':');
        if (deuxPoints == std::string::npos || !champs)
            continue;
        if (std::stoul(locale.substr(deuxPoints + 1), nullptr, 16) == APort && inode != "0")
            break;
        inode.clear();
    }
    if (inode.empty())
        return {};
    const std::string cible = "socket:[" + inode + "]";
    DIR* processus = opendir("/proc");
    if (!processus)
        return {};
    std::string nom;
    while (dirent* p = readdir(processus)) {
        if (!std::all_of(p->d_name, p->d_name + std::strlen(p->d_name), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::string dossierFd = std::string("/proc/") + p->d_name + "/fd";
        DIR* fds = opendir(dossierFd.c_str());
        if (!fds)
            continue;
        bool trouve = false;
        while (dirent* f = readdir(fds)) {
            char lien[64] = {};
            const std::string chemin = dossierFd + "/" + f->d_name;
            const ssize_t n = readlink(chemin.c_str(), lien, sizeof lien - 1);
            if (n > 0 && cible == std::string(lien, size_t(n))) {
                trouve = true;
                break;
            }
        }
        closedir(fds);
        if (trouve) {
            char exe[4096] = {};
            const std::string lienExe = std::string("/proc/") + p->d_name + "/exe";
            const ssize_t n = readlink(lienExe.c_str(), exe, sizeof exe - 1);
            if (n > 0) {
                const std::string chemin(exe, size_t(n));
                nom = chemin.substr(chemin.find_last_of('/') + 1);
            }
            break;
        }
    }
    closedir(processus);
    return nom;
}

void LireTaillesTamponsSocket(int ASocket, int& AReception, int& AEnvoi) {
    socklen_t taille = sizeof(int);
    if (getsockopt(ASocket, SOL_SOCKET, SO_RCVBUF, &AReception, &taille) != 0)
        AReception = 0;
    taille = sizeof(int);
    if (getsockopt(ASocket, SOL_SOCKET, SO_SNDBUF, &AEnvoi, &taille) != 0)
        AEnvoi = 0;
}

void DefinirTaillesTamponsSocket(int ASocket, int AReception, int AEnvoi) {
    if (AReception > 0)
        (void)setsockopt(ASocket, SOL_SOCKET, SO_RCVBUF, &AReception, sizeof AReception);
    if (AEnvoi > 0)
        (void)setsockopt(ASocket, SOL_SOCKET, SO_SNDBUF, &AEnvoi, sizeof AEnvoi);
}

} // namespace qv::plateforme

namespace qv::plateforme {

int ParametresReseau(std::string& AHote, std::string& ADomaine) {
    char nom[256] = {};
    if (gethostname(nom, sizeof nom - 1) != 0)
        return errno;
    std::string complet = nom;
    if (complet.find('.') == std::string::npos) {
        addrinfo indices{};
        indices.ai_flags = AI_CANONNAME;
        addrinfo* r = nullptr;
        if (getaddrinfo(nom, nullptr, &indices, &r) == 0) {
            if (r && r->ai_canonname && std::string_view(r->ai_canonname).starts_with(complet + "."))
                complet = r->ai_canonname;
            freeaddrinfo(r);
        }
    }
    const size_t point = complet.find('.');
    AHote = complet.substr(0, point);
    ADomaine = point == std::string::npos ? std::string() : complet.substr(point + 1);
    return 0;
}

std::vector<std::string> AdressesIPv4DuNomDHote() {
    char nom[256] = {};
    std::vector<std::string> textes;
    if (gethostname(nom, sizeof nom - 1) != 0)
        return textes;
    std::vector<sockaddr_storage> adresses;
    std::string erreur;
    if (ResoudreNomSocket(nom, "", 0, AF_INET, SOCK_STREAM, 0, adresses, erreur) != 0)
        return textes;
    for (const sockaddr_storage& a : adresses) {
        char texte[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&a)->sin_addr, texte, sizeof texte);
        if (std::find(textes.begin(), textes.end(), texte) == textes.end())
            textes.push_back(texte);
    }
    return textes;
}

} // namespace qv::plateforme
