// Two peers of one process: one publishes services, the other receives its proxies and calls them
// through request and reply messages, with exceptions, interruptions, blocked sources and
// asynchronous calls.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"

#include "CommunProduits/base/Threads.h"
#include "platform/json/Json.h"

#include "NotesEssai.h"

#include <gtest/gtest.h>

using namespace qv;

namespace essai_interlocuteurs {

struct IServiceDistant : virtual IInterface {
    QV_INTERFACE("{E1D2C3B4-A596-4788-99AA-BBCCDDEEFF01}");
    virtual std::string Saluer(const std::string& ANom) = 0;
    virtual int32_t Diviser(int32_t A, int32_t B) = 0;
    virtual int32_t Interrompre(int32_t AValeur) = 0;
};
QV_SERVICE_INVOCABLE(IServiceDistant, QV_METHODE(Saluer, "ANom"), QV_METHODE(Diviser, "A", "B"),
                     QV_METHODE(Interrompre, "AValeur"));

struct IServiceNotes : virtual IInterface {
    QV_INTERFACE("{E1D2C3B4-A596-4788-99AA-BBCCDDEEFF02}");
    virtual void Noter(const std::string& ATexte) = 0;
};
QV_SERVICE_INVOCABLE(IServiceNotes, QV_METHODE(Noter, "ATexte"));

class TProxyDistant : public TProxyAppelant<IServiceDistant> {
public:
    using TProxyAppelant::TProxyAppelant;
    std::string Saluer(const std::string& ANom) override { return Appeler<&IServiceDistant::Saluer>(ANom); }
    int32_t Diviser(int32_t A, int32_t B) override { return Appeler<&IServiceDistant::Diviser>(A, B); }
    int32_t Interrompre(int32_t AValeur) override { return Appeler<&IServiceDistant::Interrompre>(AValeur); }
};
class TProxyNotes : public TProxyAppelant<IServiceNotes> {
public:
    using TProxyAppelant::TProxyAppelant;
    void Noter(const std::string& ATexte) override { Appeler<&IServiceNotes::Noter>(ATexte); }
};

class EDivisionParZero : public EExceptionSerialisable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EDivisionParZero, EExceptionSerialisable)
    using EExceptionSerialisable::EExceptionSerialisable;
};

class TServices : public TImplemente<TServiceInvocable, IServiceDistant, IServiceNotes> {
public:
    TServices(TInterlocuteur& AServeur, TInterlocuteur& AClient)
        : TImplemente(&AServeur.GetListeProxies()), FServeur(AServeur), FClient(AClient) {}
    void DeclarerProxies() override {
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceDistant>(),
                                                            0xFFFFFFFFu, false)
                         .Get());
        AjouterProxy(
            Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceNotes>(), 0xFFFFFFFFu, true)
                .Get());
    }
    std::vector<std::string> Notes;
    TGuid DernierAppelant;
    std::string Saluer(const std::string& ANom) override {
        DernierAppelant = FServeur.GetIdAppelantCourant();
        return "bonjour " + ANom;
    }
    int32_t Diviser(int32_t A, int32_t B) override {
        if (B == 0)
            throw EDivisionParZero("division par zéro");
        return A / B;
    }
    // The caller's side interrupts its own wait while the call runs; the later reply is ignored.
    int32_t Interrompre(int32_t AValeur) override {
        FClient.InterrompreAttente(FClient.GetIdentifiant(), FServeur.GetIdentifiant(), FServeur.GetIdEchangeCourant(),
                                   0, "attente interrompue");
        return AValeur;
    }
    void Noter(const std::string& ATexte) override { Notes.push_back(ATexte); }

private:
    TInterlocuteur& FServeur;
    TInterlocuteur& FClient;
};


