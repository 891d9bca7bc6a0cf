// Notifications forwarded to an administration peer, carried through to a subscriber on the
// peer's side, and the server information service called across two linked peers.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "web-server/administration/NotifieursAdministration.h"
#include "web-server/administration/ServiceInfoServeur.h"

#include <gtest/gtest.h>

using namespace qv;

namespace essai_notifieurs_admin {

// The administration peer reached directly: keeps each call it is sent.
class TPairNote : public TImplemente<TObjetInterfacable, IInvocateurService> {
public:
    TPairNote() : TImplemente(true) {}
    struct TAppel {
        TGuid Service;
        int32_t Indice;
        std::vector<uint8_t> Parametres;
        uint32_t Autorisations;
    };
    std::vector<TAppel> Appels;
    uint32_t GetTypeDeClient() override { return 0; }
    bool GetSansReponse() override { return true; }
    IContexteSerialisation* GetContexteSerialisation() override { return nullptr; }
    std::vector<uint8_t> Invoquer(const TGuid& AService, int32_t AIndice, std::vector<uint8_t> AParametres,
                                  uint32_t AAutorisations, bool) override {
        Appels.push_back({AService, AIndice, std::move(AParametres), AAutorisations});
        return {};
    }
};

// What the administration program's subscriber receives.
class TAbonneAdmin : public TImplemente<TObjetInterfacable, INotifieurCSAdministrationApplicatifServeur,
                                        INotifASIntegrationSaml, INotificationMessagesServeur, IFabriqueProgressionAsync> {
public:
    TAbonneAdmin() : TImplemente(true) {}
    std::vector<std::string> Journal;
    std::vector<TypeClaim> Claims;
    void SurChangementsLibelles(const std::string& ANom, const std::string& ADescriptif) override {
        Journal.push_back("libelles " + ANom + "|" + ADescriptif);
    }
    void SurErreurVerificationMetadata(const TGuid& AId, const std::string& AMessage,
                                       TypeStatutContactServeur AStatut) override {
        Journal.push_back("erreur " + AId.ToString() + " " + AMessage + " " + std::to_string(AStatut));
    }
    void SurReussiteVerificationMetadata(const TGuid& AId, const std::string& AUrl, const std::vector<TypeClaim>& AClaims,
                                         TypeStatutContactServeur AStatut) override {
        Journal.push_back("reussite " + AId.ToString() + " " + AUrl + " " + std::to_string(AStatut));
        Claims = AClaims;
    }
    void SurAjoutMessage(const std::string& AMessage, const std::string& ATitre, bool AFormatHTML) override {
        Journal.push_back("message " + AMessage + "|" + ATitre + "|" + (AFormatHTML ? "html" : "texte"));
    }
    void Instancier(const TGuid&, TQVPatienceOptions AOptions, const std::string& ACaption) override {
        Journal.push_back("instancier " + ACaption + " " + std::to_string(AOptions.Valeur()));
    }
    void Liberer(const TGuid&) override { Journal.push_back("liberer"); }
    void Afficher(const TGuid&) override { Journal.push_back("afficher"); }
    void Masquer(const TGuid&) override { Journal.push_back("masquer"); }
    void SetChangeTitre(const TGuid&, const std::string& ATexte) override { Journal.push_back("titre " + ATexte); }
    void SetTexteInfo(const TGuid&, const std::string& ATexte) override { Journal.push_back("info " + ATexte); }
    void SetValeur(const TGuid&, int32_t A) override { Journal.push_back("valeur " + std::to_string(A)); }
    void SetValeurMin(const TGuid&, int32_t A) override { Journal.push_back("min " + std::to_string(A)); }
    void SetValeurMax(const TGuid&, int32_t A) override { Journal.push_back("max " + std::to_string(A)); }
    void SetOptions(const TGuid&, TQVPatienceOptions A) override {
        Journal.push_back("options " + std::to_string(A.Valeur()));
    }
};

class NotifieursAdministration : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesProxies();
        DeclarerClassesInterlocuteurs();
        DeclarerClassesNotifieursAdministration();
        DeclarerClassesServiceInfoServeur();
        // The administration program's side: what it receives fans out to its subscriber.
        // It describes the interfaces with the same flags: a call is checked against them.
        for (TRef<IInfoServiceInvocable> d :
             {DescriptionAdministration(CreerInfoServiceInvocableAuto<INotifieurCSAdministrationApplicatifServeur>(), true),
              DescriptionAdministration(CreerInfoServiceInvocableAuto<INotifASIntegrationSaml>(), true),
              DescriptionAdministration(CreerInfoServiceInvocableAuto<INotificationMessagesServeur>(), true),
              CreerInfoServiceInvocableAuto<IFabriqueProgressionAsync>(CAutorisationsOperationsAdministration)})
            Admin.AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(d, 0xFFFFFFFFu, true).Get(),
                               apiProxyDelencheInvocateur);
        GetInvocateurInterface<INotifieurCSAdministrationApplicatifServeur>(Admin)->Abonner(
            static_cast<INotifieurCSAdministrationApplicatifServeur*>(Abonne.Get()));
        GetInvocateurInterface<INotifASIntegrationSaml>(Admin)->Abonner(
            static_cast<INotifASIntegrationSaml*>(Abonne.Get()));
        GetInvocateurInterface<INotificationMessagesServeur>(Admin)->Abonner(
            static_cast<INotificationMessagesServeur*>(Abonne.Get()));
        GetInvocateurInterface<IFabriqueProgressionAsync>(Admin)->Abonner(
            static_cast<IFabriqueProgressionAsync*>(Abonne.Get()));
    }
    void TearDown() override {
        Serveur.ViderListeProxies();
        Admin.ViderListeProxies();
    }
    // Hands what the peer was sent to the administration program's side.
    void Livrer() {
        for (auto& a : Pair->Appels)
            Admin.InvoquerService(a.Service, a.Indice, a.Parametres, {}, nullptr, nullptr, a.Autorisations | aiNotification);
        Pair->Appels.clear();
    }
    template <class I> TRef<I> Diffuseur() { return qv::Diffuseur<I>(*GetInvocateurInterface<I>(Serveur)); }

    TGestionnaireInvocateursMultiplesCS Serveur, Admin;
    TRef<TPairNote> Pair = Creer<TPairNote>();
    TRef<TAbonneAdmin> Abonne = Creer<TAbonneAdmin>();
};

