#include "CommunProduits/base/GestionnaireRepertoire.h"

namespace qv {

std::string CheminSelonGestionnaire(IGestionnaireRepertoire* AGestionnaire, const std::string& ATexte) {
    return AGestionnaire ? AGestionnaire->GetCheminRepertoire(ATexte) : std::string();
}

} // namespace qv
