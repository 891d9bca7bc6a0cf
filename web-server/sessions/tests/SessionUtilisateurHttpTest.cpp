// The user side of browser sessions and their user sessions, driven through the session map as
// the routes drive it: first request, page lifetime, reload in progress, logout, exceptions,
// slowest request, uploads, state changes; the user session made current around each request of
// an authenticated page and the data server told of it.
#include "web-server/sessions/SessionUtilisateurHttp.h"

#include "web-server/sessions/GestionSessionUtilisateurHttp.h"
#include "web-server/sessions/tests/ServeurRoutesEssai.h"
#include "web-server/sessions/tests/SessionsUtilisateursEssai.h"


#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/tests/GardeOptionsEssai.h"
#include "CommunProduits/security/ChiffreurNumeroArticle.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

class TBaseVide : public TBaseXi {
public:
    using TBaseXi::TBaseXi;
    void CreerTables() override {}
};

class TStockageUploadEssai : public IStockageUploadSession {
public:
    TypeEtatUpload StockerTranche(TypeInfosUploadFile& AInfos) override {
        Octets.insert(Octets.end(), AInfos.Contenu.begin(), AInfos.Contenu.end());
        return AInfos.EndFlux + 1 >= AInfos.LengthFlux ? TEU_Reussi : TEU_EnCours;
    }
    bool PrendreFichierTermine(const std::string&, int64_t, std::vector<std::vector<uint8_t>>& AFlux) override {
        for (int i = 0; i < NombreFlux; ++i)
            AFlux.push_back(Octets);
        return NombreFlux >= 0;
    }
    std::vector<uint8_t> Octets;
    int NombreFlux = 1;
};

class TUtilisateurEssai : public TSessionUtilisateurHttp {
public:
    using TSessionUtilisateurHttp::TSessionUtilisateurHttp;
    bool ExecuterPremiereRequete(TParametresHttpRequeteCP& AParametres) override {
        return Aiguilleur()->Executer(AParametres.NomRequete(), AParametres) && !RefuserPremiere;
    }
    void ExecuterRequeteAjax(TParametresHttpRequeteCP& AParametres) override {
        TParametresAppelFonction* e = AParametres.ParametresAppelFonction();
        e->EvenementAcces = E_A_AccesSurPagePriveAutorise;
        if (!Aiguilleur()->Executer(AParametres.NomRequete(), AParametres)) {
            e->EvenementAcces = E_A_AccesSurPagePriveRefuse;
            e->CodeErreur = HttpErreurRequete_PageExpiree_1;
            e->SessionExpiree = true;
        }
    }
    std::string InfoUtilisateur() override { return "essai"; }
    std::string CleUtilisateur() override { return "cle"; }
    bool BaseUtilisateursChargee() override { return BaseUtiChargee; }
    TBaseXi* BaseDeAiguilleur(TAiguilleurRequetesAjax*) override { return BaseRechargee; }
    TBaseXi* BaseRechargee = nullptr;
    IStockageUploadSession* CacheUpload() override { return AvecCache ? &Stockage : nullptr; }
    void SurSaisieDeconnexion(TEchangeConnexionHttp&) override { ++Deconnexions; }
    bool RefuserPremiere = false;
    bool BaseUtiChargee = true;
    bool AvecCache = true;
    int Deconnexions = 0;
    TStockageUploadEssai Stockage;
};

class TSessionUtiEssai : public TSessionHttpAvecUtilisateur {
public:
    using TSessionHttpAvecUtilisateur::TSessionHttpAvecUtilisateur;
    bool AvecTableUtilisateurs() override { return true; }
    uint32_t IdentDeUtilisateur(uint32_t ANumero) override { return ANumero ? ANumero + 1000 : 0; }
    uint32_t UtilisateurDeIdent(uint32_t AIdent) override { return Supprime ? 0 : AIdent - 1000; }
    std::string GetNomEspace() const override { return "Professeurs"; }
    // A user of the users base: the users sessions know it by the users-base identifier, the
    // fourth value handed over at authentication.
    uint8_t GetGenreUtilisateurByte() const override { return GU_BaseUti; }
    uint32_t GetNumeroCopieUtilisateur() const override { return IdentUtilisateur(); }
    bool Supprime = false;
};