class Interlocuteurs : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesProxies();
        DeclarerClassesInterlocuteurs();
        EDivisionParZero::DeclarerMetaInfoClasse();
        DeclarerProxyAppelant<IServiceDistant, TProxyDistant>();
        DeclarerProxyAppelant<IServiceNotes, TProxyNotes>();
        RelierInterlocuteurs(*Client, *Serveur);
        Services = Creer<TServices>(*Serveur, *Client);
        // The client receives the server's proxies as bytes and binds them to its invoker.
        auto invocateur = Creer<TInvocateurServiceInterlocuteur>(*Client, 0x1u, Serveur->GetIdentifiant(),
                                                                 Creer<TAttenteBloquante>().Get());
        for (const TGuid& guid : {IServiceDistant::IID, IServiceNotes::IID}) {
            TFluxMemoire flux;
            TBinaryFormatter f(TEncodage::UTF8(), &flux);
            f.EcrireObjet(static_cast<IInterface*>(Serveur->GetListeProxies().GetProxy(guid).Get()), TFSTout::Classe());
            flux.SetPosition(0);
            TRef<IProxyServiceInvocable> recu = LireObjet<IProxyServiceInvocable>(f, TFSTout::Classe());
            recu->SetInvocateur(invocateur.Get());
            Client->GetListeProxies().AjouterProxy(recu.Get());
        }
    }
    void TearDown() override {
        Client->SetActif(false);
        Serveur->SetActif(false);
    }
    TRef<TInterlocuteur> Client = Creer<TInterlocuteur>(0x1u), Serveur = Creer<TInterlocuteur>(0x80u);
    TRef<TServices> Services;
};

TEST_F(Interlocuteurs, AppelsSynchronesEtExceptions) {
    TRef<IServiceDistant> distant = Client->GetListeProxies().GetService<IServiceDistant>();
    EXPECT_EQ(distant->Saluer("Ana"), "bonjour Ana");
    EXPECT_EQ(Services->DernierAppelant, Client->GetIdentifiant());
    EXPECT_EQ(distant->Diviser(7, 2), 3);
    try {
        distant->Diviser(1, 0);
        ADD_FAILURE();
    } catch (const EDivisionParZero& e) {
        EXPECT_EQ(e.Message(), "division par zéro");
    }
    EXPECT_TRUE(Client->GetGestionnaireReponses().AucuneReponseEnAttente());
}

TEST_F(Interlocuteurs, InterruptionDUneAttente) {
    TRef<IServiceDistant> distant = Client->GetListeProxies().GetService<IServiceDistant>();
    try {
        distant->Interrompre(5);
        ADD_FAILURE();
    } catch (const EInterruptionAttenteReponse& e) {
        EXPECT_EQ(e.Message(), "attente interrompue");
    }
    // The exchange is over: the next call works.
    EXPECT_EQ(distant->Diviser(9, 3), 3);
}

TEST_F(Interlocuteurs, AppelAsynchroneSansReponse) {
    TRef<IServiceNotes> notes = Client->GetListeProxies().GetService<IServiceNotes>();
    notes->Noter("une");
    EXPECT_EQ(Services->Notes, std::vector<std::string>{"une"});
    EXPECT_TRUE(Client->GetGestionnaireReponses().AucuneReponseEnAttente());
}

TEST_F(Interlocuteurs, RoutesEtSourcesBloquees) {
    TRef<IServiceDistant> distant = Client->GetListeProxies().GetService<IServiceDistant>();
    Serveur->BloquerInterlocuteur(Client->GetIdentifiant(), 0, "source bloquée");
    try {
        distant->Saluer("x");
        ADD_FAILURE();
    } catch (const EExceptionRendueSerialisable& e) {
        EXPECT_EQ(e.Message(), "source bloquée");
    }

    DelierInterlocuteurs(*Client, *Serveur);
    try {
        distant->Saluer("x");
        ADD_FAILURE();
    } catch (const ERoutageImpossible& e) {
        EXPECT_EQ(e.Message(), "Routage impossible vers " + Serveur->GetIdentifiant().ToString());
    }

    // A request from a source this peer cannot reach is answered, to the intermediary it came
    // from, with the routing failure.
    std::vector<uint8_t> requete = EcrireRequete(IServiceDistant::IID, 3, {}, {});
    const TGuid inconnu = TGuid::Parse("{00000000-0000-0000-0000-0000000000AA}");
    auto canal = Creer<essai::TCanalNote>();
    Serveur->TraiterMessage(canal.Get(), inconnu, Serveur->GetIdentifiant(), 9, aiRequete | 0x100, requete);
    ASSERT_EQ(canal->Messages.size(), 1u);
    const TMessageInvocation& m = canal->Messages[0];
    EXPECT_EQ(m.IdSource, Serveur->GetIdentifiant());
    EXPECT_EQ(m.IdCible, inconnu);
    EXPECT_EQ(m.IdEchange, 9);
    EXPECT_EQ(m.Autorisations, aiReponse | 0x100u);
    TReponseLue r = LireReponse(m.Donnees);
    ASSERT_TRUE(r.Exception);
    auto e = LireExceptionReponse(r.Corps);
    EXPECT_NE(dynamic_cast<ERoutageImpossibleSilencieux*>(e.get()), nullptr);
    EXPECT_EQ(e->Message(), "Routage impossible depuis " + inconnu.ToString());
    // A malformed payload never reaches a service.
    EXPECT_THROW(Serveur->TraiterMessage(nullptr, inconnu, Serveur->GetIdentifiant(), 0, aiRequete,
                                         std::vector<uint8_t>(27)),
                 EExceptionSerialisable);

    // A deactivated peer refuses to send.
    Client->SetActif(false);
    EXPECT_THROW(distant->Saluer("x"), Exception);
}

} // namespace essai_interlocuteurs

