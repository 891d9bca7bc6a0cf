// Session notifications: signal deadlines, the server-update announce, the notification centre of
// the session, and a long poll over loopback that a notification answers.
#include "web-server/sessions/NotificationsSessionHttp.h"

#include "web-server/sessions/tests/BouclageSessionsEssai.h"

#include <gtest/gtest.h>

#include <future>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

constexpr double CSeconde = 1.0 / 86400;

std::string Texte(const TObjetJson& AObjet) {
    std::string s;
    EcrireJson(AObjet, s);
    return s;
}

class NotificationsSession : public ::testing::Test {
protected:
    void SetUp() override {
        Parametres.Horloge = Horloge.Horloge();
        Session = CreerObjet<TSessionBouclageEssai>(5u, uint8_t{1}, emeh_Normal, uint16_t{0},
                                                    TRef<IListeJournauxHttp>(), &Extensions, Parametres);
        Notifs = &TNotificationsSessionHttp::DeSession(*Session);
    }
    void TearDown() override { Session->Liberer(); }
    void Authentifier() {
        Session->SetNumeroUtilisateur(3);
        Session->AuthentifierSession();
    }
    std::string Reponse() {
        TObjetJson o;
        Notifs->AjouterSignalementsReponse(o);
        return Texte(o);
    }
    TDateTime Maintenant() {
        // The local date-time the object reads.
        const int64_t instant = Parametres.Horloge.Instant();
        const std::time_t s = static_cast<std::time_t>(instant / 1000);
        std::tm local{};
        localtime_r(&s, &local);
        return 25569.0 + static_cast<double>(instant + int64_t{local.tm_gmtoff} * 1000) / 86400000.0;
    }

    THorlogeEssai Horloge;
    TParametresSessionsHttp Parametres;
    TDictionnaireExtensions Extensions;
    TSessionBouclageEssai* Session = nullptr;
    TNotificationsSessionHttp* Notifs = nullptr;
};

} // namespace

TEST(SectionsNotifications, SectionSelonLeGenre) {
    struct Cas {
        uint8_t Genre;
        TypeSectionsIdentifiant Section;
    };
    for (const Cas& c : std::initializer_list<Cas>{{5, TypeSectionsIdentifiant::secSecurite},
                                                   {33, TypeSectionsIdentifiant::secSecurite},
                                                   {2, TypeSectionsIdentifiant::secAdministration},
                                                   {14, TypeSectionsIdentifiant::secAdministration},
                                                   {1, TypeSectionsIdentifiant::secMessagerie},
                                                   {30, TypeSectionsIdentifiant::secMessagerie},
                                                   {24, TypeSectionsIdentifiant::secPeriscolaire},
                                                   {20, TypeSectionsIdentifiant::secPartenaires},
                                                   {31, TypeSectionsIdentifiant::secSignature},
                                                   {25, TypeSectionsIdentifiant::secAutres},
                                                   {34, TypeSectionsIdentifiant::secAutres},
                                                   {200, TypeSectionsIdentifiant::secAutres},
                                                   {0, TypeSectionsIdentifiant::secMesInformations},
                                                   {28, TypeSectionsIdentifiant::secMesInformations},
                                                   {12, TypeSectionsIdentifiant::secMesInformations}}) {
        SCOPED_TRACE(int{c.Genre});
        EXPECT_EQ(SectionDeGenreNotification(c.Genre), c.Section);
    }
}

TEST_F(NotificationsSession, EcheanceLaPlusProcheEtEffaceeParLaReponse) {
    EXPECT_FALSE(Notifs->EstSignalementDu());
    Notifs->ProgrammerSignalement(0);
    const int64_t dans500 = Notifs->EcheanceSignalement();
    Notifs->ProgrammerSignalement(1);
    EXPECT_EQ(Notifs->EcheanceSignalement(), dans500 - 300);
    Horloge.Avancer(199);
    EXPECT_FALSE(Notifs->EstSignalementDu());
    Horloge.Avancer(1);
    EXPECT_TRUE(Notifs->EstSignalementDu());
    Notifs->ProgrammerSignalement(0); // later: the earlier one stays
    EXPECT_TRUE(Notifs->EstSignalementDu());
    // The first reply reports the exclusive mode once; the deadline goes.
    EXPECT_EQ(Reponse(), R"({"ModeExclusif":false})");
    EXPECT_FALSE(Notifs->EstSignalementDu());
    EXPECT_EQ(Reponse(), "{}");
    // A base to reload after the exclusive mode holds the signal back.
    Notifs->SignalerChangementModeExclusif(true);
    Session->SetEtatModeExclusif(emeh_BaseARechargerApresModeExclusif);
    EXPECT_FALSE(Notifs->EstSignalementDu());
    Session->SetEtatModeExclusif(emeh_ModeExclusif);
    EXPECT_TRUE(Notifs->EstSignalementDu());
    EXPECT_EQ(Reponse(), R"({"ModeExclusif":true})");
}

