#include "web-server/core/EchangeConnexionHttp.h"

#include "CommunProduits/base/OptionsDynamiques.h"
#include "web-server/core/tests/RequeteEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

class TGestionnaireEssai : public TImplemente<TObjetInterfacable, IGestionnaireErreurHttp> {
public:
    std::string ConstruirePageErreur(uint16_t AStatut, const std::string& ARacine, const std::string& ADetail) override {
        if (AStatut != 404 && AStatut != 500)
            return {};
        return "page " + std::to_string(AStatut) + " " + ARacine + " [" + ADetail + "]";
    }
    void AffecterBase(TBaseXi*) override {}
    TRef<IInformationApplication> GetInformationApplication() override { return {}; }
};

std::string Corps(TEchangeConnexionHttp& e) {
    return std::string(e.CorpsReponse().begin(), e.CorpsReponse().end());
}

// The library options are global: each test that changes one puts it back.
struct TOptionDebug {
    explicit TOptionDebug(bool AValeur) : FAncienne(OptionsLibrairies.debug) { OptionsLibrairies.debug = AValeur; }
    ~TOptionDebug() { OptionsLibrairies.debug = FAncienne; }
    bool FAncienne;
};

} // namespace

TEST(EchangeConnexionHttp, CheminRelatifALaRacine) {
    struct Cas {
        const char* Racine;
        const char* Chemin;
        const char* Attendu;
    };
    const Cas cas[] = {
        {"/espace", "/espace/appelfonction/3/1234", "/appelfonction/3/1234"},
        {"/espace", "/ESPACE/appelfonction/3/1234", "/appelfonction/3/1234"},
        {"/espace", "/espace", ""},
        {"/espace", "/autre/espace/appelfonction/", ""}, // the root opens the path or does not count
        {"/espace", "/x", ""},
        {"/espace", "/espacefoo/x", ""},
        {"/espace/", "/espace/x", "x"},
        {"", "/x/y", "/x/y"},
    };
    for (const Cas& c : cas) {
        TRequeteEssai r;
        r.Chemin = c.Chemin;
        auto e = r.Creer(c.Racine);
        EXPECT_EQ(e->GetCheminRelatif(), c.Attendu) << c.Racine << " " << c.Chemin;
    }
}

TEST(EchangeConnexionHttp, RedirectionVersLaRacineSansHote) {
    TRequeteEssai r;
    r.Hote = "evil.example";
    r.Chemin = "//evil.example/espace";
    r.Requete = "?a=1";
    auto e = r.Creer("/espace");
    EXPECT_EQ(e->GetCheminRelatif(), "");
    EXPECT_EQ(e->GetUrlRedirectionRacine(), "/espace/?a=1");
    TRequeteEssai s;
    EXPECT_EQ(s.Creer("espace")->GetUrlRedirectionRacine(), "/espace/");
}

TEST(EchangeConnexionHttp, AdressesEtUrl) {
    TRequeteEssai r;
    r.AdresseClient = "2001:db8::7";
    r.PortClient = 61000;
    r.AdresseLocale = "::1";
    r.Hote = "[::1]:8443";
    r.Https = true;
    r.Chemin = "/a/b";
    r.Requete = "?x=1";
    r.Verbe = HttpVerbePUT;
    auto e = r.Creer();
    EXPECT_EQ(e->GetAdresseClient(), "2001:db8::7");
    EXPECT_FALSE(e->GetAdresseClientIP().IPV4);
    EXPECT_EQ(e->GetAdresseClientIP().Port, "61000");
    EXPECT_EQ(e->GetAdresseLocale(), "::1");
    EXPECT_TRUE(e->EstHttps());
    EXPECT_EQ(e->GetCheminUrl(), "/a/b");
    EXPECT_EQ(e->GetRequeteUrl(), "?x=1");
    EXPECT_EQ(e->GetNomVerbe(), "HttpVerbPUT");
    EXPECT_EQ(e->GetVersionHttp(), "HTTP/1.1");
    e->SetComplementAdresseClient(" (relais)");
    EXPECT_EQ(e->GetAdresseClientComplete(), "2001:db8::7 (relais)");

    TRequeteEssai v4;
    v4.Verbe = HttpVerbeHEAD;
    auto e4 = v4.Creer();
    EXPECT_TRUE(e4->GetAdresseClientIP().IPV4);
    EXPECT_EQ(e4->GetAdresseClient(), "192.0.2.7");
    EXPECT_EQ(e4->GetNomVerbe(), "HEAD");
    // Numbers follow one another.
    EXPECT_GT(e4->GetNumero(), e->GetNumero());
}

