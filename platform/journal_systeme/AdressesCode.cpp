#include "platform/journal_systeme/AdressesCode.h"

#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>
#include <typeinfo>
#include <unistd.h>

namespace qv::plateforme {

namespace {

struct TRecherche {
    uintptr_t Adresse = 0;
    bool Trouve = false;
    uintptr_t Base = 0;
    std::string Nom;
};

int VisiterModule(dl_phdr_info* AInfo, size_t, void* AData) {
    auto& r = *static_cast<TRecherche*>(AData);
    bool dedans = false;
    uintptr_t premier = UINTPTR_MAX;
    for (int i = 0; i < AInfo->dlpi_phnum; ++i) {
        const ElfW(Phdr)& s = AInfo->dlpi_phdr[i];
        if (s.p_type != PT_LOAD)
            continue;
        uintptr_t debut = AInfo->dlpi_addr + s.p_vaddr;
        if (debut < premier)
            premier = debut;
        if (r.Adresse >= debut && r.Adresse - debut < s.p_memsz)
            dedans = true;
    }
    if (!dedans)
        return 0;
    r.Trouve = true;
    r.Base = premier;
    r.Nom = AInfo->dlpi_name ? AInfo->dlpi_name : "";
    return 1;
}

std::string CheminProgramme() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    return n > 0 && static_cast<size_t>(n) < sizeof buf ? std::string(buf, static_cast<size_t>(n))
                                                        : std::string();
}

// The latest throws of the thread: object and place, newest at FSuivant - 1.
struct TLevees {
    static constexpr int CTaille = 16;
    const void* Objets[CTaille] = {};
    uintptr_t Adresses[CTaille] = {};
    int Suivant = 0;
};
thread_local TLevees GLevees;

} // namespace

bool ModuleDeLAdresse(uintptr_t AAdresse, std::string& ANomModule, uintptr_t& ABase) {
    TRecherche r;
    r.Adresse = AAdresse;
    ::dl_iterate_phdr(VisiterModule, &r);
    if (!r.Trouve)
        return false;
    // The program itself is listed without a name.
    if (r.Nom.empty())
        r.Nom = CheminProgramme();
    size_t p = r.Nom.rfind('/');
    ANomModule = p == std::string::npos ? r.Nom : r.Nom.substr(p + 1);
    ABase = r.Base;
    return !ANomModule.empty();
}

uintptr_t AdresseLevee(const void* AObjetLeve) noexcept {
    if (!AObjetLeve)
        return 0;
    for (int i = 1; i <= TLevees::CTaille; ++i) {
        int k = (GLevees.Suivant - i + TLevees::CTaille) % TLevees::CTaille;
        if (GLevees.Objets[k] == AObjetLeve)
            return GLevees.Adresses[k];
    }
    return 0;
}

} // namespace qv::plateforme

// The C++ run time's entry point of every throw expression, taken over to note where each
// exception is raised, then handed to the next definition (the run time's, or a sanitizer's).
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* AObjet, std::type_info* AType, void (*ADestructeur)(void*)) {
    using TCxaThrow = void (*)(void*, std::type_info*, void (*)(void*));
    static const TCxaThrow suivant = reinterpret_cast<TCxaThrow>(::dlsym(RTLD_NEXT, "__cxa_throw"));
    auto& l = qv::plateforme::GLevees;
    l.Objets[l.Suivant] = AObjet;
    // The return address less one: the call itself, inside the raising function even when the
    // call is the function's last instruction.
    l.Adresses[l.Suivant] = reinterpret_cast<uintptr_t>(__builtin_return_address(0)) - 1;
    l.Suivant = (l.Suivant + 1) % qv::plateforme::TLevees::CTaille;
    if (!suivant)
        std::abort();
    suivant(AObjet, AType, ADestructeur);
    __builtin_unreachable();
}
} // namespace __cxxabiv1