namespace essai_interlocuteurs_voisinage {
using essai_interlocuteurs::IServiceNotes;

const TGuid IdA = TGuid::Parse("{00000000-0000-0000-0000-0000000000A1}");
const TGuid IdB = TGuid::Parse("{00000000-0000-0000-0000-0000000000B2}");

// Notes what a peer tells its subscribers.
class TAbonneJournal : public TAbonneInterlocuteurVide {
public:
    explicit TAbonneJournal(std::vector<std::string>& AJournal, std::string ANom = {})
        : FJournal(AJournal), FNom(std::move(ANom)) {}
    const TInterlocuteur* Connu = nullptr;
    bool Lever = false;
    void SurConnexion(IInterlocuteur* AInterlocuteur) override { Noter("connexion", AInterlocuteur); }
    void SurDeconnexion(IInterlocuteur* AInterlocuteur) override { Noter("déconnexion", AInterlocuteur); }
    void SurAjoutIdentifiantImage(const TGuid& AId) override { Noter("ajout " + AId.ToString(), nullptr); }
    void SurSuppressionIdentifiantImage(const TGuid& AId) override { Noter("suppression " + AId.ToString(), nullptr); }
    void SurVerificationContraintesApplicatives(const TGuid& AId, std::unique_ptr<Exception>& AException) override {
        // The exception handed back is raised by the peer even when this subscriber then fails.
        if (Lever)
            AException = std::make_unique<ERangeError>("contrainte violée");
        Noter("contraintes " + AId.ToString(), nullptr);
    }

private:
    void Noter(const std::string& ATexte, IInterlocuteur* AInterlocuteur) {
        FJournal.push_back(FNom + ATexte + (AInterlocuteur == Connu && Connu ? " (connu)" : ""));
        if (Lever)
            throw ERangeError("abonné en échec");
    }
    std::vector<std::string>& FJournal;
    std::string FNom;
};

// A channel's intermediary that notes what the peer asks of it.
class TCanalCommunication : public TImplemente<TObjetInterfacable, IIntermediaireCommunication> {
public:
    TCanalCommunication() : TImplemente(true) {}
    std::vector<std::string> Actions;
    std::vector<TMessageInvocation> Messages;
    void TraiterMessage(IIntermediaire*, const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange,
                        uint32_t AAutorisations, std::span<const uint8_t> ADonnees) override {
        Messages.push_back({AIdSource, AIdCible, AIdEchange, AAutorisations, {ADonnees.begin(), ADonnees.end()}});
    }
    void DefinirSecretCanal(std::span<const uint8_t> ASecret) override {
        Actions.push_back("secret " + std::string(ASecret.begin(), ASecret.end()));
    }
    void DemanderFermeture() override { Actions.push_back("fermeture"); }
};

TEST(InterlocuteursVoisinage, ConnexionsIdentifiantsImageEtAbonnesEnEchec) {
    std::vector<std::string> journal;
    auto a = Creer<TInterlocuteur>(0x1u), b = Creer<TInterlocuteur>(0x2u);
    auto abonneA = Creer<TAbonneJournal>(journal, "A ");
    auto abonneB = Creer<TAbonneJournal>(journal, "B ");
    abonneA->Connu = b.Get();
    abonneB->Connu = a.Get();
    a->AjouterAbonne(abonneA.Get());
    b->AjouterAbonne(abonneB.Get());
    RelierInterlocuteurs(*a, *b);
    // Each side's arrival is told to the subscribers of the peer that arrived: A's route to B
    // first, told to B's subscribers.
    EXPECT_EQ(journal, (std::vector<std::string>{"B connexion (connu)", "A connexion (connu)"}));
    EXPECT_EQ(GetInterlocuteurDeRole(a.Get(), 0x6u), b);
    EXPECT_EQ(GetInterlocuteurDeRole(a.Get(), 0x1u), nullptr);
    EXPECT_EQ(GetInterlocuteurDeRole(nullptr, 0x1u), nullptr);
    try {
        ExigerInterlocuteurDeRole(a.Get(), 0x8u);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Interlocuteur non trouvé.");
    }

    // Image identifiers: the ones that left, then the ones that arrived. A subscriber that raises
    // does not keep the next one from being told; one put ahead is told first.
    journal.clear();
    std::vector<std::string> journal2;
    auto premier = Creer<TAbonneJournal>(journal2, "1 ");
    premier->Lever = true;
    a->AjouterAbonne(premier.Get(), true);
    a->SetIdentifiantsImage({IdA, IdB});
    a->SetIdentifiantsImage({IdB});
    EXPECT_EQ(journal, (std::vector<std::string>{"A ajout " + IdA.ToString(), "A ajout " + IdB.ToString(),
                                                 "A suppression " + IdA.ToString()}));
    EXPECT_EQ(journal2.size(), 3u);
    a->RetirerAbonne(premier.Get());

    // A deactivated peer leaves its neighbours' routes: nothing reaches it any more. A's own table
    // changes first (B left it), then B's, which A told.
    journal.clear();
    a->SetActif(false);
    EXPECT_FALSE(b->ARoute(a->GetIdentifiant()));
    EXPECT_TRUE(b->GetInterlocuteursConnectes().empty());
    EXPECT_EQ(journal, (std::vector<std::string>{"B déconnexion (connu)", "A déconnexion (connu)"}));
    // Image identifiers stay across a deactivation.
    EXPECT_EQ(a->GetIdentifiantsImage(), std::vector<TGuid>{IdB});
    b->SetActif(false);
}

TEST(InterlocuteursVoisinage, ContraintesEtAutorisationDesNotifications) {
    std::vector<std::string> journal;
    auto a = Creer<TInterlocuteur>(0x1u);
    auto abonne = Creer<TAbonneJournal>(journal);
    a->AjouterAbonne(abonne.Get());
    a->ControlerContraintesApplicatives();
    EXPECT_EQ(journal, std::vector<std::string>{"contraintes " + TGuid().ToString()});
    abonne->Lever = true;
    try {
        a->ControlerContraintesApplicatives();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "contrainte violée");
    }
    a->RetirerAbonne(abonne.Get());
    // Without a target, 0x2000 lets every identifier through; with one, only the target.
    EXPECT_TRUE(a->AutoriserEnvoiNotification(IdA, aiCibleNotifications));
    a->SetIdCibleNotifications(IdB);
    EXPECT_FALSE(a->AutoriserEnvoiNotification(IdA, aiCibleNotifications));
    EXPECT_TRUE(a->AutoriserEnvoiNotification(IdB, aiCibleNotifications));
    EXPECT_TRUE(a->AutoriserEnvoiNotification(IdA, 0));
    a->SetActif(false);
}

