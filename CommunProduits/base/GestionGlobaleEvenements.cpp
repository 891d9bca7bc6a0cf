#include "CommunProduits/base/GestionGlobaleEvenements.h"

#include <algorithm>

namespace qv::detail {

bool TInvocateurMultipleBase::AbonnerBase(const TypePtrMethode& AAbonne, bool AEnPremier) {
    if (std::find(FAbonnes.begin(), FAbonnes.end(), AAbonne) != FAbonnes.end())
        return false;
    FAbonnes.insert(AEnPremier ? FAbonnes.begin() : FAbonnes.end(), AAbonne);
    return true;
}

bool TInvocateurMultipleBase::DesabonnerBase(const TypePtrMethode& AAbonne) {
    auto it = std::find(FAbonnes.begin(), FAbonnes.end(), AAbonne);
    if (it == FAbonnes.end())
        return false;
    FAbonnes.erase(it);
    return true;
}

void TInvocateurMultipleBase::InvoquerBase() {
    TRef<IInterface> garde(CommeInterface()); // a subscriber may drop the last other reference
    std::shared_ptr<std::exception_ptr> exception;
    if (FGestionException == geiAbandonner)
        exception = std::make_shared<std::exception_ptr>();
    for (const auto& a : FAbonnes)
        FFile.push_back({a, exception});
    while (!FFile.empty()) {
        TInvocation inv = std::move(FFile.front());
        FFile.pop_front();
        if (inv.Exception && *inv.Exception)
            continue; // this raise was abandoned
        try {
            inv.Abonne();
        } catch (const Exception&) {
            if (inv.Exception)
                *inv.Exception = std::current_exception();
        }
    }
    if (exception && *exception)
        std::rethrow_exception(*exception);
}

} // namespace qv::detail
