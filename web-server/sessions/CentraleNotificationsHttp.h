#pragma once
// The notification centre of a web space's page: the list of the session's notifications by display
// section, each notification filled by the space, and the click on a notification or on its button.
// Main thread only.
//
//   TUtilitaireHttpCentraleNotificationsCP centrale(journal);
//   centrale.ConstruireReponse(parametres, [](auto&, auto&, const TNotificationProps& n, TTableauJson& l, auto&) {
//       auto o = std::make_unique<TObjetJson>();
//       TUtilitaireHttpCentraleNotificationsCP::RemplirNotif(*o, n);
//       l.Ajouter(std::move(o));
//   });
#include "CommunProduits/base/CentreNotifications.h"
#include "CommunProduits/base/Journaux.h"

#include "platform/json/Json.h"

#include <functional>

namespace qv {

class TParametresHttpRequeteCP;
class TNotificationsSessionHttp;

inline constexpr const char* SNotificationsSessionHttpManquant = "NotificationsSessionHttp manquant";
inline constexpr const char* SNotificationsManagerManquant = "LNotificationsManager manquant";
inline constexpr const char* SIdNotifManquant = "idNotif manquant";
inline constexpr const char* SNotificationNonTrouvee = "Notification non trouvée";
inline constexpr const char* SOnBtnClickNonTrouvee = "FOnBtnClick non trouvée";
inline constexpr const char* SOnNotifClickNonTrouvee = "FOnNotifClick non trouvée";

class TUtilitaireHttpCentraleNotificationsCP {
public:
    // Called once per notification of a section, in the section's order; adds it (or not) to
    // the section's list.
    using TypeRemplissageNotification =
        std::function<void(TParametresHttpRequeteCP& AParametres, TNotificationsSessionHttp& ANotifications,
                           const TNotificationProps& ANotification, plateforme::TTableauJson& AListe,
                           plateforme::TObjetJson& ASection)>;

    explicit TUtilitaireHttpCentraleNotificationsCP(TRef<ICustomJournal> AJournalExceptionHttp)
        : FJournalExceptionHttp(std::move(AJournalExceptionHttp)) {}

    // With "estSaisie" the click of the parameters; otherwise "liste" (the sections that keep a
    // notification, each {"L", "ident", "liste"}) and "nbNotifs". EExceptionRequeteHttp when the
    // session has no notifications or no centre, and for a click that names nothing to run.
    void ConstruireReponse(TParametresHttpRequeteCP& AParametres, const TypeRemplissageNotification& ARemplir);
    // The members of one notification, its handlers as flags.
    static void RemplirNotif(plateforme::TObjetJson& AJNotif, const TNotificationProps& AProps);
    const TRef<ICustomJournal>& JournalExceptionHttp() const noexcept { return FJournalExceptionHttp; }

private:
    void ExecuterAction(TParametresHttpRequeteCP& AParametres, TNotificationsSessionHttp& ANotifications);

    TRef<ICustomJournal> FJournalExceptionHttp;
};

} // namespace qv
