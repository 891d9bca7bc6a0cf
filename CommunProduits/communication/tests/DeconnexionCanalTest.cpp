// Two peers over loopback TCP: the client's image of the server loads the server's services by the
// proxy exchange; the channel then closes while a call waits, the call ends at once, the server
// notices the client's disappearance through its disconnection watcher and journals it, the
// client enters the re-establishment mode, connects again and leaves the mode connected.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/ClientSocket.h"
#include "CommunProduits/communication/GestionDeconnexions.h"
#include "CommunProduits/communication/InformationsMachineAEtats.h"
#include "CommunProduits/communication/InterlocuteurCanaux.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "CommunProduits/communication/SecretsCanal.h"
#include "CommunProduits/communication/ServicesGestionProxies.h"

#include "CommunProduits/communication/tests/AttentePompeEssai.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include "DeconnexionEssai.h"
#include "RetablissementEssai.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace qv;

namespace essai_deconnexion_canal {

struct IServiceEcho : virtual IInterface {
    QV_INTERFACE("{3C7D9E21-5A4B-4C6D-8E7F-90A1B2C3D4E5}");
    virtual std::string Repeter(const std::string& ATexte) = 0;
};
QV_SERVICE_INVOCABLE(IServiceEcho, QV_METHODE(Repeter, "ATexte"));

class TProxyEcho : public TProxyAppelant<IServiceEcho> {
public:
    using TProxyAppelant::TProxyAppelant;
    std::string Repeter(const std::string& ATexte) override {
        return Appeler<&IServiceEcho::Repeter>(ATexte);
    }
};

class TServiceEcho : public TImplemente<TServiceInvocable, IServiceEcho> {
public:
    using TImplemente::TImplemente;
    void DeclarerProxies() override {
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceEcho>(),
                                                            0xFFFFFFFFu, false)
                         .Get());
    }
    std::string Repeter(const std::string& ATexte) override { return "écho " + ATexte; }
};

// The client's side of the disconnection: the image of the server leaves, the mode begins.
class TAbonneImageServeur : public TAbonneInterlocuteurVide {
public:
    explicit TAbonneImageServeur(IInformationsMachineAEtats& AMachine)
        : TAbonneInterlocuteurVide(true), FMachine(AMachine) {}
    void SurDeconnexion(IInterlocuteur*) override {
        if (!FMachine.EnModeRetablissement())
            FMachine.EntrerModeRetablissement(60, false);
    }

private:
    IInformationsMachineAEtats& FMachine;
};

} // namespace essai_deconnexion_canal

using namespace essai_deconnexion_canal;

