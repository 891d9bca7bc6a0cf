// A remote call from one peer to another over a real channel, a named pipe or loopback TCP: the
// proxy's request is batched, enciphered and framed, the published service answers, and the reply
// releases the caller.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/communication/ClientSocket.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "CommunProduits/communication/InterlocuteurCanaux.h"
#include "CommunProduits/communication/ProxyGenerique.h"
#include "CommunProduits/communication/SecretsCanal.h"

#include "CommunProduits/communication/tests/AttentePompeEssai.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace qv;

namespace essai_appel_canal {

struct IServiceCanalEssai : virtual IInterface {
    QV_INTERFACE("{6A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}");
    virtual std::string Saluer(const std::string& ANom) = 0;
};
QV_SERVICE_INVOCABLE(IServiceCanalEssai, QV_METHODE(Saluer, "ANom"));

class TProxyServiceCanalEssai : public TProxyAppelant<IServiceCanalEssai> {
public:
    using TProxyAppelant::TProxyAppelant;
    std::string Saluer(const std::string& ANom) override { return Appeler<&IServiceCanalEssai::Saluer>(ANom); }
};

class TServiceCanalEssai : public TImplemente<TServiceInvocable, IServiceCanalEssai> {
public:
    explicit TServiceCanalEssai(TListeProxiesServicesInvocables* AListe) : TImplemente(AListe) {}
    void DeclarerProxies() override {
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceCanalEssai>(),
                                                            0xFFFFFFFFu, false)
                         .Get());
    }
    std::string Saluer(const std::string& ANom) override { return "bonjour " + ANom; }
};

enum class TypeCanalEssai { TubeNomme, Tcp };

} // namespace essai_appel_canal

using namespace essai_appel_canal;

class AppelDistantCanal : public testing::TestWithParam<TypeCanalEssai> {};

