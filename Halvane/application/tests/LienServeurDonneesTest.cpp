// Halvane's link to the data server over loopback TCP, against a stand-in data server of the test
// process on any free port: the server's state machine goes from waiting for the data server to
// waiting for the base once the link is up with the data server's services loaded, back to waiting
// for the data server when the stand-in stops, and up again when it is back; the data server's
// disconnection notices reach the link's machine. Without a data server it retries and journals.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "CommunProduits/communication/ServicesGestionProxies.h"
#include "Halvane/application/LienServeurDonnees.h"
#include "Halvane/application/MachineEtatsServeurHalvane.h"

#include "CommunProduits/communication/tests/AttentePompeEssai.h"
#include "web-server/project/tests/ServeurPublicationEssai.h"

#include <gtest/gtest.h>

#include <chrono>
#include <netinet/in.h>

using namespace qv;

namespace essai_lien_serveur_donnees {

struct IServiceDonneesEssai : virtual IInterface {
    QV_INTERFACE("{2B6E4A10-93C7-4D58-A1F2-7E0C5D3B9A61}");
    virtual std::string NomBase() = 0;
};
QV_SERVICE_INVOCABLE(IServiceDonneesEssai, QV_METHODE(NomBase));

class TProxyServiceDonneesEssai : public TProxyAppelant<IServiceDonneesEssai> {
public:
    using TProxyAppelant::TProxyAppelant;
    std::string NomBase() override { return Appeler<&IServiceDonneesEssai::NomBase>(); }
};

class TServiceDonneesEssai : public TImplemente<TServiceInvocable, IServiceDonneesEssai> {
public:
    using TImplemente::TImplemente;
    void DeclarerProxies() override {
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceDonneesEssai>(),
                                                            0xFFFFFFFFu, false)
                         .Get());
    }
    std::string NomBase() override { return "base"; }
};

// A data server's endpoint listening on loopback; stopping closes its channels.
struct TServeurDonneesEssai {
    explicit TServeurDonneesEssai(uint16_t APort = 0) {
        Connecteur = Creer<TConnecteurServeurSockets>(
            nullptr, TexteVersAdresse(AF_INET, "127.0.0.1:" + std::to_string(APort)), cProtocoleLots);
        Interlocuteur = Creer<TInterlocuteurServiceCommunication>(Connecteur.Get(), CGenreInterlocuteurServeur);
        Service = Creer<TServiceDonneesEssai>(&Interlocuteur->GetListeProxies());
        Connecteur->DefinirActivation(true);
        sockaddr_storage ecoute{};
        if (Connecteur->PointDAttache()->AdresseEcoute(ecoute))
            Port = ntohs(reinterpret_cast<const sockaddr_in&>(ecoute).sin_port);
    }
    ~TServeurDonneesEssai() {
        Interlocuteur->GetListeProxies().Vider();
        Interlocuteur->GetGestionnaireInvocateursMultiples()->ViderListeProxies();
        Interlocuteur->Fermer();
    }
    TRef<TConnecteurServeurSockets> Connecteur;
    TRef<TInterlocuteurServiceCommunication> Interlocuteur;
    TRef<TServiceDonneesEssai> Service;
    uint16_t Port = 0;
};

