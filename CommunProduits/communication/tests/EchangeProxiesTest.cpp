// The proxy exchange between two peers of one process: the connecting side receives, as bytes,
// the proxies offered to its roles, the serving side's annex-data manager and its notifications,
// binds them and calls through them; the serving side's subscribers check the application
// constraints and may refuse.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/DonneesAnnexes.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "CommunProduits/communication/ServicesGestionProxies.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qv;

namespace essai_echange_proxies {

struct IServiceOuvert : virtual IInterface {
    QV_INTERFACE("{5D0E8A11-7B2C-4F3D-9A4E-1C2B3D4E5F01}");
    virtual int32_t Doubler(int32_t AValeur) = 0;
};
QV_SERVICE_INVOCABLE(IServiceOuvert, QV_METHODE(Doubler, "AValeur"));

struct IServiceReserve : virtual IInterface {
    QV_INTERFACE("{5D0E8A11-7B2C-4F3D-9A4E-1C2B3D4E5F02}");
    virtual int32_t Tripler(int32_t AValeur) = 0;
};
QV_SERVICE_INVOCABLE(IServiceReserve, QV_METHODE(Tripler, "AValeur"));

struct INotifEchange : virtual IInterface {
    QV_INTERFACE("{5D0E8A11-7B2C-4F3D-9A4E-1C2B3D4E5F03}");
    virtual void SurValeur(int32_t AValeur) = 0;
};
QV_SERVICE_INVOCABLE(INotifEchange, QV_METHODE(SurValeur, "AValeur"));

class TProxyOuvert : public TProxyAppelant<IServiceOuvert> {
public:
    using TProxyAppelant::TProxyAppelant;
    int32_t Doubler(int32_t AValeur) override { return Appeler<&IServiceOuvert::Doubler>(AValeur); }
};
class TProxyReserve : public TProxyAppelant<IServiceReserve> {
public:
    using TProxyAppelant::TProxyAppelant;
    int32_t Tripler(int32_t AValeur) override { return Appeler<&IServiceReserve::Tripler>(AValeur); }
};
class TProxyNotifEchange : public TProxyAppelant<INotifEchange> {
public:
    using TProxyAppelant::TProxyAppelant;
    void SurValeur(int32_t AValeur) override { Appeler<&INotifEchange::SurValeur>(AValeur); }
};

// Doubles for the role 0x1 and everyone; triples for the role 0x2 only.
class TServices : public TImplemente<TServiceInvocable, IServiceOuvert, IServiceReserve> {
public:
    using TImplemente::TImplemente;
    void DeclarerProxies() override {
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceOuvert>(),
                                                            0xFFFFFFFFu, false)
                         .Get());
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceReserve>(),
                                                            0x2u, false)
                         .Get());
    }
    int32_t Doubler(int32_t AValeur) override { return 2 * AValeur; }
    int32_t Tripler(int32_t AValeur) override { return 3 * AValeur; }
};

class TDeclNotifEchange : public TDeclProxyNotification {
public:
    using TDeclProxyNotification::TDeclProxyNotification;

protected:
    void DefinirProxies() override {
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(
                         CreerInfoServiceInvocableAuto<INotifEchange>(0x100), 0xFFFFFFFFu, true)
                         .Get());
    }
};

class TAbonneNotif : public TImplemente<TObjetInterfacable, INotifEchange> {
public:
    TAbonneNotif() : TImplemente(true) {}
    std::vector<int32_t> Valeurs;
    void SurValeur(int32_t AValeur) override { Valeurs.push_back(AValeur); }
};

// The serving side's check: notes who asked, refuses when told to.
class TControleur : public TAbonneInterlocuteurVide {
public:
    TControleur() : TAbonneInterlocuteurVide(true) {}
    std::vector<TGuid> Demandeurs;
    std::string Refus;
    void SurVerificationContraintesApplicatives(const TGuid& AId,
                                                std::unique_ptr<Exception>& AException) override {
        Demandeurs.push_back(AId);
        if (!Refus.empty())
            AException = std::make_unique<Exception>(Refus);
    }
};

