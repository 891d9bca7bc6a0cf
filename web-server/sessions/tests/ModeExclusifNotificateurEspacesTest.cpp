// The data server's exclusive mode seen by the web side: the link's events turned into the
// session map's notifications, and the sessions following them.
#include "web-server/sessions/ModeExclusifNotificateurEspaces.h"
#include "web-server/sessions/tests/ModeExclusifEssai.h"
#include "web-server/sessions/tests/SessionsEssai.h"

#include "CommunProduits/base/DictionnaireExtensions.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

namespace {

// Records the notifications, in order.
class TAbonneEspacesEssai : public TImplemente<TObjetInterfacable, IAbonneEventsModeExclusifServeurEspaces> {
public:
    void SurPassageEnModeExclusif() override { Recus += "P"; }
    void SurFinModeExclusifSansValider() override { Recus += "S"; }
    void SurFinModeExclusifAvecValidation() override { Recus += "V"; }
    void SurDebutRechargementBaseEnModeExclusif() override { Recus += "R"; }
    std::string Recus;
};

// Records the handlers the base subscribed.
class TAbonneChangementEssai : public TAbonneChangementModeExclusif {
public:
    using TAbonneChangementModeExclusif::TAbonneChangementModeExclusif;
    void SurChangementModeExclusif(bool, TypeGenreApplicationVantrel, bool, TypeActionExclusive, TGuid, uint32_t) override {
        Recus += "0";
    }
    void SurChangementModeExclusifNonFiltre(bool, TypeGenreApplicationVantrel, bool, TGuid, TypeActionExclusive, TGuid,
                                            uint32_t, bool, bool) override {
        Recus += "1";
    }
    void SurChangementVerrouModeExclusif(bool, TypeGenreApplicationVantrel, TGuid) override { Recus += "2"; }
    void SurChangementVerrouModeExclusifNonFiltre(bool, TypeGenreApplicationVantrel, TGuid, bool) override {
        Recus += "3";
    }
    void SurChangementVerrouNotifications(bool, bool, bool) override { Recus += "4"; }
    std::string Recus;
};

void LeverTous(TGestionnaireInvocateursMultiples& AGestionnaire) {
    AGestionnaire.GetInvocateur<TEvenementChangementModeExclusif>().Invoquer(true, GAI_ServeurDonnees, false,
                                                                             AE_ChangementManuelMode, TGuid{}, 0);
    AGestionnaire.GetInvocateur<TEvenementChangementModeExclusifNonFiltre>().Invoquer(
        true, GAI_ServeurDonnees, false, TGuid{}, AE_ChangementManuelMode, TGuid{}, 0, false, false);
    AGestionnaire.GetInvocateur<TEvenementChangementVerrouModeExclusif>().Invoquer(true, GAI_ServeurDonnees, TGuid{});
    AGestionnaire.GetInvocateur<TEvenementChangementVerrouModeExclusifNonFiltre>().Invoquer(true, GAI_ServeurDonnees,
                                                                                            TGuid{}, false);
    AGestionnaire.GetInvocateur<TEvenementChangementVerrouNotificationsAppliME>().Invoquer(true, false, false);
}

void Sortir(TGestionnaireInvocateursMultiples& AGestionnaire, bool AValidees) {
    AGestionnaire.GetInvocateur<TEvenementChangementModeExclusif>().Invoquer(false, GAI_ServeurDonnees, AValidees,
                                                                             AE_ChangementManuelMode, TGuid{}, 0);
}

} // namespace

TEST(AbonneChangementModeExclusif, SAbonneAuxSeulsEvenementsChoisisEtSeDesabonne) {
    struct TCas {
        TypeAbonnementsChangementModeExclusif Abonnements;
        const char* Attendu;
    };
    const TCas cas[] = {
        {0, ""},
        {AbonnementME(ACME_ModeExclusif), "0"},
        {static_cast<TypeAbonnementsChangementModeExclusif>(AbonnementME(ACME_Verrou) |
                                                            AbonnementME(ACME_VerrouNotifications)),
         "24"},
        {0x1F, "01234"},
    };
    for (const TCas& c : cas) {
        TGestionnaireInvocateursMultiples evenements;
        {
            TAbonneChangementEssai abonne(evenements, c.Abonnements);
            LeverTous(evenements);
            EXPECT_EQ(abonne.Recus, c.Attendu) << int(c.Abonnements);
        }
        // Gone: nothing left subscribed, raising again reaches no freed object.
        EXPECT_EQ(evenements.GetInvocateur<TEvenementChangementModeExclusif>().NombreAbonnes(), 0u);
        EXPECT_EQ(evenements.GetInvocateur<TEvenementChangementVerrouNotificationsAppliME>().NombreAbonnes(), 0u);
        LeverTous(evenements);
    }
}