TEST(EchangeConnexionHttp, ParametresDeRequete) {
    TRequeteEssai r;
    r.Requete = "?nom=Jean+du+Pont%C3%A9&vide=&b=2#frag";
    auto e = r.Creer();
    EXPECT_EQ(e->GetParametreRequete("nom"), "Jean du Ponté");
    EXPECT_EQ(e->GetParametreRequete("b"), "2");
    EXPECT_EQ(e->GetParametreRequete("vide"), "");
    EXPECT_EQ(e->GetParametreRequete("absent"), "");
    EXPECT_EQ(e->GetParametreRequete("om"), "");

    // A POST form without the parameter: the query string's value.
    TRequeteEssai p;
    p.Verbe = HttpVerbePOST;
    p.Requete = "?a=depuis+url&c=3";
    p.Entete(HttpEnteteContentType, "application/x-www-form-urlencoded").CorpsTexte("A=du%20corps&b=x+y");
    auto ep = p.Creer();
    EXPECT_EQ(ep->GetParametreRequete("a"), "du corps");
    EXPECT_EQ(ep->GetParametreRequete("b"), "x y");
    EXPECT_EQ(ep->GetParametreRequete("c"), "3");
}

TEST(EchangeConnexionHttp, FormulaireMultipart) {
    TRequeteEssai r;
    r.Verbe = HttpVerbePOST;
    r.Entete(HttpEnteteContentType, "multipart/form-data; boundary=\"AaB03x\"")
        .CorpsTexte("--AaB03x\r\nContent-Disposition: form-data; name=\"titre\"\r\n\r\nBonjour\r\n"
                    "--AaB03x\r\nContent-Disposition: form-data; name=\"piece\"; filename=\"note.txt\"\r\n"
                    "Content-Type: text/plain\r\n\r\n\x01\x02\r\n--AaB03x--\r\n");
    auto e = r.Creer();
    EXPECT_TRUE(e->EstMultipart());
    EXPECT_EQ(e->GetBoundary(), "AaB03x");
    EXPECT_EQ(e->GetParametreRequete("titre"), "Bonjour");
    std::vector<uint8_t> contenu;
    std::string nom;
    e->GetFichierFormulaire("piece", contenu, nom);
    EXPECT_EQ(nom, "note.txt");
    EXPECT_EQ(contenu, (std::vector<uint8_t>{1, 2}));
}

TEST(EchangeConnexionHttp, CookiesEtEntetes) {
    TRequeteEssai r;
    r.Entete(HttpEnteteCookie, "qvlang=1036; session=ab=c; vide=")
        .Entete(HttpEnteteContentLength, "12345678901")
        .Entete(HttpEnteteUserAgent, "curl/8.5.0")
        .Inconnu("X-Forwarded-For", "10.0.0.1, 10.0.0.2");
    auto e = r.Creer();
    std::string v;
    EXPECT_TRUE(e->GetCookie("session", v));
    EXPECT_EQ(v, "ab=c");
    EXPECT_TRUE(e->GetCookie("vide", v));
    EXPECT_EQ(v, "");
    EXPECT_FALSE(e->GetCookie("Session", v));
    EXPECT_FALSE(e->GetCookie("absent", v));
    EXPECT_EQ(e->GetContentLength(), 12345678901);
    EXPECT_EQ(e->GetChaineProxy(), " 10.0.0.2, 192.0.2.7");
    for (const char* longueur : {"", "abc", "-5", "12x"}) {
        TRequeteEssai m;
        m.Entete(HttpEnteteContentLength, longueur);
        EXPECT_EQ(m.Creer()->GetContentLength(), 0) << longueur;
    }
}