TEST_F(NotificationsSession, MiseAJourServeurAnnoncee) {
    Reponse();
    // More than 5 hours away: nothing yet; within 5 hours a session not connected is still not told.
    Notifs->SurNotificationMAJServeur(Maintenant() + 6.0 / 24);
    EXPECT_TRUE(Notifs->EstSignalementDu());
    EXPECT_EQ(Reponse(), "{}");
    Horloge.Avancer(3600000);
    EXPECT_EQ(Reponse(), "{}");
    // 30 seconds away: 0 is reported, even to a session not connected, once.
    Notifs->SurNotificationMAJServeur(Maintenant() + 30 * CSeconde);
    const std::string proche = Reponse();
    EXPECT_NE(proche.find(R"({"notifications":{"dureeMAJServeur":)"), std::string::npos) << proche;
    EXPECT_EQ(Reponse(), "{}");
    Notifs->SurNotificationMAJServeur(Maintenant() + 10.0 / 1440);
    EXPECT_EQ(Reponse(), "{}");
    // Cancelled: reported once, to a connected session only.
    Notifs->SurNotificationMAJServeur(0);
    EXPECT_EQ(Reponse(), "{}");
    Authentifier();
    EXPECT_EQ(Reponse(), R"({"notifications":{"MAJAnnulation":true}})");
    EXPECT_EQ(Reponse(), "{}");
    // A connected session is told the time left once the update is within 5 hours.
    Notifs->SurNotificationMAJServeur(Maintenant() + 6.0 / 24);
    EXPECT_EQ(Reponse(), "{}");
    Horloge.Avancer(3600000);
    const std::string loin = Reponse();
    EXPECT_NE(loin.find(R"({"notifications":{"dureeMAJServeur":)"), std::string::npos) << loin;
    EXPECT_NE(loin, proche);
}

TEST_F(NotificationsSession, CentreDeNotifications) {
    Notifs->Activer();
    EXPECT_EQ(Notifs->GetManager(), nullptr); // not authenticated
    Authentifier();
    Notifs->Activer();
    ASSERT_NE(Notifs->GetManager(), nullptr);
    Reponse();

    const TDateTime maintenant = Maintenant();
    int clics = 0;
    Notifs->AjouterNotification(
        GNotifApp_Devoir, 12, "Devoir <maths>", "Voir https://exemple.test/d?a=1\nmerci", maintenant, 0,
        abnLu, false, [&] { ++clics; }, nullptr, sceBaseUTI);
    Notifs->AjouterNotification(GNotifApp_ImportExportAuto, 13, "Import", "fini", maintenant, 0, abnLu, false,
                                nullptr, nullptr, sceBaseUTI);
    Notifs->AjouterNotification(GNotifApp_Sondage, 14, "Expiré", "x", maintenant, maintenant - 1, abnLu,
                                false, nullptr, nullptr, sceBaseUTI);
    Notifs->AjouterNotification(GNotifApp_Sondage, 15, "Html", MarquerTexteHtml("<b>gras</b>"), maintenant, 0,
                                abnLu, true, nullptr, nullptr, sceBaseProduit);
    EXPECT_EQ(Notifs->GetManager()->GetNotificationCount(), 2u);

    const std::string id = Notifs->IdentifiantNotification(GNotifApp_Devoir, 12);
    EXPECT_EQ(id.rfind("not_app_22_", 0), 0u);
    EXPECT_NE(id, "not_app_22_12");
    const TNotificationProps* n = Notifs->ChercherNotification(id);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Titre, "Devoir &lt;maths&gt;");
    EXPECT_EQ(
        n->Message,
        R"(Voir <a href="https://exemple.test/d?a=1" target="_blank">https://exemple.test/d?a=1</a><br>merci)");
    EXPECT_EQ(n->Affichage, TypeModalitesAffichage{affZone});
    ASSERT_TRUE(n->OnBtnClick);
    n->OnBtnClick();
    EXPECT_EQ(clics, 1);
    const TNotificationProps* html =
        Notifs->ChercherNotification(Notifs->IdentifiantNotification(GNotifApp_Sondage, 15));
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html->Message, "<b>gras</b>");
    EXPECT_EQ(html->Affichage, TypeModalitesAffichage{affHistorique});
    EXPECT_EQ(Notifs->GetCompteurNotification(id), 1);
    Notifs->AjouterNotification(GNotifApp_Devoir, 12, "Devoir", "bis", maintenant, 0, abnLu, false, nullptr,
                                nullptr, sceBaseUTI);
    EXPECT_EQ(Notifs->GetCompteurNotification(id), 2);

    // The product's notifications are rebuilt alone; the counter goes out with the next poll.
    Notifs->ActualiserNotificationsProduit(); // no base: nothing
    EXPECT_EQ(Notifs->GetManager()->GetNotificationCount(), 2u);
    Notifs->EffacerNotificationsProduit();
    EXPECT_EQ(Notifs->GetManager()->GetNotificationCount(), 1u);
    EXPECT_EQ(Reponse(), R"({"notifications":{"compteurCentraleNotif":1}})");

    // The invalid-password notice closes itself by its button.
    Notifs->SignalerMDPInvalide();
    const TNotificationProps* mdp = Notifs->ChercherNotification(CIdNotificationMDPInvalide);
    ASSERT_NE(mdp, nullptr);
    EXPECT_EQ(mdp->Titre, "Votre mot de passe n'est plus conforme");
    Horloge.Avancer(200);
    EXPECT_TRUE(Notifs->EstSignalementDu());
    EXPECT_EQ(Reponse(), R"({"notifications":{"compteurCentraleNotif":2}})");
    auto fermer = mdp->OnBtnClick;
    fermer();
    EXPECT_EQ(Notifs->ChercherNotification(CIdNotificationMDPInvalide), nullptr);
}

