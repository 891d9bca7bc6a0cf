// Peers over real channels: the connector's service, the channel intermediary's batches, ciphers,
// bounced and deferred messages, negotiated closes, protocol 3, and peers that misbehave.
#include "CommunProduits/communication/InterlocuteurCanaux.h"
#include "CommunProduits/communication/tests/AbonneEssai.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/un.h>
#include <unistd.h>

using namespace qv;
using namespace qv::essai;

namespace {

std::string NomTube(const char* ANom) {
    return std::string("\\\\.\\pipe\\Vantrel\\essais\\pairs\\") + ANom + "\\" + std::to_string(getpid());
}

class TPairEssai : public TInterlocuteurServiceCommunication {
public:
    using TInterlocuteurServiceCommunication::TInterlocuteurServiceCommunication;
    std::vector<TMessageCanal> Recus;
    std::vector<IIntermediaire*> Par;
    int Annonces = 0;
    std::vector<std::pair<std::string, bool>> Erreurs;

    // The route table keeps its announcements; everything else is recorded.
    void TraiterMessage(IIntermediaire* AIntermediaire, const TGuid& AIdSource, const TGuid& AIdCible,
                        int32_t AIdEchange, uint32_t AAutorisations, std::span<const uint8_t> ADonnees) override {
        const TypeGenreMessage g = GenreMessage(AAutorisations);
        if (g == TypeGenreMessage::AnnonceConnectes || g == TypeGenreMessage::AnnonceDeconnectes ||
            g == TypeGenreMessage::Sonde) {
            ++Annonces;
            TInterlocuteurServiceCommunication::TraiterMessage(AIntermediaire, AIdSource, AIdCible, AIdEchange,
                                                               AAutorisations, ADonnees);
            return;
        }
        Recus.push_back({AIdSource, AIdCible, AIdEchange, AAutorisations, {ADonnees.begin(), ADonnees.end()}});
        Par.push_back(AIntermediaire);
    }
    void Ecouter() {
        SurErreur = [this](const std::string& M, bool G) { Erreurs.emplace_back(M, G); };
    }
    bool AErreur(const std::string& AMessage) const {
        for (const auto& e : Erreurs)
            if (e.first == AMessage)
                return true;
        return false;
    }
};

// The test thread is every connector's service thread: it runs them until the condition holds.
bool Pomper(std::initializer_list<TConnecteurServiceCommunication*> AConnecteurs, const std::function<bool()>& ACondition) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ACondition()) {
        if (std::chrono::steady_clock::now() > fin)
            return false;
        for (auto* c : AConnecteurs)
            c->Pomper(5);
    }
    return true;
}

std::string Exception_(const std::function<void()>& A) {
    try {
        A();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

int ConnecterBrut(const std::string& ANom) {
    std::string chemin;
    EXPECT_EQ(plateforme::CheminTubeNomme(ANom, chemin), 0);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, chemin.data(), chemin.size());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
}

struct TDeuxPairs {
    TRef<TConnecteurServeurTubesNommes> ConnecteurServeur;
    TRef<TConnecteurClientTubeNomme> ConnecteurClient;
    TRef<TPairEssai> Serveur, Client;
    TRef<TIntermediaireServiceCommunication> VersClient, VersServeur;
    TRef<TAbonneEssai> Trafic = Creer<TAbonneEssai>();

    TDeuxPairs(const char* ANom, uint32_t AProtocole, bool AModeMessage) {
        ConnecteurServeur = Creer<TConnecteurServeurTubesNommes>(NomTube(ANom), AProtocole, cTubeAccesDuplex,
                                                                 AModeMessage ? cTubeTypeMessage : 0);
        Trafic->PrendreDonnees = false;
        ConnecteurServeur->Abonnes().Abonner(Trafic.Get());
        Serveur = Creer<TPairEssai>(ConnecteurServeur.Get(), 1u);
        Serveur->Ecouter();
        ConnecteurServeur->DefinirActivation(true);
        ConnecteurClient = Creer<TConnecteurClientTubeNomme>(NomTube(ANom), AProtocole, 0xC0000000u,
                                                             AModeMessage ? cTubeLectureMessage : 0);
        Client = Creer<TPairEssai>(ConnecteurClient.Get(), 2u);
        Client->Ecouter();
        ConnecteurClient->DefinirActivation(true);
        EXPECT_TRUE(Pomper({ConnecteurServeur.Get(), ConnecteurClient.Get()}, [&] {
            return Serveur->Intermediaires().size() == 1 && Client->Intermediaires().size() == 1;
        }));
        if (Serveur->Intermediaires().size() == 1 && Client->Intermediaires().size() == 1) {
            VersClient = Serveur->Intermediaires()[0];
            VersServeur = Client->Intermediaires()[0];
        }
        // Each side announces itself on opening, then the image it made of the other: two
        // announcements reach each side, and nothing more follows.
        EXPECT_TRUE(Attendre([&] { return Serveur->Annonces >= 2 && Client->Annonces >= 2; }));
    }
    ~TDeuxPairs() {
        Client->Fermer();
        Serveur->Fermer();
    }
    bool Attendre(const std::function<bool()>& ACondition) {
        return Pomper({ConnecteurServeur.Get(), ConnecteurClient.Get()}, ACondition);
    }
};

} // namespace

