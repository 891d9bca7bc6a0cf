#pragma once
// A subscriber to the re-establishment mode that notes what it is told, as text.
#include "CommunProduits/communication/RetablissementConnexion.h"

#include <string>
#include <vector>

namespace essai {

class TAbonneRetablissementNote : public qv::TAbonneGestionRetablissementConnexion {
public:
    using TAbonneGestionRetablissementConnexion::TAbonneGestionRetablissementConnexion;
    std::vector<std::string> Evenements;
    void SurEntreeModeRetablissementConnexion(qv::TRef<qv::IInfosRetablissementConnexion>,
                                              int32_t ANbMaxSecondes) override {
        Evenements.push_back("entree " + std::to_string(ANbMaxSecondes));
    }
    void SurSortieModeRetablissementConnexion(qv::TypeRaisonSortieModeRetablissementConnexion ARaison,
                                              qv::TRef<qv::IInfosRetablissementConnexion>) override {
        Evenements.push_back("sortie " + std::to_string(ARaison));
    }
};

} // namespace essai
