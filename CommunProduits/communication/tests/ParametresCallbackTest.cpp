// Call-back parameters: an interface passed to a remote method stays with the caller and is called
// back through the peers under a reply number; nil travels as zero; the end of the exchange informs
// the caller's object and stops further call-backs; progress factories cross as their asynchronous
// counterpart.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/CallbacksStatutOperation.h"
#include "CommunProduits/communication/ParametresCallback.h"

#include <gtest/gtest.h>

using namespace qv;

namespace essai_callbacks {

struct ICallbackEssai : virtual IInterface {
    QV_INTERFACE("{6A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}");
    virtual void Avancer(int32_t AValeur) = 0;
    virtual void Noter(const std::string& ATexte) = 0;
};
QV_SERVICE_INVOCABLE(ICallbackEssai, QV_METHODE(Avancer, "AValeur"), QV_METHODE(Noter, "ATexte"));

struct IServiceTravail : virtual IInterface {
    QV_INTERFACE("{7B2C3D4E-5F60-4172-8384-A5B6C7D8E9FA}");
    virtual int32_t Travailler(int32_t ANombre, TRef<ICallbackEssai> ACallback) = 0;
    virtual void Garder(TRef<ICallbackEssai> ACallback) = 0;
    virtual void Rappeler(const std::string& ATexte) = 0;
    virtual void Relacher() = 0;
};
QV_SERVICE_INVOCABLE(IServiceTravail, QV_METHODE(Travailler, "ANombre", "ACallback"), QV_METHODE(Garder, "ACallback"),
                     QV_METHODE(Rappeler, "ATexte"), QV_METHODE(Relacher));

class TProxyCallbackEssai : public TProxyAppelant<ICallbackEssai> {
public:
    using TProxyAppelant::TProxyAppelant;
    void Avancer(int32_t AValeur) override { Appeler<&ICallbackEssai::Avancer>(AValeur); }
    void Noter(const std::string& ATexte) override { Appeler<&ICallbackEssai::Noter>(ATexte); }
};
class TProxyTravail : public TProxyAppelant<IServiceTravail> {
public:
    using TProxyAppelant::TProxyAppelant;
    int32_t Travailler(int32_t ANombre, TRef<ICallbackEssai> ACallback) override {
        return Appeler<&IServiceTravail::Travailler>(ANombre, ACallback);
    }
    void Garder(TRef<ICallbackEssai> ACallback) override { Appeler<&IServiceTravail::Garder>(ACallback); }
    void Rappeler(const std::string& ATexte) override { Appeler<&IServiceTravail::Rappeler>(ATexte); }
    void Relacher() override { Appeler<&IServiceTravail::Relacher>(); }
};

// The caller's object: what it was called with and how its exchanges ended.
class TCallbackEssai : public TImplemente<TObjetInterfacable, ICallbackEssai, ICallbackServiceAsynchrone> {
public:
    TCallbackEssai() : TImplemente(true) {}
    std::vector<int32_t> Valeurs;
    std::vector<std::string> Textes;
    std::vector<std::pair<bool, std::string>> Fins;
    void Avancer(int32_t AValeur) override { Valeurs.push_back(AValeur); }
    void Noter(const std::string& ATexte) override { Textes.push_back(ATexte); }
    void SurFin(bool AInterrompu, const std::string& AMessage) override { Fins.emplace_back(AInterrompu, AMessage); }
};

class TServiceTravail : public TImplemente<TServiceInvocable, IServiceTravail> {
public:
    TServiceTravail(TInterlocuteur& AServeur, TRef<IFabriqueInvocateursInterlocuteurs> AFabrique)
        : TImplemente(&AServeur.GetListeProxies()), FFabrique(std::move(AFabrique)) {}
    void DeclarerProxies() override {
        TRef<IInfoServiceInvocable> d = CreerInfoServiceInvocableAuto<IServiceTravail>();
        for (const char* methode : {"Travailler", "Garder"})
            d->GetMethodeParNom(methode)->AffecterSerialiseurParametre(
                "ACallback", CreerSerialiseurParametreCallback<ICallbackEssai>(FFabrique));
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(d, 0xFFFFFFFFu, false).Get());
    }
    bool CallbackNil = false;
    TRef<ICallbackEssai> Garde;
    int32_t Travailler(int32_t ANombre, TRef<ICallbackEssai> ACallback) override {
        CallbackNil = !ACallback;
        for (int32_t k = 0; ACallback && k < ANombre; ++k)
            ACallback->Avancer(k);
        return 2 * ANombre;
    }
    void Garder(TRef<ICallbackEssai> ACallback) override { Garde = std::move(ACallback); }
    void Rappeler(const std::string& ATexte) override { Garde->Noter(ATexte); }
    void Relacher() override { Garde = {}; }

private:
    TRef<IFabriqueInvocateursInterlocuteurs> FFabrique;
};