TEST(InterlocuteurCanaux, LotsChiffresRegroupesEtSecretDeCanal) {
    TDeuxPairs p("lots", cProtocoleLots, false);
    ASSERT_TRUE(p.VersServeur && p.VersClient);
    EXPECT_NE(p.VersClient->DescriptionCanal().find("\"role\":\"server\""), std::string::npos);
    const TGuid idClient = p.Client->GetIdentifiant(), idServeur = p.Serveur->GetIdentifiant();
    const uint32_t amorce = aiChiffrementAmorce | aiCompression | aiRequete;

    // Three grouped messages then one more leave as a single batch of four, in order.
    const size_t receptions = p.Trafic->DeGenre("reception").size();
    for (int k = 1; k <= 3; ++k)
        p.VersServeur->TraiterMessage(nullptr, idClient, idServeur, k, amorce | aiRegroupable,
                                      std::vector<uint8_t>(size_t(k), uint8_t(k)));
    p.VersServeur->TraiterMessage(nullptr, idClient, idServeur, 4, amorce, Octets("quatre"));
    ASSERT_TRUE(p.Attendre([&] { return p.Serveur->Recus.size() == 4; }));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(p.Serveur->Recus[size_t(k)].IdEchange, k + 1);
        EXPECT_EQ(p.Serveur->Recus[size_t(k)].IdSource, idClient);
        EXPECT_EQ(p.Serveur->Par[size_t(k)], p.VersClient.Get());
    }
    EXPECT_EQ(p.Serveur->Recus[3].Donnees, Octets("quatre"));
    EXPECT_EQ(p.Trafic->DeGenre("reception").size(), receptions + 1);

    // Grouped messages alone leave at the next turn of the service.
    p.VersServeur->TraiterMessage(nullptr, idClient, idServeur, 5, amorce | aiRegroupable, Octets("seul"));
    ASSERT_TRUE(p.Attendre([&] { return p.Serveur->Recus.size() == 5; }));

    // No channel key yet: a message without the bootstrap bit cannot leave.
    EXPECT_EQ(Exception_([&] { p.VersServeur->TraiterMessage(nullptr, idClient, idServeur, 6, aiRequete, Octets("x")); }),
              SCleChiffrementNonDefinie);
    const std::vector<uint8_t> secret = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    p.VersServeur->DefinirSecretCanal(secret);
    p.VersClient->DefinirSecretCanal(secret);
    p.VersServeur->TraiterMessage(nullptr, idClient, idServeur, 6, aiRequete, Octets("secret"));
    ASSERT_TRUE(p.Attendre([&] { return p.Serveur->Recus.size() == 6; }));
    EXPECT_EQ(p.Serveur->Recus[5].Donnees, Octets("secret"));

    // A notification that needs the channel key is dropped without it.
    p.VersServeur->DefinirSecretCanal({});
    p.VersServeur->TraiterMessage(nullptr, idClient, idServeur, 0, aiNotification | aiNotificationChiffreeSeulement,
                                  Octets("n"));
}

