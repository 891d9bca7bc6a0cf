// The session map, its sessions' security and the envelope, driven as the routes drive them, with
// the test's clocks: requests and answers of every kind, their order numbers and every refusal.
#include "web-server/sessions/tests/SessionsEssai.h"

#include "CommunProduits/base/Compression.h"
#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/Langues.h"
#include "CommunProduits/security/Hachage.h"
#include "web-server/sessions/SessionErreur.h"

#include "platform/crypto/Certificats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

class SessionsHttp : public ::testing::Test {
protected:
    void SetUp() override {
        Parametres.Horloge = Horloge.Horloge();
        // HTTPS with the envelopes encrypted all the same: the IV travels plain.
        Parametres.ChiffrementAESCompressionJSONEnHttps = true;
        Journaux = Creer<TListeJournauxHttp>(nullptr, "Essai");
        Exceptions = Creer<TJournalEssai>("Exceptions");
        Performance = Creer<TJournalEssai>("Performance");
        Connexions = Creer<TJournalEssai>("Connexions");
        ErreursPolling = Creer<TJournalEssai>("ErreursPolling");
        for (auto* j : {&Exceptions, &Performance, &Connexions, &ErreursPolling})
            Journaux->Ajouter(*j);
        BlackList = Creer<TBlackListEssai>();
        Extensions.Ajouter<IBlackListServeurHttp>(BlackList);
        Aiguilleur = CreerObjet<TAiguilleurRequetesAjax>();
        auto echo = [](TParametresHttpRequeteCP& p) {
            p.JSONReponse().Ajouter("recu", std::make_unique<TChaineJson>(
                                                p.JSONParametres() ? TexteMembre(*p.JSONParametres(), "texte") : ""));
        };
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("FonctionParametres", echo));
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Lire", echo));
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Identification", echo));
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Authentification", [](TParametresHttpRequeteCP& p) {
            p.Session()->SetNumeroUtilisateur(7);
            p.Session()->AuthentifierSession();
        }));
        Aiguilleur->AjouterRequete(
            Creer<TRequeteEssai_>("Panne", [](TParametresHttpRequeteCP&) { throw Exception("panne de requête"); }));
        Creer_();
    }
    void TearDown() override {
        Gestionnaire.reset();
        Aiguilleur->Liberer();
    }
    void Creer_() {
        Gestionnaire = std::make_unique<TGestionnaireEssai>(Parametres, Journaux, &Extensions);
        Gestionnaire->SetAiguilleur(Aiguilleur);
        Gestionnaire->Activer();
    }
    TPtrEchangeConnexion Echange(const std::string& ACorps, bool AHttps = true) {
        Requete.Verbe = HttpVerbePOST;
        Requete.Chemin = "/appelfonction/3/1/x";
        Requete.Https = AHttps;
        Requete.CorpsTexte(ACorps);
        return Requete.Creer();
    }
    // A new session and its client.
    TSessionHttp* Nouvelle(TClientEssai& AClient, bool AHttps = true) {
        auto e = Echange("", AHttps);
        TSessionHttp* s = Gestionnaire->CreerSession(*e, 3);
        if (s)
            AClient.Session = s->GetNumero();
        return s;
    }
    // One request through the map; the answer and its order number read back.
    std::string Appeler(TClientEssai& AClient, const std::string& AId, const std::string& ADonnees,
                        int32_t* AOrdreReponse = nullptr, std::string* ARacine = nullptr, bool APremiere = false) {
        auto e = Echange(AClient.Corps(AId, ADonnees, AClient.Ordre + 1, APremiere));
        const std::string r = Gestionnaire->AppelFonction(*e);
        Suivi = e->GetSuiviConnexion();
        int32_t ordre = 0;
        std::string racine;
        if (AOrdreReponse || ARacine) {
            // The authenticating answer still travels under the empty key.
            if (!AClient.LireReponse(r, AClient.Cle, ordre, racine))
                AClient.LireReponse(r, "", ordre, racine);
            if (AOrdreReponse)
                *AOrdreReponse = ordre;
            if (ARacine)
                *ARacine = racine;
        }
        AClient.Ordre += 2;
        return r;
    }
    // A first request whose data travel in clear.
    static std::string CorpsClair(const TClientEssai& AClient) {
        return R"({"session":)" + std::to_string(AClient.Session) + R"(,"no":")" + ChiffrerTexteEchange("1", "", "", false) +
               R"(","id":"FonctionParametres","dataSec":{"data":{"texte":"clair"}}})";
    }
    static int CodeErreur(const std::string& AReponse) {
        auto o = LireObjetJsonEchange(AReponse, 8);
        const TObjetJson* e = o ? ObjetMembre(*o, "Erreur") : nullptr;
        int64_t g = -1;
        return e && EntierMembre(*e, "G", g) ? static_cast<int>(g) : -1;
    }
    // The first request, which also sets the IV ("Uuid", plain here: HTTPS with AES forced).
    void Demarrer(TClientEssai& AClient, const std::string& AUuid = "AAECAwQFBgcICQoLDA0ODw==") {
        int32_t ordre = 0;
        std::string racine;
        const std::string r = Appeler(AClient, "FonctionParametres",
                                      R"({"data":{"Uuid":")" + AUuid + R"(","texte":"début"}})", nullptr, nullptr, true);
        const std::vector<uint8_t> iv = DecoderBase64(AUuid);
        AClient.Vecteur.assign(iv.begin(), iv.end());
        ASSERT_TRUE(AClient.LireReponse(r, "", ordre, racine)) << r;
        EXPECT_EQ(ordre, 2);
        EXPECT_EQ(racine, R"({"nom":"FonctionParametres","data":{"recu":"début"}})");
    }

    THorlogeEssai Horloge;
    TParametresSessionsHttp Parametres;
    TRef<TListeJournauxHttp> Journaux;
    TRef<TJournalEssai> Exceptions, Performance, Connexions, ErreursPolling;
    TRef<TBlackListEssai> BlackList;
    TDictionnaireExtensions Extensions;
    TAiguilleurRequetesAjax* Aiguilleur = nullptr;
    std::unique_ptr<TGestionnaireEssai> Gestionnaire;
    TRequeteEssai Requete;
    TSuiviConnexionHttp Suivi;
};

} // namespace