class TGestionnaireUti : public TGestionnaireSessionsHttp {
public:
    using TGestionnaireSessionsHttp::TGestionnaireSessionsHttp;
    TDictionnaireExtensions* Application = nullptr;
    TRef<ICustomJournal> Journal;

protected:
    TAiguilleurRequetesAjax* CreerAiguilleur(TBaseXi*) override { return CreerObjet<TAiguilleurRequetesAjax>(); }
    TSessionHttp* CreerSessionHttp(TEchangeConnexionHttp& AEchange, uint32_t ANumero, uint8_t) override {
        auto* s = CreerObjet<TSessionUtiEssai>(ANumero, uint8_t{1}, emeh_Normal, uint16_t{0}, ListeJournaux(),
                                               ExtensionsServeur(), Parametres());
        s->ObjetsParClasse().EnregistrerObjet(new TSecuriteSessionHttp(*s, AEchange, "", nullptr), true);
        s->SetSessionUtilisateur(new TUtilisateurEssai(GetAiguilleur(), *s, ListeJournaux().Get()));
        if (Application)
            s->AttacherGestionUtilisateur(Creer<TImplGestionSessionUtilisateurHttp>(*Application, Journal));
        return s;
    }
};

// The data server's login service, as a peer would receive the calls.
class TServiceLoginEssai : public TImplemente<TObjetInterfacable, IServiceLoginVantrelAsync, IAccesServeurDonneesHttp> {
public:
    void CreerSessionUtilisateurHttp(uint8_t AGenre, uint32_t AIdent, uint8_t AStatutDemande, uint8_t, uint8_t AProtocole,
                                     uint32_t ANumero, const TypeIdSession& AId, const std::string& AEspace,
                                     ICallbackCreationSessionUtilisateurHttp* ACallback) override {
        Creations.push_back(std::to_string(AGenre) + "/" + std::to_string(AIdent) + "/" + std::to_string(AStatutDemande) +
                            "/" + std::to_string(AProtocole) + "/" + std::to_string(ANumero) + "/" + AEspace);
        IdCree = AId;
        Callback = ACallback;
    }
    void CreerSessionUtilisateurExecutable(uint8_t, uint32_t, TypeGenreApplicationVantrel, uint8_t, uint8_t, uint8_t,
                                           uint8_t, const TypeIdSession&, const TGuid&) override {
        Creations.push_back("executable");
    }
    void FermerSessionUtilisateurDId(const TGuid& AJeton) override { Fermetures.push_back(AJeton); }
    TRef<IServiceLoginVantrelAsync> ServiceLogin() override { return Connecte ? this : nullptr; }
    bool InterlocuteurRole1Connecte() override { return Role1Connecte; }
    bool Connecte = true;
    bool Role1Connecte = true;
    std::vector<std::string> Creations;
    std::vector<TGuid> Fermetures;
    TGuid IdCree;
    TRef<ICallbackCreationSessionUtilisateurHttp> Callback;
};

