#include "users/NotificationsApplicativesUTI.h"

#include "users/BaseUtilisateurs.h"
#include "users/ServiceSecurisationCompteBU.h"

namespace qv {

std::vector<uint32_t> TNotificationsApplicativesBaseUTI::CiblesDeUtilisateur(uint32_t ANumeroUtilisateur) {
    auto* cibles = FBase.CiblesNotificationsApplicatives();
    return cibles ? cibles->CiblesDeUtilisateur(ANumeroUtilisateur) : std::vector<uint32_t>{};
}

bool TNotificationsApplicativesBaseUTI::LireNotificationDeCible(uint32_t ANumeroCible,
                                                               TypeNotificationApplicativeUTI& ANotification) {
    TypeNotificationApplicativeUtilisateur n;
    if (ANumeroCible == 0 || !FBase.CiblesNotificationsApplicatives() || !FBase.LireNotificationApplicative(ANumeroCible, n))
        return false;
    ANotification.Genre = n.GenreNotifApp;
    ANotification.Titre = std::move(n.Titre);
    ANotification.Message = std::move(n.Message);
    ANotification.DateCreation = n.DateCreation;
    ANotification.DateExpiration = n.DateExpiration;
    ANotification.Lu = n.Lu;
    return true;
}

bool TNotificationsApplicativesBaseUTI::MarquerCiblesLues(const std::vector<uint32_t>& ANumerosCibles) {
    TRef<IServiceNotificationApplicativeAsync> service;
    if (!FBase.TryGetService(service) || !service)
        return false;
    service->MarquerLuTableauCible(ANumerosCibles, true, OOT_ContinuerSiErreur);
    return true;
}

} // namespace qv