TEST(NotificateurModeExclusifEspaces, TraduitLesEvenementsEtRepondSurLEtat) {
    TGestionnaireInvocateursMultiples evenements;
    auto etat = Creer<TEtatModeExclusifEssai>();
    auto notificateur = Creer<TNotificateurEventsModeExclusifServeurEspacesClientTCP>(evenements, etat);
    auto a = Creer<TAbonneEspacesEssai>();
    auto b = Creer<TAbonneEspacesEssai>();
    EXPECT_TRUE(notificateur->GetInvocateur().Abonner(a.Get()));
    EXPECT_FALSE(notificateur->GetInvocateur().Abonner(a.Get()));
    EXPECT_TRUE(notificateur->GetInvocateur().Abonner(b.Get()));

    evenements.GetInvocateur<TEvenementChangementModeExclusif>().Invoquer(true, GAI_ServeurDonnees, true,
                                                                          AE_ChangementConnexion, TGuid{}, 3);
    Sortir(evenements, true);
    Sortir(evenements, false);
    // The other events are not the notifier's.
    LeverTous(evenements);
    EXPECT_EQ(a->Recus, "PVSP");
    EXPECT_EQ(b->Recus, "PVSP");
    EXPECT_TRUE(notificateur->GetInvocateur().Desabonner(b.Get()));
    Sortir(evenements, false);
    EXPECT_EQ(a->Recus, "PVSPS");
    EXPECT_EQ(b->Recus, "PVSP");

    EXPECT_FALSE(notificateur->EstEnModeExclusif());
    etat->VerrouClient = true; // a client lock held by this server, the data server not exclusive
    EXPECT_TRUE(notificateur->EstEnModeExclusif());
    etat->VerrouClient = false;
    etat->Serveur = true;
    EXPECT_TRUE(notificateur->EstEnModeExclusif());
    EXPECT_FALSE(notificateur->EstBaseRechargee());

    // Destroyed: unsubscribed from the source.
    notificateur.Vider();
    EXPECT_EQ(evenements.GetInvocateur<TEvenementChangementModeExclusif>().NombreAbonnes(), 0u);
}

TEST(NotificateurModeExclusifEspaces, EtatDuDictionnaireDeLApplication) {
    TGestionnaireInvocateursMultiples evenements;
    auto notificateur = Creer<TNotificateurEventsModeExclusifServeurEspacesClientTCP>(evenements);
    // Nothing registered: not exclusive, not in temporary consultation.
    EXPECT_FALSE(notificateur->EstEnModeExclusif());
    EXPECT_FALSE(TWrapperConsultationEtatModeExclusif::ClientEnConsultationTemporaire());

    auto etat = Creer<TEtatModeExclusifEssai>();
    TSingletonDictionnaireExtensions::AjouterExtension(GuidDeTypeInterface<IConsultationEtatModeExclusif>(),
                                                       etat->CommeInterface());
    struct TCas {
        bool Serveur, Client, Consultation;
    };
    for (const TCas c : {TCas{false, false, false}, TCas{true, false, true}, TCas{true, true, false}}) {
        etat->Serveur = c.Serveur;
        etat->Client = c.Client;
        EXPECT_EQ(TWrapperConsultationEtatModeExclusif::ClientEnConsultationTemporaire(), c.Consultation);
        EXPECT_EQ(notificateur->EstEnModeExclusif(), c.Serveur);
    }
    TSingletonDictionnaireExtensions::SupprimerExtension(GuidDeTypeInterface<IConsultationEtatModeExclusif>());
    EXPECT_FALSE(TWrapperConsultationEtatModeExclusif::ClientEnConsultationTemporaire());
}

namespace {

class TGestionnaireME : public TGestionnaireSessionsHttp {
public:
    using TGestionnaireSessionsHttp::TGestionnaireSessionsHttp;

protected:
    TAiguilleurRequetesAjax* CreerAiguilleur(TBaseXi*) override { return CreerObjet<TAiguilleurRequetesAjax>(); }
    TSessionHttp* CreerSessionHttp(TEchangeConnexionHttp& AEchange, uint32_t ANumero, uint8_t) override {
        auto* s = CreerObjet<TSessionEssai>(ANumero, uint8_t{1}, emeh_Normal, uint16_t{0}, ListeJournaux(),
                                            ExtensionsServeur(), Parametres());
        s->ObjetsParClasse().EnregistrerObjet(new TSecuriteSessionHttp(*s, AEchange, "", TRef<IDechiffreurCleSessionsHttp>()),
                                              true);
        return s;
    }
};

} // namespace