class SessionsUtilisateurHttp : public ::testing::Test {
protected:
    void SetUp() override {
        Parametres.Horloge = Horloge.Horloge();
        Parametres.ChiffrementAESCompressionJSONEnHttps = true;
        Journaux = Creer<TListeJournauxHttp>(nullptr, "Essai");
        Exceptions = Creer<TJournalEssai>("Exceptions");
        Journal = Creer<TJournalEssai>("Sessions");
        Journaux->Ajouter(Exceptions);
        Connexions = Creer<TJournalEssai>("Connexions");
        Journaux->Ajouter(Connexions);
        BlackList = Creer<TBlackListEssai>();
        Extensions.Ajouter<IBlackListServeurHttp>(BlackList);
        // The application: its information, user sessions and current session.
        TRef<IInformationApplication> info = Creer<TInformationApplication>(
            "KALENDRA", pvKalendra, GAI_ServeurHttp, TypeVersion::DepuisChaine("1.0.0.0"), 0, FRANCE, meAucun);
        Accesseur = CreerGestionSessionCourante();
        Sessions = Creer<TGestionSessionsUtilisateurs>(info, Accesseur, Creer<TNotifieurChangementSession>(), nullptr, 0,
                                                       nullptr, nullptr);
        Sessions->AjouterInstanciateurQui(Creer<TInstanciateurQuiEssai>().Get());
        Sessions->CreerSessionApplicative();
        Application.Ajouter<IInformationApplication>(info);
        Application.Ajouter<IGestionSessionsUtilisateurs>(TRef<IGestionSessionsUtilisateurs>(Sessions));
        Login = Creer<TServiceLoginEssai>();
        Application.AjouterExtension(IAccesServeurDonneesHttp::IID, static_cast<IAccesServeurDonneesHttp*>(Login.Get()));

        Aiguilleur = CreerObjet<TAiguilleurRequetesAjax>();
        auto echo = [](TParametresHttpRequeteCP& p) { p.JSONReponse().Ajouter("ok", std::make_unique<TBooleenJson>(true)); };
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("FonctionParametres", echo));
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Lire", [this](TParametresHttpRequeteCP& p) {
            Horloge.Avancer(Duree);
            TRef<ISessionUtilisateur> c = Accesseur->GetSessionCourante();
            Courante = c ? c->GetIdSession() : TGuid::Parse("{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}");
            p.JSONReponse().Ajouter("ok", std::make_unique<TBooleenJson>(true));
        }));
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Authentification", [](TParametresHttpRequeteCP& p) {
            p.Session()->SetNumeroUtilisateur(7);
            // Authenticating creates the user session.
            p.Session()->AuthentifierSession();
        }));
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Panne", [](TParametresHttpRequeteCP&) { throw Exception("panne"); }));
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Chiffre", [](TParametresHttpRequeteCP&) {
            throw EExceptionChiffrementNumeroArticle("numéro");
        }));
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Interdit", [](TParametresHttpRequeteCP&) {
            throw EExceptionSecuriteHttpExpiration("interdit");
        }));
        Gestionnaire = std::make_unique<TGestionnaireUti>(Parametres, Journaux, &Extensions);
        Gestionnaire->Application = &Application;
        Gestionnaire->Journal = Journal;
        Gestionnaire->SetAiguilleur(Aiguilleur);
        Gestionnaire->Activer();
    }
    void TearDown() override {
        Gestionnaire.reset();
        Aiguilleur->Liberer();
        Sessions->ArreterGestionSessions();
    }
    TPtrEchangeConnexion Echange(const std::string& ACorps) {
        Requete.Verbe = HttpVerbePOST;
        Requete.Chemin = "/appelfonction/3/1/x";
        Requete.Https = true;
        Requete.CorpsTexte(ACorps);
        return Requete.Creer();
    }
    TSessionUtiEssai* Nouvelle(TClientEssai& AClient) {
        auto e = Echange("");
        TSessionHttp* s = Gestionnaire->CreerSession(*e, 3);
        AClient.Session = s->GetNumero();
        return static_cast<TSessionUtiEssai*>(s);
    }
    TUtilisateurEssai* Utilisateur(TSessionUtiEssai* ASession) {
        return static_cast<TUtilisateurEssai*>(ASession->SessionUtilisateur());
    }
    // The answer's error code (-1: none) and its plain root.
    int Appeler(TClientEssai& AClient, const std::string& AId, std::string* ARacine = nullptr, bool APremiere = false) {
        auto e = Echange(AClient.Corps(AId, APremiere ? R"({"data":{"Uuid":"AAECAwQFBgcICQoLDA0ODw=="}})" : R"({"data":{}})",
                                       AClient.Ordre + 1, APremiere));
        const std::string r = Gestionnaire->AppelFonction(*e);
        AClient.Ordre += 2;
        auto o = LireObjetJsonEchange(r, 8);
        const TObjetJson* err = o ? ObjetMembre(*o, "Erreur") : nullptr;
        int64_t g = -1;
        if (err && EntierMembre(*err, "G", g))
            return static_cast<int>(g);
        if (APremiere)
            AClient.Vecteur = std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);
        if (ARacine) {
            int32_t ordre = 0;
            if (!AClient.LireReponse(r, AClient.Cle, ordre, *ARacine))
                AClient.LireReponse(r, "", ordre, *ARacine);
        }
        return -1;
    }
    void Authentifier(TClientEssai& AClient, TSessionUtiEssai* ASession) {
        ASSERT_EQ(Appeler(AClient, "FonctionParametres", nullptr, true), -1);
        ASSERT_EQ(Appeler(AClient, "Authentification"), -1);
        AClient.Cle = ASession->Securite()->CleAES();
    }

    THorlogeEssai Horloge;
    TParametresSessionsHttp Parametres;
    TRef<TListeJournauxHttp> Journaux;
    TRef<TJournalEssai> Exceptions, Journal, Connexions;
    TRef<TBlackListEssai> BlackList;
    TDictionnaireExtensions Extensions, Application;
    TRef<IAccesseurLectureSessionCourante> Accesseur;
    TRef<TGestionSessionsUtilisateurs> Sessions;
    TRef<TServiceLoginEssai> Login;
    TAiguilleurRequetesAjax* Aiguilleur = nullptr;
    std::unique_ptr<TGestionnaireUti> Gestionnaire;
    TRequeteEssai Requete;
    int64_t Duree = 0;
    TGuid Courante;
};

} // namespace

