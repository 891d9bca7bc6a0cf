// Subscriptions by role: told at once when a matching peer is already connected, then at each
// connection and disconnection of a peer whose roles hold the subscription's; detaching tells
// every subscriber it is disconnected.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/AbonneurInterlocuteur.h"

#include <gtest/gtest.h>

using namespace qv;

namespace essai_abonneur {

// Notes each change as "+" or "-" followed by the peer's roles ("?" without a peer).
class TAbonneEssai : public TAbonneNotifCS {
public:
    TAbonneEssai() : TAbonneNotifCS(true) {}
    std::vector<std::string> Notes;

protected:
    void TraiterChangementConnexion(bool AConnecte, IInterlocuteur* AInterlocuteur) override {
        auto* i = dynamic_cast<TInterlocuteur*>(AInterlocuteur);
        Notes.push_back(std::string(AConnecte ? "+" : "-") + (i ? std::to_string(i->GetRoles()) : "?"));
    }
};

class AbonneurInterlocuteur : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesInterlocuteurs();
    }
    void TearDown() override {
        for (auto& p : {Publie, Serveur, Autre})
            p->SetActif(false);
    }
    TRef<TInterlocuteur> Publie = Creer<TInterlocuteur>(0x1u), Serveur = Creer<TInterlocuteur>(0x6u),
                         Autre = Creer<TInterlocuteur>(0x4u);
    TRef<TAbonneurInterlocuteur> Abonneur = Creer<TAbonneurInterlocuteur>(*Publie);
};

TEST_F(AbonneurInterlocuteur, ConnexionsEtDeconnexionsSelonLesRoles) {
    auto role2 = Creer<TAbonneEssai>(), role4 = Creer<TAbonneEssai>();
    Abonneur->Abonner(0x2, 0, role2.Get());
    Abonneur->Abonner(0x4, 0, role4.Get());
    EXPECT_TRUE(role2->Notes.empty());
    RelierInterlocuteurs(*Publie, *Autre);
    RelierInterlocuteurs(*Publie, *Serveur);
    EXPECT_EQ(role2->Notes, (std::vector<std::string>{"+6"}));
    EXPECT_EQ(role4->Notes, (std::vector<std::string>{"+4", "+6"}));
    DelierInterlocuteurs(*Publie, *Serveur);
    EXPECT_EQ(role2->Notes, (std::vector<std::string>{"+6", "-6"}));
    EXPECT_EQ(role4->Notes, (std::vector<std::string>{"+4", "+6", "-6"}));
}

TEST_F(AbonneurInterlocuteur, UnAbonneArriveApresLaConnexionEstPrevenuAussitot) {
    RelierInterlocuteurs(*Publie, *Serveur);
    auto abonne = Creer<TAbonneEssai>(), absent = Creer<TAbonneEssai>();
    Abonneur->Abonner(0x2, 0, abonne.Get());
    Abonneur->Abonner(0x8, 0, absent.Get());
    EXPECT_EQ(abonne->Notes, (std::vector<std::string>{"+6"}));
    EXPECT_TRUE(absent->Notes.empty());
}

TEST_F(AbonneurInterlocuteur, LeRoleRelaisTrouveLeServeurDerriereUnIntermediaire) {
    // Serveur is reached through a relay (role 0x10), not linked to the published peer.
    auto relais = Creer<TInterlocuteur>(0x10u);
    RelierInterlocuteurs(*Publie, *relais);
    RelierInterlocuteurs(*relais, *Serveur);
    auto abonne = Creer<TAbonneEssai>(), sansRelais = Creer<TAbonneEssai>();
    Abonneur->Abonner(0x2, 0, sansRelais.Get());
    Abonneur->Abonner(0x2, 0x10, abonne.Get());
    // The relay announces the server to the published peer: the route table makes it a connected
    // peer there, found with or without the relay role.
    EXPECT_EQ(sansRelais->Notes, (std::vector<std::string>{"+6"}));
    EXPECT_EQ(abonne->Notes, (std::vector<std::string>{"+6"}));
    relais->SetActif(false);
}

TEST_F(AbonneurInterlocuteur, DetacherPrevientSansInterlocuteur) {
    auto vu = Creer<TAbonneEssai>(), jamaisVu = Creer<TAbonneEssai>();
    Abonneur->Abonner(0x2, 0, vu.Get());
    Abonneur->Abonner(0x8, 0, jamaisVu.Get());
    RelierInterlocuteurs(*Publie, *Serveur);
    Abonneur->Detacher();
    // The one that saw a connection handles the disconnection of its remembered peer.
    EXPECT_EQ(vu->Notes, (std::vector<std::string>{"+6", "-6"}));
    EXPECT_TRUE(jamaisVu->Notes.empty());
    EXPECT_TRUE(Abonneur->GetAbonnements().empty());
    EXPECT_FALSE(Abonneur->EstAttache());
    // Detached: later connections reach nobody.
    DelierInterlocuteurs(*Publie, *Serveur);
    RelierInterlocuteurs(*Publie, *Serveur);
    EXPECT_EQ(vu->Notes.size(), 2u);
}

TEST_F(AbonneurInterlocuteur, DesabonnerRetireLaPremiereOccurrenceSeulement) {
    auto abonne = Creer<TAbonneEssai>(), inconnu = Creer<TAbonneEssai>();
    Abonneur->Abonner(0x2, 0, abonne.Get());
    Abonneur->Abonner(0x2, 0, abonne.Get());
    Abonneur->Desabonner(0x2, inconnu.Get());
    Abonneur->Desabonner(0x8, abonne.Get());
    ASSERT_EQ(Abonneur->GetAbonnements().size(), 1u);
    EXPECT_EQ(Abonneur->GetAbonnements()[0].Abonnes.size(), 2u);
    Abonneur->Desabonner(0x2, abonne.Get());
    RelierInterlocuteurs(*Publie, *Serveur);
    EXPECT_EQ(abonne->Notes, (std::vector<std::string>{"+6"}));
    // Records stay, even emptied.
    Abonneur->Desabonner(0x2, abonne.Get());
    EXPECT_EQ(Abonneur->GetAbonnements().size(), 1u);
}

} // namespace essai_abonneur
