// The users base's applicative notifications as the sessions read them: the user's targets, each
// target's notification deciphered, the marking read sent to the data server's service, and a
// session's centre filled from the base.
#include "users/NotificationsApplicativesUTI.h"

#include "users/ServiceSecurisationCompteBU.h"
#include "users/tests/BaseUtilisateursEssai.h"
#include "web-server/sessions/NotificationsSessionHttp.h"
#include "web-server/sessions/tests/BouclageSessionsEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace essai_uti;

namespace {

class TServiceNotificationsEssai
    : public TImplemente<TObjetInterfacable, IServiceNotificationApplicativeAsync> {
public:
    TRef<IResultat> MarquerLuTableauCible(const std::vector<uint32_t>& ATab, bool AEstLu,
                                          TypeOptionOperationTableau AOption) override {
        Tab = ATab;
        EstLu = AEstLu;
        Option = AOption;
        ++Appels;
        return {};
    }
    std::vector<uint32_t> Tab;
    bool EstLu = false;
    TypeOptionOperationTableau Option = OOT_AnnulerSiErreur;
    int Appels = 0;
};

class NotificationsApplicativesUTI : public ::testing::Test {
protected:
    void SetUp() override {
        Base->GetChiffreurBase()->SetGestionSecret(
            TGestionSecretChiffrementSymetrique::Creer(essai_fichier_zez::SourceCles(), 0).Get());
        TSetupBaseXi::SetInterlocuteur(*Base, Pair.Get(), nullptr);
        Source = TSourceNotificationsApplicativesUTI::DeBase(Base.get());
    }
    uint32_t Notification(uint8_t AGenre, const std::string& ATitre, const std::string& AMessage) {
        TypeNotificationApplicativeCP n;
        n.GenreNotifApp = AGenre;
        n.Titre = Base->EnChaineChiffree(ATitre);
        n.Message = Base->EnChaineChiffree(AMessage);
        n.DateCreation = 46000.5;
        n.DateExpiration = 46100;
        Base->NotificationsApplicatives()->Creer(&n);
        return n.Ident;
    }
    uint32_t Cible(uint32_t ANotification, uint32_t AUtilisateur, bool ALu) {
        TypeCibleNotificationApplicative c;
        c.NumeroNotificationApplicative = ANotification;
        c.NumeroUtilisateur = AUtilisateur;
        c.Lu = ALu;
        Base->CiblesNotificationsApplicatives()->Creer(&c);
        return c.Ident;
    }

    std::unique_ptr<TBaseXiUTI> Base = CreerBaseXi<TBaseXiUTI>(7, "UTI");
    TRef<TInterlocuteurEssai> Pair = Creer<TInterlocuteurEssai>();
    TSourceNotificationsApplicativesUTI* Source = nullptr;
};

} // namespace

TEST_F(NotificationsApplicativesUTI, CiblesEtNotificationsEnClair) {
    ASSERT_NE(Source, nullptr);
    const uint32_t devoir = Notification(GNotifApp_Devoir, "Devoir de maths", "Pour lundi, élèves de 4e");
    const uint32_t a = Cible(devoir, 3, false);
    const uint32_t b = Cible(devoir, 4, true);
    const uint32_t orpheline = Cible(devoir + 100, 3, false);
    EXPECT_EQ(Source->CiblesDeUtilisateur(3), (std::vector<uint32_t>{a, orpheline}));
    EXPECT_EQ(Source->CiblesDeUtilisateur(4), std::vector<uint32_t>{b});
    EXPECT_TRUE(Source->CiblesDeUtilisateur(5).empty());

    TypeNotificationApplicativeUTI n;
    ASSERT_TRUE(Source->LireNotificationDeCible(b, n));
    EXPECT_EQ(n.Genre, GNotifApp_Devoir);
    EXPECT_EQ(n.Titre, "Devoir de maths");
    EXPECT_EQ(n.Message, "Pour lundi, élèves de 4e");
    EXPECT_EQ(n.DateCreation, 46000.5);
    EXPECT_EQ(n.DateExpiration, 46100);
    EXPECT_TRUE(n.Lu);
    // A target whose notification is gone, or no target at all.
    EXPECT_FALSE(Source->LireNotificationDeCible(orpheline, n));
    EXPECT_FALSE(Source->LireNotificationDeCible(9999, n));
    EXPECT_FALSE(Source->LireNotificationDeCible(0, n));
}

TEST_F(NotificationsApplicativesUTI, MarquageLuParLeServiceDuServeurDeDonnees) {
    EXPECT_FALSE(Source->MarquerCiblesLues({5}));
    auto service = Creer<TServiceNotificationsEssai>();
    Pair->Liste.Recenser(IServiceNotificationApplicativeAsync::IID,
                         static_cast<IServiceNotificationApplicativeAsync*>(service.Get()));
    EXPECT_TRUE(Source->MarquerCiblesLues({5}));
    EXPECT_EQ(service->Appels, 1);
    EXPECT_EQ(service->Tab, std::vector<uint32_t>{5});
    EXPECT_TRUE(service->EstLu);
    EXPECT_EQ(service->Option, OOT_ContinuerSiErreur);
}

// A user with the users-base account 3.
class TSessionCompteEssai : public essai::TSessionBouclageEssai {
public:
    using TSessionBouclageEssai::TSessionBouclageEssai;
    uint32_t GetNumeroCompteUTI() override { return 3; }
    uint32_t IdentDeCompteUTI(uint32_t ANumero) override { return ANumero + 500; }
    uint32_t CompteUTIDeIdent(uint32_t AIdent) override { return AIdent - 500; }
};

class NotificationsApplicativesUTISession
    : public essai::SessionSeuleEssai<TSessionCompteEssai, 41> {};

TEST_F(NotificationsApplicativesUTISession, CentreRempliDepuisLaBaseUtilisateurs) {
    std::unique_ptr<TBaseXiUTI> base = CreerBaseXi<TBaseXiUTI>(7, "UTI");
    base->GetChiffreurBase()->SetGestionSecret(
        TGestionSecretChiffrementSymetrique::Creer(essai_fichier_zez::SourceCles(), 0).Get());
    TypeNotificationApplicativeCP n;
    n.GenreNotifApp = GNotifApp_Securite;
    n.Titre = base->EnChaineChiffree("Connexion inhabituelle");
    n.Message = base->EnChaineChiffree("Depuis un nouvel appareil");
    n.DateCreation = 46000;
    base->NotificationsApplicatives()->Creer(&n);
    const uint32_t notification = n.Ident;
    TypeCibleNotificationApplicative c;
    c.NumeroNotificationApplicative = notification;
    c.NumeroUtilisateur = 3;
    base->CiblesNotificationsApplicatives()->Creer(&c);
    const uint32_t cible = c.Ident;

    essai::AjouterSecuriteEssai(*Session);
    Session->SetNumeroUtilisateur(2);
    Session->AuthentifierSession();
    Session->SetBaseUTI(base.get());
    TNotificationsSessionHttp& notifs = TNotificationsSessionHttp::DeSession(*Session);
    notifs.Activer();
    const TNotificationProps* p =
        notifs.ChercherNotification(notifs.IdentifiantNotification(GNotifApp_Securite, cible));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Titre, "Connexion inhabituelle");
    EXPECT_EQ(p->Message, "Depuis un nouvel appareil");

    // The users base withdraws the target: the centre follows.
    TSourceNotificationsApplicativesUTI::DeBase(base.get())->SignalerCiblesModifiees({{cible, 3}}, true);
    EXPECT_EQ(notifs.GetManager()->GetNotificationCount(), 0u);
    Session->SetBaseUTI(nullptr);
}