TEST_F(NotifieursAdministration, ChaqueDeclarationPublieUnProxyDAdministration) {
    TDeclProxyNotification::Declarer<TImplNotifieurCSProgression>(Serveur, Pair.Get());
    TDeclProxyNotification::Declarer<TImplNotifieurCSAdministrationApplicatifServeur>(Serveur, Pair.Get());
    TDeclProxyNotification::Declarer<TImplNotifieurCSMessagesServeur>(Serveur, Pair.Get());
    TDeclProxyNotification::Declarer<TImplNotifieurASIntegrationSaml>(Serveur, Pair.Get());
    // Only administration clients (128) are served.
    EXPECT_TRUE(Serveur.TableauProxies(0x1u).empty());
    auto proxies = Serveur.TableauProxies(128u);
    ASSERT_EQ(proxies.size(), 4u);
    for (auto& p : proxies) {
        EXPECT_TRUE(p->GetAsynchronePossible());
        EXPECT_EQ(p->GetInvocateur(), TRef<IInvocateurService>(Pair.Get()));
        TRef<IInfoServiceInvocable> d = dynamic_cast<IAvecInfoServiceInvocable&>(*p).GetInfoServiceInvocable();
        const bool progression = d->GetGuidService() == IFabriqueProgressionAsync::IID;
        // Progression: the flag on the service; the others: on each operation.
        EXPECT_EQ(d->GetAutorisationsSpeciales(), progression ? 256 : 0) << d->GetNomService();
        for (int32_t k = 3; k < d->GetNombreMethodes(); ++k)
            EXPECT_EQ(d->GetMethode(k).GetAutorisationsSpeciales(), progression ? 0 : 256) << d->GetMethode(k).GetNom();
    }
}

TEST_F(NotifieursAdministration, SeulesLesNotificationsPosterieuresParviennent) {
    Diffuseur<INotificationMessagesServeur>()->SurAjoutMessage("avant", "T", false);
    EXPECT_TRUE(Pair->Appels.empty());
    TDeclProxyNotification::Declarer<TImplNotifieurCSMessagesServeur>(Serveur, Pair.Get());
    TDeclProxyNotification::Declarer<TImplNotifieurCSAdministrationApplicatifServeur>(Serveur, Pair.Get());
    Diffuseur<INotificationMessagesServeur>()->SurAjoutMessage("Base rechargée", "Serveur é", true);
    Diffuseur<INotifieurCSAdministrationApplicatifServeur>()->SurChangementsLibelles("Halvane", "Lycée");
    ASSERT_EQ(Pair->Appels.size(), 2u);
    for (auto& a : Pair->Appels)
        EXPECT_EQ(a.Autorisations & 0x100u, 0x100u);
    Livrer();
    EXPECT_EQ(Abonne->Journal,
              (std::vector<std::string>{"message Base rechargée|Serveur é|html", "libelles Halvane|Lycée"}));
}