TEST_F(SessionsUtilisateurHttp, PremiereRequeteObligatoire) {
    TClientEssai c;
    Nouvelle(c);
    EXPECT_EQ(Appeler(c, "Lire", nullptr, true), HttpErreurRequete_PageExpiree_1);
    EXPECT_EQ(Gestionnaire->TrouverSession(c.Session), nullptr);
    TClientEssai d;
    TSessionUtiEssai* s = Nouvelle(d);
    Utilisateur(s)->RefuserPremiere = true;
    EXPECT_EQ(Appeler(d, "FonctionParametres", nullptr, true), HttpErreurRequete_PageExpiree_1);
    EXPECT_EQ(BlackList->Evenements.back(), E_A_AccesSurPagePublique);
}

TEST_F(SessionsUtilisateurHttp, LaPageVitMoinsDe25Heures) {
    TClientEssai c;
    TSessionUtiEssai* s = Nouvelle(c);
    s->Securite();
    ASSERT_EQ(Appeler(c, "FonctionParametres", nullptr, true), -1);
    // The security layer expires sessions idle for 20 minutes: keep this one busy while the page
    // ages to 24 h 59 min.
    for (int q = 0; q < 99; ++q) {
        Horloge.Avancer(15 * 60000);
        ASSERT_EQ(Appeler(c, "Lire"), -1) << q;
    }
    Horloge.Avancer(14 * 60000);
    EXPECT_EQ(Appeler(c, "Lire"), -1);
    Horloge.Avancer(60000);
    EXPECT_EQ(Appeler(c, "Lire"), HttpErreurRequete_PageExpiree_1);
}

TEST_F(SessionsUtilisateurHttp, ErreursDesRequetes) {
    struct TCas {
        const char* Requete;
        int Code;
        TypeEvenementAccesSurSite Evenement;
    };
    const TCas cas[] = {
        {"Inconnue", HttpErreurRequete_PageExpiree_1, E_A_AccesSurPagePriveRefuse},
        {"Panne", HttpErreurRequete_Exception, E_A_AccesSurPagePriveAutorise},
        {"Chiffre", HttpErreurRequete_ChiffrementRessourceIncorrect, E_A_AccesSurPagePriveAutorise},
        {"Interdit", HttpErreurRequete_AccesRefuse, E_A_AccesSurPagePriveRefuse},
    };
    for (const TCas& k : cas) {
        TClientEssai c;
        Nouvelle(c);
        ASSERT_EQ(Appeler(c, "FonctionParametres", nullptr, true), -1);
        EXPECT_EQ(Appeler(c, k.Requete), k.Code) << k.Requete;
        EXPECT_EQ(BlackList->Evenements.back(), k.Evenement) << k.Requete;
        EXPECT_EQ(Gestionnaire->TrouverSession(c.Session), nullptr) << k.Requete;
    }
    EXPECT_TRUE(Exceptions->Contient(R"({"message":"TSessionUtilisateurHttp.Execute !!Expiration session!!","requete":"Panne","session":)"));
    EXPECT_TRUE(Exceptions->Contient(R"("espace":"Professeurs","userId":0,"classException":"Exception","messageException":"panne"})"));
}

TEST_F(SessionsUtilisateurHttp, DeconnexionSansErreurEtRepetitionPendantRechargement) {
    TClientEssai c;
    TSessionUtiEssai* s = Nouvelle(c);
    ASSERT_EQ(Appeler(c, "FonctionParametres", nullptr, true), -1);
    Utilisateur(s)->BaseUtiChargee = false;
    std::string racine;
    EXPECT_EQ(Appeler(c, "Lire", &racine), -1);
    EXPECT_NE(racine.find(R"("SignatureAttente":{"ParametresAtt":{"repeterRequete":true,"_mo_":true}})"), std::string::npos)
        << racine;
    Utilisateur(s)->BaseUtiChargee = true;
    EXPECT_EQ(Appeler(c, "SaisieDeconnexion"), -1);
    EXPECT_EQ(Gestionnaire->TrouverSession(c.Session), nullptr);
}

