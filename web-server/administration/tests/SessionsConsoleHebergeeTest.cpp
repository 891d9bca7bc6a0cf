// Sessions of a hosted console mirrored in the user sessions manager while the console is
// connected to the server's interlocutor.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "web-server/administration/SessionsConsoleHebergee.h"
#include "web-server/sessions/NotifieursSessionsUtilisateurs.h"
#include "web-server/sessions/tests/SessionsUtilisateursEssai.h"

#include <gtest/gtest.h>

using namespace qv;

namespace essai_console_hebergee {

const TGuid CS1 = TGuid::Parse("{00000001-0000-0000-0000-0000000000C1}");
const TGuid CS2 = TGuid::Parse("{00000002-0000-0000-0000-0000000000C2}");

class SessionsConsoleHebergee : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesProxies();
        DeclarerClassesInterlocuteurs();
        DeclarerClassesSessionsConsoleHebergee();
        Gestion = Creer<TGestionSessionsUtilisateurs>(
            TRef<IInformationApplication>(Creer<TInformationApplication>("KALENDRA", pvKalendra, GAI_ServeurHttp,
                                                                         TypeVersion{1, 2}, 0, FRANCE, meAucun)
                                              .Get()),
            CreerGestionSessionCourante(), Creer<TNotifieurChangementSession>(), nullptr, 0, nullptr, nullptr);
        Gestion->AjouterInstanciateurQui(Instanciateur.Get());
        Synchro = std::make_unique<TSynchronisationSessionsConsoleHeb>(Serveur, TRef<IGestionSessionsUtilisateurs>(Gestion.Get()));
    }
    void TearDown() override {
        Synchro.reset();
        Gestion->ArreterGestionSessions();
        for (auto* i : {Serveur.Get(), Console.Get(), Autre.Get()})
            i->SetActif(false);
    }
    // What the console's notifications become once received: a call on its invoker.
    TRef<INotifCPSessionConsoleHeb> Recu(TInterlocuteur& APair) {
        return Diffuseur<INotifCPSessionConsoleHeb>(
            *GetInvocateurInterface<INotifCPSessionConsoleHeb>(*APair.GetGestionnaireInvocateursMultiples()));
    }

    TRef<TInterlocuteur> Serveur = Creer<TInterlocuteur>(1u), Console = Creer<TInterlocuteur>(CRoleConsoleHebergee | 2u),
                         Autre = Creer<TInterlocuteur>(4u);
    TRef<TGestionSessionsUtilisateurs> Gestion;
    TRef<essai::TInstanciateurQuiEssai> Instanciateur = Creer<essai::TInstanciateurQuiEssai>();
    std::unique_ptr<TSynchronisationSessionsConsoleHeb> Synchro;
};

TEST_F(SessionsConsoleHebergee, LesSessionsAnnonceesSuiventLaConsole) {
    RelierInterlocuteurs(*Serveur, *Console);
    ASSERT_EQ(Synchro->GetConsoles().size(), 1u);
    Recu(*Console)->CreationSessionUtilisateur(CS1, 77);
    Recu(*Console)->CreationSessionUtilisateur(CS2, 78);
    TRef<ISessionUtilisateur> s = Gestion->GetSession(CS1);
    ASSERT_TRUE(s);
    const TypeInfosConnexionSession infos = s->GetInfosConnexion();
    EXPECT_EQ(infos.StatutDemande, 3);
    EXPECT_EQ(infos.Statut, 0);
    EXPECT_EQ(infos.GenreUtilisateur, 0);
    EXPECT_EQ(infos.IdentUtilisateur, 77u);
    EXPECT_EQ(infos.Protocole, 0);
    EXPECT_EQ(s->GetGenre(), gsClientHttp);
    EXPECT_TRUE(Gestion->ExisteSession(CS2, false));
    // Protocol 0: neither listed with the browser sessions nor counted with them.
    for (const TypeAffichageSession& a : Gestion->GetAffichageSessions(CFiltreAffichageHttp))
        EXPECT_NE(a.IdSession, CS1);
    // A session never announced: nothing happens.
    Recu(*Console)->FermetureSessionUtilisateur(TGuid::Parse("{00000009-0000-0000-0000-000000000009}"));
    EXPECT_TRUE(Gestion->ExisteSession(CS1, false));
    Recu(*Console)->FermetureSessionUtilisateur(CS1);
    EXPECT_FALSE(Gestion->ExisteSession(CS1, true));
    EXPECT_TRUE(Gestion->ExisteSession(CS2, false));

    // Disconnected: what the console still sends is no longer mirrored.
    DelierInterlocuteurs(*Serveur, *Console);
    EXPECT_TRUE(Synchro->GetConsoles().empty());
    Recu(*Console)->FermetureSessionUtilisateur(CS2);
    Recu(*Console)->CreationSessionUtilisateur(CS1, 77);
    EXPECT_TRUE(Gestion->ExisteSession(CS2, false));
    EXPECT_FALSE(Gestion->ExisteSession(CS1, true));
}

TEST_F(SessionsConsoleHebergee, UnPairSansLeRoleNeChangeRien) {
    RelierInterlocuteurs(*Serveur, *Autre);
    EXPECT_TRUE(Synchro->GetConsoles().empty());
    Recu(*Autre)->CreationSessionUtilisateur(CS1, 77);
    EXPECT_FALSE(Gestion->ExisteSession(CS1, true));
    DelierInterlocuteurs(*Serveur, *Autre);
    EXPECT_TRUE(Synchro->GetConsoles().empty());
}

TEST_F(SessionsConsoleHebergee, DetruiteElleNeResteAbonneeNullePart) {
    RelierInterlocuteurs(*Serveur, *Console);
    auto seconde = Creer<TInterlocuteur>(CRoleConsoleHebergee);
    RelierInterlocuteurs(*Serveur, *seconde);
    EXPECT_EQ(Synchro->GetConsoles().size(), 2u);
    Recu(*seconde)->CreationSessionUtilisateur(CS2, 5);
    EXPECT_TRUE(Gestion->ExisteSession(CS2, false));
    Synchro.reset();
    // Notifications after the object is gone reach no one, from either console.
    Recu(*Console)->CreationSessionUtilisateur(CS1, 77);
    Recu(*seconde)->FermetureSessionUtilisateur(CS2);
    EXPECT_FALSE(Gestion->ExisteSession(CS1, true));
    EXPECT_TRUE(Gestion->ExisteSession(CS2, false));
    // Connections after it is gone reach no subscriber.
    DelierInterlocuteurs(*Serveur, *Console);
    seconde->SetActif(false);
}

} // namespace essai_console_hebergee
