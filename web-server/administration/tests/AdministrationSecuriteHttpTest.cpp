// The HTTP security administration service called by an administration peer across linked peers:
// each operation reaches the blacklist's settings, and the settings come back whole.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "web-server/administration/AdministrationSecuriteHttp.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace qv;

namespace essai_securite_http {

// The settings of a blacklist, kept in memory; every setter call is noted.
class TBlackListParametres : public TImplemente<TObjetInterfacable, IParametresBlackListServeurHttp> {
public:
    TBlackListParametres() : TImplemente(true) {}
    int32_t Duree = 20, DureeQuarantaine = 30, Tentatives = 10;
    bool Quarantaine = false, Filtrage = false, EnteteHTTP = false;
    std::vector<std::string> Privilegiees, Autorisees, Appels;

    int32_t DureeExpirationSession() override { return Duree; }
    bool QuarantaineIPSuspecteActive() override { return Quarantaine; }
    void SignalerEvenement(TEchangeConnexionHttp&, TypeEvenementAccesSurSite) override {}
    bool EstBloque(TEchangeConnexionHttp&) override { return false; }
    std::string GetRapportXML() override { return {}; }
    bool GetFiltrageAdressesAutorisees() override { return Filtrage; }
    std::vector<std::string> GetAdressesAutorisees() override { return Autorisees; }
    TRef<IAdministrationJournal> GetJournal() override { return {}; }

    void SetDureeExpirationSession(int32_t A) override { Noter("duree " + std::to_string(A)), Duree = A; }
    void SetQuarantaineIPSuspecte(bool A) override { Noter("quarantaine " + std::to_string(A)), Quarantaine = A; }
    int32_t GetDureeQuarantaineIPSuspecte() override { return DureeQuarantaine; }
    void SetDureeQuarantaineIPSuspecte(int32_t A) override {
        Noter("dureequarantaine " + std::to_string(A)), DureeQuarantaine = A;
    }
    int32_t GetNombreDeTentativesAvantBlacklistage() override { return Tentatives; }
    void SetNombreDeTentativesAvantBlacklistage(int32_t A) override {
        Noter("tentatives " + std::to_string(A)), Tentatives = A;
    }
    std::vector<std::string> GetAdressesPrivilegiees() override { return Privilegiees; }
    bool AjouterAdressePrivilegiee(const std::string& A) override { return Noter("+priv " + A), Ajouter(Privilegiees, A); }
    bool SupprimerAdressePrivilegiee(const std::string& A) override {
        return Noter("-priv " + A), Supprimer(Privilegiees, A);
    }
    bool ModifierAdressePrivilegiee(const std::string& O, const std::string& A) override {
        return Noter("~priv " + O + ">" + A), Modifier(Privilegiees, O, A);
    }
    void SetFiltrageAdressesAutorisees(bool A) override { Noter("filtrage " + std::to_string(A)), Filtrage = A; }
    bool AjouterAdresseAutorisee(const std::string& A) override { return Noter("+aut " + A), Ajouter(Autorisees, A); }
    bool SupprimerAdresseAutorisee(const std::string& A) override { return Noter("-aut " + A), Supprimer(Autorisees, A); }
    bool ModifierAdresseAutorisee(const std::string& O, const std::string& A) override {
        return Noter("~aut " + O + ">" + A), Modifier(Autorisees, O, A);
    }
    bool GetActivationAuthentificationEnteteHTTP() override { return EnteteHTTP; }
    void SetActivationAuthentificationEnteteHTTP(bool A) override { Noter("entete " + std::to_string(A)), EnteteHTTP = A; }
    void EffacerBlackList() override { Noter("effacer"); }

private:
    void Noter(std::string A) { Appels.push_back(std::move(A)); }
    static bool Ajouter(std::vector<std::string>& L, const std::string& A) {
        if (std::find(L.begin(), L.end(), A) != L.end())
            return false;
        L.push_back(A);
        return true;
    }
    static bool Supprimer(std::vector<std::string>& L, const std::string& A) { return std::erase(L, A) > 0; }
    static bool Modifier(std::vector<std::string>& L, const std::string& O, const std::string& A) {
        auto i = std::find(L.begin(), L.end(), O);
        if (i == L.end())
            return false;
        *i = A;
        return true;
    }
};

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
