// Published proxies, the proxy list, and a proxy that travels to another list and calls back
// through an invoker carrying request and reply messages.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/MessagesInvocation.h"
#include "CommunProduits/communication/ProxiesServices.h"

#include <gtest/gtest.h>

using namespace qv;

namespace essai_proxies {

struct IServiceEcho : virtual IInterface {
    QV_INTERFACE("{8D2C4E61-7A3B-4C5D-9E8F-0A1B2C3D4E5F}");
    virtual std::string Echo(const std::string& ATexte) = 0;
    virtual int32_t Compter(int32_t AValeur) = 0;
};
QV_SERVICE_INVOCABLE(IServiceEcho, QV_METHODE(Echo, "ATexte"), QV_METHODE(Compter, "AValeur"));

class TProxyEcho : public TProxyAppelant<IServiceEcho> {
public:
    using TProxyAppelant::TProxyAppelant;
    std::string Echo(const std::string& ATexte) override { return Appeler<&IServiceEcho::Echo>(ATexte); }
    int32_t Compter(int32_t AValeur) override { return Appeler<&IServiceEcho::Compter>(AValeur); }
};

class TServiceEcho : public TImplemente<TServiceInvocable, IServiceEcho> {
public:
    explicit TServiceEcho(TListeProxiesServicesInvocables* AListe) : TImplemente(AListe) {}
    std::string Echo(const std::string& ATexte) override { return ATexte + ATexte; }
    int32_t Compter(int32_t AValeur) override {
        if (AValeur < 0)
            throw ERangeError("négatif");
        return AValeur + 1;
    }
    void DeclarerProxies() override {
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceEcho>(), 0x80u, false)
                         .Get());
    }
};

// The other side's list reached through request and reply messages.
class TInvocateurEssai : public TImplemente<TObjetInterfacable, IInvocateurService> {
public:
    explicit TInvocateurEssai(TListeProxiesServicesInvocables& AServeur) : TImplemente(true), FServeur(AServeur) {}
    int32_t Appels = 0;
    uint32_t GetTypeDeClient() override { return 0; }
    bool GetSansReponse() override { return false; }
    IContexteSerialisation* GetContexteSerialisation() override { return nullptr; }
    std::vector<uint8_t> Invoquer(const TGuid& AGuidService, int32_t AIndiceMethode, std::vector<uint8_t> AParametres,
                                  uint32_t AAutorisations, bool) override {
        ++Appels;
        std::vector<uint8_t> requete = EcrireRequete(AGuidService, AIndiceMethode, AParametres, {});
        std::vector<uint8_t> reponse;
        try {
            TRequeteLue r = LireRequete(requete);
            reponse = EcrireReponse(false, FServeur.InvoquerService(r.GuidService, r.IndiceMethode, r.Parametres,
                                                                    nullptr, AAutorisations));
        } catch (const std::exception& e) {
            reponse = EcrireReponseException(e);
        }
        TReponseLue lue = LireReponse(reponse);
        if (lue.Exception)
            LeverException(*LireExceptionReponse(lue.Corps));
        return {lue.Corps.begin(), lue.Corps.end()};
    }

private:
    TListeProxiesServicesInvocables& FServeur;
};

class TJournalNote : public TImplemente<TObjetInterfacable, IJournalInvocationsServices> {
public:
    TJournalNote() : TImplemente(true) {}
    std::vector<std::string> Lignes;
    void TracerInvocation(const std::string& AInterface, const std::string& AMethode) override {
        Lignes.push_back(AInterface + "." + AMethode);
    }
    void TracerException(const std::exception& AException, const TGuid&, int32_t AIndiceMethode, uint32_t) override {
        Lignes.push_back(std::string("exception ") + std::to_string(AIndiceMethode) + " " + AException.what());
    }
    void TracerInformation(const std::string&) override {}
};

class ProxiesServices : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesProxies();
        DeclarerProxyAppelant<IServiceEcho, TProxyEcho>();
        Service = Creer<TServiceEcho>(&Serveur);
    }
    void TearDown() override {
        Client.Vider();
        Serveur.Vider();
    }
    TListeProxiesServicesInvocables Serveur, Client;
    TRef<TServiceEcho> Service;
};