TEST_F(SessionsHttp, CreationRechercheExpirationEtBalayage) {
    TClientEssai c1, c2;
    TSessionHttp* s1 = Nouvelle(c1);
    TSessionHttp* s2 = Nouvelle(c2);
    ASSERT_TRUE(s1 && s2);
    EXPECT_NE(c1.Session, c2.Session);
    for (uint32_t n : {c1.Session, c2.Session})
        EXPECT_TRUE(n >= 1 && n <= TGestionnaireSessionsHttp::CNumeroSessionMax);
    EXPECT_EQ(Gestionnaire->TrouverSession(c1.Session), s1);
    EXPECT_EQ(Gestionnaire->TrouverSession(12345678), nullptr);
    EXPECT_TRUE(Gestionnaire->ServiceNettoyage().GetActif());

    // Until its first request a session lives 120 s; then the blacklist's lifetime (20 min here).
    Demarrer(c2);
    Horloge.Avancer(121000);
    EXPECT_EQ(Gestionnaire->TrouverSession(c1.Session), nullptr);
    EXPECT_EQ(Gestionnaire->NombreSessions(), 1u);
    EXPECT_EQ(Gestionnaire->TrouverSession(c2.Session), s2);

    // The sweep runs at most once a minute, frees what expired, and stops once the map is empty.
    Horloge.Avancer(20 * 60000);
    TServiceNettoyageSessions& service = Gestionnaire->ServiceNettoyage();
    EXPECT_TRUE(service.Traiter());
    EXPECT_EQ(Gestionnaire->NombreSessions(), 0u);
    service.Traiter();
    EXPECT_FALSE(service.GetActif());
}

TEST_F(SessionsHttp, BalayageNettoieSansLibererPendantUnAppel) {
    TClientEssai c;
    TSessionHttp* s = Nouvelle(c);
    int nettoyages = 0;
    s->AjouterNettoyage([&] { ++nettoyages; });
    Horloge.Avancer(TServiceNettoyageSessions::CPeriodeNettoyage);
    Gestionnaire->ServiceNettoyage().Traiter();
    EXPECT_EQ(nettoyages, 1);
    EXPECT_EQ(Gestionnaire->NombreSessions(), 1u);
    // Not yet a minute since the last pass: nothing runs.
    Gestionnaire->ServiceNettoyage().Traiter();
    EXPECT_EQ(nettoyages, 1);
}

TEST_F(SessionsHttp, LimiteDeSessionsEtNumeroRepris) {
    std::vector<uint32_t> numeros;
    for (size_t i = 0; i < TGestionnaireSessionsHttp::CNombreMaxSessions; ++i) {
        TClientEssai c;
        ASSERT_NE(Nouvelle(c), nullptr);
    }
    Horloge.Avancer(121000); // all expired, but the limit is checked before any look-up
    TClientEssai c;
    EXPECT_EQ(Nouvelle(c), nullptr);
    EXPECT_EQ(Gestionnaire->NombreSessions(), TGestionnaireSessionsHttp::CNombreMaxSessions);
    Gestionnaire->DetruireToutesSessions();
    EXPECT_EQ(Gestionnaire->NombreSessions(), 0u);
}

TEST_F(SessionsHttp, EchangeCompletNumerosOrdreEtCles) {
    TClientEssai c;
    TSessionHttp* s = Nouvelle(c);
    ASSERT_NE(s, nullptr);
    Demarrer(c);
    TSecuriteSessionHttp* securite = s->Securite();
    EXPECT_EQ(securite->VecteurInitialisationAES(), c.Vecteur);
    EXPECT_EQ(securite->TempsExpirationSessionEnSecondes(), 20 * 60);

    int32_t ordre = 0;
    std::string racine;
    Appeler(c, "Lire", R"({"data":{"texte":"deux"}})", &ordre, &racine);
    EXPECT_EQ(ordre, 4);
    EXPECT_EQ(racine, R"({"nom":"Lire","data":{"recu":"deux"}})");

    // The authenticating request is still answered under the empty key; the next ones use the
    // session's key, which the identification layer hands to the client.
    Appeler(c, "Authentification", R"({"data":{}})", &ordre);
    EXPECT_EQ(ordre, 6);
    EXPECT_TRUE(s->EstAuthentifiee());
    EXPECT_EQ(s->IdentUtilisateur(), 1007u);
    c.Cle = securite->CleAES();
    ASSERT_EQ(c.Cle.size(), 32u);
    const std::string r = Appeler(c, "Lire", R"({"data":{"texte":"clé"}})", &ordre, &racine);
    EXPECT_EQ(ordre, 8);
    EXPECT_EQ(racine, R"({"nom":"Lire","data":{"recu":"clé"}})");
    std::string perdu;
    int32_t o2 = 0;
    EXPECT_FALSE(c.LireReponse(r, "", o2, perdu) && o2 == 8) << "the answer must not read under the empty key";

    // Requests are followed in the exchange's record; the performance journal names them.
    EXPECT_EQ(Suivi.NumeroSession, c.Session);
    EXPECT_EQ(Suivi.NumeroOrdre, 7u);
    EXPECT_EQ(Suivi.NomAppel, "Lire");
    EXPECT_TRUE(Performance->Contient(R"({"reponse":true,"requete":"Lire","session":)"));
    EXPECT_EQ(BlackList->Evenements.back(), E_A_AccesSurPagePublique);
}

TEST_F(SessionsHttp, ModeClairSurHttpsEtParametresDePage) {
    Gestionnaire.reset();
    Parametres.ChiffrementAESCompressionJSONEnHttps = false;
    Creer_();
    TClientEssai c;
    TSessionHttp* s = Nouvelle(c, true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Securite()->ModeEncodage(), TCryptageHttp::AvecUnicode);
    TObjetJson page;
    s->Securite()->RemplirParametresStartHtml(page);
    EXPECT_EQ(TexteJson(page), "{}");
    auto e = Echange(CorpsClair(c));
    const std::string r = Gestionnaire->AppelFonction(*e);
    auto o = LireObjetJsonEchange(r, 16);
    ASSERT_TRUE(o) << r;
    ASSERT_TRUE(ObjetMembre(*o, "dataSec"));
    EXPECT_EQ(TexteJson(*ObjetMembre(*o, "dataSec")), R"({"nom":"FonctionParametres","data":{"recu":"clair"}})");

    TClientEssai h;
    TSessionHttp* sh = Nouvelle(h, false);
    TObjetJson pageHttp;
    sh->Securite()->RemplirParametresStartHtml(pageHttp);
    EXPECT_EQ(TexteJson(pageHttp), R"({"CrA":true,"CoA":true,"http":true})");
}

