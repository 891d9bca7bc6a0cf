#include "web-server/sessions/CentraleNotificationsHttp.h"

#include "web-server/core/ErreursRequeteHttp.h"
#include "web-server/project/GenerationPartieProtegeeHttpEspaces.h"
#include "web-server/sessions/DispatchRequetesAjax.h"
#include "web-server/sessions/JSONUtilitaire.h"
#include "web-server/sessions/NotificationsSessionHttp.h"
#include "web-server/sessions/SessionHttp.h"

namespace qv {

using namespace plateforme;

namespace {

TNotificationsSessionHttp& NotificationsDeSession(TParametresHttpRequeteCP& AParametres) {
    TNotificationsSessionHttp* n = nullptr;
    if (!AParametres.Session() || !AParametres.Session()->ObjetsParClasse().TryGet_(n) || !n)
        EExceptionRequeteHttp::Declencher(SNotificationsSessionHttpManquant);
    return *n;
}

bool Parametre(const TParametresHttpRequeteCP& AParametres, std::string_view ANom) {
    return TJSONUtilitaire::GetBoolean(AParametres.JSONParametres(), ANom);
}

} // namespace

void TUtilitaireHttpCentraleNotificationsCP::ConstruireReponse(TParametresHttpRequeteCP& AParametres,
                                                               const TypeRemplissageNotification& ARemplir) {
    TNotificationsSessionHttp& notifications = NotificationsDeSession(AParametres);
    if (Parametre(AParametres, "estSaisie")) {
        ExecuterAction(AParametres, notifications);
        return;
    }
    TNotificationsManager* manager = notifications.GetManager();
    if (!manager)
        EExceptionRequeteHttp::Declencher(SNotificationsManagerManquant);
    TObjetJson* reponse = &AParametres.JSONReponse();
    TTableauJson* liste = TJSONUtilitaire::CreerListeElements(reponse, "liste");
    TJSONUtilitaire::SetInt64(reponse, "nbNotifs", static_cast<int64_t>(manager->GetNotificationCount()));
    const TInfoType& sections = InfoTypeDe(static_cast<const TypeSectionsIdentifiant*>(nullptr));
    for (const auto& [identifiant, section] : manager->Sections()) {
        const auto ordinal = static_cast<size_t>(identifiant);
        std::unique_ptr<TObjetJson> objet =
            TJSONUtilitaire::CreerObjet(-1, ordinal < CNombreSections ? InfosSections()[ordinal].TitleCaption : "", -1);
        TJSONUtilitaire::SetString(objet.get(), "ident", sections.Identifiant(static_cast<int64_t>(ordinal)));
        TTableauJson* notifs = TJSONUtilitaire::CreerListeElements(objet.get(), "liste");
        for (const auto& n : section.Notifications)
            ARemplir(AParametres, notifications, *n, *notifs, *objet);
        if (notifs->Nombre() > 0)
            liste->Ajouter(std::move(objet));
    }
}

void TUtilitaireHttpCentraleNotificationsCP::ExecuterAction(TParametresHttpRequeteCP& AParametres,
                                                            TNotificationsSessionHttp& ANotifications) {
    // A demonstration session shows its notifications but runs nothing.
    if (ANotifications.ModeDemo())
        return;
    std::string id;
    if (!TJSONUtilitaire::GetStringNative(AParametres.JSONParametres(), "idNotif", id))
        EExceptionRequeteHttp::Declencher(SIdNotifManquant);
    const TNotificationProps* notification = ANotifications.ChercherNotification(id);
    if (!notification)
        EExceptionRequeteHttp::Declencher(SNotificationNonTrouvee);
    // The handler may change the centre: it runs on a copy.
    if (Parametre(AParametres, "onBtnClick")) {
        if (!notification->OnBtnClick)
            EExceptionRequeteHttp::Declencher(SOnBtnClickNonTrouvee);
        auto handler = notification->OnBtnClick;
        handler();
    } else if (Parametre(AParametres, "onNotifClick")) {
        if (!notification->OnClick)
            EExceptionRequeteHttp::Declencher(SOnNotifClickNonTrouvee);
        auto handler = notification->OnClick;
        handler();
    }
    TJSONUtilitaire::SetBoolean(&AParametres.JSONReponse(), "ok", true);
}

void TUtilitaireHttpCentraleNotificationsCP::RemplirNotif(TObjetJson& AJNotif, const TNotificationProps& AProps) {
    TObjetJson* o = &AJNotif;
    TJSONUtilitaire::SetInteger(o, "type", AProps.Type);
    TJSONUtilitaire::SetInteger(o, "action", AProps.Action);
    TJSONUtilitaire::SetDateTime(o, "date", AProps.Date, true);
    TJSONUtilitaire::SetString(o, "id", AProps.Identifiant);
    TJSONUtilitaire::SetHtml(o, "titre", AProps.Titre);
    TJSONUtilitaire::SetHtml(o, "message", AProps.Message);
    TJSONUtilitaire::SetInteger(o, "compteur", AProps.FCompteur);
    TypeEnsemble<uint32_t> modalites;
    for (const TypeModaliteAffichage m : AProps.Affichage)
        modalites.Ajouter(m);
    TJSONUtilitaire::SetEnsembleNombre(o, "modalites", modalites);
    if (AProps.DateLue > 0)
        TJSONUtilitaire::SetDateTime(o, "dateLue", AProps.DateLue, true);
    if (AProps.DateExpiration > 0)
        TJSONUtilitaire::SetDateTime(o, "dateExpiration", AProps.DateExpiration, true);
    if (AProps.OnBtnClick)
        TJSONUtilitaire::SetBoolean(o, "onBtnClick", true);
    if (AProps.OnClick)
        TJSONUtilitaire::SetBoolean(o, "onNotifClick", true);
}

} // namespace qv