TEST(InterlocuteurCanaux, SourceVerifieeRebondEtFermetureNegociee) {
    TDeuxPairs p("sources", cProtocoleLots, false);
    ASSERT_TRUE(p.VersServeur && p.VersClient);
    const TGuid idClient = p.Client->GetIdentifiant(), idServeur = p.Serveur->GetIdentifiant();
    const uint32_t a = aiChiffrementAmorce | aiRequete;

    // The announcements gave each side a route to the other through this channel. A message
    // claiming the server itself, or a peer no announcement brought, as its source is dropped; the
    // client's own passes.
    ASSERT_TRUE(p.Attendre([&] { return p.Serveur->ARoute(idClient) && p.Client->ARoute(idServeur); }));
    EXPECT_EQ(p.Serveur->IntermediaireRoute(idClient), p.VersClient.Get());
    p.VersServeur->TraiterMessage(nullptr, idServeur, idServeur, 1, a, Octets("usurpe"));
    const TGuid tiers = NouveauGuidCanal();
    p.VersServeur->TraiterMessage(nullptr, tiers, idServeur, 2, a, Octets("tiers"));
    p.VersServeur->TraiterMessage(nullptr, idClient, idServeur, 2, a, Octets("client"));
    ASSERT_TRUE(p.Attendre([&] { return !p.Serveur->Recus.empty(); }));
    ASSERT_EQ(p.Serveur->Recus.size(), 1u);
    EXPECT_EQ(p.Serveur->Recus[0].Donnees, Octets("client"));
    EXPECT_FALSE(p.Serveur->ARoute(tiers));

    // A bounced message is not written: the sender's peer gets it back, source and target swapped.
    p.VersServeur->TraiterMessage(nullptr, idClient, idServeur, 3, a | aiRebond, Octets("rebond"));
    ASSERT_TRUE(p.Attendre([&] { return !p.Client->Recus.empty(); }));
    EXPECT_EQ(p.Client->Recus[0].IdSource, idServeur);
    EXPECT_EQ(p.Client->Recus[0].IdCible, idClient);
    EXPECT_EQ(p.Client->Recus[0].Autorisations, a);
    EXPECT_EQ(p.Client->Par[0], p.VersServeur.Get());

    // A negotiated close: the message goes, then the channel closes on both sides.
    p.VersServeur->TraiterMessage(nullptr, idClient, idServeur, 4, a | aiFermetureCanal, Octets("adieu"));
    ASSERT_TRUE(p.Attendre([&] { return !p.VersServeur->EstAttache() && !p.VersClient->EstAttache(); }));
    EXPECT_EQ(p.Serveur->Recus.back().Donnees, Octets("adieu"));
    // The routes through the closed channel went with it.
    EXPECT_FALSE(p.Serveur->ARoute(idClient));
    EXPECT_TRUE(p.Serveur->GetInterlocuteursConnectes().empty());
    EXPECT_EQ(Exception_([&] { p.VersServeur->TraiterMessage(nullptr, idClient, idServeur, 5, a, Octets("x")); }),
              SCanalFerme);
    p.VersServeur->TraiterMessage(nullptr, idClient, idServeur, 5, aiAnnonceDeconnectes, {});
}

