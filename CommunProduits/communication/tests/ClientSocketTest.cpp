// The client end of a TCP channel: it connects to a real loopback listener, both peers get their
// channel, and a synchronous call crosses it.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/ClientSocket.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "CommunProduits/communication/SecretsCanal.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace qv;

namespace essai_client_socket {

struct IServiceTcpEssai : virtual IInterface {
    QV_INTERFACE("{8C9DAEBF-C0D1-42E3-94F5-A6B7C8D9EAFB}");
    virtual std::string Saluer(const std::string& ANom) = 0;
};
QV_SERVICE_INVOCABLE(IServiceTcpEssai, QV_METHODE(Saluer, "ANom"));

class TProxyServiceTcpEssai : public TProxyAppelant<IServiceTcpEssai> {
public:
    using TProxyAppelant::TProxyAppelant;
    std::string Saluer(const std::string& ANom) override { return Appeler<&IServiceTcpEssai::Saluer>(ANom); }
};

class TServiceTcpEssai : public TImplemente<TServiceInvocable, IServiceTcpEssai> {
public:
    explicit TServiceTcpEssai(TListeProxiesServicesInvocables* AListe) : TImplemente(AListe) {}
    void DeclarerProxies() override {
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceTcpEssai>(),
                                                            0xFFFFFFFFu, false)
                         .Get());
    }
    std::string Saluer(const std::string& ANom) override { return "bonjour " + ANom; }
};

// The caller's wait pumps both ends.
class TAttentePompe : public TAttenteBloquante {
public:
    explicit TAttentePompe(std::function<void()> APomper) : FPomper(std::move(APomper)) {}

protected:
    void EvaluerAttente(bool& AAttendre, bool& AVerifier) override {
        AAttendre = true;
        AVerifier = true;
    }
    bool BloquerSurEvenement(int64_t) override {
        FPomper();
        return true;
    }

private:
    std::function<void()> FPomper;
};

TEST(ClientSocket, AppelParUnCanalTcp) {
    DeclarerClasses_CommunProduitsBase();
    DeclarerClassesProxies();
    DeclarerClassesInterlocuteurs();
    DeclarerProxyAppelant<IServiceTcpEssai, TProxyServiceTcpEssai>();
    auto connecteurServeur =
        Creer<TConnecteurServeurSockets>(nullptr, TexteVersAdresse(AF_INET, "127.0.0.1:0"), cProtocoleLots);
    auto serveur = Creer<TInterlocuteurServiceCommunication>(connecteurServeur.Get(), 1u);
    auto service = Creer<TServiceTcpEssai>(&serveur->GetListeProxies());
    connecteurServeur->DefinirActivation(true);
    sockaddr_storage ecoute{};
    ASSERT_TRUE(connecteurServeur->PointDAttache()->AdresseEcoute(ecoute));
    auto connecteurClient = Creer<TConnecteurClientSocket>(ecoute, cProtocoleLots);
    auto client = Creer<TInterlocuteurServiceCommunication>(connecteurClient.Get(), 2u);
    connecteurClient->DefinirActivation(true);
    auto pomper = [&] {
        connecteurServeur->Pomper(0);
        connecteurClient->Pomper(5);
    };
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((client->Intermediaires().empty() || serveur->Intermediaires().empty()) &&
           std::chrono::steady_clock::now() < fin)
        pomper();
    ASSERT_EQ(client->Intermediaires().size(), 1u);
    ASSERT_EQ(serveur->Intermediaires().size(), 1u);
    EXPECT_NE(client->Intermediaires()[0]->GetInfoProtection().find("client TCP 127.0.0.1:"), std::string::npos);
    client->AjouterRouteCanal(serveur->GetIdentifiant(), client->Intermediaires()[0].Get());
    const std::vector<uint8_t> secret = GenererOctetsSecretCanal();
    client->Intermediaires()[0]->DefinirSecretCanal(secret);
    serveur->Intermediaires()[0]->DefinirSecretCanal(secret);

    TFluxMemoire flux;
    TBinaryFormatter ecriture(TEncodage::UTF8(), &flux);
    ecriture.EcrireObjet(static_cast<IInterface*>(serveur->GetListeProxies().GetProxy(IServiceTcpEssai::IID).Get()),
                         TFSTout::Classe());
    TFluxMemoire lecture(flux.Copier());
    TBinaryFormatter f(TEncodage::UTF8(), &lecture);
    TRef<IProxyServiceInvocable> proxy = LireObjet<IProxyServiceInvocable>(f, TFSTout::Classe());
    proxy->SetInvocateur(Creer<TInvocateurServiceInterlocuteur>(*client, 0x80u, serveur->GetIdentifiant(),
                                                                Creer<TAttentePompe>(pomper).Get())
                             .Get());
    client->GetListeProxies().AjouterProxy(proxy.Get());
    TRef<IServiceTcpEssai> distant = client->GetListeProxies().GetService<IServiceTcpEssai>();
    EXPECT_EQ(distant->Saluer("Ana"), "bonjour Ana");
    EXPECT_EQ(distant->Saluer(std::string(200000, 'x')), "bonjour " + std::string(200000, 'x'));

    distant = {};
    client->GetListeProxies().Vider();
    serveur->GetListeProxies().Vider();
    client->Fermer();
    serveur->Fermer();
}

} // namespace essai_client_socket
