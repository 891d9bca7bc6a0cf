#pragma once
// What the disconnection tests share: a subscriber of the disconnection watcher that notes whose
// identifier disappeared, and the text of a journal folder.
#include "CommunProduits/communication/GestionDeconnexions.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include <filesystem>
#include <string>
#include <vector>

namespace essai {

class TAbonneDeconnexionsNote : public qv::TImplemente<qv::TObjetInterfacable, qv::IAbonneDeconnexions> {
public:
    TAbonneDeconnexionsNote() : TImplemente(true) {}
    std::vector<qv::TGuid> Sources;
    void SurSuppressionIdentifiantImageClient(const qv::TGuid& AId, qv::TRef<qv::IInterlocuteur>) override {
        Sources.push_back(AId);
    }
};

// Every file of ADossier, one after the other.
inline std::string LireDossier(const std::string& ADossier) {
    std::string texte;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ADossier, ec))
        texte += qv::essai::LireFichier(e.path());
    return texte;
}

} // namespace essai
