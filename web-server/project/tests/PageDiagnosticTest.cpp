// The diagnostic page over loopback with curl, its test requests sent to a target of the test.
#include "web-server/project/PageDiagnostic.h"

#include "ServeurPagesEssai.h"
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/security/DroitsWindows.h"

#include <gtest/gtest.h>

#include <regex>

using namespace qv;
using namespace qv::essai;

namespace {

TEST(DelegationCas, UrlDeValidation) {
    struct Cas {
        bool standard;
        const char* serveur;
        const char* validation;
        const char* methode;
        const char* ticket;
        const char* url;
        const char* methodeValidation;
    };
    const Cas cas[] = {
        {true, "https://cas.essai/cas", "https://x/serviceValidate", "/samlValidate?TARGET=", "ST-1",
         "https://cas.essai/cas/samlValidate?TARGET=https:%2F%2Fent.essai%2F&ticket=ST-1", ""},
        {true, "", "https://x/serviceValidate", "/samlValidate?TARGET=", "ST-1", "", ""},
        {false, "", "https://cas.essai/cas/ServiceValidate", "/samlValidate?TARGET=", "",
         "https://cas.essai/cas/serviceValidate?service=https:%2F%2Fent.essai%2F", "serviceValidate"},
        {false, "", "https://cas.essai/cas/p3/proxyValidate", "", "T",
         "https://cas.essai/cas/p3/proxyValidate?service=https:%2F%2Fent.essai%2F&ticket=T", "proxyValidate"},
        {false, "", "https://cas.essai/valider", "/samlValidate?TARGET=", "T",
         "https://cas.essai/valider/samlValidate?TARGET=https:%2F%2Fent.essai%2F&ticket=T", ""},
        {false, "https://cas.essai", "", "/samlValidate?TARGET=", "T", "", ""},
    };
    for (const Cas& c : cas) {
        TypeParamAuthCas p;
        p.ConfigStandard = c.standard;
        p.UrlServeurCas = c.serveur;
        p.UrlValidationCas = c.validation;
        EXPECT_EQ(p.GetUrlValidServeurCas("https://ent.essai/", c.methode, c.ticket), c.url) << c.url;
        EXPECT_EQ(p.GetMethodeValidation(), c.methodeValidation) << c.validation;
    }
}

// A port held bound without listening: every connection to it is refused, and nobody else can take it.
class TPortFerme {
public:
    TPortFerme() {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t l = sizeof a;
        if (::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &l) == 0)
            FPort = ntohs(a.sin_port);
    }
    ~TPortFerme() { ::close(FSocket); }
    uint16_t Port() const { return FPort; }

private:
    int FSocket = -1;
    uint16_t FPort = 0;
};

class PageDiagnostic : public ::testing::Test {
protected:
    void SetUp() override {
        TypeInfoCreationSessionClientsHttp c;
        c.UserAgent = "Vantrel essais";
        c.InfoProxy.GenreConfig = CAccesSansProxy;
        Session = std::make_unique<TSessionClientsHttp>(c);
        Adresses.SiteHttp = Cible.Url("/site");
        Adresses.SiteEditeur = Cible.Url("/editeur");
        Adresses.ModelesCas = Cible.Url("/telechargement/config/SCOLVIA/FRANCE/ModelesConfiguration_CAS.xml");
        for (int i = 0; i < 3; ++i)
            Adresses.AideContextuelle[i] = Cible.Url("/aide" + std::to_string(i) + "/aide_contextuelle_dyn/v1.0");
        Sources.BaseChargee = [this] { return BaseChargee; };
        Sources.EtatModeExclusif = [this] { return EtatModeExclusif; };
        Sources.RequeteLaPlusLongue = [] { return std::string("12 s /appelfonction/3"); };
        Sources.NombreSaisiesSansReponse = [] { return 4; };
        Sources.AutoriserLogADistance = [] { return true; };
        Sources.NombreFichiersExternes = [] { return int64_t{17}; };
        Sources.ParametresPublication = [] {
            TypeParametresPublicationDiagnostic p;
            p.AdressesIPv4 = {"10.0.0.2", "192.168.1.9"};
            p.Securise = true;
            p.PortEcoute = 8443;
            p.Racine = "ent";
            p.AdressePublique = "https://ent.essai/";
            p.NomMachine = "serveur.essai";
            return p;
        };
        Sources.ModeAcces = [this] { return ModeAcces; };
        Sources.DelegationCas = [this] { return Delegation; };
        Sources.NomEspace = [](uint8_t e) { return "HttpEspace_" + std::to_string(e); };
    }
    void Demarrer(uint8_t AEnvironnement = 0) {
        auto info = Creer<TInformationApplication>("KALENDRA", pvKalendra, GAI_ServeurHttp, TypeVersion{2026, 1},
                                                   0, FRANCE, meAucun);
        info->SetEnvironnement(AEnvironnement);
        Traitement = Creer<TTraitementRequeteTest>(Sources, nullptr, *Session, Creer<TAttenteBloquante>(), info,
                                                   Adresses);
        Serveur.Aiguilleur->AjouterLien(GRH_Get, "/TestEspaces.html", Traitement);
        Serveur.Demarrer();
    }
    std::string Page(const std::string& AQuery) {
        const std::string r = Serveur.Curl(Serveur.Url("/TestEspaces.html" + AQuery));
        EXPECT_EQ(Statut(r), "HTTP/1.1 200") << r;
        return Corps(r);
    }
    // The value cell of a row by its title.
    static std::string Valeur(const std::string& APage, const std::string& ATitre) {
        const std::string debut = "<tr><td class=\"Titre\">" + ATitre + "</td><td>";
        const size_t p = APage.find(debut);
        if (p == std::string::npos)
            return "(absent)";
        const size_t d = p + debut.size();
        return APage.substr(d, APage.find("</td></tr>", d) - d);
    }