class LienServeurDonnees : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesProxies();
        DeclarerClassesInterlocuteurs();
        DeclarerClassesEchangeProxies();
        DeclarerProxyAppelant<IServiceDonneesEssai, TProxyServiceDonneesEssai>();
    }

    // The application's idle passes, as the main loop runs them, waiting a little on the link's
    // channel between two.
    void Pomper(int32_t AAttenteMs) {
        TServicesApplication::Invoquer(dsiIdle);
        TServicesApplication::Invoquer(dsiBouclePrincApp);
        if (Lien)
            Lien->Connecteur().Pomper(AAttenteMs < 1 ? 1 : std::min(AAttenteMs, 5));
    }
    bool PomperJusqua(const std::function<bool()>& ACondition) {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ACondition()) {
            if (std::chrono::steady_clock::now() > fin)
                return false;
            Pomper(5);
        }
        return true;
    }
    void CreerLien(uint16_t APort) {
        Lien = std::make_unique<TLienServeurDonnees>(TRef<IInformationApplication>(), Attente, "127.0.0.1", APort,
                                                     TRef<ICustomJournal>(JournalLien.Get()));
        Lien->Machine().SurChangementLien = [this] { ++ChangementsLien; };
        Machine = std::make_unique<TMachineEtatsServeurHalvane>(
            TRef<IGestionPublicationServeurHttpEspaces>(), TRef<ICustomJournal>(Journal.Get()),
            TypeParametresConnexionServeur{"127.0.0.1", APort, 500},
            TMachineEtatsServeurHalvane::TLiens{[this] { return Lien->Tenter(); }, [] { return false; }});
    }
    // The server machine's period: one step each time the link changed or, failing that, when asked.
    bool AttendreEtat(TypeEtatServeurHalvane AEtat) {
        return PomperJusqua([&] {
            Machine->Pas();
            return Machine->Etat() == AEtat;
        });
    }
    void TearDown() override {
        Machine.reset();
        Lien.reset();
    }

    TRef<IAttente> Attente{Creer<::essai::TAttentePompe>([this](int32_t A) { Pomper(A); }).Get()};
    TRef<qv::essai::TJournalMemoire> Journal = Creer<qv::essai::TJournalMemoire>("Application");
    TRef<qv::essai::TJournalMemoire> JournalLien = Creer<qv::essai::TJournalMemoire>("Application");
    std::unique_ptr<TLienServeurDonnees> Lien;
    std::unique_ptr<TMachineEtatsServeurHalvane> Machine;
    int ChangementsLien = 0;
};

} // namespace essai_lien_serveur_donnees

using namespace essai_lien_serveur_donnees;

TEST_F(LienServeurDonnees, ConnecteChargeLesServicesPerdRessaieEtSeReconnecte) {
    auto serveur = std::make_unique<TServeurDonneesEssai>();
    ASSERT_NE(serveur->Port, 0);
    const uint16_t port = serveur->Port;
    CreerLien(port);

    Machine->Demarrer();
    // Connecting: the link's machine has asked its client for the stand-in's address.
    EXPECT_TRUE(Lien->Machine().EstEnCoursDeConnexion() || Lien->Machine().ServeurPret());
    EXPECT_EQ(Lien->Machine().GetValeurConnexion(), 0);
    ASSERT_TRUE(AttendreEtat(esh_AttenteBase));
    EXPECT_TRUE(Journal->Contient("Passage de esh_AttenteServeurDonnees à esh_AttenteBase"));
    TRef<TInterlocuteur> image = Lien->Machine().ServeurPret();
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->EstImage());
    EXPECT_EQ(image->GetIdInterlocuteurOrig(), serveur->Interlocuteur->GetIdentifiant());
    // The data server's services came by the proxy exchange.
    EXPECT_TRUE(image->GetListeProxies().ProxyRecense(IServiceDonneesEssai::IID));
    EXPECT_TRUE(JournalLien->Contient(SServeurDonneesConnecte));
    EXPECT_EQ(ChangementsLien, 1);
    EXPECT_EQ(Lien->Machine().GetDescription(), "Démarrée - TEtatConnecte");

    // The stand-in stops: the link is lost and the server machine goes back to retrying.
    image = {};
    serveur.reset();
    ASSERT_TRUE(AttendreEtat(esh_AttenteServeurDonnees));
    EXPECT_TRUE(Journal->Contient("Passage de esh_AttenteBase à esh_AttenteServeurDonnees"));
    EXPECT_TRUE(JournalLien->Contient(SServeurDonneesPerdu));
    EXPECT_FALSE(Lien->Machine().ServeurPret());
    // While nobody listens, each period is one more journalled attempt.
    const uint32_t tentatives = Machine->NombreTentatives();
    Machine->Pas();
    Machine->Pas();
    EXPECT_GE(Machine->NombreTentatives(), tentatives + 2);
    EXPECT_TRUE(Journal->Contient(Formater(STentativeServeurDonnees, {"127.0.0.1", static_cast<int>(port), 500})));

    // Back on the same port: the next attempts connect again.
    serveur = std::make_unique<TServeurDonneesEssai>(port);
    ASSERT_EQ(serveur->Port, port);
    ASSERT_TRUE(AttendreEtat(esh_AttenteBase));
    image = Lien->Machine().ServeurPret();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetIdInterlocuteurOrig(), serveur->Interlocuteur->GetIdentifiant());
    EXPECT_TRUE(image->GetListeProxies().ProxyRecense(IServiceDonneesEssai::IID));
    image = {};
    Machine->Arreter();
    Lien->Arreter();
}

