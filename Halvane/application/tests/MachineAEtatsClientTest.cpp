// The client state machine over real peers linked in the process: connection, the peer's check,
// loss and re-establishment of the link, the queue's rules, suspension, the states' failures and
// the server's disconnection notices.
#include "Halvane/application/MachineAEtatsClient.h"

#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/JournalException.h"
#include "CommunProduits/communication/Interlocuteurs.h"

#include "MachineEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

namespace {

class TJournalExceptionsEssai : public TImplemente<TObjetInterfacable, IJournalException> {
public:
    void JournaliserException(const std::exception& E, std::string_view AContexte) override {
        Lignes.push_back(std::string(AContexte) + " " + E.what());
    }
    void JournaliserMessage(std::string_view, std::string_view) override {}
    std::vector<std::string> Lignes;
};

// The connected state whose arrival fails when asked.
class TEtatConnecteEssai : public TEtatConnecte {
public:
    QV_ETAT_CLIENT(TEtatConnecteEssai)
    void SurArrivee(TMachineAEtatsClientVantrel&, TEtatConnexionClient*) override {
        if (Echec)
            throw Exception("arrivée impossible");
    }
    bool Echec = false;
};

// The descendant's checks of the peer: a code and whether an update is launched, as the test sets.
class TMachineEssai : public TMachineAEtatsClientVantrel {
public:
    using TMachineAEtatsClientVantrel::TMachineAEtatsClientVantrel;
    void Enregistrer() {
        EnregistrerEtat(std::make_unique<TEtatConnecteEssai>());
        EnregistrerEtatsClient();
    }
    TRef<IInformationApplication> InformationApplicationInterlocuteur(TInterlocuteur&) override { return {}; }
    uint8_t TesterCompatibilite(IInformationApplication*, uint8_t& ADetail) override {
        if (EchecVerification)
            throw Exception("vérification impossible");
        ADetail = 4;
        return Code;
    }
    bool LancerMiseAJour(const TypeVersion&, uint8_t ACode) override {
        Notes.push_back("maj " + std::to_string(ACode));
        return MiseAJour;
    }
    void SurIncompatibilite(IInformationApplication*, uint8_t ADetail) override {
        Notes.push_back("incompatible " + std::to_string(ADetail));
    }
    void SurMiseAJourNonLancee() override { Notes.push_back("pas de maj"); }
    bool EstAtteintParPortAdministration(TInterlocuteur&) override { return PortAdministration; }

    uint8_t Code = 0;
    bool MiseAJour = false, PortAdministration = false, EchecVerification = false;
    std::vector<std::string> Notes;
};

class MachineAEtatsClient : public ::testing::Test {
protected:
    void SetUp() override {
        Informations->SetAdresseServeur("serveur.ecole.example");
        Informations->SetPortServeur(4999);
        Informations->SetEntier2(7);
        Machine = std::make_unique<TMachineEssai>(TRef<IInformationApplication>(), TRef<IGestionClient>(Client.Get()),
                                                  TRef<IInformationsMachineAEtats>(Informations.Get()),
                                                  TRef<IRapportErreursConnexion>(Rapport.Get()),
                                                  TRef<IAttente>(Attente.Get()), TRef<IGestionnaireLoginMachine>(),
                                                  Local.Get());
        Machine->Enregistrer();
        Machine->GetEvenements().TransitionEtat.push_back([this](TEtatConnexionClient* A, TEtatConnexionClient* N) {
            Transitions.push_back(std::string(A ? A->NomEtat() : "-") + ">" + N->NomEtat());
        });
    }
    void TearDown() override {
        Machine.reset();
        Local->SetActif(false);
        Serveur->SetActif(false);
    }
    // Steps until nothing is left to do now; the states entered, in order.
    std::vector<std::string> Avancer() {
        Transitions.clear();
        for (int i = 0; i < 100 && !Machine->ExecuterEtape(); ++i) {
        }
        return Transitions;
    }
    std::string Courant() const { return Machine->EtatCourant() ? Machine->EtatCourant()->NomEtat() : "-"; }