TEST(EchangeConnexionHttp, AdresseAutoriseeEtProxyInverse) {
    TypeBlocIp prive;
    ASSERT_TRUE(TryTexteEnBlocIp("10.0.0.0/8", prive));
    const TypeBlocsIp blocs = {prive};
    TRequeteEssai r;
    r.AdresseClient = "203.0.113.5";
    r.Inconnu("X-Forwarded-For", "10.1.2.3, 203.0.113.5");
    auto e = r.Creer();
    // A forwarded address from an untrusted client is not believed.
    EXPECT_FALSE(e->AdresseAutorisee(blocs));
    TypeBlocIp proxy;
    ASSERT_TRUE(TryTexteEnBlocIp("203.0.113.0/24", proxy));
    e->SetProxysInverses({proxy});
    EXPECT_TRUE(e->AdresseAutorisee(blocs));

    TRequeteEssai direct;
    direct.AdresseClient = "10.9.9.9";
    EXPECT_TRUE(direct.Creer()->AdresseAutorisee(blocs));
    TRequeteEssai illisible;
    illisible.AdresseClient = "203.0.113.5";
    illisible.Inconnu("X-Forwarded-For", "pas une adresse");
    auto ei = illisible.Creer();
    ei->SetProxysInverses({proxy});
    EXPECT_FALSE(ei->AdresseAutorisee(blocs));
}

TEST(EchangeConnexionHttp, EntetesDeReponse) {
    TRequeteEssai r;
    auto e = r.Creer();
    e->SetTypeMime("text/html");
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteContentType), "text/html");
    e->SetCharset("utf-8");
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteContentType), "text/html; charset=utf-8");
    e->SetSansCache();
    EXPECT_EQ(e->GetEnteteReponse(HttpEntetePragma), "no-cache");
    e->SetCacheDuree(1.0);
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteCacheControl), "private, no-transform, max-age=86400");
    EXPECT_EQ(e->GetEnteteReponse(HttpEntetePragma), "");
    e->SetSansStockage();
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteCacheControl), "no-store, no-cache, must-revalidate");
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteExpires), "Mon, 01 Jan 2001 11:11:11 GMT");
    e->SetPolitiqueSecuriteContenu(true, "default-src 'self'");
    EXPECT_EQ(e->GetAutreEnteteReponse(erhContentSecurityPolicyReportOnly), "default-src 'self'");
    EXPECT_EQ(e->GetAutreEnteteReponse(erhContentSecurityPolicy), "");
    e->RepondreDeplaceTemporaire("/espace/");
    EXPECT_EQ(e->GetStatut(), 302);
    EXPECT_EQ(e->GetReason(), "Moved Temporarily");
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteLocation), "/espace/");
}

TEST(EchangeConnexionHttp, RepondreStatutAvecPageDErreur) {
    TRequeteEssai r;
    auto e = r.Creer("/espace", Creer<TGestionnaireEssai>());
    e->SetTexteReponse("ancien");
    {
        TOptionDebug debug(false);
        e->RepondreStatut(500, "<x>");
        EXPECT_EQ(e->GetStatut(), 404);
        EXPECT_EQ(Corps(*e), "page 404 /espace []");
        EXPECT_EQ(e->GetTexteReponse(), "");
    }
    {
        TOptionDebug debug(true);
        e->RepondreErreurInterne("a < b & c");
        EXPECT_EQ(e->GetStatut(), 500);
        EXPECT_EQ(Corps(*e), "page 500 /espace [Erreur 500 uniquement en DEBUG [a &lt; b &amp; c]]");
    }
    // No page from the manager: the short page of the status.
    e->RepondreInterdit();
    EXPECT_EQ(e->GetStatut(), 403);
    EXPECT_EQ(Corps(*e), "<HTML><HEAD><TITLE>Forbidden</TITLE></HEAD><BODY><H1>Forbidden</H1>The HTTP server "
                         "understood the request, but is refusing to fulfill it.<P></BODY></HTML>");
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteContentType), "text/html; charset=utf-8");
}

TEST(EchangeConnexionHttp, CacheUserAgentJusquALaFinDuTraitement) {
    TRequeteEssai r;
    r.Entete(HttpEnteteUserAgent, "Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0");
    auto e = r.Creer();
    EXPECT_EQ(TCacheUserAgent::UserAgentDe(*e).NomNavigateur, Firefox);
    TRef<ICacheUserAgent> cache;
    ASSERT_TRUE(e->Extensions().TryGet(cache));
    EXPECT_EQ(cache->GetUserAgent().NomSysteme, Linux_base);
    cache = nullptr;
    e->TerminerTraitement(true);
    EXPECT_FALSE(e->Extensions().TryGet(cache));
}
