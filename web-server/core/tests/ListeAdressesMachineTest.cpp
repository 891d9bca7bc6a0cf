#include "web-server/core/ListeAdressesMachine.h"

#include "platform/http/ServiceHttp.h"
#include "web-server/core/ServeurHttp.h"
#include "web-server/core/tests/CurlEssai.h"
#include "web-server/core/tests/RequeteEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

class TBlackListEssai : public TImplemente<TObjetInterfacable, IBlackListServeurHttp> {
public:
    std::string GetRapportXML() override {
        ++Rapports;
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
               "<?xml-stylesheet type=\"text/xsl\" href=\"Journaux/Blacklist.xsl\"?>\r\n<Blacklist/>";
    }
    int Rapports = 0;
    int32_t DureeExpirationSession() override { return 20; }
    bool QuarantaineIPSuspecteActive() override { return false; }
    void SignalerEvenement(TEchangeConnexionHttp&, TypeEvenementAccesSurSite) override {}
    bool EstBloque(TEchangeConnexionHttp&) override { return false; }
    bool GetFiltrageAdressesAutorisees() override { return false; }
    std::vector<std::string> GetAdressesAutorisees() override { return {}; }
    TRef<IAdministrationJournal> GetJournal() override { return {}; }
};

TListeAdressesMachine ListeIP() {
    return TListeAdressesMachine(std::make_unique<TExtracteurAdresseIPV4DepuisSocket>());
}

} // namespace