TEST_F(SessionsUtilisateurHttp, RequeteLaPlusLentePremiereDesEgales) {
    TClientEssai c;
    TSessionUtiEssai* s = Nouvelle(c);
    ASSERT_EQ(Appeler(c, "FonctionParametres", nullptr, true), -1);
    Duree = 40;
    ASSERT_EQ(Appeler(c, "Lire"), -1);
    Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Autre", [this](TParametresHttpRequeteCP&) { Horloge.Avancer(Duree); }));
    ASSERT_EQ(Appeler(c, "Autre"), -1);
    EXPECT_EQ(s->DureeMaxRequete(), 40);
    EXPECT_EQ(s->StrDureeMaxRequete(), "40 ms (Lire)");
    Duree = 41;
    ASSERT_EQ(Appeler(c, "Autre"), -1);
    EXPECT_EQ(s->StrDureeMaxRequete(), "41 ms (Autre)");
    // The development option adds the duration to the answer root.
    std::string racine;
    ASSERT_EQ(Appeler(c, "Lire", &racine), -1);
    EXPECT_EQ(racine.find("Chrono"), std::string::npos) << racine;
    essai_options::TGardeOptions garde;
    OptionsLibrairies.debug = true;
    Duree = 7;
    ASSERT_EQ(Appeler(c, "Lire", &racine), -1);
    EXPECT_EQ(racine, R"({"nom":"Lire","data":{"ok":true},"Chrono":7})");
}

TEST_F(SessionsUtilisateurHttp, UploadLimiteEtFichierTermine) {
    TClientEssai c;
    TSessionUtiEssai* s = Nouvelle(c);
    Authentifier(c, s);
    auto e = Echange("");
    TObjetJson reponse;
    TypeInfosUploadFile tranche;
    tranche.Contenu = {1, 2, 3};
    tranche.NomFichier = "a.txt";
    tranche.StartFlux = 0;
    tranche.EndFlux = 2;
    tranche.LengthFlux = CTailleMaxUploadSession;
    EXPECT_EQ(s->UploadFichier(*e, tranche, reponse), TEU_Erreur);
    tranche.LengthFlux = 3;
    std::vector<uint8_t> recu;
    tranche.SurUploadTermine = [&](const std::vector<uint8_t>& AOctets, TObjetJson&) { recu = AOctets; };
    EXPECT_EQ(s->UploadFichier(*e, tranche, reponse), TEU_Reussi);
    EXPECT_EQ(recu, (std::vector<uint8_t>{1, 2, 3}));
    Utilisateur(s)->Stockage.NombreFlux = 2;
    EXPECT_EQ(s->UploadFichier(*e, tranche, reponse), TEU_Erreur);
    Utilisateur(s)->AvecCache = false;
    Utilisateur(s)->Stockage.NombreFlux = 1;
    EXPECT_EQ(s->UploadFichier(*e, tranche, reponse), TEU_Erreur);
}

TEST_F(SessionsUtilisateurHttp, ChangementEtatPendantEtApresRechargement) {
    TClientEssai c;
    TSessionUtiEssai* s = Nouvelle(c);
    Authentifier(c, s);
    // The base goes away during the exclusive mode: the authenticated session waits.
    EXPECT_TRUE(s->ChangementEtat(nullptr, emeh_BaseARechargerApresModeExclusif));
    TParametresAppelFonction enveloppe(std::make_unique<TObjetJson>());
    EXPECT_TRUE(s->AccepterRequeteAvantTraitement(enveloppe));
    std::string racine;
    EXPECT_EQ(Appeler(c, "Lire", &racine), -1);
    EXPECT_NE(racine.find("repeterRequete"), std::string::npos);
    // Reloaded, but the user has gone.
    TBaseVide base(1);
    Utilisateur(s)->BaseRechargee = &base;
    s->Supprime = true;
    EXPECT_FALSE(s->ChangementEtat(Aiguilleur, emeh_Normal));
    // Without a base outside the reload, the session ends; without a dispatcher requests are refused.
    EXPECT_FALSE(s->ChangementEtat(nullptr, emeh_Normal));
    EXPECT_FALSE(s->AccepterRequeteAvantTraitement(enveloppe));
    EXPECT_EQ(enveloppe.CodeErreur, HttpErreurRequete_PageExpiree_1);
}

