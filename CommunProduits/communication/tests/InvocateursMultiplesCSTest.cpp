// Notifications that cross peers: proxies that fan received notifications out to local
// subscribers, proxies that forward local notifications to the other peer, their declaration, and
// an image that keeps the notifications it receives until its services are loaded.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"

#include <gtest/gtest.h>

using namespace qv;

namespace essai_invocateurs_cs {

struct INotifEssai : virtual IInterface {
    QV_INTERFACE("{8B9C0D1E-2F3A-4B4C-9D5E-6F7A8B9C0D01}");
    virtual void SurValeur(int32_t AValeur) = 0;
};
QV_SERVICE_INVOCABLE(INotifEssai, QV_METHODE(SurValeur, "AValeur"));

class TProxyNotif : public TProxyAppelant<INotifEssai> {
public:
    using TProxyAppelant::TProxyAppelant;
    void SurValeur(int32_t AValeur) override { Appeler<&INotifEssai::SurValeur>(AValeur); }
};

class TAbonne : public TImplemente<TObjetInterfacable, INotifEssai> {
public:
    TAbonne(std::vector<std::string>& AJournal, std::string ANom) : TImplemente(true), FJournal(AJournal), FNom(ANom) {}
    void SurValeur(int32_t AValeur) override { FJournal.push_back(FNom + " " + std::to_string(AValeur)); }

private:
    std::vector<std::string>& FJournal;
    std::string FNom;
};

// The other peer, reached directly: notes the calls it is sent.
class TInvocateurNote : public TImplemente<TObjetInterfacable, IInvocateurService> {
public:
    TInvocateurNote() : TImplemente(true) {}
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> Appels;
    uint32_t GetTypeDeClient() override { return 0; }
    bool GetSansReponse() override { return true; }
    IContexteSerialisation* GetContexteSerialisation() override { return nullptr; }
    std::vector<uint8_t> Invoquer(const TGuid&, int32_t AIndiceMethode, std::vector<uint8_t> AParametres, uint32_t,
                                  bool) override {
        Appels.emplace_back(AIndiceMethode, std::move(AParametres));
        return {};
    }
};

std::vector<uint8_t> Entier(int32_t AValeur) {
    std::vector<uint8_t> o(4);
    std::memcpy(o.data(), &AValeur, 4);
    return o;
}

TRef<TProxyGeneriqueServiceInvocable> NouveauProxy() {
    return Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<INotifEssai>(), 0xFFFFFFFFu, true);
}

class TDeclNotifEssai : public TDeclProxyNotification {
public:
    using TDeclProxyNotification::TDeclProxyNotification;

protected:
    void DefinirProxies() override { AjouterProxy(NouveauProxy().Get()); }
};

class InvocateursMultiplesCS : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesProxies();
        DeclarerClassesInterlocuteurs();
        DeclarerProxyAppelant<INotifEssai, TProxyNotif>();
    }
    std::vector<std::string> Journal;
    TRef<TAbonne> A = Creer<TAbonne>(Journal, "A");
};

TEST_F(InvocateursMultiplesCS, NotificationRecueDiffuseeAuxAbonnes) {
    TGestionnaireInvocateursMultiplesCS g;
    g.ViderListeProxies(); // empty: nothing happens
    GetInvocateurInterface<INotifEssai>(g)->Abonner(static_cast<INotifEssai*>(A.Get()));
    TRef<TProxyGeneriqueServiceInvocable> proxy = NouveauProxy();
    g.AjouterProxy(proxy.Get(), apiProxyDelencheInvocateur);
    g.InvoquerService(INotifEssai::IID, 3, Entier(5), {}, nullptr, nullptr, aiNotification);
    EXPECT_EQ(Journal, std::vector<std::string>{"A 5"});
    EXPECT_EQ(g.TableauProxies(0x1u).size(), 1u);
    // Dissociated, the proxy serves nothing any more.
    g.ViderListeProxies();
    EXPECT_EQ(proxy->GetService(), nullptr);
    EXPECT_THROW(g.InvoquerService(INotifEssai::IID, 3, Entier(6), {}, nullptr, nullptr, aiNotification),
                 EProxyNonRecense_GraveNePasIgnorer);
    EXPECT_EQ(Journal.size(), 1u);
}

TEST_F(InvocateursMultiplesCS, NotificationLocaleTransmiseAuPeerParLaDeclaration) {
    TGestionnaireInvocateursMultiplesCS g;
    auto distant = Creer<TInvocateurNote>();
    TDeclProxyNotification::Declarer<TDeclNotifEssai>(g, distant.Get());
    ASSERT_EQ(g.TableauProxies(0xFFFFFFFFu).size(), 1u);
    EXPECT_EQ(g.TableauProxies(0xFFFFFFFFu)[0]->GetInvocateur(), TRef<IInvocateurService>(distant.Get()));
    TRef<IInvocateurMultipleInterface> i = GetInvocateurInterface<INotifEssai>(g);
    i->Abonner(static_cast<INotifEssai*>(A.Get()));
    Diffuseur<INotifEssai>(*i)->SurValeur(7);
    ASSERT_EQ(distant->Appels.size(), 1u);
    EXPECT_EQ(distant->Appels[0].first, 3);
    EXPECT_EQ(distant->Appels[0].second, Entier(7));
    EXPECT_EQ(Journal, std::vector<std::string>{"A 7"});
    // Dissociating the forwarding proxy leaves the other subscribers.
    g.ViderListeProxies();
    Diffuseur<INotifEssai>(*i)->SurValeur(8);
    EXPECT_EQ(distant->Appels.size(), 1u);
    EXPECT_EQ(Journal, (std::vector<std::string>{"A 7", "A 8"}));
}

