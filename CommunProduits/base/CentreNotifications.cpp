#include "CommunProduits/base/CentreNotifications.h"

#include "CommunProduits/base/Chaines.h"

#include <algorithm>

namespace qv {

namespace {
constexpr std::string_view CSuffixeMarque = "[0]";
}

std::string EchapperHTML(std::string_view ATexte) {
    return EchapperTexteXml(ATexte, true);
}

std::string TexteEnHtml(std::string_view ATexte) {
    const std::string echappe = EchapperHTML(ATexte);
    std::string r;
    r.reserve(echappe.size());
    for (size_t i = 0; i < echappe.size(); ++i) {
        if (echappe[i] == '\r' || echappe[i] == '\n') {
            if (echappe[i] == '\r' && i + 1 < echappe.size() && echappe[i + 1] == '\n')
                ++i;
            r += "<br>";
        } else
            r += echappe[i];
    }
    return r;
}

std::string MarquerTexteHtml(std::string_view ATexte) {
    return std::string(CMarqueTexteHtml) + std::string(CSuffixeMarque) + std::string(ATexte);
}

bool ExtraireMarqueTexteHtml(std::string_view ATexte, std::string& AHtml) {
    const std::string_view marque = CMarqueTexteHtml;
    if (ATexte.substr(0, marque.size()) != marque) {
        AHtml = std::string(ATexte);
        return false;
    }
    ATexte.remove_prefix(marque.size());
    if (ATexte.substr(0, CSuffixeMarque.size()) == CSuffixeMarque)
        ATexte.remove_prefix(CSuffixeMarque.size());
    AHtml = std::string(ATexte);
    return true;
}

std::unique_ptr<TNotificationProps>
TNotificationProps::CreateUnique(TDateTime ADate, std::string AIdentifiant, std::string ATitle,
                                 std::string ACaption, std::function<void()> AOnBtnClick,
                                 TypeActionBoutonNotif AAction, TypeModalitesAffichage AAffichage,
                                 TypeSourceGeneration ASourceGeneration) {
    auto p = std::make_unique<TNotificationProps>();
    p->Date = ADate;
    p->Identifiant = std::move(AIdentifiant);
    p->Titre = std::move(ATitle);
    p->Message = std::move(ACaption);
    p->OnBtnClick = std::move(AOnBtnClick);
    p->Action = AAction;
    p->Affichage = std::move(AAffichage);
    p->Source = ASourceGeneration;
    return p;
}

std::unique_ptr<TNotificationsManager>
TNotificationsManager::CreateManager(std::function<TDateTime()> AMaintenant) {
    return std::unique_ptr<TNotificationsManager>(new TNotificationsManager(std::move(AMaintenant)));
}

bool TNotificationsManager::AddOrUpdateNotification(TypeSectionsIdentifiant ASection,
                                                    std::unique_ptr<TNotificationProps> AProps) {
    if (!AProps || (AProps->DateExpiration != 0 && FMaintenant && AProps->DateExpiration < FMaintenant()))
        return false;
    TSection& section = FSections.try_emplace(ASection, TSection{ASection, {}}).first->second;
    auto it = std::find_if(section.Notifications.begin(), section.Notifications.end(),
                           [&](const auto& n) { return n->Identifiant == AProps->Identifiant; });
    if (it != section.Notifications.end()) {
        AProps->FCompteur = (*it)->FCompteur + 1;
        *it = std::move(AProps);
    } else {
        AProps->FCompteur = 1;
        section.Notifications.push_back(std::move(AProps));
    }
    return true;
}

bool TNotificationsManager::DeleteNotification(TypeSectionsIdentifiant ASection,
                                               std::string_view AIdentifiant) {
    auto s = FSections.find(ASection);
    if (s == FSections.end())
        return false;
    auto& n = s->second.Notifications;
    const size_t avant = n.size();
    if (AIdentifiant == "DELETE_ALL")
        n.clear();
    else
        std::erase_if(n, [&](const auto& p) { return p->Identifiant == AIdentifiant; });
    return n.size() != avant;
}

void TNotificationsManager::EffacerSources(const TypeSourcesGeneration& ASources) {
    for (auto& [id, section] : FSections)
        std::erase_if(section.Notifications, [&](const auto& p) { return ASources.count(p->Source) > 0; });
}

size_t TNotificationsManager::GetNotificationCount() const {
    size_t n = 0;
    for (const auto& [id, section] : FSections)
        n += section.Notifications.size();
    return n;
}

} // namespace qv
