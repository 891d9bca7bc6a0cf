#include "CommunProduits/base/Associations.h"

namespace qv {

void TAssociationCardinalDomaine::AjouterDomaine(uint32_t ACle, TypeDomaine ADomaine) {
    SetValue(ACle, GetValue(ACle) + ADomaine);
}

int32_t TAssociationCardinalDomaine::EnleverDomaine(TypeDomaine ADomaine) {
    // No value order here: the sets change in their slots.
    TAssoc* a = FAssocs.DonneesPrivees(FNbAssocs);
    for (int32_t i = 0; i < FNbAssocsIndexees; ++i) {
        TAssoc& assoc = a[FIndexParCle[i]];
        assoc.Valeur.EnleverDomaine(ADomaine);
        if (assoc.Valeur.EstVide())
            DiffererSuppression(assoc.Cle, TypeDomaine());
    }
    return AppliquerSuppressions();
}

void TAssociationCardinalDomaine::DiffererSuppression(uint32_t ACle, TypeDomaine AValeur) {
    if (FNbDifferes == static_cast<int32_t>(FDifferes.size()))
        FDifferes.resize(FDifferes.size() + CPas);
    FDifferes[static_cast<size_t>(FNbDifferes)] = {ACle, AValeur};
    ++FNbDifferes;
}

int32_t TAssociationCardinalDomaine::AppliquerSuppressions() {
    int32_t n = 0;
    for (int32_t i = 0; i < FNbDifferes; ++i) {
        const TAssoc d = FDifferes[static_cast<size_t>(i)];
        if (d.Valeur.EstVide()) {
            n += SupprimerCle(d.Cle);
        } else if (int32_t pos; ChercherCleValeur(d.Cle, d.Valeur, pos)) {
            Retirer(pos);
            ++n;
        }
    }
    FNbDifferes = 0;
    return n;
}

std::vector<TypeCardinalDomaine> TAssociationCardinalDomaine::EnTableau() const {
    std::vector<TypeCardinalDomaine> r;
    r.reserve(static_cast<size_t>(FNbAssocsIndexees));
    for (int32_t i = 0; i < FNbAssocsIndexees; ++i) {
        const TAssoc& a = AssocParCle(i);
        r.emplace_back(a.Cle, a.Valeur);
    }
    return r;
}

void TAssociationCardinalDomaine::Vider() {
    TAssociationBase::Vider();
    FDifferes.clear();
    FNbDifferes = 0;
}

} // namespace qv