    TCibleHttpEssai Cible;
    std::unique_ptr<TSessionClientsHttp> Session;
    TypeAdressesTestDiagnostic Adresses;
    TypeSourcesPageDiagnostic Sources;
    bool BaseChargee = true;
    int32_t EtatModeExclusif = 0;
    uint8_t ModeAcces = 1;
    std::optional<TypeDelegationCasDiagnostic> Delegation;
    TServeurPagesEssai Serveur;
    TRef<TTraitementRequeteTest> Traitement;
};

} // namespace

TEST_F(PageDiagnostic, PageCourteSansDetail) {
    ModeAcces = 2;
    Demarrer();
    const std::string p = Page("");
    const std::string entete =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><!DOCTYPE html><html><head><title></title>"
        "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\" /><style type=\"text/css\">"
        "body { font-family: Arial, Helvetica, sans-serif; }";
    EXPECT_EQ(p.substr(0, entete.size()), entete);
    EXPECT_NE(p.find("</style></head><body><table><tr><th colspan=\"2\">.ZEZ</th></tr>"
                     "<tr><td class=\"Titre\">Version</td><td>2026.1.0.0</td></tr>"),
              std::string::npos);
    EXPECT_EQ(Valeur(p, "Windows"), InfoOSEnChaine());
    EXPECT_TRUE(std::regex_match(Valeur(p, "Date"), std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d)"))) << Valeur(p, "Date");
    EXPECT_EQ(Valeur(p, "Accès"), "Consultation");
    const std::string fin = "<tr><th colspan=\"2\">Navigateur</th></tr><tr><td class=\"Titre\">User agent</td>"
                            "<td><script>document.writeln (navigator.userAgent)</script></td></tr>"
                            "</table></body></html>";
    EXPECT_EQ(p.substr(p.size() - fin.size()), fin);
    // Only two sections, and no request went out.
    const std::regex section("<th ");
    EXPECT_EQ(std::distance(std::sregex_iterator(p.begin(), p.end(), section), std::sregex_iterator()), 2);
    EXPECT_TRUE(Cible.Recues().empty());
}

TEST_F(PageDiagnostic, RefusSansBaseOuEnModeExclusif) {
    Demarrer();
    // The server error; outside the developer mode the core shows every 500 as a 404.
    BaseChargee = false;
    EXPECT_EQ(Statut(Serveur.Curl(Serveur.Url("/TestEspaces.html"))), "HTTP/1.1 404");
    BaseChargee = true;
    EtatModeExclusif = 2;
    OptionsLibrairies.debug = true;
    const std::string r = Serveur.Curl(Serveur.Url("/TestEspaces.html?detail=1"));
    OptionsLibrairies.debug = false;
    EXPECT_EQ(Statut(r), "HTTP/1.1 500");
    EXPECT_EQ(r.find(".ZEZ"), std::string::npos);
    EtatModeExclusif = 1;
    Page("");
    EXPECT_TRUE(Cible.Recues().empty());
}

TEST_F(PageDiagnostic, DetailAvecCasStandard) {
    TypeDelegationCasDiagnostic d;
    d.Parametres.ConfigStandard = true;
    d.Parametres.UrlServeurCas = Cible.Url("/cas");
    d.Parametres.IDModeleConfig = 7;
    d.Parametres.ModelePersonnalisee = true;
    d.Parametres.LoginDirect = true;
    d.Parametres.ModePremiereConnexion = TypeModePremiereConnexion::mpcDoubleAuth;
    d.Parametres.NomsAttributs = {"", "profil", "sn", "givenName", "naissance", "cp"};
    d.Parametres.FiltresCategories.Enseignants = {"ens", "prof"};
    d.Parametres.FiltresCategories.Entreprises = {"pro"};
    d.UrlService = "https://ent.essai/cas";
    d.AvecParametresActifs = true;
    d.Actif = true;
    d.EspacesAutorises = {0, 3};
    Delegation = d;
    Demarrer();
    const std::string p = Page("?detail=1&timeout=5000");

    EXPECT_EQ(Valeur(p, "Accès"), "Modification");
    EXPECT_EQ(Valeur(p, "Accès journaux"), "1");
    EXPECT_EQ(Valeur(p, "Durée max requête"), "12 s /appelfonction/3");
    EXPECT_EQ(Valeur(p, "Nombre de saisies sans réponse serveur"), "4");
    EXPECT_NE(p.find("<tr><th colspan=\"2\">Paramètres publication</th></tr>"
                     "<tr><td class=\"Titre\">IP</td><td>10.0.0.2, 192.168.1.9</td></tr>"
                     "<tr><td class=\"Titre\">Port</td><td>8443</td></tr>"
                     "<tr><td class=\"Titre\">Nom machine</td><td>serveur.essai</td></tr>"
                     "<tr><td class=\"Titre\">Protocole</td><td>https</td></tr>"
                     "<tr><td class=\"Titre\">Racine</td><td>ent</td></tr>"
                     "<tr><td class=\"Titre\">Adresse publique</td><td>https://ent.essai/</td></tr>"),
              std::string::npos);
    EXPECT_EQ(Valeur(p, "Genre config"), "1 : NO PROXY");
    EXPECT_EQ(Valeur(p, "Activé"), "1");
    const std::string lienCas = "<a href=\"" + Cible.Url("/cas") + "\" target=\"_blank\">" + Cible.Url("/cas") + "</a>";
    EXPECT_EQ(Valeur(p, "URL de service<br/>URL serveur CAS<br/>URL login CAS<br/>URL validation CAS"),
              "<div>https://ent.essai/cas</div>" + lienCas + "<br/>&nbsp;<br/>&nbsp;");
    EXPECT_EQ(Valeur(p, "Authentification directe<br/>Accès invité"), "1<br/>0");
    EXPECT_EQ(Valeur(p, "Modèle configuration CAS"), "7 (personnalisée)");
    EXPECT_EQ(Valeur(p, "Définition de l'identifiant"), "0<br/>Utiliser l'identifiant utilisateur CAS (Subject)");
    EXPECT_EQ(Valeur(p, "Mode première connexion"), "DoubleAuth");
    EXPECT_EQ(Valeur(p, "Nom<br/>Prénom<br/>Date de naissance<br/>Code Postal<br/>Profil"),
              "sn<br/>givenName<br/>naissance<br/>cp<br/>profil<br/>");
    EXPECT_EQ(Valeur(p, "Enseignants<br/>Etudiants<br/>Parents<br/>Sécretariat<br/>Appariteurs<br/>Entreprise"),
              "ens;prof<br/><br/><br/><br/><br/>pro<br/>");
    EXPECT_EQ(Valeur(p, "Espaces autorisés pour la délégation"), "HttpEspace_0<br/>HttpEspace_3<br/>");
    EXPECT_EQ(Valeur(p, "Nombre fichiers externes"), "17");
    EXPECT_EQ(Valeur(p, "IdLangue"), "1036");
    EXPECT_EQ(Valeur(p, "CodeLangueIso639_1"), "fr");
    EXPECT_EQ(Valeur(p, "CodeLangueIso639_2"), "fra");
    EXPECT_EQ(Valeur(p, "CodeLangueIet"), "fr-FR");
    EXPECT_EQ(Valeur(p, "Environnement"), "Production");

    // Each test row: the target's status and the time taken.
    const std::regex duree(R"(204 \(Total = .+ \(TesterUrl\)\))");
    for (const std::string& u : {Adresses.SiteHttp, Adresses.SiteEditeur, Adresses.ModelesCas, Adresses.AideContextuelle[0]})
        EXPECT_TRUE(std::regex_match(Valeur(p, u), duree)) << u << " : " << Valeur(p, u);
    // The standard CAS test: a POST of the SAML request to "/samlValidate?TARGET=".
    const std::string urlCas = Cible.Url("/cas/samlValidate?TARGET=https:%2F%2Fent.essai%2F&ticket=") +
                               CTicketServiceFactice;
    EXPECT_NE(p.find("<tr><th colspan=\"2\">TEST CAS</th></tr><tr><td class=\"Titre\">" + urlCas + "</td>"),
              std::string::npos);
    EXPECT_TRUE(std::regex_match(Valeur(p, urlCas), duree));
    const auto recues = Cible.Recues();
    ASSERT_EQ(recues.size(), 5u);
    EXPECT_EQ(recues[0].Entete.substr(0, 14), "GET /site HTTP");
    const auto& post = recues[3];
    EXPECT_EQ(post.Entete.substr(0, post.Entete.find("\r\n")),
              "POST /cas/samlValidate?TARGET=https:%2F%2Fent.essai%2F&ticket=" + std::string(CTicketServiceFactice) +
                  " HTTP/1.1");
    EXPECT_NE(post.Entete.find("Content-Type: application/xml; charset=\"utf-8\"\r\n"), std::string::npos);
    EXPECT_EQ(post.Corps, TTraitementRequeteTest::CorpsRequeteSaml());
    EXPECT_NE(post.Corps.find("<samlp:AssertionArtifact>"), std::string::npos);
    EXPECT_EQ(recues[4].Entete.substr(0, 37), "GET /aide0/aide_contextuelle_dyn/v1.0");
}

TEST_F(PageDiagnostic, CasServiceValidateEnGetEtEchecs) {
    TypeDelegationCasDiagnostic d;
    d.Parametres.UrlValidationCas = Cible.Url("/cas/serviceValidate");
    d.Parametres.UtiliserAttributLogin = true;
    d.Parametres.NomsAttributs.Login = "uid";
    Delegation = d;
    // A port bound but not listening refuses every connection.
    TPortFerme ferme;
    ASSERT_NE(ferme.Port(), 0);
    Adresses.SiteEditeur = "http://127.0.0.1:" + std::to_string(ferme.Port()) + "/";
    Adresses.ModelesCas = "pas une adresse";
    TypeInfoProxyHttp proxy;
    proxy.GenreConfig = 4;
    proxy.ServeurProxy = "proxy.essai:3128";
    proxy.PasDeProxyPour = "127.0.0.1";
    const TypeInfoProxyHttp avant = TypeInfoProxyHttp::GetConfigProxyParDefaut();
    TypeInfoProxyHttp::SetConfigProxyParDefaut(proxy);
    Demarrer(7);
    const std::string p = Page("?detail=1&timeout=x");
    TypeInfoProxyHttp::SetConfigProxyParDefaut(avant);
    // A kind of configuration without a name shows only its number.
    EXPECT_EQ(Valeur(p, "Genre config"), "4 : ");
    EXPECT_EQ(Valeur(p, "Serveur Proxy"), "proxy.essai:3128");
    EXPECT_EQ(Valeur(p, "Pas De Proxy Pour"), "127.0.0.1");
    EXPECT_EQ(Valeur(p, "Activé"), "0");
    EXPECT_EQ(Valeur(p, "Définition de l'identifiant"), "1<br/>Utiliser l'attribut CAS : uid");
    EXPECT_EQ(Valeur(p, "Espaces autorisés pour la délégation"), "");
    const std::string refus = Valeur(p, Adresses.SiteEditeur);
    EXPECT_TRUE(std::regex_match(refus, std::regex(R"([\s\S]+ \(Total = .+ \(TesterUrl\)\))"))) << refus;
    EXPECT_NE(refus.substr(0, 3), "204");
    EXPECT_EQ(Valeur(p, "pas une adresse"), "");
    // An environment outside the three known: empty rows and an empty test row.
    EXPECT_EQ(Valeur(p, "Environnement"), "");
    EXPECT_EQ(Valeur(p, "URL"), "");
    EXPECT_NE(p.find("<tr><th colspan=\"2\">Aide Contextuelle</th></tr><tr><td class=\"Titre\">Environnement</td><td></td></tr>"
                     "<tr><td class=\"Titre\">URL</td><td></td></tr><tr><td class=\"Titre\"></td><td></td></tr>"),
              std::string::npos);
    const auto recues = Cible.Recues();
    ASSERT_EQ(recues.size(), 2u);
    EXPECT_EQ(recues[1].Entete.substr(0, recues[1].Entete.find("\r\n")),
              "GET /cas/serviceValidate?service=https:%2F%2Fent.essai%2F&ticket=" + std::string(CTicketServiceFactice) +
                  " HTTP/1.1");
    EXPECT_EQ(recues[1].Corps, "");
}

TEST_F(PageDiagnostic, SansDelegationPasDeTestCas) {
    Demarrer(1);
    const std::string p = Page("?detail=1");
    EXPECT_EQ(p.find("TEST CAS"), std::string::npos);
    EXPECT_EQ(Valeur(p, "Activé"), "0");
    EXPECT_EQ(Valeur(p, "Environnement"), "Pre Production");
    EXPECT_EQ(Valeur(p, "URL"), Adresses.AideContextuelle[1]);
    EXPECT_EQ(Cible.Recues().size(), 4u);
}