class ParametresCallback : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesProxies();
        DeclarerClassesInterlocuteurs();
        DeclarerClassesParametresCallback();
        DeclarerProxyAppelant<ICallbackEssai, TProxyCallbackEssai>();
        DeclarerCallback<ICallbackEssai>();
        DeclarerProxyAppelant<IServiceTravail, TProxyTravail>();
        RelierInterlocuteurs(*Client, *Serveur);
        Service = Creer<TServiceTravail>(*Serveur, Fabrique);
        // The client reads the server's proxy from bytes, in its own context, as from a channel.
        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        f.EcrireObjet(static_cast<IInterface*>(Serveur->GetListeProxies().GetProxy(IServiceTravail::IID).Get()),
                      TFSTout::Classe());
        flux.SetPosition(0);
        f.SetContexte(Client->GetContexteSerialisation());
        TRef<IProxyServiceInvocable> recu = LireObjet<IProxyServiceInvocable>(f, TFSTout::Classe());
        recu->SetInvocateur(
            Creer<TInvocateurServiceInterlocuteur>(*Client, 0x1u, Serveur->GetIdentifiant(), Creer<TAttenteBloquante>().Get())
                .Get());
        Client->GetListeProxies().AjouterProxy(recu.Get());
        Distant = Client->GetListeProxies().GetService<IServiceTravail>();
    }
    void TearDown() override {
        Distant = {};
        Service->Garde = {};
        Client->SetActif(false);
        Serveur->SetActif(false);
    }
    // The bytes the call-back serialiser of the client's description writes for AValeur.
    std::vector<uint8_t> Ecrire(ISerialisateurParametre& ASerialiseur, IInterface* AValeur) {
        auto c = ASerialiseur.CreerConteneur("ACallback");
        if (AValeur) {
            AValeur->_AddRef();
            std::memcpy(c->GetAdresseValeur(), &AValeur, sizeof AValeur);
        }
        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        f.SetContexte(Client->GetContexteSerialisation());
        ASerialiseur.Serialiser(*c, f, nullptr, false);
        ASerialiseur.LibererConteneur(std::move(c), true);
        return flux.Copier();
    }
    static int32_t Entier(const std::vector<uint8_t>& AOctets) {
        int32_t v = -1;
        EXPECT_EQ(AOctets.size(), 4u);
        if (AOctets.size() == 4)
            std::memcpy(&v, AOctets.data(), 4);
        return v;
    }
    TRef<ISerialisateurParametre> SerialiseurClient() {
        auto proxy = Client->GetListeProxies().GetProxy(IServiceTravail::IID);
        auto d = Supports<IAvecInfoServiceInvocable>(proxy.Get())->GetInfoServiceInvocable();
        return d->GetMethodeParNom("Garder")->GetParametre(0).GetSerialisateur();
    }

    TRef<TInterlocuteur> Client = Creer<TInterlocuteur>(0x1u), Serveur = Creer<TInterlocuteur>(0x80u);
    TRef<IFabriqueInvocateursInterlocuteurs> Fabrique{
        Creer<TFabriqueInvocateursInterlocuteurs>(0x80u, Creer<TAttenteBloquante>().Get()).Get()};
    TRef<TServiceTravail> Service;
    TRef<IServiceTravail> Distant;
};

TEST_F(ParametresCallback, LesRappelsReviennentALAppelantPuisLEchangeSeTermine) {
    auto rappel = Creer<TCallbackEssai>();
    EXPECT_EQ(Distant->Travailler(3, TRef<ICallbackEssai>(rappel.Get())), 6);
    EXPECT_FALSE(Service->CallbackNil);
    EXPECT_EQ(rappel->Valeurs, (std::vector<int32_t>{0, 1, 2}));
    // The callee let its proxy go with the call: the exchange ended normally and nothing waits.
    ASSERT_EQ(rappel->Fins.size(), 1u);
    EXPECT_FALSE(rappel->Fins[0].first);
    EXPECT_TRUE(Client->GetGestionnaireReponses().AucuneReponseEnAttente());
}

