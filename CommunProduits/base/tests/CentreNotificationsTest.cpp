// The notification centre: sections, update by identifier, expiry, sources; and its HTML helpers.
#include "CommunProduits/base/CentreNotifications.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

std::unique_ptr<TNotificationProps> Notif(const std::string& AId, TypeSourceGeneration ASource,
                                          TDateTime AExpiration = 0) {
    auto p = TNotificationProps::CreateUnique(100, AId, "t", "m", nullptr, abnLu, {affZone}, ASource);
    p->DateExpiration = AExpiration;
    return p;
}

} // namespace

TEST(CentreNotifications, TexteHtml) {
    EXPECT_EQ(EchapperHTML(R"(a<b>&"c")"), "a&lt;b&gt;&amp;&quot;c&quot;");
    EXPECT_EQ(TexteEnHtml("un\r\ndeux\ntrois\r<x>"), "un<br>deux<br>trois<br>&lt;x&gt;");
    std::string html;
    EXPECT_TRUE(ExtraireMarqueTexteHtml(MarquerTexteHtml("<b>g</b>"), html));
    EXPECT_EQ(html, "<b>g</b>");
    EXPECT_FALSE(ExtraireMarqueTexteHtml("<b>g</b>", html));
    EXPECT_EQ(html, "<b>g</b>");
}

TEST(CentreNotifications, SectionsMisesAJourExpirationEtSources) {
    auto m = TNotificationsManager::CreateManager([] { return 200.0; });
    EXPECT_TRUE(m->AddOrUpdateNotification(TypeSectionsIdentifiant::secSecurite, Notif("a", sceBaseProduit)));
    EXPECT_TRUE(m->AddOrUpdateNotification(TypeSectionsIdentifiant::secSecurite, Notif("a", sceBaseProduit)));
    EXPECT_TRUE(m->AddOrUpdateNotification(TypeSectionsIdentifiant::secMessagerie, Notif("b", sceBaseUTI, 300)));
    EXPECT_FALSE(m->AddOrUpdateNotification(TypeSectionsIdentifiant::secMessagerie, Notif("c", sceBaseUTI, 150))); // expired
    EXPECT_EQ(m->GetNotificationCount(), 2u);
    EXPECT_EQ(m->Sections().at(TypeSectionsIdentifiant::secSecurite).Notifications.front()->FCompteur, 2);
    m->EffacerSources({sceBaseUTI});
    EXPECT_EQ(m->GetNotificationCount(), 1u);
    EXPECT_FALSE(m->DeleteNotification(TypeSectionsIdentifiant::secSecurite, "x"));
    EXPECT_FALSE(m->DeleteNotification(TypeSectionsIdentifiant::secAutres, "a"));
    m->AddOrUpdateNotification(TypeSectionsIdentifiant::secSecurite, Notif("d", sceBaseUTI));
    EXPECT_TRUE(m->DeleteNotification(TypeSectionsIdentifiant::secSecurite, "DELETE_ALL"));
    EXPECT_EQ(m->GetNotificationCount(), 0u);
}