TEST_F(ProxiesServices, UnProxyVoyageEtAppelleLeService) {
    // Locally, the list hands out the service itself.
    EXPECT_EQ(Serveur.GetService<IServiceEcho>()->Echo("a"), "aa");

    // The proxy as a peer receives it: class name, GUID, asynchronous flag, then its description.
    TRef<IProxyServiceInvocable> publie = Serveur.GetProxy(IServiceEcho::IID);
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    f.EcrireObjet(static_cast<IInterface*>(publie.Get()), TFSTout::Classe());
    std::vector<uint8_t> octets = flux.Copier();
    const std::string nom = "TPROXYGENERIQUESERVICEINVOCABLE";
    std::vector<uint8_t> entete{static_cast<uint8_t>(nom.size()), 0, 0, 0};
    entete.insert(entete.end(), nom.begin(), nom.end());
    const uint8_t guid[] = {0x61, 0x4E, 0x2C, 0x8D, 0x3B, 0x7A, 0x5D, 0x4C,
                            0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    entete.insert(entete.end(), std::begin(guid), std::end(guid));
    entete.push_back(0); // AsynchronePossible
    ASSERT_GE(octets.size(), entete.size() + 16);
    EXPECT_EQ(std::vector<uint8_t>(octets.begin(), octets.begin() + static_cast<ptrdiff_t>(entete.size())), entete);
    // The description follows: its GUID first.
    EXPECT_TRUE(std::equal(std::begin(guid), std::end(guid), octets.begin() + static_cast<ptrdiff_t>(entete.size())));

    flux.SetPosition(0);
    TRef<IProxyServiceInvocable> recu = LireObjet<IProxyServiceInvocable>(f, TFSTout::Classe());
    ASSERT_TRUE(recu);
    EXPECT_EQ(recu->GetTypesDeClients(), 0xFFFFFFFFu);
    EXPECT_FALSE(recu->GetService());
    auto invocateur = Creer<TInvocateurEssai>(Serveur);
    recu->SetInvocateur(invocateur.Get());
    Client.AjouterProxy(recu.Get());

    TRef<IServiceEcho> distant = Client.GetService<IServiceEcho>();
    EXPECT_EQ(distant->Echo("ab"), "abab");
    EXPECT_EQ(distant->Compter(41), 42);
    EXPECT_EQ(invocateur->Appels, 2);
    try {
        distant->Compter(-1);
        ADD_FAILURE();
    } catch (const EExceptionRendueSerialisable& e) {
        EXPECT_EQ(e.Message(), "négatif");
        EXPECT_EQ(e.NomClasseExceptionOrigine(), "ERangeError");
    }
}

TEST_F(ProxiesServices, Liste) {
    auto journal = Creer<TJournalNote>();
    Serveur.SetJournalInvocations(journal.Get());
    uint8_t moinsUn[] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_THROW(Serveur.InvoquerService(IServiceEcho::IID, 4, moinsUn, nullptr, 0), ERangeError);
    EXPECT_EQ(journal->Lignes, (std::vector<std::string>{"IServiceEcho.Compter", "exception 4 négatif"}));

    const TGuid inconnu = TGuid::Parse("{00000000-0000-0000-0000-000000000001}");
    try {
        Serveur.InvoquerService(inconnu, 3, {}, nullptr, 0);
        ADD_FAILURE();
    } catch (const EProxyNonRecense_GraveNePasIgnorer& e) {
        EXPECT_EQ(e.Message(), "Service non recensé {00000000-0000-0000-0000-000000000001}");
    }
    Serveur.SetProxy(inconnu, nullptr); // nothing listed: nothing happens

    EXPECT_TRUE(Serveur.TableauProxies(0).empty());
    EXPECT_EQ(Serveur.TableauProxies(0x80).size(), 1u);
    EXPECT_TRUE(Serveur.TableauProxies(0x40).empty());
    auto muet = Creer<TProxyServiceLocal>(inconnu);
    Serveur.AjouterProxy(muet.Get());
    EXPECT_EQ(Serveur.TableauProxies(0x80000000).size(), 1u);
    // A local proxy refuses remote calls; its service does not implement the GUID: unknown.
    EXPECT_THROW(Serveur.InvoquerService(inconnu, 3, {}, nullptr, 0), Exception);
    muet->SetService(static_cast<IInterface*>(static_cast<IServiceEcho*>(Service.Get())));
    EXPECT_THROW(Serveur.GetProxy(inconnu)->Invoquer(3, nullptr, {}, 0, nullptr), Exception);
    void* p = nullptr;
    EXPECT_FALSE(Serveur.TryGetServiceDeGuid(inconnu, &p));

    // A second proxy under one GUID replaces the first.
    auto second = Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceEcho>(), 0x40u, true);
    Serveur.AjouterProxy(second.Get());
    EXPECT_EQ(Serveur.GetProxy(IServiceEcho::IID).Get(), static_cast<IProxyServiceInvocable*>(second.Get()));
}

} // namespace essai_proxies