TEST(InterlocuteurCanaux, DonneesIncorrectesFermentLeCanalEtRefusImmediatSignale) {
    TDeuxPairs p("incorrect", cProtocoleLots, false);
    ASSERT_TRUE(p.VersServeur);
    // A batch that announces more elements than it holds, from a raw client.
    const int fd = ConnecterBrut(NomTube("incorrect"));
    ASSERT_TRUE(p.Attendre([&] { return p.Serveur->Intermediaires().size() == 2; }));
    std::vector<uint8_t> lot = {17, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    const std::vector<uint8_t> trame = EncapsulerMessage(lot);
    ASSERT_EQ(send(fd, trame.data(), trame.size(), MSG_NOSIGNAL), ssize_t(trame.size()));
    ASSERT_TRUE(p.Attendre([&] { return p.Serveur->AErreur(SFormatDonneesIncorrect); }));
    for (const auto& e : p.Serveur->Erreurs) {
        if (e.first == SFormatDonneesIncorrect) {
            EXPECT_TRUE(e.second);
        }
    }
    ASSERT_TRUE(p.Attendre([&] { return p.Serveur->Intermediaires().size() == 1; }));
    close(fd);

    // A client that leaves before saying anything is reported as a refusal.
    const int muet = ConnecterBrut(NomTube("incorrect"));
    ASSERT_TRUE(p.Attendre([&] { return p.Serveur->Intermediaires().size() == 2; }));
    close(muet);
    ASSERT_TRUE(p.Attendre([&] { return p.Serveur->AErreur(SConnexionRejetee); }));

    // The first channel still works.
    p.VersServeur->TraiterMessage(nullptr, p.Client->GetIdentifiant(), p.Serveur->GetIdentifiant(), 1,
                                  aiChiffrementAmorce | aiRequete, Octets("encore"));
    ASSERT_TRUE(p.Attendre([&] { return !p.Serveur->Recus.empty(); }));
}

TEST(InterlocuteurCanaux, ProtocoleAncienEnModeMessage) {
    TDeuxPairs p("ancien", cProtocoleAncien, true);
    ASSERT_TRUE(p.VersServeur && p.VersClient);
    const TGuid idClient = p.Client->GetIdentifiant();

    // The announcement made on opening was answered at once by the remote side's stand-in, which
    // became an image reached through the channel.
    ASSERT_EQ(p.Client->GetInterlocuteursConnectes().size(), 1u);
    TRef<TInterlocuteur> image = p.Client->GetInterlocuteursConnectes()[0];
    EXPECT_TRUE(image->EstImage());
    const TGuid distant = image->GetIdInterlocuteurOrig();
    EXPECT_EQ(p.Client->IntermediaireRoute(distant), p.VersServeur.Get());
    EXPECT_TRUE(p.Client->Recus.empty());
    image = {};

    // A request reaches the server's peer from the remote stand-in; the reply goes back to the
    // last requester.
    const uint32_t requete = aiChiffrementAmorce | aiCompression | aiRequete;
    p.VersServeur->TraiterMessage(nullptr, idClient, distant, 8, requete, Octets("question"));
    ASSERT_TRUE(p.Attendre([&] { return !p.Serveur->Recus.empty(); }));
    const TMessageCanal recue = p.Serveur->Recus[0];
    EXPECT_EQ(recue.IdCible, p.Serveur->GetIdentifiant());
    EXPECT_EQ(recue.IdEchange, 8);
    EXPECT_EQ(recue.Autorisations, requete);
    EXPECT_EQ(recue.Donnees, Octets("question"));
    const std::vector<uint8_t> reponse = {0, 3, 0, 0, 0, 'o', 'u', 'i'};
    p.VersClient->TraiterMessage(nullptr, p.Serveur->GetIdentifiant(), recue.IdSource, 8,
                                 aiChiffrementAmorce | aiReponse, reponse);
    ASSERT_TRUE(p.Attendre([&] { return p.Client->Recus.size() == 1; }));
    EXPECT_EQ(p.Client->Recus[0].IdCible, idClient);
    EXPECT_EQ(p.Client->Recus[0].IdSource, distant);
    EXPECT_EQ(p.Client->Recus[0].Donnees, reponse);
    EXPECT_EQ(Exception_([&] { p.VersClient->TraiterMessage(nullptr, idClient, idClient, 9, aiSonde, {}); }),
              SFormatDonneesIncorrect);
}

TEST(InterlocuteurCanaux, ActivationImpossibleEtClientSansServeur) {
    auto premier = Creer<TConnecteurServeurSockets>(nullptr, TexteVersAdresse(AF_INET, "127.0.0.1:0"), cProtocoleLots);
    premier->DefinirActivation(true);
    ASSERT_TRUE(premier->EstActive());
    sockaddr_storage ecoute{};
    ASSERT_TRUE(premier->PointDAttache()->AdresseEcoute(ecoute));
    auto second = Creer<TConnecteurServeurSockets>(nullptr, ecoute, cProtocoleLots);
    EXPECT_EQ(Exception_([&] { second->DefinirActivation(true); }).rfind("Communication impossible (0x00002740) : ", 0),
              0u);
    EXPECT_FALSE(second->EstActive());

    // Listening elsewhere replaces the service.
    premier->SetAdresse(TexteVersAdresse(AF_INET, "127.0.0.1:0"));
    EXPECT_FALSE(premier->EstActive());
    premier->DefinirActivation(true);
    EXPECT_TRUE(premier->EstActive());
    premier->DefinirActivation(false);
    EXPECT_FALSE(premier->EstActive());

    auto client = Creer<TConnecteurClientTubeNomme>(NomTube("personne"), cProtocoleLots, 0xC0000000u, 0);
    auto pair = Creer<TPairEssai>(client.Get(), 2u);
    pair->Ecouter();
    bool desactive = false;
    pair->SurActivationConnecteur = [&](bool A) { desactive |= !A; };
    client->DefinirActivation(true);
    ASSERT_TRUE(Pomper({client.Get()}, [&] { return desactive; }));
    ASSERT_FALSE(pair->Erreurs.empty());
    EXPECT_EQ(pair->Erreurs[0].first.rfind("Erreur de connexion (0x00000002) : ", 0), 0u);
    EXPECT_FALSE(client->EstActive());
    pair->Fermer();
}

namespace {
std::atomic<int64_t> GHorlogeEssai{1000};
int64_t HorlogeEssai() {
    return GHorlogeEssai.load();
}
} // namespace

TEST(InterlocuteurCanaux, CanalTcpInactifEnvoieUnLotVideToutesLesTrenteSecondes) {
    TIntermediaireServiceCommunication::DefinirHorloge(&HorlogeEssai);
    struct TRetablir {
        ~TRetablir() { TIntermediaireServiceCommunication::DefinirHorloge(nullptr); }
    } retablir;
    auto filtre = Creer<TFiltreSocketsParAdresseIp>();
    auto connecteur = Creer<TConnecteurServeurSockets>(filtre.Get(), TexteVersAdresse(AF_INET, "127.0.0.1:0"),
                                                       cProtocoleLots);
    auto pair = Creer<TPairEssai>(connecteur.Get(), 1u);
    connecteur->DefinirActivation(true);
    sockaddr_storage ecoute{};
    ASSERT_TRUE(connecteur->PointDAttache()->AdresseEcoute(ecoute));
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&ecoute), sizeof(sockaddr_in)), 0);
    ASSERT_TRUE(Pomper({connecteur.Get()}, [&] { return pair->Intermediaires().size() == 1; }));
    // The first checks only note the time; 30 s later an empty batch leaves.
    connecteur->Pomper(5);
    connecteur->Pomper(5);
    GHorlogeEssai += cDelaiInactiviteCanal - 1;
    connecteur->Pomper(5);
    GHorlogeEssai += 1;
    connecteur->Pomper(5);
    const std::vector<uint8_t> attendu = EncapsulerMessage(std::vector<uint8_t>{17, 0, 0, 0, 0, 0, 0, 0});
    // The peer's announcement, sent on opening, comes first.
    std::vector<uint8_t> recu;
    auto termine = [&] {
        return recu.size() > attendu.size() && std::equal(attendu.begin(), attendu.end(), recu.end() - ptrdiff_t(attendu.size()));
    };
    while (!termine()) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_GT(poll(&p, 1, 30000), 0);
        uint8_t tampon[4096];
        const ssize_t r = recv(fd, tampon, sizeof tampon, 0);
        ASSERT_GT(r, 0);
        recu.insert(recu.end(), tampon, tampon + r);
    }

    // The other side's empty batch is taken quietly; once it has announced itself, its message
    // comes through.
    pair->Ecouter();
    TChiffrementCanal chiffrement{CreerChiffreurAmorce(), {}};
    TMessageCanal m{NouveauGuidCanal(), pair->GetIdentifiant(), 3, aiChiffrementAmorce | aiRequete, Octets("apres")};
    TypeInfoInterlocuteursConnectesPortableEtDeclarant annonce;
    annonce.IdInterlocuteurDeclarant = m.IdSource;
    annonce.Interlocuteurs.push_back({m.IdSource, m.IdSource, m.IdSource, {}, 0, {}, {}, {}});
    TMessageCanal ma{m.IdSource, IdAdresseAnnonce, 0, AutorisationsAnnonceConnectes, annonce.Serialiser()};
    std::vector<uint8_t> octets = attendu;
    const std::vector<uint8_t> message =
        EncapsulerMessage(ConstruireLot({EncoderMessageLot(ma, chiffrement), EncoderMessageLot(m, chiffrement)}));
    octets.insert(octets.end(), message.begin(), message.end());
    ASSERT_EQ(send(fd, octets.data(), octets.size(), MSG_NOSIGNAL), ssize_t(octets.size()));
    ASSERT_TRUE(Pomper({connecteur.Get()}, [&] { return !pair->Recus.empty(); }));
    EXPECT_EQ(pair->Recus[0], m);
    EXPECT_TRUE(pair->Erreurs.empty());
    EXPECT_TRUE(pair->Intermediaires().at(0)->EstAttache());
    close(fd);
    pair->Fermer();
}

