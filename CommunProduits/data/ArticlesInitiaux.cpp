#include "CommunProduits/data/ArticlesInitiaux.h"

namespace qv {

void ExecuterGestionnaireArticlesInitiaux(IGestionnaireArticlesInitiaux& AGestionnaire, bool AContenuRecu,
                                          int32_t ANombreArticlesAvant) noexcept {
    try {
        AGestionnaire.PreparerArticlesInitiaux(AContenuRecu);
        AGestionnaire.CreerArticlesObligatoires(AContenuRecu);
        if (!AContenuRecu)
            AGestionnaire.CreerArticlesParDefaut(ANombreArticlesAvant);
    } catch (...) {
    }
}

} // namespace qv