    TRef<TClientMachineEssai> Client = Creer<TClientMachineEssai>();
    TRef<TInformationsMachineAEtats> Informations = Creer<TInformationsMachineAEtats>(false);
    TRef<TRapportEssai> Rapport = Creer<TRapportEssai>();
    TRef<TAttenteEssai> Attente = Creer<TAttenteEssai>();
    // The program's endpoint and the server's peer (kind 8).
    TRef<TInterlocuteur> Local = Creer<TInterlocuteur>(0x1u), Serveur = Creer<TInterlocuteur>(0xAu);
    std::unique_ptr<TMachineEssai> Machine;
    std::vector<std::string> Transitions;
};

} // namespace

TEST_F(MachineAEtatsClient, ConnexionPerteEtRetablissement) {
    EXPECT_EQ(Machine->GetDescription(), "Arrêtée - ");
    Machine->Demarrer();
    EXPECT_EQ(Machine->GetValeurConnexion(), -1);
    EXPECT_EQ(Avancer(), (std::vector<std::string>{"->TEtatDeconnecte"}));
    EXPECT_TRUE(Machine->EstDeconnecte());
    EXPECT_EQ(Machine->GetDescription(), "Démarrée - TEtatDeconnecte");

    // Connecting: the client is asked, the machine waits for the server's peer.
    Machine->Connecter();
    EXPECT_EQ(Avancer(), (std::vector<std::string>{"TEtatDeconnecte>TEtatEnCoursDeConnexion"}));
    EXPECT_TRUE(Machine->EstEnCoursDeConnexion());
    EXPECT_EQ(Client->Appels, (std::vector<std::string>{"connecter serveur.ecole.example:4999"}));
    EXPECT_EQ(Machine->GetValeurConnexion(), 7);
    // A second request while connecting is not accepted.
    Machine->Connecter();
    EXPECT_TRUE(Avancer().empty());

    // The server's peer arrives: checked, then connected; the link stays up.
    RelierInterlocuteurs(*Local, *Serveur);
    EXPECT_EQ(Avancer(), (std::vector<std::string>{"TEtatEnCoursDeConnexion>TEtatInterlocuteurPret",
                                                   "TEtatInterlocuteurPret>TEtatConnecteEssai"}));
    EXPECT_EQ(Machine->Notes, (std::vector<std::string>{"maj 0", "pas de maj"}));
    EXPECT_EQ(Courant(), "TEtatConnecteEssai");
    Machine->Connecter();
    EXPECT_TRUE(Avancer().empty());

    // The link is lost: disconnecting, where a new connection is accepted.
    DelierInterlocuteurs(*Local, *Serveur);
    EXPECT_EQ(Avancer(), (std::vector<std::string>{"TEtatConnecteEssai>TEtatEnCoursDeDeconnexion"}));
    Machine->Connecter();
    RelierInterlocuteurs(*Local, *Serveur);
    EXPECT_EQ(Avancer(), (std::vector<std::string>{"TEtatEnCoursDeDeconnexion>TEtatEnCoursDeConnexion",
                                                   "TEtatEnCoursDeConnexion>TEtatInterlocuteurPret",
                                                   "TEtatInterlocuteurPret>TEtatConnecteEssai"}));
    EXPECT_EQ(Client->Appels.size(), 2u);

    // Disconnecting an active client asks the client; the peer's departure then queues the state.
    Machine->Deconnecter();
    EXPECT_EQ(Client->Appels.back(), "deconnecter");
    EXPECT_TRUE(Avancer().empty());
    DelierInterlocuteurs(*Local, *Serveur);
    EXPECT_EQ(Avancer(), (std::vector<std::string>{"TEtatConnecteEssai>TEtatEnCoursDeDeconnexion"}));
    // A fatal error of the peer is accepted there.
    Machine->SurErreurInterlocuteur(nullptr, "rompu", true);
    EXPECT_EQ(Avancer(), (std::vector<std::string>{"TEtatEnCoursDeDeconnexion>TEtatDeconnecte"}));
    Machine->Deconnecter();
    EXPECT_TRUE(Avancer().empty());
    EXPECT_THROW(Machine->Demarrer(), Exception);
}