TEST(InterlocuteurCanaux, LesPassesInactivesDeLApplicationFontTournerLeService) {
    auto connecteur = Creer<TConnecteurServeurTubesNommes>(NomTube("passes"), cProtocoleLots, cTubeAccesDuplex, 0);
    auto pair = Creer<TPairEssai>(connecteur.Get(), 1u);
    std::mutex m;
    std::condition_variable cv;
    int reveils = 0;
    connecteur->Service()->DefinirReveil([&] {
        std::lock_guard v(m);
        ++reveils;
        cv.notify_all();
    });
    connecteur->DefinirActivation(true);
    const int fd = ConnecterBrut(NomTube("passes"));
    // Only the application's idle passes run the service, each after a wake-up.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pair->Intermediaires().empty() && std::chrono::steady_clock::now() < fin) {
        {
            std::unique_lock v(m);
            cv.wait_until(v, fin, [&] { return reveils > 0; });
            reveils = 0;
        }
        TServicesApplication::Invoquer(dsiIdle);
    }
    EXPECT_EQ(pair->Intermediaires().size(), 1u);
    close(fd);
    TRef<TServiceCommunication> service = connecteur->Service();
    pair->Fermer();
    // Closing the peer takes the service out of the application's passes.
    EXPECT_FALSE(TServicesApplication::Enlever(service.Get()));
    EXPECT_FALSE(service->EstActive());
}

