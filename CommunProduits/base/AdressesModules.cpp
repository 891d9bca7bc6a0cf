#include "CommunProduits/base/AdressesModules.h"

#include "platform/journal_systeme/AdressesCode.h"

#include <cstdio>
#include <exception>

namespace qv {

std::string AdresseEnHexa(uintptr_t AAdresse) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(AAdresse));
    return buf;
}

std::string AdresseDansModule(uintptr_t AAdresse, bool AHexaSiInconnue) {
    std::string module;
    uintptr_t base = 0;
    if (plateforme::ModuleDeLAdresse(AAdresse, module, base)) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "+%llX", static_cast<unsigned long long>(AAdresse - base));
        return module + buf;
    }
    return AHexaSiInconnue ? AdresseEnHexa(AAdresse) : std::string();
}

std::string AdresseException() {
    uintptr_t adresse = 0;
    // Rethrowing the exception being handled reaches the thrown object itself, the key under
    // which its place was noted; a rethrow notes nothing new.
    if (std::current_exception()) {
        try {
            throw;
        } catch (const std::exception& e) {
            adresse = plateforme::AdresseLevee(dynamic_cast<const void*>(&e));
        } catch (...) {
        }
    }
    return AdresseDansModule(adresse, true);
}

} // namespace qv