TEST_F(NotifieursAdministration, SamlEtProgressionArriventEntiers) {
    TDeclProxyNotification::Declarer<TImplNotifieurASIntegrationSaml>(Serveur, Pair.Get());
    TDeclProxyNotification::Declarer<TImplNotifieurCSProgression>(Serveur, Pair.Get());
    const TGuid id = TGuid::Parse("{11111111-2222-3333-4444-555555555555}");
    std::vector<TypeClaim> claims{{"urn:oid:0.9.2342.19200300.100.1.1", "uid"}, {"http://x/mail", ""}};
    Diffuseur<INotifASIntegrationSaml>()->SurReussiteVerificationMetadata(id, "https://idp/login", claims,
                                                                           scs_Contacte);
    Diffuseur<INotifASIntegrationSaml>()->SurErreurVerificationMetadata(id, "injoignable", scs_Erreur);
    auto progression = Diffuseur<IFabriqueProgressionAsync>();
    progression->Instancier(id, TQVPatienceOptions::DepuisOctet(0x85), "Copie");
    progression->SetValeurMax(id, 40);
    progression->SetValeur(id, -3);
    progression->SetOptions(id, TQVPatienceOptions::DepuisOctet(2));
    progression->Liberer(id);
    Livrer();
    const std::string g = id.ToString();
    EXPECT_EQ(Abonne->Journal, (std::vector<std::string>{"reussite " + g + " https://idp/login 1",
                                                         "erreur " + g + " injoignable 3", "instancier Copie 133",
                                                         "max 40", "valeur -3", "options 2", "liberer"}));
    EXPECT_EQ(Abonne->Claims, claims);
}

class TSourceIdentifiant : public TImplemente<TObjetInterfacable, ISourceIdentifiantServeur> {
public:
    TSourceIdentifiant() : TImplemente(true) {}
    std::string Identifiant;
    std::string GetIdentifiantServeur() override { return Identifiant; }
};

TEST_F(NotifieursAdministration, InfoServeurDonneLIdentifiantSeul) {
    auto client = Creer<TInterlocuteur>(1u), serveur = Creer<TInterlocuteur>(0x80u);
    RelierInterlocuteurs(*client, *serveur);
    auto source = Creer<TSourceIdentifiant>();
    source->Identifiant = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
    auto service = Creer<TServiceASInfoServeur>(&serveur->GetListeProxies(), TRef<ISourceIdentifiantServeur>(source.Get()));
    // Published for administration clients, synchronous only, the flag on its operation.
    // Besides the peer's own exchange services.
    auto offerts = [&](uint32_t ARoles) {
        std::vector<TRef<IProxyServiceInvocable>> r;
        for (const auto& p : serveur->GetListeProxies().TableauProxies(ARoles))
            if (p->GetGuidService() == IServiceASInfoServeur::IID)
                r.push_back(p);
        return r;
    };
    ASSERT_EQ(offerts(128u).size(), 1u);
    EXPECT_TRUE(offerts(1u).empty());
    auto publie = offerts(128u)[0];
    EXPECT_FALSE(publie->GetAsynchronePossible());
    TRef<IInfoServiceInvocable> d = dynamic_cast<IAvecInfoServiceInvocable&>(*publie).GetInfoServiceInvocable();
    EXPECT_EQ(d->GetMethodeParNom("GetInformations")->GetAutorisationsSpeciales(), 256);

    auto appelant = [&](bool AAvecDrapeau) {
        TRef<IInfoServiceInvocable> description = CreerInfoServiceInvocableAuto<IServiceASInfoServeur>();
        if (AAvecDrapeau)
            description = DescriptionAdministration(description, true);
        auto proxy = Creer<TProxyGeneriqueServiceInvocable>(description, 0xFFFFFFFFu, false);
        proxy->SetInvocateur(Creer<TInvocateurServiceInterlocuteur>(*client, 128u, serveur->GetIdentifiant(),
                                                                     Creer<TAttenteBloquante>().Get())
                                 .Get());
        client->GetListeProxies().AjouterProxy(proxy.Get());
        return client->GetListeProxies().GetService<IServiceASInfoServeur>();
    };
    // A caller that does not set the operation's flag is refused.
    EXPECT_THROW(appelant(false)->GetInformations(), Exception);
    TypeInfosServeur infos = appelant(true)->GetInformations();
    EXPECT_EQ(infos.GUID, source->Identifiant);
    EXPECT_EQ(infos.Nom, "");
    EXPECT_EQ(infos.Descriptif, "");
    EXPECT_TRUE(infos.Version.Numeros.empty());

    client->GetListeProxies().Vider();
    serveur->GetListeProxies().Vider();
    client->SetActif(false);
    serveur->SetActif(false);
}

} // namespace essai_notifieurs_admin
