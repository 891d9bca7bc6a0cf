// This server following another client's exclusive mode: temporary consultation, its end, the
// link sent back to the logged-in state, and the switch deferred out of a blocking wait.
#include "Halvane/application/ModeExclusifClientsCP.h"

#include "CommunProduits/base/ServicesApplication.h"
#include "web-server/sessions/tests/SessionsEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using qv::essai::TJournalEssai;

namespace {

class TAttenteEssai : public TImplemente<TObjetInterfacable, IAttente> {
public:
    void Reveiller() override {}
    void ActiverReveilSurInactiviteLongue() override {}
    void DesactiverReveilSurInactiviteLongue() override {}
    void Attendre(IConditionFinDAttente*, int64_t) override {}
    bool EstEnAttente() override { return EnAttente; }
    void* DesactiverFenetres() override { return nullptr; }
    void ReactiverFenetres(void*) override {}
    bool EnAttente = false;
};

class TClientMachineEssai : public TImplemente<TObjetInterfacable, IClientServeurDonneesME> {
public:
    bool EstActif() override { return Actif; }
    bool IdInterlocuteurPropre(TGuid& AId) override {
        AId = Id;
        return !Id.EstNul();
    }
    bool Actif = true;
    TGuid Id;
};

class TMachineEssai : public TImplemente<TObjetInterfacable, IAbstractionMachineAEtatsPourME> {
public:
    void PasserEtatLogue() override { ++PassagesLogue; }
    int PassagesLogue = 0;
};

class TAbonneEssai : public TAbonneChangementModeExclusifClientsCP {
public:
    using TAbonneChangementModeExclusifClientsCP::TAbonneChangementModeExclusifClientsCP;
    void SurModeExclusifDemandeParCeClient(bool, TypeGenreApplicationVantrel) override { Appels += "D"; }
    void SurConsultationTemporaireAppliquee(bool AEntree, bool, TypeActionExclusive, uint32_t AUtilisateur) override {
        Appels += AEntree ? "E" : "S";
        Utilisateur = AUtilisateur;
    }
    void SurModeExclusifServeurDonnees(bool, bool, TypeActionExclusive) override { Appels += "@"; }
    std::string Appels;
    uint32_t Utilisateur = 0;
};

const TGuid IdPropre = TGuid::Parse("{11111111-2222-3333-4444-555555555555}");
const TGuid IdAutre = TGuid::Parse("{99999999-2222-3333-4444-555555555555}");

class ModeExclusifClientsCP : public ::testing::Test {
protected:
    void SetUp() override {
        Client->Id = IdPropre;
        evenements.GetInvocateur<TNotifBasculeConsult>().Abonner(
            {[](void* o, bool AModification) { *static_cast<std::string*>(o) += AModification ? "m" : "c"; }, &Bascules});
        evenements.GetInvocateur<TEvenementApplicationConsequenceChangementModeExclusif>().Abonner(
            {[](void* o) { *static_cast<std::string*>(o) += ";"; }, &Bascules});
        Abonne = std::make_unique<TAbonneEssai>(evenements, Attente, Client, Autorisation, Differe, Journal, Machine);
    }
    void TearDown() override {
        Abonne.reset();
        Differe->Arreter();
    }
    void Notifier(bool AEntree, bool AValidees = false, TypeGenreApplicationVantrel AGenre = GAI_ServeurHttp,
                  TGuid ADemandeur = IdAutre) {
        evenements.GetInvocateur<TEvenementChangementModeExclusif>().Invoquer(AEntree, AGenre, AValidees,
                                                                              AE_ChangementManuelMode, ADemandeur, 42);
    }
    static bool PasseInactivite() { return TServicesApplication::Invoquer(dsiIdle); }

    TGestionnaireInvocateursMultiples evenements;
    bool Quitter = false;
    TRef<TAttenteEssai> Attente = Creer<TAttenteEssai>();
    TRef<TClientMachineEssai> Client = Creer<TClientMachineEssai>();
    TRef<TAutorisationFonctionnelle> Autorisation = Creer<TAutorisationFonctionnelle>();
    TRef<TGestionTraitementDiffere> Differe = Creer<TGestionTraitementDiffere>([this] { return Quitter; });
    TRef<TJournalEssai> Journal = Creer<TJournalEssai>("ModeExclusif");
    TRef<TMachineEssai> Machine = Creer<TMachineEssai>();
    std::string Bascules;
    std::unique_ptr<TAbonneEssai> Abonne;
};

} // namespace

