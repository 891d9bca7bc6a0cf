// The HTTP security administration service called by an administration peer across linked peers:
// each operation reaches the blacklist's settings, and the settings come back whole.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "web-server/administration/AdministrationSecuriteHttp.h"

#include "BlackListParametresEssai.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace qv;

namespace essai_securite_http {

class AdministrationSecuriteHttp : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesProxies();
        DeclarerClassesInterlocuteurs();
        DeclarerClassesServiceASSecuriteHttp();
        RelierInterlocuteurs(*Client, *Serveur);
        Service = Creer<TServiceASSecuriteHttp>(&Serveur->GetListeProxies(), TRef<IAccesseurLectureSessionCourante>(),
                                                TRef<IParametresBlackListServeurHttp>(BlackList.Get()));
        // The administration program describes the service as the server does.
        TRef<IInfoServiceInvocable> d = CreerInfoServiceInvocableAuto<IServiceASSecuriteHttp>();
        d->GetMethodeParNom("GetParametres")->SetAutorisationsSpeciales(256);
        auto proxy = Creer<TProxyGeneriqueServiceInvocable>(d, 0xFFFFFFFFu, false);
        proxy->SetInvocateur(Creer<TInvocateurServiceInterlocuteur>(*Client, 128u, Serveur->GetIdentifiant(),
                                                                     Creer<TAttenteBloquante>().Get())
                                 .Get());
        Client->GetListeProxies().AjouterProxy(proxy.Get());
        Distant = Client->GetListeProxies().GetService<IServiceASSecuriteHttp>();
    }
    void TearDown() override {
        Distant = {};
        Client->GetListeProxies().Vider();
        Serveur->GetListeProxies().Vider();
        Client->SetActif(false);
        Serveur->SetActif(false);
    }
    TRef<TInterlocuteur> Client = Creer<TInterlocuteur>(1u), Serveur = Creer<TInterlocuteur>(0x80u);
    TRef<TBlackListParametres> BlackList = Creer<TBlackListParametres>();
    TRef<TServiceASSecuriteHttp> Service;
    TRef<IServiceASSecuriteHttp> Distant;
};

TEST_F(AdministrationSecuriteHttp, PublieSeulementPourLAdministration) {
    // Besides the peer's own exchange services.
    auto offerts = [&](uint32_t ARoles) {
        std::vector<TRef<IProxyServiceInvocable>> r;
        for (const auto& p : Serveur->GetListeProxies().TableauProxies(ARoles))
            if (p->GetGuidService() == IServiceASSecuriteHttp::IID)
                r.push_back(p);
        return r;
    };
    EXPECT_TRUE(offerts(1u).empty());
    auto proxies = offerts(128u);
    ASSERT_EQ(proxies.size(), 1u);
    TRef<IInfoServiceInvocable> d = dynamic_cast<IAvecInfoServiceInvocable&>(*proxies[0]).GetInfoServiceInvocable();
    for (int32_t k = 3; k < d->GetNombreMethodes(); ++k)
        EXPECT_EQ(d->GetMethode(k).GetAutorisationsSpeciales(), d->GetMethode(k).GetNom() == "GetParametres" ? 256 : 0)
            << d->GetMethode(k).GetNom();
}