TEST(InterlocuteursVoisinage, SecretEtFermetureDeCanal) {
    auto a = Creer<TInterlocuteur>(0x1u), b = Creer<TInterlocuteur>(0x2u);
    RelierInterlocuteurs(*a, *b);
    auto canal = Creer<TCanalCommunication>();
    b->AjouterRoute(IdA, canal.Get());
    a->AjouterRoute(IdA, b.Get());
    const std::vector<uint8_t> secret = {'s', '1'};
    // The node is the peer whose channel acts; the message travels up to it.
    a->TransmettreSecretCanal(a->GetIdentifiant(), IdA, b->GetIdentifiant(), secret);
    a->TransmettreFermetureCanal(a->GetIdentifiant(), IdA, b->GetIdentifiant());
    EXPECT_EQ(canal->Actions, (std::vector<std::string>{"secret s1", "fermeture"}));
    EXPECT_TRUE(canal->Messages.empty());
    // Past the node, the channel carries the message on.
    b->TransmettreSecretCanal(b->GetIdentifiant(), IdA, IdB, secret);
    b->TransmettreFermetureCanal(b->GetIdentifiant(), IdA, IdB);
    ASSERT_EQ(canal->Messages.size(), 2u);
    EXPECT_EQ(canal->Messages[0].Autorisations, aiSecretCanal);
    EXPECT_EQ(canal->Messages[0].IdEchange, 0);
    TSecretCanalLu lu = LireSecretCanal(canal->Messages[0].Donnees);
    EXPECT_EQ(lu.IdInterlocuteur, IdB);
    EXPECT_EQ(std::vector<uint8_t>(lu.Secret.begin(), lu.Secret.end()), secret);
    EXPECT_EQ(canal->Messages[1].Autorisations, aiFermetureCanal);
    EXPECT_EQ(LireFermetureCanal(canal->Messages[1].Donnees), IdB);
    // Received from a channel, the message reaches the same operation.
    b->TraiterMessage(canal.Get(), IdB, IdA, 0, aiSecretCanal, EcrireSecretCanal(b->GetIdentifiant(), secret));
    EXPECT_EQ(canal->Actions.back(), "secret s1");
    // Unknown target: nothing, no error; closed peer: the closed-channel error.
    a->TransmettreFermetureCanal(a->GetIdentifiant(), IdB, b->GetIdentifiant());
    b->SetActif(false);
    EXPECT_THROW(b->TransmettreFermetureCanal(b->GetIdentifiant(), IdA, IdB), Exception);
    a->SetActif(false);
}

