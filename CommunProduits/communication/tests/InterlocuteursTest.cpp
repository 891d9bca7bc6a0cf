// Two peers of one process: one publishes services, the other receives its proxies and calls them
// through request and reply messages, with exceptions, interruptions, blocked sources and
// asynchronous calls.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"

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

// A channel's side that keeps the messages handed to it.
class TIntermediaireNote : public TImplemente<TObjetInterfacable, IIntermediaire> {
public:
    TIntermediaireNote() : TImplemente(true) {}
    std::vector<TMessageInvocation> Messages;
    void TraiterMessage(IIntermediaire*, const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange,
                        uint32_t AAutorisations, std::span<const uint8_t> ADonnees) override {
        Messages.push_back({AIdSource, AIdCible, AIdEchange, AAutorisations, {ADonnees.begin(), ADonnees.end()}});
    }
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
    auto canal = Creer<TIntermediaireNote>();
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