TEST(InterlocuteurCanaux, ArretForceQuandUneEcritureNeFinitPas) {
    auto connecteur = Creer<TConnecteurServeurTubesNommes>(NomTube("force"), cProtocoleLots, cTubeAccesDuplex, 0);
    auto abonne = Creer<TAbonneEssai>();
    connecteur->Abonnes().Abonner(abonne.Get());
    connecteur->DefinirActivation(true);
    const int fd = ConnecterBrut(NomTube("force"));
    ASSERT_TRUE(Pomper({connecteur.Get()}, [&] { return !abonne->DeGenre("ouverture").empty(); }));
    // Far more than the socket buffers hold, and the client reads nothing.
    std::vector<uint8_t> gros(8 << 20, 1);
    const TCanalCommunication canal = abonne->DeGenre("ouverture")[0].Canal;
    connecteur->EnvoyerDonnees(canal, gros, 0);
    const auto debut = std::chrono::steady_clock::now();
    connecteur->DefinirActivation(false);
    EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(3000));
    EXPECT_FALSE(connecteur->EstActive());
    size_t fermetures = 0;
    for (const auto& e : abonne->DeGenre("fermeture"))
        fermetures += e.Canal == canal;
    EXPECT_EQ(fermetures, 1u);
    EXPECT_EQ(abonne->DeGenre("desactivation").size(), 1u);
    close(fd);
}
