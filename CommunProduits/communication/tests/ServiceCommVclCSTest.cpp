// The older TCP client as a channel: a client component over a real loopback connection to a socket
// listener, its events run as the service's actions, a peer on its connector calling a peer of the
// listener, the service following the component when it drops or reconnects by itself, and the
// connection state machines' view of the connector.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "CommunProduits/communication/ProxyGenerique.h"
#include "CommunProduits/communication/SecretsCanal.h"
#include "CommunProduits/communication/ServiceCommVclCS.h"

#include "CommunProduits/communication/tests/AbonneEssai.h"
#include "CommunProduits/communication/tests/AttentePompeEssai.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace qv;

namespace essai_vcl_cs {

// A client component as the class library's would be: one blocking TCP connection that frames
// messages as the channels do, its reader thread raising the events, its activity its own.
class TClientReseauEssai
    : public TImplemente<TObjetInterfacable, ICommuniquantReseau, IAvecPatchDonneesRecuesNonLues> {
public:
    ~TClientReseauEssai() override { Couper(false); }

    bool EstActif() override { return FActif; }
    void Activer(bool AActiver) override {
        if (AActiver == FActif)
            return;
        if (AActiver) {
            if (Connecter())
                Signaler([](IAbonneCommunication& A) { A.TraiterActivation(); });
        } else {
            Couper(true);
        }
    }
    TRef<IAbonneCommunication> GetAbonne() override {
        std::lock_guard v(FSection);
        return FAbonne;
    }
    void SetAbonne(IAbonneCommunication* AAbonne) override {
        std::lock_guard v(FSection);
        FAbonne = AAbonne;
    }
    void GetAdresseSocket(sockaddr_storage& AAdresse) override { AAdresse = FAdresse; }
    void SetAdresseSocket(const sockaddr_storage& AAdresse) override { FAdresse = AAdresse; }
    void EnvoyerDonnees(TCanalCommunication ACanal, std::vector<uint8_t>& ADonnees, int32_t AIdEchange) override {
        const std::vector<uint8_t> trame = EncapsulerMessage(ADonnees);
        ADonnees.clear();
        if (ACanal == 0 || ACanal == 0x40000000u)
            return;
        bool ok = FActif && ACanal == FCanal;
        for (size_t fait = 0; ok && fait < trame.size();) {
            const ssize_t n = ::send(FFd, trame.data() + fait, trame.size() - fait, MSG_NOSIGNAL);
            ok = n > 0;
            fait += ok ? size_t(n) : 0;
        }
        if (!ok)
            Signaler([ACanal](IAbonneCommunication& A) { A.TraiterErreur(ACanal, "envoi impossible", gecPonctuelle); });
        else if (AIdEchange != 0)
            Signaler([ACanal, AIdEchange](IAbonneCommunication& A) { A.TraiterEnvoiDonnees(ACanal, AIdEchange); });
    }
    void FermerCanal(TCanalCommunication ACanal, const std::string& ARaison,
                     TypeGraviteErreurCommunication AGravite) override {
        if (!ARaison.empty())
            Signaler([&](IAbonneCommunication& A) { A.TraiterErreur(ACanal, ARaison, AGravite); });
    }
    bool PatchDonneesRecuesNonLues() override { return ++Patchs > 0; }

    // What the component's watchdog does: a new connection, without being asked to activate.
    bool SeReconnecter() { return Connecter(); }
    // The server end is gone for the component: its reader sees the end of the stream.
    void CouperDepuisLeServeur() { ::shutdown(FFd, SHUT_RDWR); }
    TCanalCommunication Canal() const { return FCanal; }
    std::atomic<int> Patchs{0};

private:
    template <class F> void Signaler(F&& AAppel) {
        TRef<IAbonneCommunication> abonne = GetAbonne();
        if (abonne)
            AAppel(*abonne);
    }
    bool Connecter() {
        if (FLecteur.joinable())
            FLecteur.join();
        FFd = ::socket(FAdresse.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const socklen_t longueur = FAdresse.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        if (FFd < 0 || ::connect(FFd, reinterpret_cast<const sockaddr*>(&FAdresse), longueur) != 0) {
            if (FFd >= 0)
                ::close(std::exchange(FFd, -1));
            Signaler([](IAbonneCommunication& A) {
                A.TraiterErreur(cCanalInvalide, "connexion refusée", gecPonctuelle);
                A.TraiterDesactivation();
            });
            return false;
        }
        const int un = 1;
        setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
        FCanal = ++FDernierCanal;
        FActif = true;
        const TCanalCommunication canal = FCanal;
        Signaler([canal](IAbonneCommunication& A) { A.TraiterOuvertureCanal(canal, R"({"type":"tcp","role":"client"})"); });
        FLecteur = std::thread([this, canal, fd = FFd] { Lire(fd, canal); });
        return true;
    }
    void Lire(int AFd, TCanalCommunication ACanal) {
        std::vector<uint8_t> recues;
        uint8_t tampon[16384];
        for (;;) {
            const ssize_t n = ::recv(AFd, tampon, sizeof tampon, 0);
            if (n <= 0)
                break;
            recues.insert(recues.end(), tampon, tampon + n);
            size_t position = 0;
            std::vector<uint8_t> message;
            uint32_t suivante = 0;
            TypeResultatExtraction r;
            while ((r = ExtraireMessage(recues, position, message, suivante)) == TypeResultatExtraction::Message)
                Signaler([&](IAbonneCommunication& A) { A.TraiterReceptionDonnees(ACanal, message); });
            if (r == TypeResultatExtraction::Corrompu)
                break;
            recues.erase(recues.begin(), recues.begin() + ptrdiff_t(position));
        }
        FActif = false;
        Signaler([ACanal](IAbonneCommunication& A) { A.TraiterFermetureCanal(ACanal); });
    }
    void Couper(bool ASignaler) {
        const bool etaitActif = FActif;
        if (FFd >= 0)
            ::shutdown(FFd, SHUT_RDWR);
        if (FLecteur.joinable())
            FLecteur.join();
        if (FFd >= 0)
            ::close(std::exchange(FFd, -1));
        FActif = false;
        if (ASignaler && etaitActif)
            Signaler([](IAbonneCommunication& A) { A.TraiterDesactivation(); });
    }

    std::mutex FSection;
    TRef<IAbonneCommunication> FAbonne;
    sockaddr_storage FAdresse{};
    int FFd = -1;
    std::atomic<bool> FActif{false};
    TCanalCommunication FCanal = cCanalInvalide;
    TCanalCommunication FDernierCanal = 100;
    std::thread FLecteur;
};

struct IServiceDonnees : virtual IInterface {
    QV_INTERFACE("{2D3E4F50-6172-4839-8A4B-5C6D7E8F9012}");
    virtual std::string Lire(const std::string& ACle) = 0;
};
QV_SERVICE_INVOCABLE(IServiceDonnees, QV_METHODE(Lire, "ACle"));

class TProxyDonnees : public TProxyAppelant<IServiceDonnees> {
public:
    using TProxyAppelant::TProxyAppelant;
    std::string Lire(const std::string& ACle) override { return Appeler<&IServiceDonnees::Lire>(ACle); }
};

class TServiceDonnees : public TImplemente<TServiceInvocable, IServiceDonnees> {
public:
    using TImplemente::TImplemente;
    void DeclarerProxies() override {
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceDonnees>(),
                                                            0xFFFFFFFFu, false)
                         .Get());
    }
    std::string Lire(const std::string& ACle) override { return "valeur de " + ACle; }
};