class EchangeProxies : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesInterlocuteurs();
        DeclarerClassesEchangeProxies();
        DeclarerProxyAppelant<IServiceOuvert, TProxyOuvert>();
        DeclarerProxyAppelant<IServiceReserve, TProxyReserve>();
        DeclarerProxyAppelant<INotifEchange, TProxyNotifEchange>();
        RelierInterlocuteurs(*Client, *Serveur);
        Creer<TServices>(&Serveur->GetListeProxies());
        TDeclProxyNotification::Declarer<TDeclNotifEchange>(
            *Serveur->GetGestionnaireInvocateursMultiples(),
            Creer<TInvocateurServiceInterlocuteur>(*Serveur, 0x80u, Client->GetIdentifiant(), Attente.Get())
                .Get());
        Serveur->AjouterAbonne(Controleur.Get());
    }
    void TearDown() override {
        Client->SetActif(false);
        Serveur->SetActif(false);
    }
    TRef<IInvocateurService> Invocateur(uint32_t ARoles) {
        return TRef<IInvocateurService>(
            Creer<TInvocateurServiceInterlocuteur>(*Client, ARoles, Serveur->GetIdentifiant(), Attente.Get())
                .Get());
    }

    TRef<TInterlocuteur> Client = Creer<TInterlocuteur>(0x1u), Serveur = Creer<TInterlocuteur>(0x80u);
    TRef<IAttente> Attente{Creer<TAttenteBloquante>().Get()};
    TRef<TControleur> Controleur = Creer<TControleur>();
};

TEST_F(EchangeProxies, LeClientRecoitLesServicesDeSesRolesEtLesAppelle) {
    // Every serving peer publishes the two services of the exchange.
    EXPECT_TRUE(Serveur->GetListeProxies().ProxyRecense(IServiceGestionProxies::IID));
    EXPECT_TRUE(Serveur->GetListeProxies().ProxyRecense(IServiceVerificationContraintesApplicatives::IID));
    auto annexes = Creer<TGestionDonneesAnnexesComposee>(std::vector<TRef<IGestionDonneesAnnexes>>{});
    Serveur->SetGestionDonneesAnnexes(annexes.Get());

    TListeProxiesServicesInvocables liste;
    TGestionnaireInvocateursMultiplesCS& cs = *Client->GetGestionnaireInvocateursMultiples();
    auto abonne = Creer<TAbonneNotif>();
    GetInvocateurInterface<INotifEchange>(cs)->Abonner(static_cast<INotifEchange*>(abonne.Get()));
    TRef<IInvocateurService> invocateur = Invocateur(0x1u);
    TRef<IGestionDonneesAnnexes> gestion = RecupererProxiesDistants(liste, *invocateur, &cs, nullptr);

    // The manager travelled as bytes: another object of the same class.
    ASSERT_TRUE(gestion);
    EXPECT_NE(gestion.Get(), static_cast<IGestionDonneesAnnexes*>(annexes.Get()));
    EXPECT_NE(dynamic_cast<TGestionDonneesAnnexesComposee*>(gestion.Get()), nullptr);
    EXPECT_TRUE(liste.ProxyRecense(IServiceOuvert::IID));
    EXPECT_FALSE(liste.ProxyRecense(IServiceReserve::IID));
    EXPECT_FALSE(liste.ProxyRecense(IServiceGestionProxies::IID));
    EXPECT_EQ(liste.GetProxy(IServiceOuvert::IID)->GetInvocateur(), invocateur);
    EXPECT_EQ(liste.GetService<IServiceOuvert>()->Doubler(21), 42);
    // The constraints were checked once, for the client.
    EXPECT_EQ(Controleur->Demandeurs, std::vector<TGuid>{Client->GetIdentifiant()});
    // A notification of the server reaches the client's subscribers.
    std::vector<uint8_t> p(4);
    const int32_t v = 7;
    std::memcpy(p.data(), &v, 4);
    Serveur->Requete(Serveur->GetIdentifiant(), Client->GetIdentifiant(), 0, aiNotification | 0x100u,
                     INotifEchange::IID, 3, p, {});
    EXPECT_EQ(abonne->Valeurs, std::vector<int32_t>{7});
    liste.Vider();
}