TEST(NotificateurModeExclusifEspaces, LesSessionsSuiventLeModeExclusif) {
    THorlogeEssai horloge;
    TParametresSessionsHttp parametres;
    parametres.Horloge = horloge.Horloge();
    auto journaux = Creer<TListeJournauxHttp>(nullptr, "Essai");
    // The event source outlives the notifier the extensions hold.
    TGestionnaireInvocateursMultiples evenements;
    TDictionnaireExtensions extensions;
    extensions.Ajouter<IBlackListServeurHttp>(Creer<TBlackListEssai>());
    auto etat = Creer<TEtatModeExclusifEssai>();
    auto notificateur = Creer<TNotificateurEventsModeExclusifServeurEspacesClientTCP>(evenements, etat);
    extensions.Ajouter<INotificateurEventsModeExclusifServeurEspaces>(notificateur);

    TGestionnaireME gestionnaire(parametres, journaux, &extensions);
    int laBase = 0;
    gestionnaire.SetBase(reinterpret_cast<TBaseXi*>(&laBase));
    gestionnaire.Activer();
    auto abonne = Creer<TAbonneSessionsModeExclusif>(gestionnaire, notificateur);

    TRequeteEssai requete;
    requete.Verbe = plateforme::HttpVerbePOST;
    requete.Chemin = "/appelfonction/3/1/x";
    requete.Https = true;
    auto echange = requete.Creer();
    TSessionHttp* s1 = gestionnaire.CreerSession(*echange, 3);
    TSessionHttp* s2 = gestionnaire.CreerSession(*echange, 3);
    ASSERT_TRUE(s1 && s2);
    EXPECT_FALSE(s1->EstModeExclusif());

    etat->Serveur = true;
    evenements.GetInvocateur<TEvenementChangementModeExclusif>().Invoquer(true, GAI_ServeurDonnees, false,
                                                                          AE_ChangementManuelMode, TGuid{}, 0);
    EXPECT_EQ(gestionnaire.GetEtatModeExclusif(), emeh_ModeExclusif);
    EXPECT_TRUE(s1->EstModeExclusif());
    EXPECT_TRUE(s2->EstModeExclusif());

    // Left without validating: the sessions go back to normal and stay.
    etat->Serveur = false;
    Sortir(evenements, false);
    EXPECT_EQ(gestionnaire.GetEtatModeExclusif(), emeh_Normal);
    EXPECT_FALSE(s1->EstModeExclusif());
    EXPECT_EQ(gestionnaire.NombreSessions(), 2u);

    // Entered again, then left with validated changes: the base is to be reloaded; the reloaded
    // base keeps the sessions and brings them back to normal.
    etat->Serveur = true;
    evenements.GetInvocateur<TEvenementChangementModeExclusif>().Invoquer(true, GAI_ServeurDonnees, false,
                                                                          AE_ChangementManuelMode, TGuid{}, 0);
    EXPECT_TRUE(s2->EstModeExclusif());
    etat->Serveur = false;
    Sortir(evenements, true);
    EXPECT_EQ(gestionnaire.GetEtatModeExclusif(), emeh_BaseARechargerApresModeExclusif);
    EXPECT_EQ(s2->GetEtatModeExclusif(), emeh_BaseARechargerApresModeExclusif);
    int laNouvelle = 0;
    gestionnaire.SetBase(reinterpret_cast<TBaseXi*>(&laNouvelle));
    EXPECT_EQ(gestionnaire.GetEtatModeExclusif(), emeh_Normal);
    EXPECT_FALSE(s1->EstModeExclusif());
    EXPECT_FALSE(s2->EstModeExclusif());
    EXPECT_EQ(gestionnaire.NombreSessions(), 2u);

    // Unsubscribed: the map no longer follows.
    abonne.Vider();
    EXPECT_EQ(notificateur->GetInvocateur().NombreAbonnes(), 0u);
    etat->Serveur = true;
    evenements.GetInvocateur<TEvenementChangementModeExclusif>().Invoquer(true, GAI_ServeurDonnees, false,
                                                                          AE_ChangementManuelMode, TGuid{}, 0);
    EXPECT_FALSE(s1->EstModeExclusif());
}