// A call that cannot leave (no route to the callee, or the caller's peer closed): the call-back's
// number ends with it instead of waiting for a deactivation.
TEST_F(ParametresCallback, UnEnvoiImpossibleTermineLeNumeroDuRappel) {
    DelierInterlocuteurs(*Client, *Serveur);
    auto rappel = Creer<TCallbackEssai>();
    EXPECT_THROW(Distant->Garder(TRef<ICallbackEssai>(rappel.Get())), ERoutageImpossible);
    EXPECT_TRUE(Client->GetGestionnaireReponses().AucuneReponseEnAttente());
    ASSERT_EQ(rappel->Fins.size(), 1u);
    EXPECT_TRUE(rappel->Fins[0].first);
    EXPECT_NE(rappel->Fins[0].second.find("Routage impossible vers"), std::string::npos);

    Client->SetActif(false);
    auto ferme = Creer<TCallbackEssai>();
    try {
        Distant->Garder(TRef<ICallbackEssai>(ferme.Get()));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SCanalFerme);
    }
    EXPECT_TRUE(Client->GetGestionnaireReponses().AucuneReponseEnAttente());
    ASSERT_EQ(ferme->Fins.size(), 1u);
    EXPECT_EQ(ferme->Fins[0], std::make_pair(true, std::string(SCanalFerme)));
    // Delivered calls keep their call-backs: nothing else was ended.
    EXPECT_EQ(rappel->Fins.size(), 1u);
}

TEST_F(ParametresCallback, UnRappelGardeSertJusquAuRelachement) {
    auto rappel = Creer<TCallbackEssai>();
    Distant->Garder(TRef<ICallbackEssai>(rappel.Get()));
    EXPECT_FALSE(Client->GetGestionnaireReponses().AucuneReponseEnAttente());
    Distant->Rappeler("un");
    Distant->Rappeler("deux");
    EXPECT_EQ(rappel->Textes, (std::vector<std::string>{"un", "deux"}));
    EXPECT_TRUE(rappel->Fins.empty());
    Distant->Relacher();
    ASSERT_EQ(rappel->Fins.size(), 1u);
    EXPECT_TRUE(Client->GetGestionnaireReponses().AucuneReponseEnAttente());
}