TEST_F(SessionsHttp, DonneesEnClairRefuseesParUneSessionChiffree) {
    TClientEssai c;
    Nouvelle(c);
    auto e = Echange(CorpsClair(c));
    EXPECT_EQ(CodeErreur(Gestionnaire->AppelFonction(*e)), HttpErreurRequete_PageExpiree_3);
    EXPECT_EQ(Gestionnaire->NombreSessions(), 0u);
}

// Every refusal of the envelope: its code, and the session ended.
TEST_F(SessionsHttp, CodesErreurDeLEnveloppe) {
    struct TCas {
        const char* Nom;
        int Etape; // 0 first request, 1 unauthenticated later, 2 authenticated
        bool MauvaisOrdre;
        bool MauvaisesDonnees;
        TypeHttpErreurRequete Code;
    };
    const TCas cas[] = {
        {"premiere, ordre", 0, true, false, HttpErreurRequete_PageExpiree_2},
        {"premiere, donnees", 0, false, true, HttpErreurRequete_PageExpiree_3},
        {"premiere, les deux", 0, true, true, HttpErreurRequete_PageExpiree_4},
        {"non authentifiee, ordre", 1, true, false, HttpErreurRequete_PageExpiree_7},
        {"non authentifiee, donnees", 1, false, true, HttpErreurRequete_PageExpiree_8},
        {"non authentifiee, les deux", 1, true, true, HttpErreurRequete_PageExpiree_9},
        {"authentifiee, donnees", 2, false, true, HttpErreurRequete_PageExpiree_5},
        {"authentifiee, ordre", 2, true, false, HttpErreurRequete_PageExpiree_6},
    };
    for (const TCas& k : cas) {
        SCOPED_TRACE(k.Nom);
        TClientEssai c;
        Nouvelle(c);
        if (k.Etape >= 1)
            Demarrer(c);
        if (k.Etape == 2) {
            Appeler(c, "Authentification", R"({"data":{}})");
            c.Cle = Gestionnaire->TrouverSession(c.Session)->Securite()->CleAES();
        }
        BlackList->Evenements.clear();
        TClientEssai envoi = c;
        std::string corps = envoi.Corps("Lire", R"({"data":{}})", k.MauvaisOrdre ? c.Ordre + 3 : c.Ordre + 1, k.Etape == 0);
        if (k.MauvaisesDonnees) {
            auto o = LireObjetJsonEchange(corps, 8);
            const std::string d = TexteMembre(*o, "dataSec");
            corps.replace(corps.find(d), d.size(), std::string(d.size() - 2, 'A'));
        }
        auto e = Echange(corps);
        const std::string r = Gestionnaire->AppelFonction(*e);
        EXPECT_EQ(CodeErreur(r), k.Code) << r;
        EXPECT_EQ(e->GetSuiviConnexion().Erreur, ErreurRequeteEnChaine(k.Code));
        EXPECT_EQ(Gestionnaire->TrouverSession(c.Session), nullptr);
        ASSERT_FALSE(BlackList->Evenements.empty());
        EXPECT_EQ(BlackList->Evenements.back(), E_A_AccesSurPagePriveRefuse);
    }
}

TEST_F(SessionsHttp, ApresAuthentificationLaCleVideEstRefusee) {
    TClientEssai c;
    Nouvelle(c);
    Demarrer(c);
    Appeler(c, "Authentification", R"({"data":{}})");
    // The client forgot the key: its order number under the empty key is wrong.
    EXPECT_EQ(CodeErreur(Appeler(c, "Lire", R"({"data":{}})")), HttpErreurRequete_PageExpiree_6);
}

TEST_F(SessionsHttp, SessionInconnueCorpsMalformeEtException) {
    TClientEssai inconnu;
    inconnu.Session = 4242;
    EXPECT_EQ(CodeErreur(Appeler(inconnu, "Lire", "{}", nullptr, nullptr, true)), HttpErreurRequete_PageExpiree_1);
    EXPECT_EQ(Gestionnaire->NombreSessions(), 0u);

    auto e = Echange("{pas du json");
    EXPECT_EQ(Gestionnaire->AppelFonction(*e), "");
    EXPECT_EQ(e->GetStatut(), 500);
    EXPECT_TRUE(Exceptions->Contient("Erreur parsing JSON requete"));
    EXPECT_FALSE(Exceptions->Contient("pas du json")) << "the body stays out of the journal";

    TClientEssai c;
    Nouvelle(c);
    Demarrer(c);
    EXPECT_EQ(CodeErreur(Appeler(c, "Panne", R"({"data":{}})")), HttpErreurRequete_Exception);
    EXPECT_TRUE(Exceptions->Contient(R"("message":"SecuriteSessionHttp.Execute")"));
    EXPECT_TRUE(Exceptions->Contient("panne de requête"));
    EXPECT_EQ(Gestionnaire->NombreSessions(), 0u);
}

TEST_F(SessionsHttp, ListeNoireEtLimiteDeDebit) {
    TClientEssai c;
    Nouvelle(c);
    Demarrer(c);
    BlackList->Bloque = true;
    EXPECT_EQ(CodeErreur(Appeler(c, "Lire", R"({"data":{}})")), HttpErreurRequete_BlackList);
    EXPECT_EQ(Gestionnaire->NombreSessions(), 0u);
    BlackList->Bloque = false;

    // The 181st request of a minute is only reported while the quarantine is off...
    for (bool quarantaine : {false, true}) {
        SCOPED_TRACE(quarantaine);
        BlackList->Quarantaine = quarantaine;
        TClientEssai d;
        Nouvelle(d);
        Demarrer(d);
        for (int i = 2; i <= TSecuriteSessionHttp::CMaxRequetesParMinute; ++i)
            ASSERT_EQ(CodeErreur(Appeler(d, "Lire", R"({"data":{}})")), -1) << i;
        BlackList->Evenements.clear();
        const std::string r = Appeler(d, "Lire", R"({"data":{}})");
        EXPECT_EQ(BlackList->Evenements.front(), E_A_LimiteDepasseeRequetesParMin);
        // ...and refused with code 5 once it is on.
        EXPECT_EQ(CodeErreur(r), quarantaine ? HttpErreurRequete_BlackList : -1);
    }
}