TEST_F(SessionsUtilisateurHttp, SessionUtilisateurCouranteLeTempsDUneRequete) {
    TClientEssai c;
    TSessionUtiEssai* s = Nouvelle(c);
    Authentifier(c, s);
    auto g = s->Extensions().Get<IGestionSessionUtilisateurHttp>();
    const TGuid id = g->GetIdSessionServeur();
    ASSERT_FALSE(id.EstNul());
    TRef<ISessionUtilisateur> u = g->GetSession();
    ASSERT_TRUE(u);
    EXPECT_EQ(u->GetGenre(), gsClientHttp);
    EXPECT_EQ(u->GetInfosConnexion().IdentUtilisateur, 1007u); // users-base kind: the users-base identifier
    EXPECT_EQ(u->GetInfosConnexion().StatutDemande, 9);
    EXPECT_EQ(u->Extension<IInformationsSessionClientHttp>()->GetNomEspace(), "Professeurs");
    ASSERT_EQ(Login->Creations.size(), 1u);
    EXPECT_EQ(Login->Creations[0], "0/1007/9/4/" + std::to_string(c.Session) + "/Professeurs");
    EXPECT_EQ(Login->IdCree, id);
    EXPECT_EQ(s->GetIdentifiantSession(), id.ToString());

    ASSERT_EQ(Appeler(c, "Lire"), -1);
    EXPECT_EQ(Courante, id);
    EXPECT_TRUE(Accesseur->GetSessionCourante()->GetIdSession().EstNul()); // the application's again

    // Creating twice is refused.
    EXPECT_THROW(g->CreerSession(c.Session, 1, GU_BaseUti, 2, "x"), Exception);

    // The session map frees the browser session: the user session and the data server's side go,
    // and the session's line is still written to the connections journal.
    Gestionnaire->DetruireSession(c.Session);
    EXPECT_FALSE(Sessions->ExisteSession(id, true));
    EXPECT_FALSE(u->EstSessionValide());
    EXPECT_EQ(Login->Fermetures, std::vector<TGuid>{id});
    ASSERT_EQ(Connexions->Lignes.size(), 1u);
    EXPECT_NE(Connexions->Lignes[0].find("S=\"" + std::to_string(c.Session) + "\""), std::string::npos);
}

TEST_F(SessionsUtilisateurHttp, UtilisateurDuServeurDeDonneesEtSansServeur) {
    Login->Connecte = false;
    TClientEssai c;
    TSessionUtiEssai* s = Nouvelle(c);
    ASSERT_EQ(Appeler(c, "FonctionParametres", nullptr, true), -1);
    ASSERT_EQ(Appeler(c, "Lire"), -1);
    auto g = s->Extensions().Get<IGestionSessionUtilisateurHttp>();
    EXPECT_TRUE(g->GetIdSessionServeur().EstNul()); // not created yet
    EXPECT_FALSE(g->GetSession());
    g->CreerSession(c.Session, 99, GU_ServeurDonnees, 5, "Parents");
    ASSERT_TRUE(g->GetSession());
    EXPECT_EQ(g->GetSession()->GetInfosConnexion().IdentUtilisateur, 99u);
    EXPECT_TRUE(Login->Creations.empty());
    g->DetruireSession();
    EXPECT_FALSE(g->GetSession());
    EXPECT_TRUE(Login->Fermetures.empty());
}

TEST_F(SessionsUtilisateurHttp, SessionUtilisateurFermeeParLeGestionnaire) {
    TClientEssai c;
    TSessionUtiEssai* s = Nouvelle(c);
    Authentifier(c, s);
    auto g = s->Extensions().Get<IGestionSessionUtilisateurHttp>();
    const TGuid id = g->GetIdSessionServeur();
    Sessions->FermerSessionsHttp();
    TBackupImpersonnalisationSessionHttp backup;
    try {
        g->EntrerSessionUtilisateur(&backup);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Erreur. Session utilisateur " + id.ToString() + " invalide");
    }
    g->SortirSessionUtilisateur(&backup); // nothing switched: nothing restored
    EXPECT_TRUE(Accesseur->GetSessionCourante()->GetIdSession().EstNul());
    // The page's next request fails and ends it.
    EXPECT_EQ(Appeler(c, "Lire"), HttpErreurRequete_Exception);
}