TEST_F(AdministrationSecuriteHttp, ChaqueOperationAtteintLaBlackList) {
    struct TCas {
        std::function<void(IServiceASSecuriteHttp&)> Appel;
        std::string Attendu;
    };
    const std::vector<TCas> cas{
        {[](auto& s) { s.SetDureeExpirationSession(45); }, "duree 45"},
        {[](auto& s) { s.SetQuarantaineIPSuspecte(true); }, "quarantaine 1"},
        {[](auto& s) { s.SetDureeQuarantaineIPSuspecte(90); }, "dureequarantaine 90"},
        {[](auto& s) { s.SetNombreDeTentativesAvantBlacklistage(7); }, "tentatives 7"},
        {[](auto& s) { s.AjouterIPAdressePrivilegiees("10.0.0.1"); }, "+priv 10.0.0.1"},
        {[](auto& s) { s.AjouterIPAdressePrivilegiees("10.0.0.2"); }, "+priv 10.0.0.2"},
        {[](auto& s) { s.ModifierIPAdressePrivilegiees("10.0.0.1", "10.0.0.9"); }, "~priv 10.0.0.1>10.0.0.9"},
        {[](auto& s) { s.SupprimerIPAdressePrivilegiees("10.0.0.2"); }, "-priv 10.0.0.2"},
        // An address absent from the list: the blacklist's refusal is not an error for the caller.
        {[](auto& s) { s.SupprimerIPAdressePrivilegiees("absente"); }, "-priv absente"},
        {[](auto& s) { s.SetFiltrageAdressesAutorisees(true); }, "filtrage 1"},
        {[](auto& s) { s.AjouterIPAdresseAutorisees("192.168.1.0/24"); }, "+aut 192.168.1.0/24"},
        {[](auto& s) { s.AjouterIPAdresseAutorisees("::1"); }, "+aut ::1"},
        {[](auto& s) { s.ModifierIPAdresseAutorisees("::1", "127.0.0.1"); }, "~aut ::1>127.0.0.1"},
        {[](auto& s) { s.SupprimerIPAdresseAutorisees("192.168.1.0/24"); }, "-aut 192.168.1.0/24"},
        {[](auto& s) { s.SetActivationAuthentificationEnteteHTTP(true); }, "entete 1"},
        {[](auto& s) { s.EffacerBlackList(); }, "effacer"},
    };
    for (size_t k = 0; k < cas.size(); ++k) {
        cas[k].Appel(*Distant);
        ASSERT_EQ(BlackList->Appels.size(), k + 1);
        EXPECT_EQ(BlackList->Appels.back(), cas[k].Attendu);
    }
    TypeParametresSecuriteHttp p = Distant->GetParametres();
    EXPECT_EQ(p.DureeExpirationSession, 45);
    EXPECT_TRUE(p.QuarantaineIPSuspecte);
    EXPECT_EQ(p.DureeQuarantaineIPSuspecte, 90);
    EXPECT_EQ(p.NombreDeTentativesAvantBlacklistage, 7);
    EXPECT_EQ(p.ListeIPAdressesPrivilegiees, std::vector<std::string>{"10.0.0.9"});
    EXPECT_TRUE(p.FiltrageAdressesAutorisees);
    EXPECT_EQ(p.ListeIPAdressesAutorisees, std::vector<std::string>{"127.0.0.1"});
    EXPECT_TRUE(p.ActivationAuthentificationEnteteHTTP);
    EXPECT_TRUE(p.FiltrageAdressesAutoriseesEstValide);
}

TEST_F(AdministrationSecuriteHttp, FiltrageValideSeulementActifAvecDesAdresses) {
    struct TCas {
        bool Filtrage;
        std::vector<std::string> Autorisees;
        bool Valide;
    };
    for (const TCas& c : std::vector<TCas>{{true, {}, false}, {true, {"127.0.0.1"}, true}, {false, {"127.0.0.1"}, false},
                                          {false, {}, false}}) {
        BlackList->Filtrage = c.Filtrage;
        BlackList->Autorisees = c.Autorisees;
        TypeParametresSecuriteHttp p = Distant->GetParametres();
        EXPECT_EQ(p.FiltrageAdressesAutorisees, c.Filtrage);
        EXPECT_EQ(p.ListeIPAdressesAutorisees, c.Autorisees);
        EXPECT_EQ(p.FiltrageAdressesAutoriseesEstValide, c.Valide) << c.Filtrage << " " << c.Autorisees.size();
    }
    EXPECT_TRUE(BlackList->Appels.empty());
}

} // namespace essai_securite_http