TEST(DeconnexionCanal, EchangeDesProxiesDeconnexionSurveilleeEtRetablissement) {
    DeclarerClasses_CommunProduitsBase();
    DeclarerClassesInterlocuteurs();
    DeclarerClassesEchangeProxies();
    DeclarerProxyAppelant<IServiceEcho, TProxyEcho>();
    DeclarerProxyAppelant<IAbonneGestionRetablissementConnexion_,
                          TProxyAbonneGestionRetablissementConnexion>();

    TRef<TConnecteurServiceCommunication> connecteurServeur =
        Creer<TConnecteurServeurSockets>(nullptr, TexteVersAdresse(AF_INET, "127.0.0.1:0"), cProtocoleLots);
    auto serveur = Creer<TInterlocuteurServiceCommunication>(connecteurServeur.Get(), 1u);
    Creer<TServiceEcho>(&serveur->GetListeProxies());
    connecteurServeur->DefinirActivation(true);
    sockaddr_storage ecoute{};
    ASSERT_TRUE(
        static_cast<TConnecteurServeurSockets&>(*connecteurServeur).PointDAttache()->AdresseEcoute(ecoute));
    TRef<TConnecteurServiceCommunication> connecteurClient =
        Creer<TConnecteurClientSocket>(ecoute, cProtocoleLots);
    auto client = Creer<TInterlocuteurServiceCommunication>(connecteurClient.Get(), 2u);
    bool fermerClient = false;
    auto pomper = [&](int32_t AAttenteMs) {
        if (std::exchange(fermerClient, false))
            client->TransmettreFermetureCanal(client->GetIdentifiant(), serveur->GetIdentifiant(),
                                              client->GetIdentifiant());
        connecteurServeur->Pomper(0);
        connecteurClient->Pomper(AAttenteMs < 1 ? 1 : std::min(AAttenteMs, 5));
    };
    TRef<IAttente> attente{Creer<::essai::TAttentePompe>(pomper).Get()};
    connecteurClient->DefinirFabriqueInvocateurs(
        Creer<TFabriqueInvocateursInterlocuteurs>(0x80u, attente.Get()).Get());
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto pomperJusqua = [&](const std::function<bool()>& ACondition) {
        while (!ACondition() && std::chrono::steady_clock::now() < fin)
            pomper(5);
        return ACondition();
    };
    auto connectes = [&] {
        return GetInterlocuteurDeRole(client.Get(), 1u) && GetInterlocuteurDeRole(serveur.Get(), 2u);
    };
    connecteurClient->DefinirActivation(true);
    ASSERT_TRUE(pomperJusqua(connectes));
    TRef<TInterlocuteur> imageServeur = GetInterlocuteurDeRole(client.Get(), 1u);
    TRef<TInterlocuteur> imageClient = GetInterlocuteurDeRole(serveur.Get(), 2u);

    // The image loads the server's services under the bootstrap cipher; calling them needs the
    // channel's secret.
    imageServeur->ChargerServices(nullptr);
    EXPECT_TRUE(imageServeur->ServicesCharges());
    EXPECT_TRUE(imageServeur->GetListeProxies().ProxyRecense(IServiceEcho::IID));
    const std::vector<uint8_t> secret = GenererOctetsSecretCanal();
    ASSERT_TRUE(InstallerSecretCanalOrigine(*imageServeur, secret, true));
    ASSERT_TRUE(InstallerSecretCanalOrigine(*imageClient, secret, true));
    EXPECT_EQ(imageServeur->GetListeProxies().GetService<IServiceEcho>()->Repeter("un"), "écho un");

    // The server watches the client; the client's state machine follows the image of the server.
    qv::essai::TDossierTemporaire dossier;
    auto journal = Creer<TJournalGestionDeconnexions>(dossier.Chemin());
    journal->Activer(1);
    auto gestion = Creer<TGestionDeconnexions>(TRef<IJournalGestionDeconnexions>(
        Supports<IJournalGestionDeconnexions>(journal->CommeInterface()).Get()));
    auto abonneServeur = Creer<::essai::TAbonneDeconnexionsNote>();
    gestion->GetInvocateurAbonnesDeconnexions()->Abonner(
        static_cast<IAbonneDeconnexions*>(abonneServeur.Get()));
    gestion->DemarrerSurveillance(client->GetIdentifiant(), imageClient.Get(), "session du client");
    auto machine = Creer<TInformationsMachineAEtats>(true);
    auto retablissement = Creer<::essai::TAbonneRetablissementNote>(machine->GetInvocateurRetablissement());
    imageServeur->AjouterAbonne(Creer<TAbonneImageServeur>(*machine).Get());

    // A call of the client's own peer waits when its channel closes: it ends at once, the peer
    // stays active.
    auto invocateur =
        Creer<TInvocateurServiceInterlocuteur>(*client, 0x80u, serveur->GetIdentifiant(), attente.Get());
    std::vector<uint8_t> p;
    {
        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        f.EcrireString("deux");
        p = flux.Copier();
    }
    fermerClient = true;
    try {
        invocateur->Invoquer(IServiceEcho::IID, 3, p, 0, false);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SCanalFerme);
    }
    EXPECT_TRUE(client->EstActif());
    EXPECT_TRUE(client->GetGestionnaireReponses().AucuneReponseEnAttente());

    // Noticed on both sides.
    ASSERT_TRUE(
        pomperJusqua([&] { return !abonneServeur->Sources.empty() && machine->EnModeRetablissement(); }));
    EXPECT_EQ(abonneServeur->Sources, std::vector<TGuid>{client->GetIdentifiant()});
    EXPECT_FALSE(imageServeur->EstActif());
    EXPECT_EQ(retablissement->Evenements, std::vector<std::string>{"entree 60"});
    const std::string lignes = ::essai::LireDossier(dossier.Chemin() + "/Journaux/GestionDeconnexions");
    EXPECT_NE(lignes.find("TGestionDeconnexions.TAbonneInterlocuteursClient.DemarrerSurveillance (de \"" +
                          client->GetIdentifiant().ToString() + "\" sur l'interlocuteur \"" +
                          imageClient->GetIdentifiant().ToString() + "\") session du client"),
              std::string::npos)
        << lignes;
    EXPECT_NE(lignes.find("SurSuppressionIdentifiantImage (" + client->GetIdentifiant().ToString() + ")"),
              std::string::npos)
        << lignes;
    EXPECT_NE(
        lignes.find("  --> Notification pour interlocuteur " + imageClient->GetIdentifiant().ToString()),
        std::string::npos)
        << lignes;
    gestion->ArreterSurveillance(client->GetIdentifiant(), imageClient->GetIdentifiant(), "session fermée");
    imageServeur = {};
    imageClient = {};

    // Re-established: a new channel, new images, the mode ends connected and calls go through.
    connecteurClient->DefinirActivation(false);
    connecteurClient->DefinirActivation(true);
    ASSERT_TRUE(pomperJusqua(connectes));
    imageServeur = GetInterlocuteurDeRole(client.Get(), 1u);
    imageClient = GetInterlocuteurDeRole(serveur.Get(), 2u);
    imageServeur->ChargerServices(nullptr);
    ASSERT_TRUE(InstallerSecretCanalOrigine(*imageServeur, secret, true));
    ASSERT_TRUE(InstallerSecretCanalOrigine(*imageClient, secret, true));
    EXPECT_EQ(imageServeur->GetListeProxies().GetService<IServiceEcho>()->Repeter("trois"), "écho trois");
    machine->SortirModeRetablissement(RSMRC_Connecte);
    EXPECT_EQ(retablissement->Evenements, (std::vector<std::string>{"entree 60", "sortie 0"}));

    retablissement->Desabonner();
    gestion->LibererSurveillances();
    imageServeur = {};
    imageClient = {};
    client->GetListeProxies().Vider();
    serveur->GetListeProxies().Vider();
    client->Fermer();
    serveur->Fermer();
}
