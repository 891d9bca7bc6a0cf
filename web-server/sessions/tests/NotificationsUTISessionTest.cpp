// The users base's notifications in a session's centre: loaded at activation and when the users
// base changes, followed as targets change, withdrawn, marked read by their button.
#include "web-server/sessions/NotificationsSessionHttp.h"

#include "web-server/sessions/tests/BouclageSessionsEssai.h"
#include "web-server/sessions/tests/NotificationsUTIEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

namespace {

constexpr uint32_t CCompte = 4;

// A user whose users-base account is number 4 (Ident 504).
class TSessionCompteUTIEssai : public TSessionBouclageEssai {
public:
    using TSessionBouclageEssai::TSessionBouclageEssai;
    uint32_t GetNumeroCompteUTI() override { return CCompte; }
    uint32_t IdentDeCompteUTI(uint32_t ANumero) override { return ANumero + 500; }
    uint32_t CompteUTIDeIdent(uint32_t AIdent) override { return AIdent > 500 ? AIdent - 500 : 0; }
};

TypeNotificationApplicativeUTI Notification(uint8_t AGenre, std::string ATitre, bool ALu = false) {
    TypeNotificationApplicativeUTI n;
    n.Genre = AGenre;
    n.Titre = std::move(ATitre);
    n.Message = "message de " + n.Titre;
    n.DateCreation = 46000;
    n.Lu = ALu;
    return n;
}

class NotificationsUTISession : public SessionSeuleEssai<TSessionCompteUTIEssai, 77> {
protected:
    void SetUp() override {
        SessionSeuleEssai::SetUp();
        // Its key tells the targets apart in the notifications' identifiers.
        AjouterSecuriteEssai(*Session);
        Notifs = &TNotificationsSessionHttp::DeSession(*Session);
        Uti.Source->Cibles = {
            {10, {CCompte, Notification(GNotifApp_Devoir, "devoir")}},
            {11, {CCompte, Notification(GNotifApp_Sondage, "sondage lu", true)}},
            {12, {CCompte, Notification(GNotifApp_ImportExportAuto, "import")}},
            {13, {CCompte + 1, Notification(GNotifApp_Devoir, "d'un autre")}},
        };
        Session->SetBaseUTI(Uti.Base.get());
        Session->SetNumeroUtilisateur(3);
        Session->AuthentifierSession();
    }
    void TearDown() override {
        Session->SetBaseUTI(nullptr);
        SessionSeuleEssai::TearDown();
    }
    const TNotificationProps* Trouver(uint8_t AGenre, uint32_t ACible) {
        return Notifs->ChercherNotification(Notifs->IdentifiantNotification(AGenre, ACible));
    }
    size_t Nombre() { return Notifs->GetManager()->GetNotificationCount(); }

    TBaseUTIEssai Uti;
    TNotificationsSessionHttp* Notifs = nullptr;
};

} // namespace

TEST_F(NotificationsUTISession, ChargeesALActivationDansLaSectionDeLeurGenre) {
    ASSERT_TRUE(Session->AvecCompteUTI());
    Notifs->Activer();
    ASSERT_NE(Notifs->GetManager(), nullptr);
    EXPECT_TRUE(Notifs->AbonneNotificationsUTI());
    // The user's own, automatic imports and exports left out.
    EXPECT_EQ(Nombre(), 2u);
    const TNotificationProps* devoir = Trouver(GNotifApp_Devoir, 10);
    ASSERT_NE(devoir, nullptr);
    EXPECT_EQ(devoir->Titre, "devoir");
    EXPECT_EQ(devoir->Message, "message de devoir");
    EXPECT_EQ(devoir->Affichage, TypeModalitesAffichage{affZone});
    EXPECT_EQ(devoir->Source, sceBaseUTI);
    EXPECT_EQ(devoir->Numero, 10u);
    ASSERT_NE(Trouver(GNotifApp_Sondage, 11), nullptr);
    EXPECT_EQ(Trouver(GNotifApp_Sondage, 11)->Affichage, TypeModalitesAffichage{affHistorique});
    EXPECT_EQ(Trouver(GNotifApp_Devoir, 13), nullptr);
    EXPECT_EQ(Notifs->GetManager()->Sections().at(TypeSectionsIdentifiant::secMesInformations).Notifications.size(), 1u);
    EXPECT_EQ(Notifs->GetManager()->Sections().at(TypeSectionsIdentifiant::secMessagerie).Notifications.size(), 1u);

    // The counter goes out 200 ms later.
    EXPECT_FALSE(Notifs->EstSignalementDu());
    Horloge.Avancer(200);
    EXPECT_TRUE(Notifs->EstSignalementDu());
    plateforme::TObjetJson reponse;
    Notifs->AjouterSignalementsReponse(reponse);
    EXPECT_EQ(TexteJson(reponse), R"({"ModeExclusif":false,"notifications":{"compteurCentraleNotif":2}})");

    // Its button asks the data server to mark the target read; without the service, nothing.
    ASSERT_TRUE(devoir->OnBtnClick);
    devoir->OnBtnClick();
    EXPECT_EQ(Uti.Source->Marquees, std::vector<std::vector<uint32_t>>{{10}});
    Uti.Source->ServiceAccessible = false;
    devoir->OnBtnClick();
    EXPECT_EQ(Uti.Source->Marquees.size(), 1u);
}