TEST_F(MachineAEtatsClient, RegleDeLaFileDesEtats) {
    Machine->Demarrer();
    Avancer();
    std::vector<std::string> affectations;
    Machine->GetEvenements().AffectationEtat.push_back(
        [&](TEtatConnexionClient* E, const TypeEtatsConnexionClient& P) { affectations.push_back(E->NomEtat() + std::string(" ") + std::to_string(P.size())); });
    Machine->PasserALogue();
    Machine->PasserABaseChargee();
    // The last queued state again: nothing, no event.
    Machine->PasserABaseChargee();
    Machine->PasserAConnecte();
    EXPECT_EQ(Machine->EtatsEnAttente().size(), 3u);
    // A state that replaces the waiting ones drops them.
    Machine->PasserAEnCoursDeDeconnexion();
    EXPECT_EQ(Machine->EtatsEnAttente().size(), 1u);
    Machine->PasserAActive();
    EXPECT_EQ(affectations, (std::vector<std::string>{"TEtatLogue 1", "TEtatBaseChargee 2", "TEtatConnecteEssai 3",
                                                      "TEtatEnCoursDeDeconnexion 1", "TEtatActive 2"}));
    // Two states queued in one turn are entered one per step, in order.
    EXPECT_FALSE(Machine->ExecuterEtape());
    EXPECT_EQ(Courant(), "TEtatEnCoursDeDeconnexion");
    EXPECT_FALSE(Machine->ExecuterEtape());
    EXPECT_EQ(Courant(), "TEtatActive");
    EXPECT_TRUE(Machine->ExecuterEtape());
}

TEST_F(MachineAEtatsClient, SuspensionEtAttenteBloquante) {
    EXPECT_THROW(Machine->Suspendre(), Exception);
    EXPECT_THROW(Machine->Reprendre(), Exception);
    Machine->Demarrer();
    Avancer();
    Machine->Suspendre();
    EXPECT_EQ(Machine->GetDescription(), "Verrouillée - TEtatDeconnecte");
    Machine->PasserALogue();
    EXPECT_TRUE(Machine->ExecuterEtape());
    EXPECT_EQ(Courant(), "TEtatDeconnecte");
    Machine->Reprendre();
    // No transition inside a blocking wait.
    Attente->EnAttente = true;
    EXPECT_TRUE(Avancer().empty());
    Attente->EnAttente = false;
    EXPECT_EQ(Avancer(), (std::vector<std::string>{"TEtatDeconnecte>TEtatLogue"}));
    // Stopping leaves the state; the client is let go.
    int arrets = 0;
    Machine->GetEvenements().Arret.push_back([&] { ++arrets; });
    Machine->Arreter();
    EXPECT_EQ(arrets, 1);
    EXPECT_EQ(Machine->Client(), nullptr);
    EXPECT_EQ(Machine->GetDescription(), "Arrêtée - TEtatLogue");
    Machine->Arreter();
    EXPECT_EQ(arrets, 1);
}

TEST_F(MachineAEtatsClient, VerificationDeLInterlocuteur) {
    struct Cas {
        uint8_t Code;
        bool MiseAJour;
        bool PortAdministration;
        std::vector<std::string> Notes;
        bool Deconnecte;
    };
    const Cas cas[] = {
        {0, false, false, {"maj 0", "pas de maj"}, false},
        {1, false, false, {"maj 1", "pas de maj"}, false},
        {4, false, false, {"maj 4", "pas de maj"}, false},
        {1, true, false, {"maj 1"}, true},
        {2, false, false, {"maj 2", "incompatible 4"}, true},
        {3, false, false, {"maj 3", "incompatible 4"}, true},
        {5, false, false, {"maj 5", "incompatible 4"}, true},
        // No update is tried for another program.
        {6, true, false, {"incompatible 4"}, true},
        {0, false, true, {}, true},
    };
    Machine->Demarrer();
    Avancer();
    Machine->Connecter();
    Avancer();
    for (const Cas& c : cas) {
        Machine->Notes.clear();
        Client->Appels.clear();
        Client->Actif = true;
        Machine->Code = c.Code;
        Machine->MiseAJour = c.MiseAJour;
        Machine->PortAdministration = c.PortAdministration;
        RelierInterlocuteurs(*Local, *Serveur);
        Avancer();
        EXPECT_EQ(Machine->Notes, c.Notes) << int(c.Code);
        EXPECT_EQ(!Client->Appels.empty() && Client->Appels.back() == "deconnecter", c.Deconnecte) << int(c.Code);
        DelierInterlocuteurs(*Local, *Serveur);
        Avancer();
    }
    EXPECT_EQ(Rapport->Messages, (std::vector<std::string>{":0 Connexion impossible sur le port d'administration à distance."}));

    // The check fails: the client is disconnected and the connected state is not entered.
    Machine->EchecVerification = true;
    Machine->PortAdministration = false;
    Client->Appels.clear();
    Client->Actif = true;
    RelierInterlocuteurs(*Local, *Serveur);
    EXPECT_EQ(Avancer(), (std::vector<std::string>{"TEtatEnCoursDeDeconnexion>TEtatInterlocuteurPret"}));
    EXPECT_EQ(Client->Appels, (std::vector<std::string>{"deconnecter"}));
}

