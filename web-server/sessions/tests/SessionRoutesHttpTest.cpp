// The session routes over real loopback HTTP: curl posts envelopes as the web client does, the
// connection server routes them to the session map, and the answers are read back.
#include "web-server/sessions/SessionRoutesHttp.h"

#include "web-server/core/CompresseursHttp.h"
#include "web-server/core/ServeurHttp.h"
#include "web-server/sessions/tests/ServeurRoutesEssai.h"

#include "platform/http/ServiceHttp.h"
#include "platform/http/tests/OutilsTestHttp.h"
#include "web-server/core/tests/CurlEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

class RoutesSessions : public ::testing::Test {
protected:
    void SetUp() override {
        Parametres.Horloge = Horloge.Horloge();
        BlackList = Creer<TBlackListEssai>();
        Extensions.Ajouter<IBlackListServeurHttp>(BlackList);
        Aiguilleur = CreerObjet<TAiguilleurRequetesAjax>();
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Lire", [](TParametresHttpRequeteCP& p) {
            p.JSONReponse().Ajouter("recu", std::make_unique<TChaineJson>(TexteMembre(*p.JSONParametres(), "texte")));
        }));
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Identification", [](TParametresHttpRequeteCP& p) {
            p.CreerReponseErreur("identifiant inconnu");
        }));
        Gestionnaire = std::make_unique<TGestionnaireEssai>(Parametres, Creer<TListeJournauxHttp>(nullptr, "Essai"), &Extensions);
        Gestionnaire->SetAiguilleur(Aiguilleur);
        Gestionnaire->Activer();

        Http.Demarrer(*Gestionnaire, BlackList, "routes-sessions");
        Attente = Http.Attente;
        Serveur = Http.Serveur;
        Dossier = Http.Dossier;
    }
    void TearDown() override {
        Serveur = nullptr;
        Http.Arreter();
        Gestionnaire.reset();
        Aiguilleur->Liberer();
        Http.Nettoyer();
    }
    // A session made as the start page of a space makes it (over plain HTTP: zero IV).
    TSessionHttp* Nouvelle(TClientEssai& AClient) {
        TRequeteEssai r;
        TPtrEchangeConnexion e = r.Creer();
        TSessionHttp* s = Gestionnaire->CreerSession(*e, 3);
        AClient.Session = s ? s->GetNumero() : 0;
        return s;
    }
    std::string Poster(const std::string& AChemin, const std::string& ACorps) { return Http.Poster(AChemin, ACorps); }
    static std::string Corps(const std::string& AReponse) { return TServeurRoutesEssai::Corps(AReponse); }

    THorlogeEssai Horloge;
    TParametresSessionsHttp Parametres;
    TRef<TBlackListEssai> BlackList;
    TDictionnaireExtensions Extensions;
    TAiguilleurRequetesAjax* Aiguilleur = nullptr;
    std::unique_ptr<TGestionnaireEssai> Gestionnaire;
    TRef<TAttenteServices> Attente;
    TServeurRoutesEssai Http;
    TRef<TServeurConnexionHttp> Serveur;
    std::string Dossier;
};

} // namespace