TEST_F(SessionsHttp, IdentificationCompteParLoginEtDeconnexion) {
    TClientEssai c;
    Nouvelle(c);
    Demarrer(c);
    BlackList->Cles.clear();
    Appeler(c, "Identification", R"({"data":{"identifiant":"alice"}})");
    ASSERT_FALSE(BlackList->Cles.empty());
    EXPECT_EQ(BlackList->Cles.back(), "192.0.2.73_alice");

    // Leaving the page: a wrong order number leaves the session, the expected one frees it.
    auto mauvais = Echange(R"({"ns":)" + std::to_string(c.Session) + R"(,"no":")" +
                           ChiffrerTexteEchange("99", "", c.Vecteur, false) + "\"}");
    Gestionnaire->DeconnecterSessionDeJSON(*mauvais);
    EXPECT_EQ(Gestionnaire->NombreSessions(), 1u);
    auto bon = Echange(R"({"ns":)" + std::to_string(c.Session) + R"(,"no":")" +
                       ChiffrerTexteEchange(std::to_string(c.Ordre + 1), "", c.Vecteur, false) + "\"}");
    Gestionnaire->DeconnecterSessionDeJSON(*bon);
    EXPECT_EQ(Gestionnaire->NombreSessions(), 0u);
}

TEST_F(SessionsHttp, PollingAttenteRepriseEtRejeu) {
    TClientEssai c;
    TSessionHttp* s = Nouvelle(c);
    Demarrer(c);
    auto corpsPoll = [&](int32_t AOrdre, bool AEchec) {
        TJSONObject o;
        o.AjouterEntier("session", c.Session)
            .AjouterChaine("no", ChiffrerTexteEchange(std::to_string(AOrdre), "", c.Vecteur, false))
            .AjouterChaine("id", "polling")
            .AjouterChaine("dataSec", c.ChiffrerDonnees("{}", "", c.Vecteur));
        if (AEchec)
            o.AjouterBooleen("echecReseau", true);
        return o.ToJSON();
    };
    // The poll parks; once its condition ends (notifications due) it is answered with them.
    auto e = Echange(corpsPoll(-1, false));
    EXPECT_EQ(Gestionnaire->AppelPolling(*e), "");
    ASSERT_NE(e->GetTraitementEnCours(), nullptr);
    e->GetTraitementEnCours()->Activer();
    EXPECT_TRUE(e->GetTraitementEnCours()->EstTermine());
    const std::string r = Gestionnaire->AppelPolling(*e);
    int32_t ordre = 0;
    std::string racine;
    ASSERT_TRUE(c.LireReponse(r, "", ordre, racine)) << r;
    EXPECT_EQ(ordre, -1);
    EXPECT_EQ(racine, R"({"nom":"polling","data":{},"Signature":{"notifications":3}})");
    EXPECT_EQ(s->Securite()->NumeroOrdrePolling(), -2);

    // The answer was lost: the repeat with the same number replays it.
    auto rejeu = Echange(corpsPoll(-1, true));
    const std::string r2 = Gestionnaire->AppelPolling(*rejeu);
    ASSERT_TRUE(c.LireReponse(r2, "", ordre, racine)) << r2;
    EXPECT_EQ(ordre, -1);
    EXPECT_EQ(racine, R"({"nom":"polling","data":{},"Signature":{"notifications":3}})");

    // A poll with a number out of the sequence ends the session with code 14.
    auto faux = Echange(corpsPoll(-7, false));
    EXPECT_EQ(CodeErreur(Gestionnaire->AppelPolling(*faux)), HttpErreurRequete_PageExpiree_7);
    EXPECT_TRUE(ErreursPolling->Contient("Erreur ordre : true"));
    EXPECT_EQ(Gestionnaire->NombreSessions(), 0u);
}

TEST_F(SessionsHttp, VecteurChiffreEnRsaSurHttp) {
    TResultatCrypto res;
    std::shared_ptr<TCertificatX509> certificat(GenererCertificatChiffrement("sessions", 3600, res));
    ASSERT_TRUE(res.Reussi());
    std::vector<uint8_t> p12;
    ASSERT_TRUE(EcrirePkcs12(*certificat, {}, "secret", p12).Reussi());
    const std::string fichier = ::testing::TempDir() + "/cle-sessions.p12";
    {
        std::ofstream f(fichier, std::ios::binary);
        f.write(reinterpret_cast<const char*>(p12.data()), static_cast<std::streamsize>(p12.size()));
    }
    EXPECT_FALSE(TDechiffreurCleSessionsHttp::Charger(fichier, "faux"));
    Gestionnaire->Cle = TDechiffreurCleSessionsHttp::Charger(fichier, "secret");
    ASSERT_TRUE(Gestionnaire->Cle);

    const std::vector<uint8_t> iv = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> chiffre;
    ASSERT_TRUE(certificat->Chiffrer(iv, TBourrageRsa::Pkcs1, chiffre).Reussi());
    TClientEssai c;
    TSessionHttp* s = Nouvelle(c, false);
    const std::string uuid = EncoderBase64(chiffre, false);
    int32_t ordre = 0;
    std::string racine;
    const std::string r = Appeler(c, "FonctionParametres", R"({"data":{"Uuid":")" + uuid + R"("}})", nullptr, nullptr, true);
    c.Vecteur.assign(iv.begin(), iv.end());
    EXPECT_EQ(s->Securite()->VecteurInitialisationAES(), c.Vecteur);
    ASSERT_TRUE(c.LireReponse(r, "", ordre, racine)) << r;
    EXPECT_EQ(ordre, 2);
    std::filesystem::remove(fichier);
}

TEST_F(SessionsHttp, TextesDesReponsesDErreur) {
    EXPECT_EQ(TSessionErreur::RenvoyerErreur(HttpErreurRequete_ModeExclusif),
              R"({"Erreur":{"G":2,"Titre":"Le site est momentanément indisponible !","Message":"Des opération sont )"
              R"(en cours sur la base de données.\nVeuillez recharger la page ultérieurement."}})");
    struct TCas {
        TypeHttpErreurRequete Code;
        const char* Titre;
        const char* Message;
    };
    const TCas cas[] = {
        {HttpErreurRequete_Publication, "Impossible d'afficher la page",
         "La page que vous recherchez est actuellement indisponible ou inexistante"},
        {HttpErreurRequete_AccesRefuse, "Accès refusé", ""},
        {HttpErreurRequete_BlackList, "Votre adresse IP est provisoirement suspendue !", ""},
        {HttpErreurRequete_Identification, "", ""},
        {HttpErreurRequete_PageExpiree_1, "La page a expiré ! (1)", ""},
        {HttpErreurRequete_PageExpiree_10, "La page a expiré ! (10)", ""},
        {HttpErreurRequete_PieceJointeRefuse, "Impossible d'afficher la page", ""},
        {HttpErreurRequete_ChiffrementRessourceIncorrect, "La page a expiré ! (11)", ""},
        {HttpErreurRequete_EspacePublication, "Impossible d'afficher la page",
         "La page que vous recherchez est actuellement indisponible ou inexistante"},
        {HttpErreurRequete_MaxAuth, "",
         "Vous avez dépassé le nombre d'erreurs d'authentification autorisées.\nVeuillez patienter avant de réessayer."},
    };
    for (const TCas& k : cas) {
        EXPECT_EQ(TSessionErreur::Titre(k.Code), k.Titre) << int(k.Code);
        EXPECT_EQ(TSessionErreur::Message(k.Code), k.Message) << int(k.Code);
    }
}

