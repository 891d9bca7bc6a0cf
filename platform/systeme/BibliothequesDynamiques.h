#pragma once
// Loading a shared library and finding its exports by name (dlopen, dlsym, dlclose).
#include <string>

namespace qv::plateforme {

// One loaded library, unloaded on destruction. Only a path holding a "/" is loaded: a bare name
// would let the system search its library path, which is not the caller's choice to leave open.
class TBibliothequeDynamique {
public:
    TBibliothequeDynamique() = default;
    ~TBibliothequeDynamique() { Decharger(); }
    TBibliothequeDynamique(const TBibliothequeDynamique&) = delete;
    TBibliothequeDynamique& operator=(const TBibliothequeDynamique&) = delete;
    TBibliothequeDynamique(TBibliothequeDynamique&& AAutre) noexcept;
    TBibliothequeDynamique& operator=(TBibliothequeDynamique&& AAutre) noexcept;

    // Unloads the previous library first. False, with Erreur() telling why, when the file cannot be
    // loaded or the path has no "/".
    bool Charger(const std::string& AChemin);
    // The address of the export, null when absent or when nothing is loaded.
    void* Symbole(const char* ANom) const noexcept;
    void Decharger() noexcept;
    bool EstChargee() const noexcept { return FPoignee != nullptr; }
    const std::string& Erreur() const noexcept { return FErreur; }

private:
    void* FPoignee = nullptr;
    std::string FErreur;
};

} // namespace qv::plateforme
