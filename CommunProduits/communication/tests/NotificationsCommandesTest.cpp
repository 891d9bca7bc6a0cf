// Stored notification commands replayed into a peer: a notification reaches the subscribers of the
// peer's multicast manager, a reply reaches the number that waits for it, an unknown service is
// skipped, another peer's list is left alone.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"

#include "NotesEssai.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qv;

namespace essai_notifications_commandes {

struct INotifCommande : virtual IInterface {
    QV_INTERFACE("{4E1B7A20-93C5-4D0E-8F61-2B7C9D3A5E01}");
    virtual void SurValeur(int32_t AValeur) = 0;
};
QV_SERVICE_INVOCABLE(INotifCommande, QV_METHODE(SurValeur, "AValeur"));

class TProxyNotifCommande : public TProxyAppelant<INotifCommande> {
public:
    using TProxyAppelant::TProxyAppelant;
    void SurValeur(int32_t AValeur) override { Appeler<&INotifCommande::SurValeur>(AValeur); }
};

class TAbonne : public TImplemente<TObjetInterfacable, INotifCommande> {
public:
    TAbonne() : TImplemente(true) {}
    std::vector<int32_t> Valeurs;
    void SurValeur(int32_t AValeur) override { Valeurs.push_back(AValeur); }
};

std::vector<uint8_t> Entier(int32_t AValeur) {
    std::vector<uint8_t> o(4);
    std::memcpy(o.data(), &AValeur, 4);
    return o;
}

class NotificationsCommandes : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesProxies();
        DeclarerClassesInterlocuteurs();
        DeclarerClassesCommandesModification();
        DeclarerProxyAppelant<INotifCommande, TProxyNotifCommande>();
        TGestionnaireInvocateursMultiplesCS& cs = *Pair->GetGestionnaireInvocateursMultiples();
        GetInvocateurInterface<INotifCommande>(cs)->Abonner(static_cast<INotifCommande*>(Abonne.Get()));
        cs.AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(
                            CreerInfoServiceInvocableAuto<INotifCommande>(), 0xFFFFFFFFu, true)
                            .Get(),
                        apiProxyDelencheInvocateur);
    }
    void TearDown() override { Pair->SetActif(false); }

    TRef<TCommandeNotification> Commande(uint32_t AAutorisations, const TGuid& AGuidService, int32_t AIndice,
                                         int32_t ANumero = 0) {
        auto c = Creer<TCommandeNotification>();
        c->GuidService = AGuidService;
        c->IndiceMethode = AIndice;
        c->ParametresAppel = Entier(AIndice == -1 ? 0 : 41);
        c->Autorisations = AAutorisations;
        c->DestinatairesProxies = {TGuid::Parse("{99999999-0000-0000-0000-000000000001}"),
                                   Pair->GetIdentifiantListeProxies()};
        c->NumeroRequete = ANumero;
        return c;
    }

    TRef<TInterlocuteur> Pair = Creer<TInterlocuteur>(0x1000u);
    TRef<TAbonne> Abonne = Creer<TAbonne>();
};

TEST_F(NotificationsCommandes, LaNotificationStockeeAtteintLAbonne) {
    EXPECT_EQ(Pair->GetIdentifiantListeProxies(), Pair->GetIdentifiant());
    Commande(aiNotification, INotifCommande::IID, 3)->Appliquer(Pair->CommeInterface());
    EXPECT_EQ(Abonne->Valeurs, std::vector<int32_t>{41});

    // A service this peer does not list is skipped without error.
    EXPECT_NO_THROW(Commande(aiNotification, TGuid::Parse("{99999999-0000-0000-0000-0000000000FF}"), 3)
                        ->Appliquer(Pair->CommeInterface()));

    // Addressed to other lists only: nothing.
    auto autre = Commande(aiNotification, INotifCommande::IID, 3);
    autre->DestinatairesProxies.pop_back();
    autre->Appliquer(Pair->CommeInterface());
    EXPECT_EQ(Abonne->Valeurs, std::vector<int32_t>{41});
}

TEST_F(NotificationsCommandes, LaReponseStockeeAtteintLeNumeroQuiLAttend) {
    auto attente = Creer<essai::TAbonneNote>();
    auto autre = Creer<essai::TAbonneNote>();
    const int32_t numero = Pair->GetGestionnaireReponses().AjouterAbonne(attente.Get());
    Pair->GetGestionnaireReponses().AjouterAbonne(autre.Get());
    // A call-back invocation keeps the number; the end of the exchange ends it alone.
    Commande(aiRappel, {}, 3, numero)->Appliquer(Pair->CommeInterface());
    Commande(aiRappel, {}, -1, numero)->Appliquer(Pair->CommeInterface());
    EXPECT_EQ(attente->Evenements,
              (std::vector<std::string>{"reponse 3 4 " + std::to_string(aiRappel), "fin "}));
    EXPECT_TRUE(autre->Evenements.empty());
    EXPECT_FALSE(Pair->GetGestionnaireReponses().AucuneReponseEnAttente());
    // Number 0 ends every pending exchange.
    Commande(aiRappel, {}, -1, 0)->Appliquer(Pair->CommeInterface());
    EXPECT_EQ(autre->Evenements, std::vector<std::string>{"fin "});
    EXPECT_TRUE(Pair->GetGestionnaireReponses().AucuneReponseEnAttente());
}

} // namespace essai_notifications_commandes