TEST_F(LienServeurDonnees, LesAvisDeDeconnexionDuServeurAtteignentLaMachine) {
    TServeurDonneesEssai serveur;
    ASSERT_NE(serveur.Port, 0);
    CreerLien(serveur.Port);
    Machine->Demarrer();
    ASSERT_TRUE(AttendreEtat(esh_AttenteBase));
    TRef<TInterlocuteur> image = Lien->Machine().ServeurPret();
    ASSERT_TRUE(image);
    IInformationsMachineAEtats& informations = *Lien->Machine().GetInformationsConnexion();
    informations.SetIndicateur1(true);
    informations.SetIndicateur2(true);

    // A notice the data server's peer fans out: a disconnection by the administrator turns the
    // automatic reconnection off.
    TRef<IInvocateurMultipleInterface> invocateur =
        GetInvocateurInterface<INotifCSDeconnexion>(*image->GetGestionnaireInvocateursMultiples());
    ASSERT_TRUE(invocateur);
    Diffuseur<INotifCSDeconnexion>(*invocateur)->SurDeconnexionImminente(MDA_DeconnexionParAdministrateur);
    EXPECT_FALSE(informations.GetIndicateur1());
    EXPECT_FALSE(informations.GetIndicateur2());

    // Once the peer is gone the manager no longer listens to it.
    serveur.Connecteur->DefinirActivation(false);
    ASSERT_TRUE(AttendreEtat(esh_AttenteServeurDonnees));
    informations.SetIndicateur1(true);
    Diffuseur<INotifCSDeconnexion>(*invocateur)->SurDeconnexionImminente(MDA_DeconnexionParAdministrateur);
    EXPECT_TRUE(informations.GetIndicateur1());
    image = {};
    Machine->Arreter();
    Lien->Arreter();
}

TEST_F(LienServeurDonnees, SansServeurDeDonneesIlRessaieEtLeJournalise) {
    // A port nobody listens on: taken, then freed.
    uint16_t port = 0;
    {
        TServeurDonneesEssai libre;
        port = libre.Port;
    }
    ASSERT_NE(port, 0);
    CreerLien(port);
    Machine->Demarrer();
    for (int i = 0; i < 4; ++i) {
        // Whatever the channel makes of the refusal, the next period starts a new attempt.
        PomperJusqua([&] { return !Lien->Connecteur().Service() || Lien->Connecteur().Service()->EstActive(); });
        Pomper(5);
        Machine->Pas();
    }
    EXPECT_EQ(Machine->Etat(), esh_AttenteServeurDonnees);
    EXPECT_EQ(Machine->NombreTentatives(), 5u);
    const std::string ligne = Formater(STentativeServeurDonnees, {"127.0.0.1", static_cast<int>(port), 500});
    int lignes = 0;
    for (const std::string& l : Journal->Lignes)
        lignes += l == ligne;
    EXPECT_EQ(lignes, 5);
    EXPECT_FALSE(Lien->Machine().ServeurPret());
    EXPECT_FALSE(JournalLien->Contient(SServeurDonneesConnecte));
    Machine->Arreter();
    Lien->Arreter();
}