bool Attendre(const std::function<void()>& APomper, const std::function<bool()>& ACondition) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ACondition() && std::chrono::steady_clock::now() < fin)
        APomper();
    return ACondition();
}

// A listener with a peer publishing the data service, on a free loopback port.
struct TServeurEssai {
    TRef<TConnecteurServeurSockets> Connecteur;
    TRef<TInterlocuteurServiceCommunication> Interlocuteur;
    TRef<TServiceDonnees> Service;
    uint16_t Port = 0;

    TServeurEssai() {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesProxies();
        DeclarerClassesInterlocuteurs();
        DeclarerProxyAppelant<IServiceDonnees, TProxyDonnees>();
        Connecteur = Creer<TConnecteurServeurSockets>(nullptr, TexteVersAdresse(AF_INET, "127.0.0.1:0"), cProtocoleLots);
        Interlocuteur = Creer<TInterlocuteurServiceCommunication>(Connecteur.Get(), 1u);
        Service = Creer<TServiceDonnees>(&Interlocuteur->GetListeProxies());
        Connecteur->DefinirActivation(true);
        sockaddr_storage ecoute{};
        if (Connecteur->PointDAttache()->AdresseEcoute(ecoute))
            Port = PortIPv4(ecoute);
    }
    ~TServeurEssai() {
        Interlocuteur->GetListeProxies().Vider();
        Interlocuteur->Fermer();
    }
};

} // namespace essai_vcl_cs

using namespace essai_vcl_cs;

