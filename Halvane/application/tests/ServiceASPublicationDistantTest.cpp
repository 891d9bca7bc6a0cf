// The administration program's view: the publication service reached from another peer, its
// records coming back through the invocation layer.
#include "Halvane/application/ImplServiceASPublicationServeurHttp.h"

#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "CommunProduits/communication/ProxiesServices.h"
#include "platform/canaux/AdressesSockets.h"
#include "web-server/project/tests/ServeurPublicationEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

namespace {

class TProxyPublication : public TProxyAppelant<IServiceASPublicationServeurHttp> {
public:
    using TProxyAppelant::TProxyAppelant;
    void GetInfos(TypeInfosEtatServeur& AEtat, TypeParametresPublication& AParametres) override {
        Appeler<&IServiceASPublicationServeurHttp::GetInfos>(AEtat, AParametres);
    }
    void SetSecurise(bool A) override { Appeler<&IServiceASPublicationServeurHttp::SetSecurise>(A); }
    void SetPortEcoute(uint16_t A) override { Appeler<&IServiceASPublicationServeurHttp::SetPortEcoute>(A); }
    void SetAdresseEcoute(const std::string& A) override {
        Appeler<&IServiceASPublicationServeurHttp::SetAdresseEcoute>(A);
    }
    void SetRacine(const std::string& A) override { Appeler<&IServiceASPublicationServeurHttp::SetRacine>(A); }
    void SetAdressePublique(const std::string& A) override {
        Appeler<&IServiceASPublicationServeurHttp::SetAdressePublique>(A);
    }
    void SetAutoriserLogADistance(bool A) override {
        Appeler<&IServiceASPublicationServeurHttp::SetAutoriserLogADistance>(A);
    }
    void Publier() override { Appeler<&IServiceASPublicationServeurHttp::Publier>(); }
    void ArreterPublication() override { Appeler<&IServiceASPublicationServeurHttp::ArreterPublication>(); }
};

// Publication state kept in memory: the service only forwards to it.
class TGestionPublicationEssai : public TImplemente<TObjetInterfacable, IGestionPublicationServeurHttpEspaces> {
public:
    std::vector<std::string> Appels;
    bool Publie = false;
    void Publier(bool AAutomatique) override {
        Appels.push_back(AAutomatique ? "Publier auto" : "Publier manuel");
        if (Echec)
            throw Exception("Le Serveur HTTP n'est pas connecté au Serveur.");
        Publie = true;
    }
    void Arreter(uint8_t AOrigine) override {
        Appels.push_back("Arreter " + std::to_string(AOrigine));
        Publie = false;
    }
    void SetPublie(bool A) override { Publie = A; }
    bool GetPublie() override { return Publie; }
    void SetPublicationAutomatique(bool) override {}
    bool GetPublicationAutomatique() override { return true; }
    bool Echec = false;
};

class TServeurMinimal : public TGestionServeurHttp {
public:
    TServeurMinimal(TRef<IPersistanceParametresApplicatif> APersistance, const std::string& AJournaux,
                    TRef<IParametresPublicationServeurHttp> AParametres)
        : TGestionServeurHttp(true, "Espaces", TServeurConnexionHttp::VerbesParDefaut(), APersistance, AJournaux, {},
                              TRef<IBlackListServeurHttp>(Creer<TBlackListEssai>().Get()), AParametres,
                              TRef<IListeJournauxHttp>(Creer<TListeJournauxHttp>(APersistance, "Espaces").Get()),
                              MCJ_DistanceSurOption, TRef<IAttente>(Creer<TAttenteServices>().Get())) {}
    void EcrireHistorique(const std::string&, const std::string&) override {}

protected:
    void InstancierJournaux(const std::string&) override {}
    void AjouterAiguillages() override {}
};

} // namespace

TEST(ServiceASPublicationDistant, EtatEtPublicationDepuisLAdministration) {
    DeclarerClasses_CommunProduitsBase();
    DeclarerClassesProxies();
    DeclarerClassesInterlocuteurs();
    DeclarerProxyAppelant<IServiceASPublicationServeurHttp, TProxyPublication>();
    TRef<TInterlocuteur> administration = Creer<TInterlocuteur>(0x80u);
    TRef<TInterlocuteur> halvane = Creer<TInterlocuteur>(0x1u);
    RelierInterlocuteurs(*administration, *halvane);

    TDossierTemporaire dossier;
    auto persistance = Creer<TPersistanceEssai>();
    auto parametres = Creer<TParametresPublicationEssai>();
    auto serveur = Creer<TServeurMinimal>(TRef<IPersistanceParametresApplicatif>(persistance.Get()), dossier.Chemin,
                                          TRef<IParametresPublicationServeurHttp>(parametres.Get()));
    auto gestion = Creer<TGestionPublicationEssai>();
    auto service = Creer<TServiceASPublicationServeurHttp>(
        &halvane->GetListeProxies(), TRef<IAccesseurLectureSessionCourante>(),
        TRef<IGestionPublicationServeurHttpEspaces>(gestion.Get()),
        TRef<IParametresPublicationServeurHttp>(parametres.Get()), TRef<IInterface>(), TRef<IServeurHttp>(serveur.Get()));

    // The administration peer receives the proxy as bytes and calls through its invoker.
    auto invocateur = Creer<TInvocateurServiceInterlocuteur>(*administration, 0x80u, halvane->GetIdentifiant(),
                                                             Creer<TAttenteBloquante>().Get());
    {
        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        f.EcrireObjet(static_cast<IInterface*>(
                          halvane->GetListeProxies().GetProxy(IServiceASPublicationServeurHttp::IID).Get()),
                      TFSTout::Classe());
        flux.SetPosition(0);
        TRef<IProxyServiceInvocable> recu = LireObjet<IProxyServiceInvocable>(f, TFSTout::Classe());
        recu->SetInvocateur(invocateur.Get());
        administration->GetListeProxies().AjouterProxy(recu.Get());
    }
    TRef<IServiceASPublicationServeurHttp> distant =
        administration->GetListeProxies().GetService<IServiceASPublicationServeurHttp>();
    ASSERT_TRUE(distant);

    distant->SetSecurise(true);
    distant->SetPortEcoute(8080);
    distant->SetAdresseEcoute("127.0.0.1");
    distant->SetRacine("espaces");
    distant->SetAutoriserLogADistance(true);
    distant->Publier();
    TypeInfosEtatServeur etat;
    TypeParametresPublication lus;
    distant->GetInfos(etat, lus);
    EXPECT_TRUE(etat.Publie);
    EXPECT_FALSE(etat.BaseChargee);
    EXPECT_TRUE(etat.AutoriserLogADistance);
    EXPECT_TRUE(lus.Securise);
    EXPECT_EQ(lus.PortEcoute, 8080);
    EXPECT_EQ(lus.AdresseEcoute, "127.0.0.1");
    EXPECT_EQ(lus.Racine, "espaces");
    EXPECT_EQ(lus.ListeAdressesEcoutes, plateforme::AdressesIPv4DuNomDHote());

    // A failed manual publication reaches the administration program as an exception.
    gestion->Echec = true;
    EXPECT_ANY_THROW(distant->Publier());
    distant->ArreterPublication();
    distant->GetInfos(etat, lus);
    EXPECT_FALSE(etat.Publie);
    EXPECT_EQ(gestion->Appels, (std::vector<std::string>{"Publier manuel", "Publier manuel", "Arreter 0"}));
    administration->SetActif(false);
    halvane->SetActif(false);
}