TEST_F(EchangeProxies, LesRolesChoisissentLesServicesOfferts) {
    struct Cas {
        uint32_t Roles;
        bool Reserve, Gestion;
    } cas[] = {{0x2u, true, false}, {0x80000000u, false, true}, {0x80000002u, true, true}};
    for (const Cas& c : cas) {
        TListeProxiesServicesInvocables liste;
        TRef<IGestionDonneesAnnexes> gestion =
            RecupererProxiesDistants(liste, *Invocateur(c.Roles), nullptr, nullptr);
        EXPECT_FALSE(gestion);
        EXPECT_TRUE(liste.ProxyRecense(IServiceOuvert::IID)) << c.Roles;
        EXPECT_EQ(liste.ProxyRecense(IServiceReserve::IID), c.Reserve) << c.Roles;
        EXPECT_EQ(liste.ProxyRecense(IServiceGestionProxies::IID), c.Gestion) << c.Roles;
        if (c.Reserve) {
            EXPECT_EQ(liste.GetService<IServiceReserve>()->Tripler(5), 15);
        }
        liste.Vider();
    }
}

TEST_F(EchangeProxies, UnRefusDesContraintesFaitEchouerLEchange) {
    Controleur->Refus = "Connexion refusée par le serveur.";
    TListeProxiesServicesInvocables liste;
    try {
        RecupererProxiesDistants(liste, *Invocateur(0x1u), nullptr, nullptr);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), Controleur->Refus);
    }
    liste.Vider();

    // A server that hides its check from the role is never asked.
    Serveur->GetListeProxies().Retirer(IServiceVerificationContraintesApplicatives::IID);
    Controleur->Demandeurs.clear();
    EXPECT_NO_THROW(RecupererProxiesDistants(liste, *Invocateur(0x1u), nullptr, nullptr));
    EXPECT_TRUE(Controleur->Demandeurs.empty());
    EXPECT_TRUE(liste.ProxyRecense(IServiceOuvert::IID));
    liste.Vider();
}

TEST_F(EchangeProxies, SansGestionnaireDeNotificationsLeTableauEstVide) {
    TListeProxiesServicesInvocables liste;
    auto service = Creer<TServiceGestionProxies>(&liste, nullptr, nullptr, nullptr);
    TypeTableauProxies proxies, notifications{TRef<IProxyServiceInvocable>()};
    TRef<IGestionDonneesAnnexes> gestion;
    service->RecupererProxies(0x80000000u, proxies, gestion, notifications);
    EXPECT_TRUE(notifications.empty());
    ASSERT_EQ(proxies.size(), 1u);
    EXPECT_EQ(proxies[0]->GetGuidService(), IServiceGestionProxies::IID);
    liste.Vider();
}

// The exchange services live with the peer's activity: held beyond it they refuse, and a
// reactivated peer publishes new ones.
TEST_F(EchangeProxies, LesServicesDeLEchangeSuiventLActiviteDuPeer) {
    TRef<IServiceGestionProxies> garde = Serveur->GetListeProxies().GetService<IServiceGestionProxies>();
    TRef<IServiceVerificationContraintesApplicatives> verification =
        Serveur->GetListeProxies().GetService<IServiceVerificationContraintesApplicatives>();
    Serveur->SetActif(false);
    EXPECT_FALSE(Serveur->GetListeProxies().ProxyRecense(IServiceGestionProxies::IID));
    TypeTableauProxies proxies, notifications;
    TRef<IGestionDonneesAnnexes> gestion;
    try {
        garde->RecupererProxies(0xFFFFFFFFu, proxies, gestion, notifications);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SCanalFerme);
    }
    EXPECT_THROW(verification->VerifierContraintesApplicatives(), Exception);
    Serveur->SetActif(true);
    EXPECT_TRUE(Serveur->GetListeProxies().ProxyRecense(IServiceGestionProxies::IID));
    EXPECT_NE(Serveur->GetListeProxies().GetService<IServiceGestionProxies>(), garde);
}

} // namespace essai_echange_proxies
