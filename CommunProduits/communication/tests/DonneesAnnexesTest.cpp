// Annex data: composition of managers and transactions, and the transaction a served call runs in.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/DonneesAnnexes.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"

#include <gtest/gtest.h>

using namespace qv;

namespace essai_annexes {

std::vector<std::string> GTrace;

class TTransactionNote : public TImplemente<TObjetInterfacable, ITransactionBackendServices> {
public:
    TTransactionNote(std::string ANom, bool AEchoueAuDebut = false)
        : TImplemente(true), FNom(std::move(ANom)), FEchoue(AEchoueAuDebut) {}
    void Debuter(IJournalInvocationsServices*) override {
        if (FEchoue)
            throw Exception("refus de " + FNom);
        GTrace.push_back("debut " + FNom);
    }
    void Terminer(bool ASucces) override { GTrace.push_back("fin " + FNom + (ASucces ? " ok" : " echec")); }

private:
    std::string FNom;
    bool FEchoue;
};

// Writes its language; reading it back opens a transaction named after it.
class TGestionLangue : public TImplemente<TObjetSerialisable, IGestionDonneesAnnexes> {
    QV_CLASSE_SERIALISABLE(TGestionLangue, TObjetSerialisable)
    explicit TGestionLangue(bool ALiberationAutomatique = true) noexcept : TImplemente(ALiberationAutomatique) {}
    std::string Langue = "fr";
    void EcrireDonneesAnnexes(IFormatter& AFormateur, uint32_t) override { AFormateur.EcrireString(Langue); }
    TRef<ITransactionBackendServices> CreerTransaction(IFormatter& AFormateur, uint32_t) override {
        return TRef<ITransactionBackendServices>(Creer<TTransactionNote>(AFormateur.LireString()).Get());
    }
    QV_CHAMPS_SERIALISES(TObjetSerialisable, Langue)
};

struct IServiceLangue : virtual IInterface {
    QV_INTERFACE("{7A6B5C4D-3E2F-4A1B-9C8D-7E6F5A4B3C2D}");
    virtual int32_t Appeler(int32_t A) = 0;
};
QV_SERVICE_INVOCABLE(IServiceLangue, QV_METHODE(Appeler, "A"));

class TProxyLangue : public TProxyAppelant<IServiceLangue> {
public:
    using TProxyAppelant::TProxyAppelant;
    int32_t Appeler(int32_t A) override { return TProxyAppelant::Appeler<&IServiceLangue::Appeler>(A); }
};

class TServiceLangue : public TImplemente<TServiceInvocable, IServiceLangue> {
public:
    explicit TServiceLangue(TListeProxiesServicesInvocables* AListe) : TImplemente(AListe) {}
    void DeclarerProxies() override {
        AjouterProxy(
            Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceLangue>(), 0xFFFFFFFFu, false)
                .Get());
    }
    int32_t Appeler(int32_t A) override {
        GTrace.push_back("appel");
        if (A < 0)
            throw ERangeError("négatif");
        return A;
    }
};

class DonneesAnnexes : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesDonneesAnnexes();
        TGestionLangue::DeclarerMetaInfoClasse();
        GTrace.clear();
    }
};

TEST_F(DonneesAnnexes, Compositions) {
    using G = TRef<IGestionDonneesAnnexes>;
    G a(Creer<TGestionLangue>().Get()), b(Creer<TGestionLangue>().Get());
    EXPECT_FALSE(ComposerGestionsDonneesAnnexes({}));
    EXPECT_FALSE(ComposerGestionsDonneesAnnexes({G(), G()}));
    EXPECT_EQ(ComposerGestionsDonneesAnnexes({G(), a, G()}).Get(), a.Get());
    G ab = ComposerGestionsDonneesAnnexes({a, G(), b});
    auto* composee = dynamic_cast<TGestionDonneesAnnexesComposee*>(ab.Get());
    ASSERT_NE(composee, nullptr);
    EXPECT_EQ(composee->GetGestions().size(), 2u);

    // Written and read back: the same classes in the same order.
    dynamic_cast<TGestionLangue*>(b.Get())->Langue = "de";
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    f.EcrireObjet(static_cast<IInterface*>(ab.Get()), TFSTout::Classe());
    flux.SetPosition(0);
    auto relue = LireObjet<TGestionDonneesAnnexesComposee>(f, TFSTout::Classe());
    ASSERT_TRUE(relue);
    ASSERT_EQ(relue->GetGestions().size(), 2u);
    EXPECT_EQ(dynamic_cast<TGestionLangue*>(relue->GetGestions()[1].Get())->Langue, "de");
}

