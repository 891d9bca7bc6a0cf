#include "web-server/sessions/NotificationsApplicativesUTI.h"

#include "CommunProduits/data/BaseXi.h"

#include <algorithm>

namespace qv {

std::shared_ptr<void> TSourceNotificationsApplicativesUTI::Abonner(TSurCiblesModifiees AHandler) {
    std::erase_if(FAbonnes, [](const auto& AAbonne) { return AAbonne.expired(); });
    auto abonne = std::make_shared<TSurCiblesModifiees>(std::move(AHandler));
    FAbonnes.push_back(abonne);
    return abonne;
}

void TSourceNotificationsApplicativesUTI::SignalerCiblesModifiees(const std::vector<TypeNotificationCibleAppliUTI>& ATab,
                                                                  bool ASuppressionCible) {
    // A handler may subscribe or unsubscribe: the list is walked on a copy.
    const std::vector<std::weak_ptr<TSurCiblesModifiees>> abonnes = FAbonnes;
    for (const auto& a : abonnes)
        if (std::shared_ptr<TSurCiblesModifiees> h = a.lock(); h && *h)
            (*h)(ATab, ASuppressionCible);
}

TSourceNotificationsApplicativesUTI* TSourceNotificationsApplicativesUTI::DeBase(const TBaseXi* ABase) {
    return ABase ? ABase->GetObjet<TSourceNotificationsApplicativesUTI>() : nullptr;
}

} // namespace qv