TEST_F(SessionsUtilisateurHttp, EchecDeCreationCoteServeur) {
    TClientEssai c;
    TSessionUtiEssai* s = Nouvelle(c);
    Authentifier(c, s);
    auto g = s->Extensions().Get<IGestionSessionUtilisateurHttp>();
    ASSERT_TRUE(Login->Callback);
    Login->Callback->SurErreurCreationSessionHttp("refusée");
    EXPECT_TRUE(g->GetIdSessionServeur().EstNul());
    EXPECT_TRUE(Journal->Contient(R"({"message":"Erreur création session serveur (perte IdSessionServeur) > refusée","session":)"));
    try {
        g->GetSession();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Erreur interne ! Session applicative usurpée ?");
    }
    g->DetruireSession(); // closes nothing locally, the application session stays
    EXPECT_TRUE(Sessions->ExisteSession(TGuid{}, false));
}

namespace {

// The same, reached by curl over loopback HTTP through the session routes.
class RoutesSessionsUtilisateur : public SessionsUtilisateurHttp {
protected:
    void SetUp() override {
        SessionsUtilisateurHttp::SetUp();
        Http.Demarrer(*Gestionnaire, BlackList, "routes-utilisateur");
    }
    void TearDown() override {
        Http.Arreter();
        SessionsUtilisateurHttp::TearDown();
        Http.Nettoyer();
    }
    std::string Poster(const TClientEssai& AClient, const std::string& ACorps) {
        return TServeurRoutesEssai::Corps(
            Http.Poster("/appelfonction/3/" + std::to_string(AClient.Session) + "/x", ACorps));
    }

    TServeurRoutesEssai Http;
};

} // namespace

TEST_F(RoutesSessionsUtilisateur, PageAuthentifieeSousSaSessionUtilisateur) {
    TClientEssai c;
    auto e = Echange("");
    auto* s = static_cast<TSessionUtiEssai*>(Gestionnaire->CreerSession(*e, 3));
    ASSERT_NE(s, nullptr);
    c.Session = s->GetNumero();
    // Anything but "FonctionParametres" first would end the page: start properly.
    int32_t ordre = 0;
    std::string racine;
    std::string r = Poster(c, c.Corps("FonctionParametres", R"({"data":{}})", c.Ordre + 1, true));
    ASSERT_TRUE(c.LireReponse(r, "", ordre, racine)) << r;
    EXPECT_EQ(racine, R"({"nom":"FonctionParametres","data":{"ok":true}})");
    c.Ordre += 2;
    r = Poster(c, c.Corps("Authentification", R"({"data":{}})", c.Ordre + 1));
    ASSERT_TRUE(c.LireReponse(r, "", ordre, racine)) << r;
    c.Ordre += 2;
    c.Cle = s->Securite()->CleAES();
    const TGuid id = s->Extensions().Get<IGestionSessionUtilisateurHttp>()->GetIdSessionServeur();
    ASSERT_FALSE(id.EstNul());

    r = Poster(c, c.Corps("Lire", R"({"data":{}})", c.Ordre + 1));
    ASSERT_TRUE(c.LireReponse(r, c.Cle, ordre, racine)) << r;
    EXPECT_EQ(racine, R"({"nom":"Lire","data":{"ok":true}})");
    EXPECT_EQ(Courante, id);
    EXPECT_TRUE(Accesseur->GetSessionCourante()->GetIdSession().EstNul());
    c.Ordre += 2;

    // Logging out answers without error and ends the browser session and its user session.
    r = Poster(c, c.Corps("SaisieDeconnexion", R"({"data":{}})", c.Ordre + 1));
    EXPECT_EQ(r.find("Erreur"), std::string::npos) << r;
    EXPECT_EQ(Gestionnaire->NombreSessions(), 0u);
    EXPECT_FALSE(Sessions->ExisteSession(id, true));
    EXPECT_EQ(Login->Fermetures, std::vector<TGuid>{id});
}
