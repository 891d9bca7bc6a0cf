#include "CommunProduits/base/LigneDeCommande.h"

#include "platform/processus/Processus.h"

#include <mutex>
#include <optional>

namespace qv {

namespace {

// Start-up code of several threads may read the command line (the service wrapper's own thread
// among them).
struct TEtatLigneDeCommande {
    std::mutex Verrou;
    std::optional<std::vector<std::string>> Arguments;
    int NombreUtilisables = -1;
};

TEtatLigneDeCommande& Etat() {
    static TEtatLigneDeCommande e;
    return e;
}

const std::vector<std::string>& Arguments(TEtatLigneDeCommande& e) {
    if (!e.Arguments)
        e.Arguments = plateforme::ArgumentsProcessus();
    return *e.Arguments;
}

int CompterUtilisables(TEtatLigneDeCommande& e) {
    if (e.NombreUtilisables > 0)
        return e.NombreUtilisables;
    const auto& args = Arguments(e);
    int n = 0;
    for (size_t i = 1; i < args.size() && args[i] != "--"; ++i)
        ++n;
    e.NombreUtilisables = n;
    return n;
}

} // namespace

int TLigneDeCommande::ParamCount() {
    auto& e = Etat();
    std::lock_guard l(e.Verrou);
    return CompterUtilisables(e);
}

std::string TLigneDeCommande::ParamStr(int AIndex) {
    auto& e = Etat();
    std::lock_guard l(e.Verrou);
    if (AIndex < 0 || AIndex > CompterUtilisables(e))
        return {};
    const auto& args = Arguments(e);
    return static_cast<size_t>(AIndex) < args.size() ? args[static_cast<size_t>(AIndex)] : std::string();
}

bool TLigneDeCommande::IemeParametreEst(int AIndex, std::string_view ACommutateur) {
    std::string p = ParamStr(AIndex);
    return p.size() == ACommutateur.size() + 1 && p[0] == '-' &&
           std::string_view(p).substr(1) == ACommutateur;
}

bool TLigneDeCommande::ParametrePresent(std::string_view ACommutateur) {
    for (int i = 0, n = ParamCount(); i <= n; ++i)
        if (IemeParametreEst(i, ACommutateur))
            return true;
    return false;
}

bool TLigneDeCommande::ValeurParam(std::string_view ACommutateur, std::string& AValeur) {
    for (int i = 0, n = ParamCount(); i <= n; ++i)
        if (IemeParametreEst(i, ACommutateur)) {
            AValeur = ParamStr(i + 1);
            return !ParametreEstUneOption(AValeur);
        }
    return false;
}

bool TLigneDeCommande::ParametreEstUneOption(std::string_view AParam) {
    return !AParam.empty() && AParam[0] == '-';
}

std::vector<std::string> TLigneDeCommande::TousLesArguments() {
    auto& e = Etat();
    std::lock_guard l(e.Verrou);
    return Arguments(e);
}

void TLigneDeCommande::DefinirArguments(std::vector<std::string> AArguments) {
    auto& e = Etat();
    std::lock_guard l(e.Verrou);
    e.Arguments = std::move(AArguments);
    e.NombreUtilisables = -1;
}

} // namespace qv
