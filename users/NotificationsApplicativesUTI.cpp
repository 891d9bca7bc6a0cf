#include "users/NotificationsApplicativesUTI.h"

#include "users/BaseUtilisateurs.h"

namespace qv {

std::vector<uint32_t> TXiCibleNotificationApplicative::CiblesDeUtilisateur(uint32_t AUtilisateur) {
    return ArticlesDeUtilisateur<TypeCibleNotificationApplicative>(*this, AUtilisateur);
}

std::vector<uint32_t> TNotificationsApplicativesBaseUTI::CiblesDeUtilisateur(uint32_t ANumeroUtilisateur) {
    auto* cibles = FBase.GetXi<TXiCibleNotificationApplicative>();
    return cibles ? cibles->CiblesDeUtilisateur(ANumeroUtilisateur) : std::vector<uint32_t>{};
}

bool TNotificationsApplicativesBaseUTI::LireNotificationDeCible(uint32_t ANumeroCible,
                                                               TypeNotificationApplicativeUTI& ANotification) {
    auto* cibles = FBase.GetXi<TXiCibleNotificationApplicative>();
    auto* notifications = FBase.GetXi<TXiNotificationApplicativeCP>();
    TypeCibleNotificationApplicative cible;
    TypeNotificationApplicativeCP notification;
    if (!cibles || !notifications || ANumeroCible == 0 || !cibles->LireArticle(ANumeroCible, &cible) ||
        cible.NumeroNotificationApplicative == 0 ||
        !notifications->LireArticle(cible.NumeroNotificationApplicative, &notification))
        return false;
    ANotification.Genre = notification.GenreNotifApp;
    ANotification.Titre = FBase.EnChaineEnClair(notification.Titre);
    ANotification.Message = FBase.EnChaineEnClair(notification.Message);
    ANotification.DateCreation = notification.DateCreation;
    ANotification.DateExpiration = notification.DateExpiration;
    ANotification.Lu = cible.Lu;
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