TEST_F(NotificationsSession, SessionDeDemonstrationSansActions) {
    Authentifier();
    Notifs->Activer();
    Notifs->SetModeDemo(true);
    Notifs->AjouterNotification(
        GNotifApp_Devoir, 1, "t", "m", Maintenant(), 0, abnLu, false, [] {}, [] {}, sceBaseUTI);
    const TNotificationProps* n =
        Notifs->ChercherNotification(Notifs->IdentifiantNotification(GNotifApp_Devoir, 1));
    ASSERT_NE(n, nullptr);
    EXPECT_FALSE(n->OnBtnClick);
    EXPECT_FALSE(n->OnClick);
}

TEST_F(ServeurSessionsBouclage, PollingReponduParUneNotification) {
    TJSONObject o;
    o.AjouterEntier("session", Client.Session)
        .AjouterChaine("no", ChiffrerTexteEchange("-1", "", "", false))
        .AjouterChaine("id", "polling")
        .AjouterChaine("dataSec", Client.ChiffrerDonnees("{}", "", ""));
    const std::string fichier = Dossier + "/polling.json";
    std::ofstream(fichier, std::ios::binary) << o.ToJSON();
    auto curl = std::async(std::launch::async, [&] {
        return ExecuterCommande(
            "curl -s -i --max-time 20 -H 'Content-Type: application/json' --data-binary @" + fichier + " " +
            Url("/appelpolling/3/" + std::to_string(Client.Session) + "/x"));
    });
    // Once the parked poll has looked at the session, the server announces an update 30 s away.
    bool annonce = false;
    TRef<TConditionPret> fini = Creer<TConditionPret>([&] {
        if (!annonce && Session->VerificationsSignalement > 0) {
            annonce = true;
            AnnoncerMAJServeurDans30s(*Session, Parametres.Horloge);
        }
        return curl.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    Attente->Attendre(fini.Get(), 30);
    const std::string r = curl.get();
    EXPECT_TRUE(annonce);
    EXPECT_EQ(Statut(r), "HTTP/1.1 200") << r;
    int32_t ordre = 0;
    std::string racine;
    ASSERT_TRUE(Client.LireReponse(Corps(r), "", ordre, racine)) << r;
    EXPECT_EQ(
        racine.rfind(
            R"({"nom":"polling","data":{},"Signature":{"ModeExclusif":false,"notifications":{"dureeMAJServeur":)",
            0),
        0u)
        << racine;
}
