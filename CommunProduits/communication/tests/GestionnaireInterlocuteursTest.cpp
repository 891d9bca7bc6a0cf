// The peer manager: publication refused on a shared role bit, lookups by role directly or through a
// relay, closing of the published peers, and the labels of the connection statuses.
#include "CommunProduits/communication/GestionnaireInterlocuteurs.h"
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/DictionnaireExtensions.h"

#include <gtest/gtest.h>

using namespace qv;

namespace essai_gestionnaire_interlocuteurs {

class GestionnaireInterlocuteurs : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesInterlocuteurs();
    }
    // Registered in the process-wide dictionary for the test's duration.
    void Enregistrer() {
        TSingletonDictionnaireExtensions::AjouterExtension(IGestionnaireInterlocuteurs::IID,
                                                           Gestionnaire->CommeInterface());
        Enregistre = true;
    }
    void TearDown() override {
        if (Enregistre)
            TSingletonDictionnaireExtensions::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
        Gestionnaire->ViderInterlocuteursPublies();
    }
    TRef<TGestionnaireInterlocuteurs> Gestionnaire = Creer<TGestionnaireInterlocuteurs>();
    bool Enregistre = false;
};

TEST_F(GestionnaireInterlocuteurs, UnRolePartageEstRefuseEtLesRecherchesSuiventLOrdre) {
    auto sansRole = Creer<TInterlocuteur>(0u);
    auto a = Creer<TInterlocuteur>(0x1u | 0x10u);
    auto b = Creer<TInterlocuteur>(0x2u);
    Gestionnaire->Publier(sansRole.Get());
    Gestionnaire->Publier(a.Get());
    Gestionnaire->Publier(b.Get());
    auto conflit = Creer<TInterlocuteur>(0x2u | 0x40u);
    try {
        Gestionnaire->Publier(conflit.Get());
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SRolePartageInterlocuteursPublies);
    }
    EXPECT_EQ(Gestionnaire->GetInterlocuteurPublie(0x40u), nullptr);
    EXPECT_EQ(Gestionnaire->GetInterlocuteurPublie(0x3u), a);
    EXPECT_EQ(Gestionnaire->GetInterlocuteurPublie(0x2u), b);
    EXPECT_EQ(Gestionnaire->GetInterlocuteurPublie(0u), nullptr);
    EXPECT_EQ(Gestionnaire->GetInterlocuteurPublie(0x8u), nullptr);
    // Emptying closes every published peer and forgets them.
    Gestionnaire->ViderInterlocuteursPublies();
    EXPECT_FALSE(a->EstActif());
    EXPECT_FALSE(b->EstActif());
    EXPECT_FALSE(sansRole->EstActif());
    EXPECT_TRUE(conflit->EstActif());
    EXPECT_EQ(Gestionnaire->GetInterlocuteurPublie(0x1u), nullptr);
    conflit->Fermer();
}

TEST_F(GestionnaireInterlocuteurs, RechercheDirecteOuParLeRelais) {
    // Without a registered manager nothing is found.
    EXPECT_EQ(TryGetGestionnaireInterlocuteurs(), nullptr);
    EXPECT_EQ(TryGetInterlocuteurDeRole(0x2u), nullptr);
    try {
        ExigerInterlocuteurPublieDeRole(0x2u);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SInterlocuteurNonTrouve);
    }
    Enregistrer();
    auto relais = Creer<TInterlocuteur>(0x1u);
    auto derriere = Creer<TInterlocuteur>(0x2u);
    RelierInterlocuteurs(*relais, *derriere);
    Gestionnaire->Publier(relais.Get());
    EXPECT_EQ(TryGetInterlocuteurDeRole(0x1u), relais);
    EXPECT_EQ(TryGetInterlocuteurDeRoleViaRelais(0x2u, 0x1u), derriere);
    EXPECT_EQ(TryGetInterlocuteurDeRoleViaRelais(0x8u, 0x1u), nullptr);
    EXPECT_THROW(GetInterlocuteurDeRoleViaRelais(0x8u, 0x1u), Exception);
    auto fournisseur = Creer<TFournisseurInterlocuteurPublic>(0x1u);
    EXPECT_EQ(fournisseur->GetInterlocuteurDeRole(0x2u), derriere);
    EXPECT_EQ(fournisseur->TryGetInterlocuteurDeRole(0x4u), nullptr);
    EXPECT_THROW(fournisseur->GetInterlocuteurDeRole(0x4u), Exception);
    // A published peer of the role wins over the one the relay reaches.
    auto publie = Creer<TInterlocuteur>(0x2u);
    Gestionnaire->Publier(publie.Get());
    EXPECT_EQ(TryGetInterlocuteurDeRoleViaRelais(0x2u, 0x1u), publie);
    EXPECT_EQ(ExigerInterlocuteurPublieDeRole(0x2u), publie);
    derriere->Fermer();
}

TEST(StatutConnexion, Libelles) {
    const std::pair<TypeStatutConnexion, const char*> cas[] = {
        {AutoriseModif, "Connecté en modification"},
        {AutoriseModifRestreinte, "Connecté en modification"},
        {AutoriseConsult, "Connecté en consultation"},
        {DemandeModif, "Demande de connexion en modification"},
        {DemandeModifRestreinte, "Demande de connexion en modification restreinte"},
        {DemandeConsult, "Demande de connexion en consultation"},
        {NonAutorise, "Connexion en cours"},
        {DemandeInvite, "Connexion en cours"},
        {DemandeAdmin, "Connexion en cours"},
        {DemandeAutomatique, "Connexion automatique en cours"},
    };
    for (const auto& [statut, libelle] : cas)
        EXPECT_EQ(LibelleStatutConnexion(statut), libelle) << int(statut);
}

} // namespace essai_gestionnaire_interlocuteurs
