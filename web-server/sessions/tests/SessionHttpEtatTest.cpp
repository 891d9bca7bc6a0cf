// What a browser session tells its neighbours: the end of the session (notifications let go, the
// user session destroyed, the journal line written, once), the user session created at
// authentication, the exclusive mode and the users base handed to the notifications, and the
// delegated-login state read for the journal line.
#include "web-server/sessions/GestionSessionUtilisateurHttp.h"
#include "web-server/sessions/NotificationsSessionHttp.h"
#include "web-server/sessions/ParametresCASHttpSession.h"
#include "web-server/sessions/tests/BouclageSessionsEssai.h"
#include "web-server/sessions/tests/NotificationsUTIEssai.h"


using namespace qv;
using namespace qv::essai;

namespace {

class TGestionUtilisateurEssai : public TImplemente<TObjetInterfacable, IGestionSessionUtilisateurHttp> {
public:
    void CreerSession(uint32_t ANumero, uint32_t AIdent, uint8_t AGenre, uint32_t AIdentBaseUti,
                      const std::string& AEspace) override {
        Appels.push_back("creer " + std::to_string(ANumero) + "/" + std::to_string(AIdent) + "/" +
                         std::to_string(AGenre) + "/" + std::to_string(AIdentBaseUti) + "/" + AEspace);
    }
    void DetruireSession() override { Appels.push_back("detruire"); }
    TRef<ISessionUtilisateur> GetSession() override { return {}; }
    void EntrerSessionUtilisateur(TBackupImpersonnalisationSessionHttp*) override {}
    void SortirSessionUtilisateur(TBackupImpersonnalisationSessionHttp*) override {}
    TypeIdSession GetIdSessionServeur() override { return {}; }
    std::vector<std::string> Appels;
};

// A user with a users-base account: account n has the Ident n + 500 until the users base renumbers.
class TSessionCompteEssai : public TSessionEssai {
public:
    using TSessionEssai::TSessionEssai;
    uint32_t GetNumeroCompteUTI() override { return 4; }
    uint32_t IdentDeCompteUTI(uint32_t ANumero) override { return ANumero + 500; }
    uint32_t CompteUTIDeIdent(uint32_t AIdent) override { return AIdent == 504 ? NouveauNumeroCompte : 0; }
    uint8_t GetGenreUtilisateurByte() const override { return 6; }
    uint32_t GetNumeroCopieUtilisateur() const override { return 2; }
    uint32_t NouveauNumeroCompte = 9;
};

class TNotificationsUTIEssai : public TNotificationsSessionHttp {
public:
    using TNotificationsSessionHttp::TNotificationsSessionHttp;
    void ChargerNotificationsUTI() override { ++Chargements; }
    int Chargements = 0;
};

class SessionHttpEtat : public SessionSeuleEssai<TSessionCompteEssai, 515> {
protected:
    void SetUp() override {
        SessionSeuleEssai::SetUp();
        Connexions = Creer<TJournalEssai>("Connexions");
        Journaux->Ajouter(Connexions);
        AjouterSecuriteEssai(*Session);
        Gestion = Creer<TGestionUtilisateurEssai>();
        Session->Extensions().AjouterExtension(IGestionSessionUtilisateurHttp::IID, Gestion.Get());
        Notifications = CreerObjet<TNotificationsUTIEssai>(*Session, 0.0);
        Session->ObjetsParClasse().EnregistrerObjet<TNotificationsSessionHttp>(Notifications, true);
    }
    TRef<TJournalEssai> Connexions;
    TRef<TGestionUtilisateurEssai> Gestion;
    TNotificationsUTIEssai* Notifications = nullptr;
};

} // namespace

TEST_F(SessionHttpEtat, AuthentificationEtFinDeSession) {
    Session->SetNumeroUtilisateur(5);
    Session->AuthentifierSession();
    // Session number, data-server Ident, the user's kind, its copy number, the space.
    EXPECT_EQ(Gestion->Appels, std::vector<std::string>{"creer 515/1005/6/2/Essai"});
    Notifications->Activer();
    ASSERT_TRUE(Notifications->EstActive());
    const int chargements = Notifications->Chargements;

    Session->FinSession();
    EXPECT_EQ(Gestion->Appels.back(), "detruire");
    ASSERT_EQ(Connexions->Lignes.size(), 1u);
    EXPECT_NE(Connexions->Lignes[0].find("S=\"515\""), std::string::npos) << Connexions->Lignes[0];
    // The notifications no longer reach the session: a users-base change is not theirs to load.
    TBaseUTIEssai uti;
    Session->SetBaseUTI(uti.Base.get());
    EXPECT_EQ(Notifications->Chargements, chargements);
    Session->SetBaseUTI(nullptr);
    // Ending again does nothing more.
    Session->FinSession();
    EXPECT_EQ(Gestion->Appels.size(), 2u);
    EXPECT_EQ(Connexions->Lignes.size(), 1u);
}

