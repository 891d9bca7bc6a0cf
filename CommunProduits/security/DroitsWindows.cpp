#include "CommunProduits/security/DroitsWindows.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/RestrictionsApiWindows.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <vector>

namespace qv {

namespace {

constexpr uint32_t CLecture = 4, CEcriture = 2;
constexpr unsigned long CErreurDescripteurInvalide = 1338; // ERROR_INVALID_SECURITY_DESCR

[[noreturn]] void Refuser(const char* ATexte) {
    throw Exception(Formater(SDescripteurSecuriteImpossible, {CErreurDescripteurInvalide, ATexte}));
}

uint32_t Droits(std::string_view ATexte) {
    if (ATexte.size() > 2 && ATexte[0] == '0' && (ATexte[1] == 'x' || ATexte[1] == 'X')) {
        if (ATexte.size() > 10)
            Refuser("masque d'accès invalide");
        uint32_t masque = 0;
        for (char c : ATexte.substr(2)) {
            const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (v < 0)
                Refuser("masque d'accès invalide");
            masque = masque << 4 | static_cast<uint32_t>(v);
        }
        uint32_t r = 0;
        // GENERIC_ALL, GENERIC_READ, GENERIC_WRITE; FILE_READ_DATA, FILE_WRITE_DATA.
        if (masque & 0x10000000)
            r |= CLecture | CEcriture;
        if (masque & 0x80000001)
            r |= CLecture;
        if (masque & 0x40000002)
            r |= CEcriture;
        return r;
    }
    if (ATexte.size() % 2)
        Refuser("droits invalides");
    uint32_t r = 0;
    for (size_t i = 0; i < ATexte.size(); i += 2) {
        const std::string_view d = ATexte.substr(i, 2);
        if (d == "GA" || d == "FA")
            r |= CLecture | CEcriture;
        else if (d == "GR" || d == "FR")
            r |= CLecture;
        else if (d == "GW" || d == "FW")
            r |= CEcriture;
        else if (d == "GX" || d == "FX" || d == "RC" || d == "SD" || d == "WD" || d == "WO" || d == "RP" ||
                 d == "WP" || d == "CC" || d == "DC" || d == "LC" || d == "SW" || d == "LO" || d == "DT" || d == "CR")
            continue;
        else
            Refuser("droits invalides");
    }
    return r;
}

} // namespace

TDroitsWindows::TDroitsWindows(std::string_view ASddl, bool AHeritable) : FSddl(ASddl) {
    FAttributs.Heritable = AHeritable;
    if (ASddl == "D:NO_ACCESS_CONTROL") {
        FAttributs.Mode = 0666;
        return;
    }
    uint32_t autres = 0, refusAutres = 0;
    bool dacl = false;
    size_t i = 0;
    while (i < ASddl.size()) {
        if (i + 2 > ASddl.size() || ASddl[i + 1] != ':')
            Refuser("partie inconnue");
        const char partie = ASddl[i];
        i += 2;
        if (partie == 'O' || partie == 'G') {
            // A SID: up to the next part.
            while (i < ASddl.size() && !(i + 1 < ASddl.size() && ASddl[i + 1] == ':' &&
                                         (ASddl[i] == 'D' || ASddl[i] == 'S' || ASddl[i] == 'G')))
                ++i;
            continue;
        }
        if (partie != 'D' && partie != 'S')
            Refuser("partie inconnue");
        if (partie == 'D')
            dacl = true;
        // Flags, then the entries.
        while (i < ASddl.size() && ASddl[i] != '(' && ASddl[i] != ':')
            ++i;
        while (i < ASddl.size() && ASddl[i] == '(') {
            const size_t fin = ASddl.find(')', i);
            if (fin == std::string_view::npos)
                Refuser("entrée non fermée");
            std::vector<std::string_view> champs;
            size_t debut = i + 1;
            for (;;) {
                const size_t p = ASddl.find(';', debut);
                if (p == std::string_view::npos || p > fin) {
                    champs.push_back(ASddl.substr(debut, fin - debut));
                    break;
                }
                champs.push_back(ASddl.substr(debut, p - debut));
                debut = p + 1;
            }
            if (champs.size() != 6)
                Refuser("entrée invalide");
            i = fin + 1;
            if (partie != 'D')
                continue;
            const std::string_view type = champs[0], sid = champs[5];
            if (type != "A" && type != "D" && type != "OA" && type != "OD")
                Refuser("type d'entrée invalide");
            const uint32_t droits = Droits(champs[2]);
            const bool pourTous = sid == "WD" || sid == "AU" || sid == "BU" || sid == "IU";
            if (!pourTous)
                continue;
            if (type[type.size() - 1] == 'A')
                autres |= droits;
            else
                refusAutres |= droits;
        }
        if (i < ASddl.size() && ASddl[i] != 'S' && ASddl[i] != 'D' && ASddl[i] != 'O' && ASddl[i] != 'G')
            Refuser("texte après les entrées");
    }
    if (!dacl)
        Refuser("liste d'accès absente");
    autres &= ~refusAutres;
    FAttributs.Mode = 0600 | autres << 3 | autres;
}

bool TDroitsWindows::AccesAutorise(uint32_t AUid, bool AEcriture) {
    if (AUid == 0 || AUid == ::geteuid())
        return true;
    return (FAttributs.Mode & (AEcriture ? 02 : 04)) != 0;
}

TRef<IDroitsWindows> CreerDroitsWindows(std::string_view ASddl, bool AHeritable) {
    return Creer<TDroitsWindows>(ASddl, AHeritable);
}

std::string MessageControleurDomaineLectureSeule() {
    return {};
}

void TypeInfoOS::Remplir() {
    utsname u{};
    if (::uname(&u) != 0)
        return;
    Version = std::string(u.sysname) + " " + u.release;
    ServicePack = std::string(u.version).substr(0, 128);
    ProductType = u.sysname;
    const std::string machine = u.machine;
    ProcesseurArchitecture = machine == "x86_64"                      ? "PROCESSOR_ARCHITECTURE_AMD64"
                             : machine == "aarch64"                   ? "PROCESSOR_ARCHITECTURE_ARM64"
                             : machine == "i686" || machine == "i386" ? "PROCESSOR_ARCHITECTURE_INTEL"
                                                                      : machine;
    InformationsComplementaires = RestrictionsApiWindows().InformationsComplementairesUserAgent;
}

std::string TypeInfoOS::EnChaine() const {
    std::string r = "Version=" + Version + ";ServicePack=" + ServicePack + ";Type=" + ProductType +
                    ";ArchitectureProcesseur=" + ProcesseurArchitecture;
    if (!InformationsComplementaires.empty())
        r += ";RestrictionsApiWindows=" + InformationsComplementaires;
    return r;
}

const TypeInfoOS& InfoOS() {
    static const TypeInfoOS info = [] {
        TypeInfoOS i;
        i.Remplir();
        return i;
    }();
    return info;
}

std::string InfoOSEnChaine() {
    return InfoOS().EnChaine();
}

} // namespace qv