TEST_F(DonneesAnnexes, TransactionsComposees) {
    using T = TRef<ITransactionBackendServices>;
    auto t = ComposerTransactionsBackend({T(Creer<TTransactionNote>("A").Get()), T(), T(Creer<TTransactionNote>("B").Get()),
                                          T(Creer<TTransactionNote>("C").Get())});
    t->Debuter(nullptr);
    t->Terminer(true);
    EXPECT_EQ(GTrace, (std::vector<std::string>{"debut A", "debut B", "debut C", "fin C ok", "fin B ok", "fin A ok"}));
    GTrace.clear();
    auto echec = ComposerTransactionsBackend({T(Creer<TTransactionNote>("A").Get()),
                                              T(Creer<TTransactionNote>("B", true).Get()),
                                              T(Creer<TTransactionNote>("C").Get())});
    EXPECT_THROW(echec->Debuter(nullptr), Exception);
    EXPECT_EQ(GTrace, (std::vector<std::string>{"debut A", "fin A echec"}));
}

TEST_F(DonneesAnnexes, AutourDUnAppelEntrePairs) {
    DeclarerClassesProxies();
    DeclarerClassesInterlocuteurs();
    DeclarerProxyAppelant<IServiceLangue, TProxyLangue>();
    auto client = Creer<TInterlocuteur>(1u), serveur = Creer<TInterlocuteur>(0x80u);
    RelierInterlocuteurs(*client, *serveur);
    auto service = Creer<TServiceLangue>(&serveur->GetListeProxies());
    auto gestion = Creer<TGestionLangue>();
    client->SetGestionDonneesAnnexes(gestion.Get());
    serveur->SetGestionDonneesAnnexes(gestion.Get());
    auto proxy = Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceLangue>(), 0xFFFFFFFFu, false);
    proxy->SetInvocateur(Creer<TInvocateurServiceInterlocuteur>(*client, 0x1u, serveur->GetIdentifiant(), Creer<TAttenteBloquante>().Get()).Get());
    client->GetListeProxies().AjouterProxy(proxy.Get());
    TRef<IServiceLangue> s = client->GetListeProxies().GetService<IServiceLangue>();

    gestion->Langue = "it";
    EXPECT_EQ(s->Appeler(3), 3);
    EXPECT_THROW(s->Appeler(-1), Exception);
    EXPECT_EQ(GTrace, (std::vector<std::string>{"debut it", "appel", "fin it ok", "debut it", "appel", "fin it echec"}));

    // A service whose calls carry 0x8000: the annex data are never read, even when present.
    GTrace.clear();
    TListeProxiesServicesInvocables liste;
    auto sansAnnexes =
        Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceLangue>(0x8000), 0xFFFFFFFFu, false);
    sansAnnexes->SetService(static_cast<IInterface*>(static_cast<IServiceLangue*>(service.Get())));
    liste.AjouterProxy(sansAnnexes.Get());
    uint8_t trois[] = {3, 0, 0, 0};
    uint8_t annexes[] = {2, 0, 0, 0, 'e', 's'};
    liste.InvoquerService(IServiceLangue::IID, 3, trois, nullptr, 0x8000, annexes, gestion.Get());
    EXPECT_EQ(GTrace, std::vector<std::string>{"appel"});
    liste.Vider();

    client->GetListeProxies().Vider();
    serveur->GetListeProxies().Vider();
    client->SetActif(false);
    serveur->SetActif(false);
}

} // namespace essai_annexes