TEST(ServiceCommVclCS, AppelDUnInterlocuteurParLeClientTcp) {
    TServeurEssai serveur;
    ASSERT_NE(serveur.Port, 0);
    auto composant = Creer<TClientReseauEssai>();
    auto connecteur = Creer<TConnecteurVclCS>(composant.Get());
    EXPECT_EQ(connecteur->ValeurProtocole(), cProtocoleLots);
    auto client = Creer<TInterlocuteurServiceCommunication>(connecteur.Get(), 2u);
    TRef<IGestionClient> gestion = CreerModuleClientVclComm(connecteur.Get());
    EXPECT_FALSE(gestion->EstActif());

    // The address is resolved, written into the component and the connector activated.
    gestion->DefinirAdresse("localhost", serveur.Port);
    EXPECT_TRUE(gestion->EstActif());
    EXPECT_TRUE(composant->EstActif());
    EXPECT_EQ(gestion->GetAdresse(), "localhost");
    EXPECT_EQ(gestion->GetPort(), serveur.Port);
    EXPECT_EQ(gestion->GetOctetsAdresse(), (std::vector<uint8_t>{127, 0, 0, 1}));
    EXPECT_TRUE(gestion->EstAdresseLocaleOuPrivee());

    auto pomper = [&](int32_t AAttenteMs) {
        serveur.Connecteur->Pomper(0);
        connecteur->Pomper(AAttenteMs < 1 ? 1 : std::min(AAttenteMs, 5));
    };
    // The peers learn each other from the announcements their channel ends make on opening.
    ASSERT_TRUE(Attendre([&] { pomper(5); }, [&] {
        return client->ARoute(serveur.Interlocuteur->GetIdentifiant()) &&
               serveur.Interlocuteur->ARoute(client->GetIdentifiant());
    }));
    ASSERT_EQ(client->Intermediaires().size(), 1u);
    ASSERT_EQ(serveur.Interlocuteur->Intermediaires().size(), 1u);
    const std::vector<uint8_t> secret = GenererOctetsSecretCanal();
    client->Intermediaires()[0]->DefinirSecretCanal(secret);
    serveur.Interlocuteur->Intermediaires()[0]->DefinirSecretCanal(secret);

    TFluxMemoire flux;
    TBinaryFormatter ecriture(TEncodage::UTF8(), &flux);
    ecriture.EcrireObjet(
        static_cast<IInterface*>(serveur.Interlocuteur->GetListeProxies().GetProxy(IServiceDonnees::IID).Get()),
        TFSTout::Classe());
    TFluxMemoire lecture(flux.Copier());
    TBinaryFormatter f(TEncodage::UTF8(), &lecture);
    TRef<IProxyServiceInvocable> proxy = LireObjet<IProxyServiceInvocable>(f, TFSTout::Classe());
    ASSERT_TRUE(proxy);
    proxy->SetInvocateur(Creer<TInvocateurServiceInterlocuteur>(*client, 0x80u, serveur.Interlocuteur->GetIdentifiant(),
                                                                Creer<::essai::TAttentePompe>(pomper).Get())
                             .Get());
    client->GetListeProxies().AjouterProxy(proxy.Get());
    TRef<IServiceDonnees> distant = client->GetListeProxies().GetService<IServiceDonnees>();
    ASSERT_TRUE(distant);
    EXPECT_EQ(distant->Lire("clé"), "valeur de clé");
    EXPECT_EQ(distant->Lire(std::string(200000, 'k')), "valeur de " + std::string(200000, 'k'));

    // The patch and the identity are the component's: it offers the first only.
    EXPECT_TRUE(gestion->PatchDonneesRecuesNonLues());
    EXPECT_EQ(composant->Patchs, 1);
    EXPECT_TRUE(Supports<IAvecPatchDonneesRecuesNonLues>(connecteur.Get()));
    EXPECT_FALSE(Supports<IGestionIdentSurReconnexion>(connecteur.Get()));
    gestion->GererIdentSurReconnexion();

    // Deactivated through the module: the channel closes, the routes through it go.
    gestion->Desactiver();
    EXPECT_FALSE(gestion->EstActif());
    EXPECT_FALSE(composant->EstActif());
    EXPECT_TRUE(Attendre([&] { pomper(5); }, [&] { return !client->ARoute(serveur.Interlocuteur->GetIdentifiant()); }));
    EXPECT_TRUE(Attendre([&] { pomper(5); }, [&] { return !serveur.Interlocuteur->ARoute(client->GetIdentifiant()); }));

    distant = {};
    client->GetListeProxies().Vider();
    client->Fermer();
}

