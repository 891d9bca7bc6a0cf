#include "platform/systeme/BibliothequesDynamiques.h"

#include <dlfcn.h>

#include <utility>

namespace qv::plateforme {

TBibliothequeDynamique::TBibliothequeDynamique(TBibliothequeDynamique&& AAutre) noexcept
    : FPoignee(std::exchange(AAutre.FPoignee, nullptr)), FErreur(std::move(AAutre.FErreur)) {}

TBibliothequeDynamique& TBibliothequeDynamique::operator=(TBibliothequeDynamique&& AAutre) noexcept {
    if (this != &AAutre) {
        Decharger();
        FPoignee = std::exchange(AAutre.FPoignee, nullptr);
        FErreur = std::move(AAutre.FErreur);
    }
    return *this;
}

bool TBibliothequeDynamique::Charger(const std::string& AChemin) {
    Decharger();
    FErreur.clear();
    if (AChemin.find('/') == std::string::npos) {
        FErreur = "chemin sans dossier refusé : " + AChemin;
        return false;
    }
    // RTLD_LOCAL: the exports of one plug-in never resolve the symbols of another.
    FPoignee = dlopen(AChemin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FPoignee) {
        const char* e = dlerror();
        FErreur = e ? e : AChemin;
        return false;
    }
    return true;
}

void* TBibliothequeDynamique::Symbole(const char* ANom) const noexcept {
    return FPoignee && ANom ? dlsym(FPoignee, ANom) : nullptr;
}

void TBibliothequeDynamique::Decharger() noexcept {
    if (FPoignee) {
        dlclose(FPoignee);
        FPoignee = nullptr;
    }
}

} // namespace qv::plateforme