TEST_F(ModeExclusifClientsCP, ConsultationTemporaireEtSortieSansValider) {
    Notifier(true);
    EXPECT_EQ(Autorisation->GetNiveau(), nafConsultation);
    EXPECT_TRUE(Autorisation->GetConsultationTemporaire());
    EXPECT_EQ(Abonne->Utilisateur, 42u);
    EXPECT_TRUE(Journal->Contient("Entrée en consultation temporaire."));
    Notifier(false, false);
    EXPECT_EQ(Autorisation->GetNiveau(), nafModification);
    EXPECT_FALSE(Autorisation->GetConsultationTemporaire());
    EXPECT_EQ(Machine->PassagesLogue, 0);
    EXPECT_TRUE(Journal->Contient("Sortie du mode exclusif sans valider : Pas de changement d'état !"));
    EXPECT_EQ(Abonne->Appels, "ES");
    EXPECT_EQ(Bascules, "c;m;");
    EXPECT_FALSE(Differe->TraitementsEnAttente());
}

TEST_F(ModeExclusifClientsCP, SortieEnValidantRepasseLeLienAEtatLogue) {
    Notifier(true);
    Notifier(false, true);
    EXPECT_EQ(Machine->PassagesLogue, 1);
    EXPECT_TRUE(Journal->Contient("Sortie du mode exclusif en validant : Passage à l'état \"logué\" !"));
    EXPECT_EQ(Autorisation->GetNiveau(), nafModification);
}

TEST_F(ModeExclusifClientsCP, UnProgrammeEnConsultationYResteALaSortie) {
    Autorisation->SetNiveau(nafConsultation);
    Notifier(true);
    Notifier(false);
    EXPECT_EQ(Autorisation->GetNiveau(), nafConsultation);
    EXPECT_EQ(Bascules, "c;c;");
}

TEST_F(ModeExclusifClientsCP, CasSansBascule) {
    // The requester itself keeps the base.
    Notifier(true, false, GAI_ServeurHttp, IdPropre);
    EXPECT_EQ(Abonne->Appels, "D");
    // The data server's own notice is reported first, then applied.
    Notifier(true, false, GAI_ServeurDonnees);
    EXPECT_EQ(Abonne->Appels, "D@E");
    Notifier(false);
    // A client program's change, or an inactive link: journalled only.
    Abonne->Appels.clear();
    Notifier(true, false, GAI_Client);
    EXPECT_TRUE(Journal->Contient("cas pathologique 3 : Notification modification ME Client !"));
    Client->Actif = false;
    Notifier(true);
    EXPECT_TRUE(Journal->Contient("cas pathologique 2 : Client TCP non actif !"));
    EXPECT_EQ(Abonne->Appels, "");
    EXPECT_EQ(Autorisation->GetNiveau(), nafModification);
    EXPECT_FALSE(Autorisation->GetConsultationTemporaire());
}

TEST_F(ModeExclusifClientsCP, PendantUneAttenteLaBasculeEstDiffereeEtAppliqueeDansLOrdre) {
    Attente->EnAttente = true;
    Notifier(true);
    Notifier(false, true);
    EXPECT_TRUE(Journal->Contient("Execution impossible. -> Création du traitement différé !"));
    EXPECT_EQ(Autorisation->GetNiveau(), nafModification);
    EXPECT_FALSE(Autorisation->GetConsultationTemporaire());
    // Still waiting: nothing applied.
    PasseInactivite();
    EXPECT_EQ(Abonne->Appels, "");
    EXPECT_TRUE(Differe->TraitementsEnAttente());

    Attente->EnAttente = false;
    // A notification while switches are still deferred goes behind them.
    Notifier(true);
    EXPECT_EQ(Abonne->Appels, "");
    for (int i = 0; i < 10 && Differe->TraitementsEnAttente(); ++i)
        PasseInactivite();
    EXPECT_FALSE(Differe->TraitementsEnAttente());
    EXPECT_EQ(Abonne->Appels, "ESE");
    EXPECT_EQ(Machine->PassagesLogue, 1);
    EXPECT_EQ(Autorisation->GetNiveau(), nafConsultation);
    EXPECT_TRUE(Autorisation->GetConsultationTemporaire());
}

TEST_F(ModeExclusifClientsCP, UneBasculeDiffereeEstAbandonneeALaFinOuALaDestruction) {
    Attente->EnAttente = true;
    Notifier(true);
    Quitter = true;
    Attente->EnAttente = false;
    PasseInactivite();
    EXPECT_FALSE(Differe->TraitementsEnAttente());
    EXPECT_EQ(Abonne->Appels, "");

    Quitter = false;
    Attente->EnAttente = true;
    Notifier(true);
    Abonne.reset(); // the deferred switch must not reach the freed subscriber
    Attente->EnAttente = false;
    PasseInactivite();
    EXPECT_FALSE(Differe->TraitementsEnAttente());
    EXPECT_EQ(Autorisation->GetNiveau(), nafModification);
}