TEST(ServiceCommVclCS, LeServiceSuitLActiviteDuComposant) {
    TServeurEssai serveur;
    ASSERT_NE(serveur.Port, 0);
    auto composant = Creer<TClientReseauEssai>();
    composant->SetAdresseSocket(TexteVersAdresse(AF_INET, "127.0.0.1:" + std::to_string(serveur.Port)));
    TRef<TServiceCommunication> service = CreerServiceCommVclCS(composant.Get());
    auto abonne = Creer<qv::essai::TAbonneEssai>();
    service->Abonnes().Abonner(abonne.Get());
    auto pomper = [&] {
        serveur.Connecteur->Pomper(0);
        service->Pomper(5);
    };

    service->DefinirActivation(true);
    EXPECT_TRUE(service->EstActive());
    ASSERT_TRUE(Attendre(pomper, [&] { return !abonne->DeGenre("ouverture").empty(); }));
    EXPECT_EQ(abonne->DeGenre("activation").size(), 1u);

    // A message sent with an exchange id is reported sent.
    std::vector<uint8_t> donnees = qv::essai::Octets("abc");
    service->EnvoyerDonnees(composant->Canal(), donnees, 7);
    EXPECT_TRUE(donnees.empty());
    ASSERT_TRUE(Attendre(pomper, [&] { return !abonne->DeGenre("envoi").empty(); }));
    EXPECT_EQ(abonne->DeGenre("envoi")[0].IdEchange, 7);
    // The listener's peer closes the channel on bytes that are no batch: the component sees the
    // end of its connection, and the service stops at the next drain.
    ASSERT_TRUE(Attendre(pomper, [&] { return !service->EstActive() && !abonne->DeGenre("fermeture").empty(); }));
    EXPECT_EQ(abonne->DeGenre("desactivation").size(), 1u);
    EXPECT_EQ(abonne->DeGenre("fermeture").size(), 1u);

    // The component's watchdog reconnects: the service is active again without being asked.
    ASSERT_TRUE(composant->SeReconnecter());
    ASSERT_TRUE(Attendre(pomper, [&] { return service->EstActive() && abonne->DeGenre("ouverture").size() == 2; }));
    EXPECT_EQ(abonne->DeGenre("activation").size(), 2u);
    EXPECT_EQ(abonne->DeGenre("ouverture").size(), 2u);

    // Asked to stop, the component deactivates and the service with it.
    service->DefinirActivation(false);
    EXPECT_FALSE(service->EstActive());
    EXPECT_FALSE(composant->EstActif());
    EXPECT_EQ(abonne->DeGenre("desactivation").size(), 2u);

    // Nobody listens any more: the activation fails with the component's error.
    serveur.Interlocuteur->GetListeProxies().Vider();
    serveur.Interlocuteur->Fermer();
    try {
        service->DefinirActivation(true);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "connexion refusée");
    }
    EXPECT_FALSE(service->EstActive());
    service->Abonnes().Desabonner(abonne.Get());
}

TEST(ServiceCommVclCS, ModuleClientSansAdresseComplete) {
    auto composant = Creer<TClientReseauEssai>();
    auto connecteur = Creer<TConnecteurVclCS>(composant.Get());
    TRef<IGestionClient> gestion = CreerModuleClientVclComm(connecteur.Get());
    const sockaddr_storage avant = TexteVersAdresse(AF_INET, "10.1.2.3:4000");
    connecteur->SetAdresse(avant);
    EXPECT_EQ(gestion->GetOctetsAdresse(), (std::vector<uint8_t>{10, 1, 2, 3}));
    EXPECT_TRUE(gestion->EstAdresseLocaleOuPrivee());
    // Only stored: neither the address nor the activity of the connector changes.
    for (const auto& [adresse, port] : std::vector<std::pair<std::string, uint16_t>>{{"", 4000}, {"192.0.2.1", 0}}) {
        gestion->DefinirAdresse(adresse, port);
        EXPECT_EQ(gestion->GetAdresse(), adresse);
        EXPECT_EQ(gestion->GetPort(), port);
        EXPECT_EQ(gestion->GetOctetsAdresse(), (std::vector<uint8_t>{10, 1, 2, 3}));
        EXPECT_FALSE(gestion->EstActif());
    }
    connecteur->SetAdresse(TexteVersAdresse(AF_INET, "192.0.2.1:4000"));
    EXPECT_FALSE(gestion->EstAdresseLocaleOuPrivee());
    connecteur->SetAdresse(TexteVersAdresse(AF_INET6, "[::1]:4000"));
    EXPECT_EQ(gestion->GetOctetsAdresse().size(), 16u);
    EXPECT_TRUE(gestion->EstAdresseLocaleOuPrivee());
    gestion->EffacerAdresse();
    EXPECT_TRUE(gestion->GetOctetsAdresse().empty());
    EXPECT_FALSE(gestion->EstAdresseLocaleOuPrivee());
    // A name that does not resolve: the error reaches the caller, nothing is activated.
    EXPECT_THROW(gestion->DefinirAdresse("nom-inexistant.invalid", 4000), Exception);
    EXPECT_FALSE(gestion->EstActif());
}