// ---- An image and its services ----

class TConnecteurEssai : public TImplemente<TObjetInterfacable, IConnecteurInterlocuteur> {
public:
    TConnecteurEssai() : TImplemente(true) {}
    TRef<IFabriqueInvocateursInterlocuteurs> Fabrique =
        Creer<TFabriqueInvocateursInterlocuteurs>(32u, Creer<TAttenteBloquante>().Get());
    bool GetActif() override { return true; }
    void SetActif(bool) override {}
    TRef<IFabriqueInvocateursInterlocuteurs> GetFabriqueInvocateurs() override { return Fabrique; }
};

// What the proxy exchange gives an image: here, a notification proxy fanning out what it receives.
TGuid GCibleRecuperation;
bool GRecuperationEnEchec = false;
TInterlocuteur* GImageADesactiver = nullptr; // deactivated during the exchange
void RecupererProxies(IInvocateurService& AInvocateur, TListeProxiesServicesInvocables&,
                      TGestionnaireInvocateursMultiplesCS& AGestionnaireCS, TypeClasseFormatSerialisation,
                      TRef<IGestionDonneesAnnexes>&) {
    GCibleRecuperation = dynamic_cast<TInvocateurServiceInterlocuteur&>(AInvocateur).GetIdCible();
    if (GRecuperationEnEchec)
        throw Exception("échange des proxies impossible");
    AGestionnaireCS.AjouterProxy(NouveauProxy().Get(), apiProxyDelencheInvocateur);
    if (GImageADesactiver)
        GImageADesactiver->SetActif(false);
}

TEST_F(InvocateursMultiplesCS, LImageGardeLesNotificationsJusquAuChargementDeSesServices) {
    DefinirRecuperationProxiesDistants(&RecupererProxies);
    const TGuid orig = TGuid::Parse("{00000000-0000-0000-0000-0000000000C3}");
    auto connecteur = Creer<TConnecteurEssai>();
    auto image = Creer<TInterlocuteur>(0x2u, connecteur->CommeInterface(), nullptr, false, nullptr, nullptr, true, &orig);
    TGestionnaireInvocateursMultiplesCS application;
    GetInvocateurInterface<INotifEssai>(application)->Abonner(static_cast<INotifEssai*>(A.Get()));
    auto notifier = [&](int32_t AValeur) {
        image->Requete(orig, image->GetIdentifiant(), 0, aiNotification, INotifEssai::IID, 3, Entier(AValeur), {});
    };
    EXPECT_EQ(image->GetEtatServices(), 0);
    notifier(1);
    notifier(2);
    EXPECT_TRUE(Journal.empty());
    EXPECT_EQ(image->NombreNotificationsEnAttente(), 2u);

    // A failed load leaves the services unloaded and the notifications waiting.
    GRecuperationEnEchec = true;
    EXPECT_THROW(image->ChargerServices(&application), Exception);
    EXPECT_EQ(image->GetEtatServices(), 0);
    EXPECT_TRUE(image->GetGestionnaireInvocateursMultiples()->TableauProxies(0xFFFFFFFFu).empty());

    GRecuperationEnEchec = false;
    image->ChargerServices(&application);
    EXPECT_EQ(GCibleRecuperation, orig);
    EXPECT_TRUE(image->ServicesCharges());
    EXPECT_EQ(Journal, (std::vector<std::string>{"A 1", "A 2"}));
    EXPECT_EQ(image->NombreNotificationsEnAttente(), 0u);
    notifier(3);
    EXPECT_EQ(Journal.back(), "A 3");

    image->DechargerServices(&application);
    EXPECT_EQ(image->GetEtatServices(), 0);
    notifier(4);
    EXPECT_EQ(Journal.size(), 3u);
    EXPECT_EQ(image->NombreNotificationsEnAttente(), 1u);
    image->ViderNotificationsEnAttente();
    EXPECT_EQ(image->NombreNotificationsEnAttente(), 0u);

    // Deactivated while the proxies are fetched: the load ends with nothing loaded.
    GImageADesactiver = image.Get();
    image->ChargerServices(&application);
    GImageADesactiver = nullptr;
    EXPECT_EQ(image->GetEtatServices(), 0);
    EXPECT_TRUE(image->GetGestionnaireInvocateursMultiples()->TableauProxies(0xFFFFFFFFu).empty());
    image->SetActif(false);
    DefinirRecuperationProxiesDistants(nullptr);
}

} // namespace essai_invocateurs_cs