TEST(InterlocuteursVoisinage, BlocageSansFinLeveQuandLaSourcePerdSaRoute) {
    auto a = Creer<TInterlocuteur>(0x1u);
    auto canal = Creer<TCanalCommunication>();
    a->AjouterRoute(IdA, canal.Get());
    a->BloquerInterlocuteur(IdA, 0, "bloqué");
    std::vector<uint8_t> requete = EcrireRequete(IServiceNotes::IID, 3, {}, {});
    a->TraiterMessage(canal.Get(), IdA, a->GetIdentifiant(), 5, aiRequete, requete);
    ASSERT_EQ(canal->Messages.size(), 1u);
    EXPECT_EQ(LireExceptionReponse(LireReponse(canal->Messages[0].Donnees).Corps)->Message(), "bloqué");
    // Once IdA has no route, its block is purged: it comes back through a new route unblocked
    // (and is then told that the service is not listed).
    a->RetirerRoute(IdA);
    a->AjouterRoute(IdA, canal.Get());
    a->TraiterMessage(canal.Get(), IdA, a->GetIdentifiant(), 6, aiRequete, requete);
    ASSERT_EQ(canal->Messages.size(), 2u);
    EXPECT_NE(LireExceptionReponse(LireReponse(canal->Messages[1].Donnees).Corps)->Message().find("Service non recensé"),
              std::string::npos);
    a->SetActif(false);
}

// A service that asks for the communication to stop.
struct IServiceArret : virtual IInterface {
    QV_INTERFACE("{E1D2C3B4-A596-4788-99AA-BBCCDDEEFF03}");
    virtual void Arreter() = 0;
};
QV_SERVICE_INVOCABLE(IServiceArret, QV_METHODE(Arreter));

class TServiceArret : public TImplemente<TServiceInvocable, IServiceArret> {
public:
    using TImplemente::TImplemente;
    void DeclarerProxies() override {
        AjouterProxy(
            Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceArret>(), 0xFFFFFFFFu, false)
                .Get());
    }
    void Arreter() override { throw EExceptionArretServeurNecessaire(ErreurZez("arrêt du serveur")); }
};

