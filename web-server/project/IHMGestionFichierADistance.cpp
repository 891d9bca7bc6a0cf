#include "web-server/project/IHMGestionFichierADistance.h"

#include "CommunProduits/data/DefinitionsBlocs.h"

namespace qv {

TRef<IProgression> TIHMGestionFichierADistance::CreerProgression(const std::string& AValeur,
                                                                 TQVPatienceOptions AOption) {
    if (!FabriqueProgression)
        return nullptr;
    TRef<IProgression> r = FabriqueProgression->CreerProgression(AOption, AValeur);
    if (r)
        r->Afficher();
    return r;
}

void TIHMGestionFichierADistance::AfficherErreur(const std::string& AMessage, const std::string& ATitre) {
    throw EExceptionGestionFichierADistance(AMessage, ATitre);
}

bool TIHMGestionFichierADistance::ChoisirFichierALire(std::string& AFichier) {
    AFichier.clear();
    return true;
}

bool TIHMGestionFichierADistance::ChoisirFichierAEnregistrer(std::string& AFichier) {
    AFichier.clear();
    return true;
}

} // namespace qv