TEST_F(NotificationsUTISession, SuitLesCiblesModifieesDeSonUtilisateur) {
    Notifs->Activer();
    plateforme::TObjetJson r;
    Notifs->AjouterSignalementsReponse(r);
    ASSERT_EQ(Notifs->EcheanceSignalement(), 0);

    // Another user's target: nothing to report.
    Uti.Source->Cibles[14] = {CCompte + 1, Notification(GNotifApp_Devoir, "autre")};
    Uti.Source->SignalerCiblesModifiees({{14, CCompte + 1}}, false);
    EXPECT_EQ(Notifs->EcheanceSignalement(), 0);
    EXPECT_EQ(Nombre(), 2u);

    // A new one of the user, then a changed one.
    Uti.Source->Cibles[15] = {CCompte, Notification(GNotifApp_Securite, "sécurité")};
    Uti.Source->Cibles[10].Notification.Titre = "devoir modifié";
    Uti.Source->SignalerCiblesModifiees({{14, CCompte + 1}, {15, CCompte}, {10, CCompte}}, false);
    EXPECT_EQ(Nombre(), 3u);
    ASSERT_NE(Trouver(GNotifApp_Securite, 15), nullptr);
    ASSERT_NE(Trouver(GNotifApp_Devoir, 10), nullptr);
    EXPECT_EQ(Trouver(GNotifApp_Devoir, 10)->Titre, "devoir modifié");
    EXPECT_GT(Notifs->EcheanceSignalement(), 0);

    // A target about to be deleted leaves the centre; one already gone is ignored.
    Uti.Source->SignalerCiblesModifiees({{15, CCompte}, {99, CCompte}}, true);
    EXPECT_EQ(Trouver(GNotifApp_Securite, 15), nullptr);
    EXPECT_EQ(Nombre(), 2u);

    // Once the session ends, the changes reach it no more.
    Notifs->Detacher();
    EXPECT_FALSE(Notifs->AbonneNotificationsUTI());
    Uti.Source->Cibles[16] = {CCompte, Notification(GNotifApp_Devoir, "trop tard")};
    Uti.Source->SignalerCiblesModifiees({{16, CCompte}}, false);
    EXPECT_EQ(Trouver(GNotifApp_Devoir, 16), nullptr);
}

TEST_F(NotificationsUTISession, UneAutreBaseUtilisateursRemplaceLaPrecedente) {
    Notifs->Activer();
    ASSERT_EQ(Nombre(), 2u);
    {
        TBaseUTIEssai autre;
        autre.Source->Cibles = {{20, {CCompte, Notification(GNotifApp_Rencontre, "rencontre")}}};
        Session->SetBaseUTI(autre.Base.get());
        EXPECT_EQ(Nombre(), 1u);
        ASSERT_NE(Trouver(GNotifApp_Rencontre, 20), nullptr);
        // The old base's changes are no longer the session's.
        Uti.Source->SignalerCiblesModifiees({{10, CCompte}}, false);
        EXPECT_EQ(Nombre(), 1u);
        autre.Source->Cibles[21] = {CCompte, Notification(GNotifApp_Devoir, "nouvelle")};
        autre.Source->SignalerCiblesModifiees({{21, CCompte}}, false);
        EXPECT_EQ(Nombre(), 2u);
        Session->SetBaseUTI(nullptr);
    }
    // The base it followed is gone: a session let go of it, nothing dangles.
    Session->SetBaseUTI(Uti.Base.get());
    EXPECT_EQ(Nombre(), 2u);
    EXPECT_TRUE(Notifs->AbonneNotificationsUTI());
}

TEST_F(NotificationsUTISession, UneCibleIllisibleNArretePasLesAutresAbonnes) {
    Notifs->Activer();
    // Subscribed after the session: still told when the session fails to read the target.
    int appels = 0;
    auto abonnement = Uti.Source->Abonner([&](const auto&, bool) { ++appels; });
    Uti.Source->Illisible = true;
    EXPECT_NO_THROW(Uti.Source->SignalerCiblesModifiees({{10, CCompte}}, false));
    EXPECT_EQ(appels, 1);
    // A dropped handle is not called again.
    abonnement.reset();
    Uti.Source->Illisible = false;
    Uti.Source->SignalerCiblesModifiees({{10, CCompte}}, false);
    EXPECT_EQ(appels, 1);
    EXPECT_NE(Trouver(GNotifApp_Devoir, 10), nullptr);
}