TEST_P(AppelDistantCanal, AppelSynchrone) {
    DeclarerClasses_CommunProduitsBase();
    DeclarerClassesProxies();
    DeclarerClassesInterlocuteurs();
    DeclarerProxyAppelant<IServiceCanalEssai, TProxyServiceCanalEssai>();

    const bool tcp = GetParam() == TypeCanalEssai::Tcp;
    const std::string nom = "\\\\.\\pipe\\Vantrel\\essais\\appel\\" + std::to_string(getpid());
    TRef<TConnecteurServiceCommunication> connecteurServeur, connecteurClient;
    if (tcp)
        connecteurServeur = Creer<TConnecteurServeurSockets>(nullptr, TexteVersAdresse(AF_INET, "127.0.0.1:0"), cProtocoleLots);
    else
        connecteurServeur = Creer<TConnecteurServeurTubesNommes>(nom, cProtocoleLots, cTubeAccesDuplex, 0);
    auto serveur = Creer<TInterlocuteurServiceCommunication>(connecteurServeur.Get(), 1u);
    auto service = Creer<TServiceCanalEssai>(&serveur->GetListeProxies());
    connecteurServeur->DefinirActivation(true);
    if (tcp) {
        sockaddr_storage ecoute{};
        ASSERT_TRUE(static_cast<TConnecteurServeurSockets&>(*connecteurServeur).PointDAttache()->AdresseEcoute(ecoute));
        connecteurClient = Creer<TConnecteurClientSocket>(ecoute, cProtocoleLots);
    } else {
        connecteurClient = Creer<TConnecteurClientTubeNomme>(nom, cProtocoleLots, 0xC0000000u, 0);
    }
    auto client = Creer<TInterlocuteurServiceCommunication>(connecteurClient.Get(), 2u);
    connecteurClient->DefinirActivation(true);
    auto pomper = [&](int32_t AAttenteMs) {
        connecteurServeur->Pomper(0);
        connecteurClient->Pomper(AAttenteMs < 1 ? 1 : std::min(AAttenteMs, 5));
    };
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((client->Intermediaires().empty() || serveur->Intermediaires().empty()) &&
           std::chrono::steady_clock::now() < fin)
        pomper(5);
    ASSERT_EQ(client->Intermediaires().size(), 1u);
    if (tcp) {
        EXPECT_NE(client->Intermediaires()[0]->DescriptionCanal().find("client TCP 127.0.0.1:"), std::string::npos);
    }
    // Each side learns the other from the announcements made on opening, as an image.
    while ((!client->ARoute(serveur->GetIdentifiant()) || !serveur->ARoute(client->GetIdentifiant())) &&
           std::chrono::steady_clock::now() < fin)
        pomper(5);
    ASSERT_EQ(client->IntermediaireRoute(serveur->GetIdentifiant()),
              static_cast<IIntermediaire*>(client->Intermediaires()[0].Get()));
    TRef<TInterlocuteur> imageServeur = GetInterlocuteurDeRole(client.Get(), 1u);
    TRef<TInterlocuteur> imageClient = GetInterlocuteurDeRole(serveur.Get(), 2u);
    ASSERT_TRUE(imageServeur && imageClient);
    EXPECT_TRUE(imageServeur->EstImage());
    EXPECT_EQ(imageServeur->GetIdInterlocuteurOrig(), serveur->GetIdentifiant());
    // The itinerary to the server: the server, its end of the channel, this end, this peer.
    const auto itineraire = imageServeur->GetInfoItineraire(serveur->GetIdentifiant());
    ASSERT_EQ(itineraire.size(), 4u);
    EXPECT_EQ(itineraire[0].IDInterlocuteur, serveur->GetIdentifiant());
    EXPECT_FALSE(itineraire[1].EstInterlocuteur);
    EXPECT_FALSE(itineraire[2].EstInterlocuteur);
    EXPECT_EQ(itineraire[3].Interlocuteur, client.Get());
    EXPECT_TRUE(ItineraireAvecRoles(itineraire, 2u));
    EXPECT_FALSE(ItineraireAvecRoles(itineraire, 4u));

    // The server's proxy, as a handshake would bring it, bound to the channel.
    TFluxMemoire flux;
    TBinaryFormatter ecriture(TEncodage::UTF8(), &flux);
    ecriture.EcrireObjet(static_cast<IInterface*>(serveur->GetListeProxies().GetProxy(IServiceCanalEssai::IID).Get()),
                         TFSTout::Classe());
    TFluxMemoire lecture(flux.Copier());
    TBinaryFormatter f(TEncodage::UTF8(), &lecture);
    TRef<IProxyServiceInvocable> proxy = LireObjet<IProxyServiceInvocable>(f, TFSTout::Classe());
    ASSERT_TRUE(proxy);
    proxy->SetInvocateur(Creer<TInvocateurServiceInterlocuteur>(*client, 0x80u, serveur->GetIdentifiant(),
                                                                Creer<essai::TAttentePompe>(pomper).Get())
                             .Get());
    client->GetListeProxies().AjouterProxy(proxy.Get());

    TRef<IServiceCanalEssai> distant = client->GetListeProxies().GetService<IServiceCanalEssai>();
    ASSERT_TRUE(distant);
    // Calls that do not ask for the bootstrap key need the channel's secret, at both ends.
    try {
        distant->Saluer("trop tot");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), SCleChiffrementNonDefinie);
    }
    // Outside a call there is no caller whose channel could be found.
    try {
        ExigerSecretCanal(*serveur);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SCanalAChiffrerNonIdentifie);
    }
    // Each side installs the secret on its end of the channel towards the peer its image stands for.
    const std::vector<uint8_t> secret = GenererOctetsSecretCanal();
    EXPECT_TRUE(InstallerSecretCanalOrigine(*imageServeur, secret, true));
    EXPECT_TRUE(InstallerSecretCanalOrigine(*imageClient, secret, true));
    EXPECT_EQ(distant->Saluer("Ana"), "bonjour Ana");
    EXPECT_EQ(distant->Saluer(std::string(100000, 'x')), "bonjour " + std::string(100000, 'x'));
    // Removed at both ends: calls need the key again.
    EXPECT_TRUE(InstallerSecretCanalOrigine(*imageClient, {}, true));
    EXPECT_TRUE(InstallerSecretCanalOrigine(*imageServeur, {}, true));
    try {
        distant->Saluer("sans clé");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), SCleChiffrementNonDefinie);
    }
    // A closing asked through the peer reaches the channel; the routes through it go with it and
    // the images close.
    client->TransmettreFermetureCanal(client->GetIdentifiant(), serveur->GetIdentifiant(), client->GetIdentifiant());
    while (client->ARoute(serveur->GetIdentifiant()) && std::chrono::steady_clock::now() < fin)
        pomper(5);
    EXPECT_FALSE(client->ARoute(serveur->GetIdentifiant()));
    EXPECT_FALSE(imageServeur->EstActif());
    imageServeur = {};
    imageClient = {};

    client->GetListeProxies().Vider();
    serveur->GetListeProxies().Vider();
    client->Fermer();
    serveur->Fermer();
}

INSTANTIATE_TEST_SUITE_P(Canaux, AppelDistantCanal, testing::Values(TypeCanalEssai::TubeNomme, TypeCanalEssai::Tcp));