TEST_F(RoutesSessions, RequetesSuccessivesEtDeconnexion) {
    TClientEssai c;
    ASSERT_NE(Nouvelle(c), nullptr);
    const std::string chemin = "/AppelFonction/3/" + std::to_string(c.Session) + "/x";
    int32_t ordre = 0;
    std::string racine;
    for (const char* texte : {"un", "deux é"}) {
        SCOPED_TRACE(texte);
        const std::string r =
            Poster(chemin, c.Corps("Lire", std::string(R"({"data":{"texte":")") + texte + R"("}})", c.Ordre + 1));
        EXPECT_NE(r.find("HTTP/1.1 200"), std::string::npos) << r;
        EXPECT_EQ(EnteteReponse(r, "Content-Type").rfind("application/json", 0), 0u) << r;
        ASSERT_TRUE(c.LireReponse(Corps(r), "", ordre, racine)) << r;
        EXPECT_EQ(ordre, c.Ordre + 2);
        EXPECT_EQ(racine, std::string(R"({"nom":"Lire","data":{"recu":")") + texte + R"("}})");
        c.Ordre += 2;
    }

    // The page is left: the expected order number frees the session, and a request for it then
    // finds it expired.
    const std::string deconnexion = R"({"ns":)" + std::to_string(c.Session) + R"(,"no":")" +
                                    ChiffrerTexteEchange(std::to_string(c.Ordre + 1), "", "", false) + "\"}";
    const std::string r = Poster("/appeldeconnexion/3/" + std::to_string(c.Session) + "/x", deconnexion);
    EXPECT_NE(r.find("HTTP/1.1 200"), std::string::npos) << r;
    EXPECT_EQ(Gestionnaire->NombreSessions(), 0u);
    const std::string apres = Poster(chemin, c.Corps("Lire", R"({"data":{}})", c.Ordre + 1));
    EXPECT_NE(Corps(apres).find(R"({"Erreur":{"G":8,)"), std::string::npos) << apres;
}

TEST_F(RoutesSessions, PollingAttendPuisRepond) {
    TClientEssai c;
    ASSERT_NE(Nouvelle(c), nullptr);
    // The first request sets the page going; then the poll parks until its notifications are due.
    Poster("/appelfonction/3/" + std::to_string(c.Session) + "/x", c.Corps("Lire", R"({"data":{}})", 1));
    TJSONObject o;
    o.AjouterEntier("session", c.Session)
        .AjouterChaine("no", ChiffrerTexteEchange("-1", "", "", false))
        .AjouterChaine("id", "polling")
        .AjouterChaine("dataSec", c.ChiffrerDonnees("{}", "", ""));
    const std::string r = Poster("/appelPolling/3/" + std::to_string(c.Session) + "/x", o.ToJSON());
    int32_t ordre = 0;
    std::string racine;
    ASSERT_TRUE(c.LireReponse(Corps(r), "", ordre, racine)) << r;
    EXPECT_EQ(ordre, -1);
    EXPECT_EQ(racine, R"({"nom":"polling","data":{},"Signature":{"notifications":3}})");
}

TEST_F(RoutesSessions, RefusHorsPublicationListeNoireEtCorpsMalforme) {
    TClientEssai c;
    ASSERT_NE(Nouvelle(c), nullptr);
    const std::string chemin = "/appelfonction/3/" + std::to_string(c.Session) + "/x";
    const std::string corps = c.Corps("Lire", R"({"data":{}})", 1);

    Gestionnaire->Desactiver();
    EXPECT_NE(Corps(Poster(chemin, corps)).find(R"({"Erreur":{"G":1,)"), std::string::npos);
    Gestionnaire->Activer();

    ASSERT_NE(Nouvelle(c), nullptr);
    BlackList->Bloque = true;
    const std::string bloque = Poster("/appelfonction/3/" + std::to_string(c.Session) + "/x", c.Corps("Lire", "{}", 1));
    EXPECT_NE(Corps(bloque).find(R"({"Erreur":{"G":5,)"), std::string::npos) << bloque;
    BlackList->Bloque = false;

    const std::string malforme = Poster(chemin, "{\"session\":");
    EXPECT_EQ(malforme.find("HTTP/1.1 200"), std::string::npos) << malforme;
}

TEST_F(RoutesSessions, IdentificationQuiMetEnQuarantaineRecoitLeCode23) {
    TClientEssai c;
    ASSERT_NE(Nouvelle(c), nullptr);
    const std::string chemin = "/appelfonction/3/" + std::to_string(c.Session) + "/x";
    Poster(chemin, c.Corps("Lire", R"({"data":{}})", 1));
    c.Ordre = 2;
    BlackList->BloquerAuProchainEvenement = true;
    const std::string r = Poster(chemin, c.Corps("Identification", R"({"data":{"identifiant":"bob"}})", 3));
    EXPECT_EQ(Corps(r).rfind(R"({"Erreur":{"G":23,"Titre":"","Message":"Vous avez dépassé)", 0), 0u) << r;
    EXPECT_EQ(BlackList->Cles.back(), "127.0.0.13_bob");
}

TEST_F(RoutesSessions, DeconnexionDesactiveeLaisseLaSession) {
    Gestionnaire.reset();
    Parametres.DesactiverDeconnexionSurFermetureNav = true;
    Gestionnaire = std::make_unique<TGestionnaireEssai>(Parametres, Creer<TListeJournauxHttp>(nullptr, "Essai"), &Extensions);
    Gestionnaire->SetAiguilleur(Aiguilleur);
    Gestionnaire->Activer();
    Http.Routes->Vider();
    EnregistrerRoutesSessions(*Http.Routes, Creer<TUtilitaireTraitementRequeteHttpSession>(*Gestionnaire, BlackList), true,
                              BlocsIpBouclage());
    TClientEssai c;
    ASSERT_NE(Nouvelle(c), nullptr);
    Poster("/appeldeconnexion/3/" + std::to_string(c.Session) + "/x",
           R"({"ns":)" + std::to_string(c.Session) + R"(,"no":")" + ChiffrerTexteEchange("1", "", "", false) + "\"}");
    EXPECT_EQ(Gestionnaire->NombreSessions(), 1u);
}

TEST_F(RoutesSessions, PollRepriseNonReverifieAppelFonctionSi) {
    // Exchanges coming back after their wait: the poll passes even with the map stopped, a call
    // does not.
    class TConditionFinie : public TConditionAttenteEchangeServeurHttp {
    public:
        TConditionFinie() : TConditionAttenteEchangeServeurHttp(1000) {}
        bool EstEnAttente() override { return false; }
    };
    Gestionnaire->Desactiver();
    TRequeteEssai r;
    r.Verbe = HttpVerbePOST;
    r.AdresseClient = "127.0.0.1";
    r.Chemin = "/appelpolling/3/1/x";
    auto poll = r.Creer();
    poll->SetTraitementEnCours(Creer<TConditionFinie>());
    auto appel = r.Creer();
    appel->SetTraitementEnCours(Creer<TConditionFinie>());
    auto p = Creer<TTraitementRequeteAppelPolling>(Creer<TUtilitaireTraitementRequeteHttpSession>(*Gestionnaire, BlackList));
    auto f = Creer<TTraitementRequeteAppelFonction>(Creer<TUtilitaireTraitementRequeteHttpSession>(*Gestionnaire, BlackList));
    p->SetBlocsIpAutorises(BlocsIpBouclage());
    f->SetBlocsIpAutorises(BlocsIpBouclage());
    p->Traiter(*poll, nullptr);
    // It reached the map, which found no envelope kept on the exchange.
    EXPECT_EQ(poll->GetTexteReponse(), "");
    f->Traiter(*appel, nullptr);
    EXPECT_EQ(appel->GetTexteReponse().rfind(R"({"Erreur":{"G":1,)", 0), 0u) << appel->GetTexteReponse();
}

TEST(UtilitaireRoutesSessions, ListeNoireHorsPostEtNomsDeVerification) {
    TParametresSessionsHttp parametres;
    TDictionnaireExtensions extensions;
    auto blacklist = Creer<TBlackListEssai>();
    TGestionnaireEssai gestionnaire(parametres, Creer<TListeJournauxHttp>(nullptr, "Essai"), &extensions);
    auto utilitaire = Creer<TUtilitaireTraitementRequeteHttpSession>(gestionnaire, blacklist);
    TRequeteEssai r;
    auto e = r.Creer();
    EXPECT_TRUE(utilitaire->Verifier("BLACKLISTAGE", *e));
    EXPECT_FALSE(utilitaire->Verifier("SESSIONSACTIVES", *e));
    EXPECT_FALSE(utilitaire->Verifier("INCONNUE", *e));
    blacklist->Bloque = true;
    EXPECT_FALSE(utilitaire->Verifier("BLACKLISTAGE", *e));
    EXPECT_EQ(e->GetSuiviConnexion().Erreur, "en blacklist");
    EXPECT_EQ(e->GetTypeMime(), "text/html");
    EXPECT_NE(e->GetTexteReponse().find("Votre adresse IP est provisoirement suspendue!"), std::string::npos);
    EXPECT_NE(e->GetTexteReponse().find("Le site n'est pas disponible."), std::string::npos);
}