TEST_F(SessionsHttp, JournalDeFinDeSessionEtRapportDesConnexions) {
    const std::string vide = Gestionnaire->GetXmlConnexionsEnCours();
    EXPECT_EQ(vide.rfind(R"(<?xml version="1.0" encoding="UTF-8"?><?xml-stylesheet href="Journaux/ConnexionsEnCours.xsl")", 0), 0u);
    EXPECT_NE(vide.find("<connexionEnCours>Connexions en cours</connexionEnCours>"), std::string::npos);
    EXPECT_NE(vide.find("<Message>Aucune connexion en cours</Message></Connexions>"), std::string::npos);
    EXPECT_EQ(vide.find("<ListeEspaces>"), std::string::npos);

    Requete.Entete(HttpEnteteUserAgent, "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                        "Chrome/120.0.0.0 Safari/537.36");
    TClientEssai a, b;
    TSessionHttp* sa = Nouvelle(a);
    Nouvelle(b);
    Demarrer(a);
    Appeler(a, "Authentification", R"({"data":{}})");
    const std::string rapport = Gestionnaire->GetXmlConnexionsEnCours();
    EXPECT_NE(rapport.find(R"(<ListeEspaces><Espace G="3" N="1"/><Espace G="Total par ENT" N="0"/><Espace G="Total" N="1"/></ListeEspaces>)"),
              std::string::npos)
        << rapport;
    EXPECT_NE(rapport.find(R"( S=")" + std::to_string(a.Session) + R"(" S2="----" IP="192.0.2.7" O="2" P="0" UA="Chrome, Windows")"),
              std::string::npos)
        << rapport;
    EXPECT_NE(rapport.find(R"( S=")" + std::to_string(b.Session) + R"(")"), std::string::npos);
    std::map<uint8_t, std::set<uint32_t>> parEspace;
    Gestionnaire->RemplirUtilisateursParEspace(parEspace);
    EXPECT_EQ(parEspace, (std::map<uint8_t, std::set<uint32_t>>{{3, {7}}}));

    // Its end writes the session's line to "Connexions".
    const std::string ligne = sa->Securite()->GetConnexionPourJournal();
    Gestionnaire->DetruireSession(a.Session);
    ASSERT_EQ(Connexions->Lignes.size(), 1u);
    EXPECT_EQ(Connexions->Lignes[0].substr(0, 11), "<Connexion ");
    EXPECT_EQ(Connexions->Lignes[0].substr(Connexions->Lignes[0].find(" DM=")), ligne.substr(ligne.find(" DM=")));
}

TEST_F(SessionsHttp, AdresseClientEtProxysDeConfiance) {
    Requete.Inconnu("X-Forwarded-For", "203.0.113.9, 10.0.0.1");
    TClientEssai c;
    TSessionHttp* s = Nouvelle(c);
    // Not from a configured proxy: the header is anybody's text and is ignored.
    EXPECT_EQ(s->Securite()->AdresseIP(), "192.0.2.7");
    Gestionnaire.reset();
    TypeAdresseIp proxy;
    ASSERT_TRUE(TryTexteEnAdresseIp("192.0.2.7", proxy));
    Parametres.ProxysInverses = {CreerBlocIp(proxy, 32)};
    Creer_();
    TClientEssai d;
    TSessionHttp* t = Nouvelle(d);
    EXPECT_EQ(t->Securite()->AdresseIP().substr(t->Securite()->AdresseIP().find("] ")), "] 203.0.113.9");
    EXPECT_EQ(t->Securite()->AdresseIP()[0], '[');
}

TEST_F(SessionsHttp, ChallengeAUsageUniqueEtSessionFermee) {
    TClientEssai c;
    TSessionHttp* s = Nouvelle(c);
    TSecuriteSessionHttp* securite = s->Securite();
    const std::string defi = securite->CreerChallenge();
    EXPECT_EQ(defi.size(), 32u);
    EXPECT_NE(securite->CreerChallenge(), defi);
    const std::string second = securite->CreerChallenge();
    EXPECT_FALSE(securite->EstChallengeValideAvecConsommation(defi));
    EXPECT_FALSE(securite->EstChallengeValideAvecConsommation(second)) << "a failed try consumes it";
    const std::string troisieme = securite->CreerChallenge();
    EXPECT_TRUE(securite->EstChallengeValideAvecConsommation(troisieme));
    EXPECT_FALSE(securite->EstChallengeValideAvecConsommation(troisieme));
    EXPECT_FALSE(securite->EstChallengeValideAvecConsommation(""));

    EXPECT_FALSE(securite->EstLiberable());
    s->Fermer();
    EXPECT_TRUE(securite->EstLiberable());
    EXPECT_EQ(Gestionnaire->TrouverSession(c.Session), nullptr);
}

TEST_F(SessionsHttp, NumeroDeSessionDeLUrl) {
    struct TCas {
        const char* Chemin;
        bool Erreur;
    };
    const TCas cas[] = {
        {"/appelfonction/3/123/ABC", false},
        {"/appelfonction/3/0/ABC", true},
        {"/appelfonction/3/10000000/ABC", true},
        {"/appelfonction/3", true},
        {"/appelfonction/3/x12/ABC", true},
    };
    for (const TCas& k : cas) {
        Requete.Chemin = k.Chemin;
        auto e = Requete.Creer();
        EXPECT_TRUE(Gestionnaire->NumeroSessionDeUrl(*e));
        EXPECT_EQ(e->GetSuiviConnexion().Erreur, k.Erreur ? "Erreur numero session" : "") << k.Chemin;
    }
    // The look-up frees an expired session on the way.
    TClientEssai c;
    Nouvelle(c);
    Horloge.Avancer(121000);
    Requete.Chemin = "/appelfonction/3/" + std::to_string(c.Session) + "/x";
    auto e = Requete.Creer();
    Gestionnaire->NumeroSessionDeUrl(*e);
    EXPECT_EQ(Gestionnaire->NombreSessions(), 0u);
}

TEST_F(SessionsHttp, ParametresDeConnexionDeLaSession) {
    TClientEssai c;
    TSessionHttp* s = Nouvelle(c);
    EXPECT_EQ(s->Langue(), 1036);
    for (auto [reglage, periode] : {std::pair{5, 10}, {600, 240}, {90, 90}}) {
        Parametres.DureeVieMaxPolling = reglage;
        Gestionnaire.reset();
        Creer_();
        TClientEssai d;
        EXPECT_EQ(Nouvelle(d)->PeriodePolling(), periode) << reglage;
    }
    s = Nouvelle(c);
    auto donneesDatees = [&](int64_t AAgeMs) {
        const double jours = 25569.0 + static_cast<double>(Horloge.Instant - AAgeMs) / 86400000.0;
        return ChiffrerTexteEchange(R"({"date":")" + DateHeureVersIso8601(jours, true) + R"("})",
                                    Parametres.CleDonneesConnexion, Parametres.VecteurDonneesConnexion, false);
    };
    auto donnees = LireObjetJsonEchange(R"({"demandeConnexionAuto":true,"informationsAppareil":{"modele":"M1","platforme":"P"}})", 8);
    s->DecoderParametresConnexion(*donnees, "", "appareil-1", donneesDatees(5 * 60000));
    EXPECT_TRUE(s->ConnexionAppliMobileRecente());
    EXPECT_TRUE(s->DemandeConnexionAppliMobile());
    EXPECT_EQ(s->IdentifiantAppareil(), "appareil-1");
    EXPECT_TRUE(s->DemandeConnexionAuto());
    EXPECT_EQ(s->InformationsAppareil().Modele, "M1");
    EXPECT_EQ(s->GetGenreSourceConnexion(), GSC_ApplicationMobile);

    TSessionHttp* v = Nouvelle(c);
    v->DecoderParametresConnexion(*donnees, "", "appareil-2", donneesDatees(11 * 60000));
    EXPECT_FALSE(v->ConnexionAppliMobileRecente());
    EXPECT_FALSE(v->DemandeConnexionAppliMobile());
    // A wrong key is no connection data at all.
    TSessionHttp* w = Nouvelle(c);
    w->DecoderParametresConnexion(*donnees, "1", "", "00112233");
    EXPECT_FALSE(w->ConnexionAppliMobileRecente());
    EXPECT_TRUE(w->EnConnexionAppliMobile()) << "the mobile flag of the URL";

    // A space that refuses automatic connections keeps none of its flags.
    auto* x = static_cast<TSessionEssai*>(Nouvelle(c));
    x->AccepteAuto = false;
    x->DecoderParametresConnexion(*LireObjetJsonEchange(R"({"demandeConnexionAuto":true,"enConnexionAuto":true})", 4), "", "",
                                  "");
    EXPECT_FALSE(x->DemandeConnexionAuto());
    EXPECT_FALSE(x->EnConnexionAuto());

    // A support token binds the session to its user and drops the automatic connection.
    TSessionHttp* y = Nouvelle(c);
    y->DecoderParametresConnexion(
        *LireObjetJsonEchange(R"({"demandeConnexionAuto":true,"enConnexionAuto":true,"loginTokenSAV":"sav-ok"})", 4), "", "", "");
    EXPECT_EQ(y->NumeroUtilisateur(), 42u);
    EXPECT_EQ(y->JetonSAV(), "SAV1");
    EXPECT_FALSE(y->EnConnexionAuto());
    std::string jeton;
    ASSERT_TRUE(y->CalculerJetonConnexion("P_", "k", jeton));
    EXPECT_EQ(jeton, "SAV1");
}

TEST_F(SessionsHttp, JetonDeConnexionEtAuthentificationUnique) {
    TClientEssai c;
    TSessionHttp* s = Nouvelle(c);
    std::string jeton;
    EXPECT_FALSE(s->CalculerJetonConnexion("CA_", "cle", jeton));
    s->DecoderParametresConnexion(*LireObjetJsonEchange(R"({"enConnexionAuto":true})", 4), "", "", "");
    ASSERT_TRUE(s->CalculerJetonConnexion("CA_", "cle", jeton));
    // The SHA-256 of the hexadecimal of "jeton-auto" under the key and the connection-data IV.
    const std::string hexa = ChiffrerTexteEchange("jeton-auto", "cle", Parametres.VecteurDonneesConnexion, false);
    EXPECT_EQ(jeton, "CA_" + OctetsVersHexa(HacherSHA256(hexa.data(), hexa.size())));
    EXPECT_EQ(jeton.size(), 3u + 64u);

    s->SetNumeroUtilisateur(0);
    EXPECT_THROW(s->AuthentifierSession(), EExceptionSecuriteHttpExpiration);
    TSessionHttp* t = Nouvelle(c);
    t->SetNumeroUtilisateur(5);
    t->AuthentifierSession();
    EXPECT_THROW(t->AuthentifierSession(), EExceptionSecuriteHttpExpiration);
}

TEST_F(SessionsHttp, BaseServieEtModeExclusif) {
    // Addresses that stand for bases: the map never looks inside them.
    int b1 = 0, b2 = 0, b3 = 0;
    auto base = [](int& A) { return reinterpret_cast<TBaseXi*>(&A); };
    auto notificateur = Creer<TNotificateurModeExclusifEssai>();
    Extensions.Ajouter<INotificateurEventsModeExclusifServeurEspaces>(notificateur);
    Gestionnaire = std::make_unique<TGestionnaireEssai>(Parametres, Journaux, &Extensions);
    EXPECT_THROW(Gestionnaire->Activer(), Exception);
    EXPECT_FALSE(Gestionnaire->EstActif());

    Gestionnaire->SetBase(base(b1));
    EXPECT_EQ(Gestionnaire->AiguilleursCrees, 1);
    Gestionnaire->Activer();
    TClientEssai c1, c2;
    Nouvelle(c1);
    Nouvelle(c2);
    // Any other new base drops the sessions; the dispatcher stays while a base is served.
    Gestionnaire->SetBase(base(b2));
    EXPECT_EQ(Gestionnaire->NombreSessions(), 0u);
    EXPECT_EQ(Gestionnaire->AiguilleursCrees, 1);

    TSessionHttp* s1 = Nouvelle(c1);
    auto* s2 = static_cast<TSessionEssai*>(Nouvelle(c2));
    notificateur->Exclusif = true;
    Gestionnaire->SurPassageEnModeExclusif();
    EXPECT_EQ(Gestionnaire->GetEtatModeExclusif(), emeh_ModeExclusif);
    EXPECT_TRUE(s1->EstModeExclusif());
    notificateur->Recharge = true;
    Gestionnaire->SurDebutRechargementBaseEnModeExclusif();
    EXPECT_EQ(Gestionnaire->GetEtatModeExclusif(), emeh_BaseARechargerApresModeExclusif);

    // The reload after the exclusive mode keeps the sessions and re-binds them; one that refuses
    // the change ends.
    s2->RefuserChangement = true;
    Gestionnaire->SetBase(nullptr);
    EXPECT_TRUE(Gestionnaire->EstActif());
    EXPECT_EQ(Gestionnaire->NombreSessions(), 1u);
    EXPECT_EQ(s1->Aiguilleur(), nullptr);
    notificateur->Exclusif = notificateur->Recharge = false;
    Gestionnaire->SetBase(base(b3));
    EXPECT_EQ(Gestionnaire->NombreSessions(), 1u);
    EXPECT_EQ(Gestionnaire->AiguilleursCrees, 2);
    EXPECT_EQ(s1->Aiguilleur(), Gestionnaire->GetAiguilleur());
    EXPECT_EQ(s1->GetEtatModeExclusif(), emeh_Normal);
    EXPECT_EQ(Gestionnaire->GetEtatModeExclusif(), emeh_Normal);

    // A base that goes outside an exclusive mode stops the map.
    Gestionnaire->SetBase(nullptr);
    EXPECT_FALSE(Gestionnaire->EstActif());
    EXPECT_EQ(Gestionnaire->NombreSessions(), 0u);
}

TEST_F(SessionsHttp, SaisiesSansReponseEtMajProgrammee) {
    for (int i = 0; i < 1005; ++i)
        Gestionnaire->SurReponseDialogueServeur(false);
    EXPECT_EQ(Gestionnaire->NombreSaisiesSansReponse(), 1000);
    Gestionnaire->SurReponseDialogueServeur(true);
    EXPECT_EQ(Gestionnaire->NombreSaisiesSansReponse(), 0);

    EXPECT_FALSE(Gestionnaire->EstMajProgrammee(false));
    int64_t annonce = -1;
    Gestionnaire->SuivreMajProgrammees({}, [&](int64_t d) { annonce = d; });
    Gestionnaire->SuiviMajProgrammee()->SurMajProgrammee("Halvane", {1, 2}, 60, true);
    EXPECT_TRUE(Gestionnaire->EstMajProgrammee(true));
    EXPECT_GT(annonce, 0);
}

TEST_F(SessionsHttp, TeleversementParTranches) {
    TClientEssai c;
    auto* s = static_cast<TSessionEssai*>(Nouvelle(c));
    Demarrer(c);
    auto tranche = [&](int64_t ADebut, int64_t AFin, int32_t AOrdre, TypeEtatUpload& AEtat) {
        TypeInfosUploadFile infos;
        infos.IdFichier = "f1";
        infos.StartFlux = ADebut;
        infos.EndFlux = AFin;
        infos.LengthFlux = 9;
        for (int64_t i = ADebut; i <= AFin; ++i)
            infos.Contenu.push_back(static_cast<uint8_t>('a' + i));
        auto e = Echange("");
        const std::string r = Gestionnaire->UploadFichierParTranche(
            *e, c.Session, ChiffrerTexteEchange(std::to_string(AOrdre), c.Cle, c.Vecteur, false), infos, AEtat);
        EXPECT_EQ(e->GetSuiviConnexion().NomAppel, "UploadFichierParTranche[f1]");
        Suivi = e->GetSuiviConnexion();
        return r;
    };
    // Three slices: the order number is checked on the first one only.
    TypeEtatUpload etat{};
    EXPECT_EQ(tranche(0, 2, 3, etat), R"({"etat":3})");
    EXPECT_EQ(etat, TEU_EnCours);
    EXPECT_EQ(tranche(3, 5, 99, etat), R"({"etat":3})");
    const std::string fin = tranche(6, 8, 99, etat);
    EXPECT_EQ(etat, TEU_Reussi);
    EXPECT_EQ(std::string(s->Recu.begin(), s->Recu.end()), "abcdefghi");
    // The last slice advances the numbers by 2 and gives the next one to the client.
    EXPECT_EQ(s->Securite()->NumeroOrdreDansCommunication(), 4);
    auto o = LireObjetJsonEchange(fin, 4);
    ASSERT_TRUE(o);
    EXPECT_EQ(s->Securite()->DechiffrerAES(TexteMembre(*o, "numeroOrdre")), "4");
    c.Ordre = 4;
    int32_t ordre = 0;
    Appeler(c, "Lire", R"({"data":{}})", &ordre);
    EXPECT_EQ(ordre, 6);

    // A refused file answers code 19; a first slice out of order ends the session (code 8).
    s->RefuserUpload = true;
    const std::string refus = tranche(0, 8, 7, etat);
    EXPECT_EQ(etat, TEU_Erreur);
    EXPECT_EQ(Suivi.Erreur, "HttpErreurRequete_PieceJointeRefuse");
    EXPECT_EQ(refus.substr(refus.find("\"etat\"")), R"("etat":2})") << refus;
    EXPECT_EQ(s->Securite()->NumeroOrdreDansCommunication(), 8);
    const std::string horsOrdre = tranche(0, 2, 42, etat);
    EXPECT_EQ(CodeErreur(horsOrdre), HttpErreurRequete_PageExpiree_1);
    EXPECT_EQ(Gestionnaire->NombreSessions(), 0u);
    EXPECT_EQ(CodeErreur(tranche(0, 2, 1, etat)), HttpErreurRequete_PageExpiree_1) << "no session any more";
}

TEST_F(SessionsHttp, PollingAnnuleSansNotificationsEtDureeMax) {
    TClientEssai c;
    auto* s = static_cast<TSessionEssai*>(Nouvelle(c));
    Demarrer(c);
    s->SignalementDu = false;
    auto poll = [&](int32_t AOrdre) {
        TJSONObject o;
        o.AjouterEntier("session", c.Session)
            .AjouterChaine("no", ChiffrerTexteEchange(std::to_string(AOrdre), "", c.Vecteur, false))
            .AjouterChaine("id", "polling")
            .AjouterChaine("dataSec", c.ChiffrerDonnees("{}", "", c.Vecteur));
        return Echange(o.ToJSON());
    };
    // A poll that ends still waiting (cancelled by the next one) is answered with an empty
    // signature; the sequence still advances.
    auto premier = poll(-1);
    EXPECT_EQ(Gestionnaire->AppelPolling(*premier), "");
    auto second = poll(-1);
    EXPECT_EQ(Gestionnaire->AppelPolling(*second), "");
    EXPECT_TRUE(premier->GetTraitementEnCours()->EstAnnulee());
    EXPECT_TRUE(Performance->Contient(R"("annulationPolling":true)"));
    premier->GetTraitementEnCours()->Activer();
    ASSERT_TRUE(premier->GetTraitementEnCours()->EstTermine());
    int32_t ordre = 0;
    std::string racine;
    ASSERT_TRUE(c.LireReponse(Gestionnaire->AppelPolling(*premier), "", ordre, racine));
    EXPECT_EQ(ordre, -1);
    EXPECT_EQ(racine, R"({"nom":"polling","data":{}})");
    EXPECT_EQ(s->Securite()->NumeroOrdrePolling(), -2);

    // A poll ahead of the sequence (a positive number) resets it and is answered 400.
    auto avance = poll(5);
    EXPECT_EQ(Gestionnaire->AppelPolling(*avance), "");
    EXPECT_EQ(avance->GetStatut(), 400);
    EXPECT_EQ(s->Securite()->NumeroOrdrePolling(), 5);

    EXPECT_EQ(Gestionnaire->GetDureeMaxRequete(), "");
    TClientEssai d, e;
    static_cast<TSessionEssai*>(Nouvelle(d))->DureeMax = 40;
    s->DureeMax = 70;
    static_cast<TSessionEssai*>(Nouvelle(e))->DureeMax = 70;
    EXPECT_EQ(Gestionnaire->GetDureeMaxRequete(), "70 ms");
}

TEST_F(SessionsHttp, RechargementDeLaBaseDeLaSession) {
    int b1 = 0, b2 = 0;
    auto base = [](int& A) { return reinterpret_cast<TBaseXi*>(&A); };
    TClientEssai c;
    auto* s = static_cast<TSessionEssai*>(Nouvelle(c));
    EXPECT_TRUE(s->SetBase(base(b1))) << "not authenticated: nothing to find again";
    s->SetNumeroUtilisateur(7);
    s->AuthentifierSession();
    EXPECT_EQ(s->IdentUtilisateur(), 1007u);
    s->ObjetsParClasse().EnregistrerObjet(new TJetonBEEHttp(1, "a@b"), true);

    // After a reload the user's article is renumbered; its Ident finds it.
    s->Articles = {{12, 1007}};
    EXPECT_FALSE(s->UtilisateurConnecteSupprime());
    EXPECT_TRUE(s->SetBase(base(b2)));
    EXPECT_EQ(s->NumeroUtilisateur(), 12u);
    EXPECT_EQ(s->ObjetsParClasse().Get_<TJetonBEEHttp>(true), nullptr);
    // Gone from the new base: the session cannot stay.
    s->Articles.clear();
    EXPECT_TRUE(s->UtilisateurConnecteSupprime());
    EXPECT_FALSE(s->SetBase(base(b1)));
    EXPECT_FALSE(s->SetBase(nullptr) && s->RafraichirUtilisateur());
}

TEST_F(SessionsHttp, ContexteDeLaSessionPendantUneRequete) {
    TClientEssai c;
    auto* s = static_cast<TSessionEssai*>(Nouvelle(c));
    Demarrer(c);
    Appeler(c, "Authentification", R"({"data":{}})");
    c.Cle = s->Securite()->CleAES();
    const TypeIdLangue avant[] = {0x0409};
    DefinirLanguesPrefereesThread(avant);
    auto autre = Creer<TChiffreurNumeroArticle_>();
    s->ChiffreurSerialisation = autre;
    std::vector<TypeIdLangue> pendant;
    IChiffreurNumeroArticle* chiffreurPendant = nullptr;
    int entreesPendant = 0;
    Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Observer", [&](TParametresHttpRequeteCP&) {
        pendant = LanguesPrefereesThread();
        chiffreurPendant = s->ChiffreurSerialisation.Get();
        entreesPendant = s->EntreesUtilisateur;
    }));
    Appeler(c, "Observer", R"({"data":{}})");
    EXPECT_EQ(pendant, std::vector<TypeIdLangue>{1036});
    EXPECT_EQ(chiffreurPendant, s->ChiffreurNumeroArticle().Get());
    EXPECT_EQ(entreesPendant, 1);
    // Left in reverse, also when the request raises.
    EXPECT_EQ(LanguesPrefereesThread(), std::vector<TypeIdLangue>{0x0409});
    EXPECT_EQ(s->ChiffreurSerialisation.Get(), autre.Get());
    EXPECT_EQ(s->EntreesUtilisateur, 0);
    Appeler(c, "Panne", R"({"data":{}})");
    EXPECT_EQ(LanguesPrefereesThread(), std::vector<TypeIdLangue>{0x0409});
    DefinirLanguesPrefereesThread({});
}

// The session reads its security object without the per-class dictionary while that object
// lives; once it is freed the session does not hand out the freed one.
TEST(SessionSecurite, ObjetDeSecuriteSuiviParLaSession) {
    TParametresSessionsHttp parametres;
    TDictionnaireExtensions extensions;
    TRequeteEssai r;
    TPtrEchangeConnexion e = r.Creer();
    auto* s = CreerObjet<TSessionEssai>(uint32_t{12}, uint8_t{1}, emeh_Normal, uint16_t{0},
                                        TRef<IListeJournauxHttp>(), &extensions, parametres);
    EXPECT_EQ(s->Securite(), nullptr);
    auto* premiere = new TSecuriteSessionHttp(*s, *e, "", {});
    s->ObjetsParClasse().EnregistrerObjet(premiere, true);
    EXPECT_EQ(s->Securite(), premiere);
    s->ObjetsParClasse().DeEnregistrerObjet<TSecuriteSessionHttp>(true);
    EXPECT_EQ(s->Securite(), nullptr);
    auto* seconde = new TSecuriteSessionHttp(*s, *e, "", {});
    s->ObjetsParClasse().EnregistrerObjet(seconde, true);
    EXPECT_EQ(s->Securite(), seconde);
    s->Liberer();
}