TEST_F(ParametresCallback, NilVoyageCommeZeroEtArriveNil) {
    TRef<ISerialisateurParametre> s = SerialiseurClient();
    EXPECT_EQ(Ecrire(*s, nullptr), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(Distant->Travailler(2, {}), 4);
    EXPECT_TRUE(Service->CallbackNil);
    EXPECT_TRUE(Client->GetGestionnaireReponses().AucuneReponseEnAttente());
}

TEST_F(ParametresCallback, DeuxRappelsDeuxNumerosJamaisZero) {
    TRef<ISerialisateurParametre> s = SerialiseurClient();
    auto a = Creer<TCallbackEssai>(), b = Creer<TCallbackEssai>();
    int32_t na = Entier(Ecrire(*s, static_cast<ICallbackEssai*>(a.Get())));
    int32_t nb = Entier(Ecrire(*s, static_cast<ICallbackEssai*>(b.Get())));
    EXPECT_GT(na, 0);
    EXPECT_GT(nb, 0);
    EXPECT_NE(na, nb);
    // Each number reaches its own object; after its end, a number reaches nobody.
    Client->GetGestionnaireReponses().Interrompre(na, false, "");
    EXPECT_EQ(a->Fins.size(), 1u);
    EXPECT_TRUE(b->Fins.empty());
    Client->GetGestionnaireReponses().Interrompre(0, true, SCanalFerme);
    ASSERT_EQ(b->Fins.size(), 1u);
    EXPECT_EQ(b->Fins[0], std::make_pair(true, std::string(SCanalFerme)));
}

TEST_F(ParametresCallback, LAbonneIgnoreLesRappelsApresSaFin) {
    auto rappel = Creer<TCallbackEssai>();
    TRef<IInfoServiceInvocable> d = CreerInfoServiceInvocableAuto<ICallbackEssai>();
    auto proxy = Creer<TProxyGeneriqueServiceInvocable>(d, 0x80000000u, true);
    proxy->SetService(static_cast<ICallbackEssai*>(rappel.Get()));
    auto abonne = Creer<TAbonneReponseCallback>(proxy);
    // Noter("x") as the callee's proxy writes it.
    const TInfoMethodeServiceInvocable& noter = *d->GetMethodeParNom("Noter");
    std::vector<uint8_t> octets;
    {
        TConteneursAppel c(noter);
        EcrireChaineValeur(c[0].GetAdresseValeur(), "x");
        octets = c.EcrireEntrees(nullptr, nullptr);
    }
    const int32_t indice = 4;
    abonne->SurReponse(indice, nullptr, octets, AutorisationsCallback | aiRappel);
    EXPECT_EQ(rappel->Textes, (std::vector<std::string>{"x"}));
    abonne->SurFin(false, "");
    EXPECT_FALSE(abonne->EstActif());
    abonne->SurReponse(indice, nullptr, octets, AutorisationsCallback | aiRappel);
    abonne->SurFin(true, "encore");
    EXPECT_EQ(rappel->Textes.size(), 1u);
    EXPECT_EQ(rappel->Fins.size(), 1u);
}

// A local progress factory over an asynchronous one, which only records its calls.
class TFabriqueAsyncEssai : public TImplemente<TObjetInterfacable, IFabriqueProgressionAsync> {
public:
    TFabriqueAsyncEssai() : TImplemente(true) {}
    void Instancier(const TGuid&, TQVPatienceOptions, const std::string&) override {}
    void Liberer(const TGuid&) override {}
    void Afficher(const TGuid&) override {}
    void Masquer(const TGuid&) override {}
    void SetChangeTitre(const TGuid&, const std::string&) override {}
    void SetTexteInfo(const TGuid&, const std::string&) override {}
    void SetValeur(const TGuid&, int32_t) override {}
    void SetValeurMin(const TGuid&, int32_t) override {}
    void SetValeurMax(const TGuid&, int32_t) override {}
    void SetOptions(const TGuid&, TQVPatienceOptions) override {}
};

TEST_F(ParametresCallback, LeConvertisseurPasseParLaFabriqueAsynchrone) {
    auto convertisseur = Creer<TConvertisseurFabriqueProgression>();
    EXPECT_EQ(convertisseur->GetGuid(), IFabriqueProgression::IID);
    auto async = Creer<TFabriqueAsyncEssai>();
    TRef<IFabriqueProgression> locale = CreerFabriqueProgression(TRef<IFabriqueProgressionAsync>(async.Get()));
    TRef<IInterface> publie = convertisseur->ConvertirVersAsync(locale.Get());
    EXPECT_EQ(Supports<IFabriqueProgressionAsync>(publie.Get()).Get(), static_cast<IFabriqueProgressionAsync*>(async.Get()));
    TRef<IFabriqueProgression> recue = Supports<IFabriqueProgression>(convertisseur->ConvertirDepuisAsync(async.Get()).Get());
    ASSERT_TRUE(recue);
    EXPECT_EQ(recue->GetFabriqueAsync().Get(), static_cast<IFabriqueProgressionAsync*>(async.Get()));
}

// The progress serialiser received from a peer keeps the declared GUID and its converter; a form
// whose GUID matches neither the converter nor the description is refused.
TEST_F(ParametresCallback, LeSerialiseurDeProgressionSeRelitAvecSonConvertisseur) {
    TRef<IInfoServiceInvocable> d = CreerInfoServiceInvocableAuto<ICallbackEssai>();
    auto envoye = Creer<TSerialisateurFabriqueProgression>(d, Fabrique);
    EXPECT_EQ(envoye->GetGuid(), IFabriqueProgression::IID);
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    f.EcrireObjet(static_cast<ISerialisateurParametre*>(envoye.Get()), TFSTout::Classe());
    flux.SetPosition(0);
    f.SetContexte(Serveur->GetContexteSerialisation());
    TRef<ISerialisateurParametre> lu = LireObjet<ISerialisateurParametre>(f, TFSTout::Classe());
    auto* s = dynamic_cast<TSerialisateurFabriqueProgression*>(lu.Get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetGuid(), IFabriqueProgression::IID);
    EXPECT_TRUE(s->GetConvertisseurCourant());
    EXPECT_EQ(s->GetDescription()->GetGuidService(), ICallbackEssai::IID);

    // The same bytes under the plain call-back class: its GUID should be the description's.
    auto simple = Creer<TSerialisateurParametreCallback>(d, Fabrique);
    TFluxMemoire flux2;
    TBinaryFormatter f2(TEncodage::UTF8(), &flux2);
    envoye->SerialiserTout(f2, TFSTout::Classe());
    flux2.SetPosition(0);
    EXPECT_THROW(simple->DeserialiserTout(f2, TFSTout::Classe()), EReadError);
}

TEST_F(ParametresCallback, SansInterlocuteurDansLeContexteLeRappelEstRefuse) {
    TRef<ISerialisateurParametre> s = SerialiseurClient();
    auto c = s->CreerConteneur("ACallback");
    auto rappel = Creer<TCallbackEssai>();
    IInterface* i = static_cast<ICallbackEssai*>(rappel.Get());
    i->_AddRef();
    std::memcpy(c->GetAdresseValeur(), &i, sizeof i);
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    EXPECT_THROW(s->Serialiser(*c, f, nullptr, false), Exception);
    s->LibererConteneur(std::move(c), true);
    EXPECT_TRUE(Client->GetGestionnaireReponses().AucuneReponseEnAttente());
}

} // namespace essai_callbacks