TEST(ListeAdressesMachine, AjouterModifierSupprimer) {
    TListeAdressesMachine l = ListeIP();
    EXPECT_TRUE(l.Ajouter("10.0.0.2"));
    EXPECT_TRUE(l.Ajouter("10.0.0.1"));
    EXPECT_FALSE(l.Ajouter("10.0.0.1"));
    EXPECT_EQ(l.GetListe(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    // To an address already present: refused, the one to replace stays.
    EXPECT_FALSE(l.Modifier("10.0.0.1", "10.0.0.2"));
    EXPECT_EQ(l.GetListe(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_TRUE(l.Modifier("10.0.0.1", "10.0.0.3"));
    EXPECT_EQ(l.GetListe(), (std::vector<std::string>{"10.0.0.2", "10.0.0.3"}));
    // An absent original: the new address is added all the same.
    EXPECT_TRUE(l.Modifier("absent", "10.0.0.4"));
    l.Supprimer("10.0.0.2");
    l.Supprimer("absent");
    EXPECT_EQ(l.GetListe(), (std::vector<std::string>{"10.0.0.3", "10.0.0.4"}));
    l.Vider();
    EXPECT_TRUE(l.GetListe().empty());
}

TEST(ListeAdressesMachine, AdresseComparéeSelonLExtracteur) {
    struct Cas {
        const char* XForwardedFor; // null: no header
        const char* Chaine;
    };
    const Cas cas[] = {
        {nullptr, ""},
        {"198.51.100.9", "192.0.2.7"},
        // The client's own address, first in the header, is left out; the text after the comma is kept
        // as it stands.
        {"198.51.100.9, 10.0.0.1", " 10.0.0.1, 192.0.2.7"},
    };
    for (const Cas& c : cas) {
        TRequeteEssai r;
        r.AdresseClient = "192.0.2.7";
        if (c.XForwardedFor)
            r.Inconnu("X-Forwarded-For", c.XForwardedFor);
        auto e = r.Creer();
        TListeAdressesMachine peer = ListeIP();
        TListeAdressesMachine chaine(std::make_unique<TExtracteurAdresseChaineProxyDepuisSocket>());
        peer.Ajouter("192.0.2.7");
        EXPECT_TRUE(peer.Contient(*e));
        chaine.Ajouter("192.0.2.7");
        EXPECT_EQ(chaine.Contient(*e), std::string(c.Chaine) == "192.0.2.7") << c.Chaine;
        chaine.Vider();
        chaine.Ajouter(c.Chaine);
        EXPECT_TRUE(chaine.Contient(*e)) << c.Chaine;
    }
}

TEST(ListeAdressesMachine, RapportRefuseHorsBouclageEtDerriereUnProxy) {
    struct Cas {
        const char* Client;
        const char* XForwardedFor;
        bool ProxyConfigure;
        uint16_t Statut;
    };
    const Cas cas[] = {
        {"127.0.0.1", nullptr, false, 200},
        {"127.12.0.5", nullptr, false, 200},
        {"::1", nullptr, false, 200},
        {"192.0.2.7", nullptr, false, 404},
        {"::2", nullptr, false, 404},
        // A forwarded loopback address is never believed.
        {"192.0.2.7", "127.0.0.1", false, 404},
        // With a reverse proxy in front, a loopback peer may be an outside client.
        {"127.0.0.1", nullptr, true, 404},
        {"127.0.0.1", "127.0.0.1", true, 404},
    };
    for (const Cas& c : cas) {
        TRef<TBlackListEssai> bl = Creer<TBlackListEssai>();
        TRef<TTraitementRequeteBlacklistEnCours> t = Creer<TTraitementRequeteBlacklistEnCours>(bl);
        TRequeteEssai r;
        r.AdresseClient = c.Client;
        if (c.XForwardedFor)
            r.Inconnu("X-Forwarded-For", c.XForwardedFor);
        auto e = r.Creer();
        if (c.ProxyConfigure)
            e->SetProxysInverses({CreerBlocIp(TexteEnAdresseIp("127.0.0.1"), 32)});
        // The general filter switch does not open the report.
        t->SetFiltrageIp(false);
        t->Traiter(*e, nullptr);
        // A report ready to go has no status yet; a refusal is answered at once.
        EXPECT_EQ(e->GetStatut(), c.Statut == 200 ? 0 : 404) << c.Client;
        EXPECT_EQ(bl->Rapports, c.Statut == 200 ? 1 : 0) << c.Client;
        if (c.Statut == 200) {
            EXPECT_EQ(e->GetTypeMime(), "application/xml");
            EXPECT_NE(e->GetTexteReponse().find("<Blacklist/>"), std::string::npos);
        }
    }
}

namespace {

class BlacklistCurl : public ::testing::Test {
protected:
    void SetUp() override {
        Attente = Creer<TAttenteServices>();
        Traitement = Creer<TTraitementRequeteBlacklistEnCours>(TRef<IBlackListServeurHttp>(BlackList.Get()));
        auto aiguilleur = Creer<TAiguilleurHttp>();
        aiguilleur->AjouterLien(GRH_Get, "/blacklist", Traitement);
        Serveur = CreerServeurBouclage(aiguilleur, Attente);
        ASSERT_TRUE(Serveur->GetActif());
    }
    void TearDown() override {
        Serveur->Detruire();
        Serveur = nullptr;
        DefinirParametresHttp(nullptr);
    }
    std::string Curl() {
        return CurlPendantBoucle(*Attente,
                                 "'http://127.0.0.1:" + std::to_string(Serveur->GetPortEcoute()) + "/app/blacklist'");
    }

    TRef<TAttenteServices> Attente;
    TRef<TBlackListEssai> BlackList = Creer<TBlackListEssai>();
    TRef<TTraitementRequeteBlacklistEnCours> Traitement;
    TRef<TServeurConnexionHttp> Serveur;
};

} // namespace

TEST_F(BlacklistCurl, RapportXMLSurLeBouclage) {
    const std::string r = Curl();
    EXPECT_EQ(r.substr(0, 12), "HTTP/1.1 200") << r;
    EXPECT_EQ(EnteteReponse(r, "Content-Type").rfind("application/xml", 0), 0u) << r;
    EXPECT_NE(r.find("href=\"Journaux/Blacklist.xsl\"?>\r\n<Blacklist/>"), std::string::npos) << r;
    EXPECT_EQ(BlackList->Rapports, 1);
}

TEST_F(BlacklistCurl, RefuseQuandUnProxyEstConfigureDevant) {
    Traitement->SetProxysInverses({CreerBlocIp(TexteEnAdresseIp("127.0.0.1"), 32)});
    const std::string r = Curl();
    EXPECT_EQ(r.substr(0, 12), "HTTP/1.1 404") << r;
    EXPECT_EQ(BlackList->Rapports, 0);
}