TEST_F(SessionHttpEtat, ModeExclusifSignaleAuPollingSuivant) {
    plateforme::TObjetJson reponse;
    Notifications->AjouterSignalementsReponse(reponse);
    ASSERT_FALSE(Notifications->EstSignalementDu());
    Session->SetEtatModeExclusif(emeh_ModeExclusif);
    EXPECT_TRUE(Session->EstModeExclusif());
    EXPECT_TRUE(Notifications->EstSignalementDu());
    plateforme::TObjetJson suivante;
    Notifications->AjouterSignalementsReponse(suivante);
    EXPECT_TRUE(suivante.Trouver("ModeExclusif")) << TexteJson(suivante);
}

TEST_F(SessionHttpEtat, BaseUtilisateursRetrouveLeCompteEtRechargeLesNotifications) {
    Session->SetNumeroUtilisateur(5);
    Session->AuthentifierSession();
    ASSERT_TRUE(Session->AvecCompteUTI());
    EXPECT_EQ(Session->NumeroCompteUTI(), 4u);
    // Not active yet: nothing to reload.
    TBaseUTIEssai uti;
    TBaseXi* baseUti = uti.Base.get();
    Session->SetBaseUTI(baseUti);
    EXPECT_EQ(Session->NumeroCompteUTI(), 9u);
    EXPECT_EQ(Notifications->Chargements, 0);

    // Activation loads them.
    Notifications->Activer();
    EXPECT_EQ(Notifications->Chargements, 1);
    Notifications->AjouterNotification(GNotifApp_Devoir, 1, "uti", "m", 46000, 0, abnLu, false, nullptr, nullptr,
                                       sceBaseUTI);
    Notifications->AjouterNotification(GNotifApp_Devoir, 2, "produit", "m", 46000, 0, abnLu, false, nullptr, nullptr,
                                       sceBaseProduit);
    ASSERT_EQ(Notifications->GetManager()->GetNotificationCount(), 2u);
    plateforme::TObjetJson reponse;
    Notifications->AjouterSignalementsReponse(reponse);
    Session->NouveauNumeroCompte = 11;
    Session->SetBaseUTI(baseUti);
    EXPECT_EQ(Session->NumeroCompteUTI(), 11u);
    EXPECT_EQ(Notifications->Chargements, 2);
    // The users base's notifications went; the product's stay; the counter is reported.
    EXPECT_EQ(Notifications->GetManager()->GetNotificationCount(), 1u);
    EXPECT_TRUE(Notifications->ChercherNotification(Notifications->IdentifiantNotification(GNotifApp_Devoir, 2)));
    EXPECT_GT(Notifications->EcheanceSignalement(), 0);
    Session->SetBaseUTI(nullptr);
    EXPECT_EQ(Notifications->Chargements, 2);
}

TEST_F(SessionHttpEtat, ConnexionDelegueeDansLaLigneDeJournal) {
    EXPECT_FALSE(Session->EstConnexionDepuisENT());
    EXPECT_FALSE(Session->EstConnexionParCookie());
    const struct {
        bool DepuisENT, ParCookie;
        uint32_t NumeroENT;
        bool ENT, Cookie;
    } cas[] = {
        {true, false, 0, true, false},
        {false, false, 3, true, false},
        {true, true, 3, false, true},
        {false, false, 0, false, false},
    };
    for (const auto& c : cas) {
        TParametresCASHttpSession& p = TParametresCASHttpSession::CreerDansSession(*Session);
        p.DepuisENT = c.DepuisENT;
        p.ParCookie = c.ParCookie;
        p.NumeroConnexionENT = c.NumeroENT;
        EXPECT_EQ(Session->EstConnexionDepuisENT(), c.ENT) << c.DepuisENT << c.ParCookie << c.NumeroENT;
        EXPECT_EQ(Session->EstConnexionParCookie(), c.Cookie);
        const std::string ligne = Session->Securite()->GetConnexionPourJournal();
        EXPECT_NE(ligne.find(std::string("ENT=\"") + (c.ENT ? "X" : "") + "\" COK=\"" + (c.Cookie ? "X" : "") + "\""),
                  std::string::npos)
            << ligne;
    }
}