TEST_F(MachineAEtatsClient, EchecALArriveeDansConnecte) {
    auto journal = Creer<TJournalExceptionsEssai>();
    TSingletonDictionnaireExtensions::AjouterExtension(IJournalException::IID, journal.Get());
    Machine->Etat<TEtatConnecteEssai>()->Echec = true;
    Machine->Demarrer();
    Machine->Connecter();
    Avancer();
    Machine->Connecter();
    RelierInterlocuteurs(*Local, *Serveur);
    Avancer();
    TSingletonDictionnaireExtensions::SupprimerExtension(IJournalException::IID);
    ASSERT_EQ(journal->Lignes.size(), 1u);
    EXPECT_NE(journal->Lignes[0].find("TEtatConnecte.SurArrive"), std::string::npos) << journal->Lignes[0];
    // The disconnection was asked of the active client.
    EXPECT_EQ(Client->Appels.back(), "deconnecter");
}

TEST_F(MachineAEtatsClient, AvisDeDeconnexionDuServeur) {
    struct Cas {
        TypeModeDeconnexionApplicatif Mode;
        const char* Message;
        int Reconnexion; // -1: unchanged
    };
    const Cas cas[] = {
        {MDA_DeconnexionParAdministrateur,
         "10.1.2.3:4999 Votre connexion a été interrompue par l'administrateur système", 0},
        {MDA_ArretFonctionServeur, "10.1.2.3:4999 Votre connexion a été interrompue par l'administrateur système", -1},
        {MDA_AdresseIpBlacklistee,
         "10.1.2.3:4999 Vous avez dépassé le nombre de mauvaises identifications autorisées. Votre accès à la base est "
         "momentanément suspendu.\nVeuillez patienter avant de vous reconnecter. [Accès à la base suspendu !]",
         -1},
        {MDA_DeconnexionParAdministrateurAvantRedemarrage,
         "10.1.2.3:4999 Votre connexion a été interrompue par l'administrateur système avant remise en service.", 1},
        {MDA_Aucun, nullptr, -1},
    };
    for (const Cas& c : cas) {
        Rapport->Messages.clear();
        Informations->SetIndicateur1(c.Reconnexion == 0);
        Informations->SetIndicateur2(true);
        Informations->SetIndicateur3(false);
        // The notice reaches the machine through its disconnection manager.
        Machine->DeconnecterApplicatif(c.Mode, 0, false, "", nullptr);
        if (c.Message)
            EXPECT_EQ(Rapport->Messages, std::vector<std::string>{c.Message});
        else
            EXPECT_TRUE(Rapport->Messages.empty());
        if (c.Reconnexion >= 0) {
            EXPECT_EQ(Informations->GetIndicateur1(), c.Reconnexion == 1) << c.Mode;
            EXPECT_FALSE(Informations->GetIndicateur2()) << c.Mode;
            EXPECT_EQ(Informations->GetIndicateur3(), c.Reconnexion == 1) << c.Mode;
        } else {
            EXPECT_TRUE(Informations->GetIndicateur2()) << c.Mode;
        }
    }
    // Asked to disconnect the client as well.
    Client->Actif = true;
    Machine->DeconnecterApplicatif(MDA_ArretFonctionServeur, 0, true, "", nullptr);
    EXPECT_EQ(Client->Appels.back(), "deconnecter");
}