TEST(InterlocuteursVoisinage, ArretCommunicationNecessaireSortDuPeer) {
    DeclarerClasses_CommunProduitsBase();
    DeclarerClassesProxies();
    DeclarerClassesInterlocuteurs();
    auto a = Creer<TInterlocuteur>(0x1u);
    auto service = Creer<TServiceArret>(&a->GetListeProxies());
    auto canal = Creer<TCanalCommunication>();
    a->AjouterRoute(IdA, canal.Get());
    // Not sent back as a reply: it leaves the peer, to the channel layer that stops.
    EXPECT_THROW(a->TraiterMessage(canal.Get(), IdA, a->GetIdentifiant(), 5, aiRequete,
                                   EcrireRequete(IServiceArret::IID, 3, {}, {})),
                 EExceptionArretServeurNecessaire);
    EXPECT_TRUE(canal->Messages.empty());
    a->SetActif(false);
}

// A connector of the test.
class TConnecteurEssai : public TImplemente<TObjetInterfacable, IConnecteurInterlocuteur> {
public:
    TConnecteurEssai() : TImplemente(true) {}
    bool Actif = false;
    TRef<IFabriqueInvocateursInterlocuteurs> Fabrique;
    bool GetActif() override { return Actif; }
    void SetActif(bool AActif) override { Actif = AActif; }
    TRef<IFabriqueInvocateursInterlocuteurs> GetFabriqueInvocateurs() override { return Fabrique; }
};

TEST(InterlocuteursVoisinage, ConnecteurImageEtDescription) {
    auto connecteur = Creer<TConnecteurEssai>();
    connecteur->Fabrique = Creer<TFabriqueInvocateursInterlocuteurs>(32u, Creer<TAttenteBloquante>().Get());
    auto json = std::make_unique<plateforme::TObjetJson>();
    json->Ajouter("type", std::make_unique<plateforme::TChaineJson>("canal"));
    auto info = Creer<TRefJsonObject>(json.release(), true);
    auto a = Creer<TInterlocuteur>(0x2004u, connecteur->CommeInterface(), info.Get());
    EXPECT_EQ(a->GetConnecteur(), TRef<IConnecteurInterlocuteur>(connecteur.Get()));
    EXPECT_EQ(a->GetFabriqueInvocateurs(), connecteur->Fabrique);
    EXPECT_EQ(a->GetIdInterlocuteurOrig(), a->GetIdentifiant());
    EXPECT_TRUE(a->GetIdInterlocuteurDeclarant().EstNul());
    // The description keeps what it was given and appends its own members, "type" included.
    EXPECT_EQ(plateforme::TexteJson(*a->GetInfoProtection()->GetObjet()),
              R"({"type":"canal","type":"endpoint","id":")" + a->GetIdentifiant().ToString() + R"(","roles":8196})");
    EXPECT_EQ(plateforme::TexteJson(*info->GetObjet()), R"({"type":"canal"})");

    a->SetActif(false);
    EXPECT_FALSE(a->EstActif());
    a->SetConnecteurActif(true);
    EXPECT_TRUE(connecteur->Actif);
    EXPECT_TRUE(a->EstActif());
    EXPECT_TRUE(a->ConnecteurActif());
    a->SetActif(false);
    EXPECT_FALSE(connecteur->Actif);

    // An image uses its creator's connector only for its invokers; its description is the one given.
    const TGuid orig = IdA;
    auto image = Creer<TInterlocuteur>(0x2u, connecteur->CommeInterface(), info.Get(), false, nullptr, nullptr, true,
                                       &orig, &IdB);
    EXPECT_TRUE(image->EstImage());
    EXPECT_EQ(image->GetConnecteur(), nullptr);
    EXPECT_FALSE(image->ConnecteurActif());
    EXPECT_EQ(image->GetFabriqueInvocateurs(), connecteur->Fabrique);
    EXPECT_EQ(image->GetInfoProtection(), TRef<IRefJsonObject>(info.Get()));
    EXPECT_EQ(image->GetIdInterlocuteurOrig(), IdA);
    EXPECT_EQ(image->GetIdInterlocuteurDeclarant(), IdB);
    image->SetActif(false);

    // Anything else as a connector is refused.
    auto pasUnConnecteur = Creer<TCanalCommunication>();
    EXPECT_THROW(Creer<TInterlocuteur>(0x1u, pasUnConnecteur->CommeInterface()), EInvalidCast);
}

} // namespace essai_interlocuteurs_voisinage
