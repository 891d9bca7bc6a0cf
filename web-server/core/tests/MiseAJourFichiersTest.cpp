// Scheduled updates of downloaded files against an HTTPS server on loopback whose self-signed
// certificate, made here, the client session trusts explicitly.
#include "web-server/core/MiseAJourFichiers.h"

#include "CommunProduits/security/tests/ServeursHttpEssai.h"
#include "web-server/core/tests/CurlEssai.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <csignal>
#include <set>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace qv;
using namespace qv::essai;

namespace {

const std::shared_ptr<plateforme::TCertificatX509>& CertificatAutoSigne() {
    static const std::shared_ptr<plateforme::TCertificatX509> c = CreerCertificatEssai(
        {"127.0.0.1",
         11,
         {{NID_basic_constraints, "critical,CA:TRUE"},
          {NID_key_usage, "critical,digitalSignature,keyEncipherment,keyCertSign"},
          {NID_subject_alt_name, "IP:127.0.0.1"}}},
        nullptr);
    return c;
}

// Answers the bodies it is given by path; "/coupe" announces more than it sends and closes.
class TServeurFichiers final : public TServeurEssai {
public:
    TServeurFichiers() {
        FContexte = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(FContexte, CertificatAutoSigne()->Natif());
        SSL_CTX_use_PrivateKey(FContexte, CertificatAutoSigne()->ClePrivee());
        Demarrer();
    }
    ~TServeurFichiers() override {
        Arreter();
        SSL_CTX_free(FContexte);
    }
    void Definir(const std::string& AChemin, std::string ACorps) {
        std::lock_guard v(FVerrou);
        FCorps[AChemin] = std::move(ACorps);
    }
    std::string Url(const std::string& AChemin) const { return "https://127.0.0.1:" + std::to_string(Port()) + AChemin; }
    std::atomic<int> Requetes{0};

private:
    void Servir(int AConnexion) override {
        ServirTls(FContexte, AConnexion, FArret, [this](const std::string& entete, const std::string&) {
            ++Requetes;
            const std::string chemin = CheminRequete(entete);
            std::lock_guard v(FVerrou);
            const auto it = FCorps.find(chemin);
            if (chemin == "/coupe")
                return std::string("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\npartiel");
            if (it == FCorps.end())
                return std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) + "\r\n\r\n" + it->second;
        });
    }

    SSL_CTX* FContexte;
    std::map<std::string, std::string> FCorps;
};

class TAbonne : public TImplemente<TObjetInterfacable, INotifMiseAJourFichier> {
public:
    void SurReponse(const TGuid& AId, bool AModifie) override {
        Evenements.push_back(AId.ToString() + (AModifie ? " modifié" : " inchangé"));
    }
    void SurErreur(const TGuid& AId, const std::string& AErreur) override {
        Evenements.push_back(AId.ToString() + " erreur");
        Erreurs.push_back(AErreur);
    }
    std::vector<std::string> Evenements;
    std::vector<std::string> Erreurs;
};

class TJournal : public TImplemente<TObjetInterfacable, IJournalHistorique> {
public:
    void Ajouter(const std::string& AOrigine, const std::string& ATexte) override { Lignes.push_back(AOrigine + " " + ATexte); }
    std::vector<std::string> Lignes;
};

TDateTime GMaintenant = 46000.5;
TDateTime MaintenantEssai() { return GMaintenant; }

const TGuid CId = TGuid::Parse("{6B1F4C2A-0D3E-4A5B-8C7D-9E0F1A2B3C4D}");

class MiseAJourFichiers : public ::testing::Test {
protected:
    void SetUp() override {
        // The test server writes to clients that may have hung up (a refused certificate).
        signal(SIGPIPE, SIG_IGN);
        Dossier = (Racine.Chemin / "enregistres").string();
        Livres = (Racine.Chemin / "livres").string();
        std::filesystem::create_directories(Dossier);
        std::filesystem::create_directories(Livres);
        Autorites = (Racine.Chemin / "autorite.pem").string();
        FILE* f = fopen(Autorites.c_str(), "w");
        PEM_write_X509(f, CertificatAutoSigne()->Natif());
        fclose(f);
        TypeInfoCreationSessionClientsHttp c;
        c.UserAgent = "Vantrel essais";
        c.InfoProxy.GenreConfig = CAccesSansProxy;
        Session = std::make_unique<TSessionClientsHttp>(c);
        Session->DefinirFichierAutorites(Autorites);
        Attente = Creer<TAttenteServices>();
        Gestionnaire = Creer<TGestionnaireMiseAJourFichiers>(*Session, TRef<IJournalHistorique>(Journal.Get()), MaintenantEssai);
        Gestionnaire->Abonner(TRef<INotifMiseAJourFichier>(Abonne.Get()));
    }
    void TearDown() override {
        Gestionnaire = nullptr;
        Session.reset();
    }
    // Plays the main loop until the subscriber has heard ANombre events (30 s at most).
    void AttendreEvenements(size_t ANombre) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        TRef<TConditionPret> pret = Creer<TConditionPret>(
            [&] { return Abonne->Evenements.size() >= ANombre || std::chrono::steady_clock::now() > limite; });
        Attente->Attendre(pret.Get(), 20);
        ASSERT_GE(Abonne->Evenements.size(), ANombre);
    }
    static std::string Lire(const std::string& AChemin) {
        std::ifstream f(AChemin, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static void Ecrire(const std::string& AChemin, const std::string& AContenu, int ADecalageSecondes) {
        std::ofstream(AChemin, std::ios::binary) << AContenu;
        const time_t t = time(nullptr) + ADecalageSecondes;
        utimbuf u{t, t};
        utime(AChemin.c_str(), &u);
    }
    std::vector<std::string> FichiersDuDossier() const {
        std::vector<std::string> r;
        for (const auto& e : std::filesystem::directory_iterator(Dossier))
            r.push_back(e.path().filename().string());
        std::sort(r.begin(), r.end());
        return r;
    }
    std::string Enregistre() const { return Dossier + "/donnees.json"; }
    std::string Evenement(const char* ASuite) const { return CId.ToString() + ASuite; }

    TDossierEssai Racine;
    std::string Dossier, Livres, Autorites;
    TServeurFichiers Serveur;
    std::unique_ptr<TSessionClientsHttp> Session;
    TRef<TAttenteServices> Attente;
    TRef<TAbonne> Abonne = Creer<TAbonne>();
    TRef<TJournal> Journal = Creer<TJournal>();
    TRef<TGestionnaireMiseAJourFichiers> Gestionnaire;
};

} // namespace

TEST_F(MiseAJourFichiers, PremierTelechargementPuisContenuIdentiquePuisNouveau) {
    Serveur.Definir("/v/donnees.json", "{\"version\":1}");
    // No copy yet: the declaration asks for one at once.
    Gestionnaire->AjouterFichier(CId, "donnees.json", Dossier, "", {Serveur.Url("/v/donnees.json")}, false, true);
    AttendreEvenements(1);
    EXPECT_EQ(Abonne->Evenements.back(), Evenement(" modifié"));
    EXPECT_EQ(Lire(Enregistre()), "{\"version\":1}");
    EXPECT_EQ(Gestionnaire->GetCheminAUtiliser(CId), Enregistre());
    // The temporary copy went in place: nothing else is left in the folder.
    EXPECT_EQ(FichiersDuDossier(), (std::vector<std::string>{"donnees.json"}));

    Gestionnaire->MettreAJour(CId);
    AttendreEvenements(2);
    EXPECT_EQ(Abonne->Evenements.back(), Evenement(" inchangé"));

    Serveur.Definir("/v/donnees.json", "{\"version\":2}");
    Gestionnaire->ExecuterPassage();
    AttendreEvenements(3);
    EXPECT_EQ(Abonne->Evenements.back(), Evenement(" modifié"));
    EXPECT_EQ(Lire(Enregistre()), "{\"version\":2}");
    EXPECT_EQ(FichiersDuDossier(), (std::vector<std::string>{"donnees.json"}));
    EXPECT_TRUE(Abonne->Erreurs.empty());
    EXPECT_TRUE(Journal->Lignes.empty());

    // A save folder that does not exist yet is made.
    const TGuid autre = TGuid::Parse("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    Gestionnaire->AjouterFichier(autre, "donnees.json", Dossier + "/nouveau/dossier", "",
                                  {Serveur.Url("/v/donnees.json")}, false, true);
    AttendreEvenements(4);
    EXPECT_EQ(Abonne->Evenements.back(), autre.ToString() + " modifié");
    EXPECT_EQ(Lire(Dossier + "/nouveau/dossier/donnees.json"), "{\"version\":2}");
}

TEST_F(MiseAJourFichiers, EchecLaisseLAncienneCopieIntacte) {
    struct Cas {
        std::string Url;
        bool AvecAutorite;
        std::string Erreur; // part of the error text
    };
    const Cas cas[] = {
        {Serveur.Url("/coupe"), true, ""},
        {Serveur.Url("/absent"), true, "Not Found"},
        // Plain HTTP is refused before any connection.
        {"http://127.0.0.1:" + std::to_string(Serveur.Port()) + "/v/donnees.json", true, "HTTPS"},
        // A certificate the session does not trust.
        {Serveur.Url("/v/donnees.json"), false, ""},
    };
    Serveur.Definir("/v/donnees.json", "nouveau");
    Ecrire(Enregistre(), "ancien", -60);
    size_t attendus = 0;
    for (const Cas& c : cas) {
        Session->DefinirFichierAutorites(c.AvecAutorite ? Autorites : (Racine.Chemin / "aucune.pem").string());
        if (!c.AvecAutorite)
            std::ofstream(Racine.Chemin / "aucune.pem") << "";
        // The download thread makes its session from these settings when it starts.
        Gestionnaire->Service().SetParametresSession(TypeParametresSessionTelechargement::De(*Session));
        Gestionnaire->Service().SetActif(false);
        Gestionnaire->Service().SetActif(true);
        const int requetes = Serveur.Requetes;
        Gestionnaire->SupprimerFichier(CId);
        Gestionnaire->AjouterFichier(CId, "donnees.json", Dossier, "", {c.Url}, false, true);
        // The saved copy exists: nothing is asked until told.
        EXPECT_EQ(Gestionnaire->GetCheminAUtiliser(CId), Enregistre());
        Gestionnaire->MettreAJour(CId);
        AttendreEvenements(++attendus);
        EXPECT_EQ(Abonne->Evenements.back(), Evenement(" erreur")) << c.Url;
        EXPECT_NE(Abonne->Erreurs.back().find(c.Erreur), std::string::npos) << Abonne->Erreurs.back();
        EXPECT_EQ(Lire(Enregistre()), "ancien") << c.Url;
        EXPECT_EQ(FichiersDuDossier(), (std::vector<std::string>{"donnees.json"})) << c.Url;
        ASSERT_FALSE(Journal->Lignes.empty());
        EXPECT_EQ(Journal->Lignes.back(), "HIST Erreur de téléchargement url : " + c.Url + " (" + Abonne->Erreurs.back() + ")");
        if (c.Url.rfind("http:", 0) == 0) {
            EXPECT_EQ(Serveur.Requetes, requetes);
        }
    }
    // Failures of a file declared without trace reach the subscribers only.
    Journal->Lignes.clear();
    Gestionnaire->SupprimerFichier(CId);
    Gestionnaire->AjouterFichier(CId, "donnees.json", Dossier, "", {Serveur.Url("/absent")}, false, false);
    Gestionnaire->MettreAJour(CId);
    AttendreEvenements(++attendus);
    EXPECT_EQ(Abonne->Evenements.back(), Evenement(" erreur"));
    EXPECT_TRUE(Journal->Lignes.empty());
}

TEST_F(MiseAJourFichiers, CopieLivreePlusRecenteGardeeJusquAUnContenuDifferent) {
    Ecrire(Livres + "/donnees.json", "livré", -10);
    Ecrire(Enregistre(), "ancien", -3600);
    Serveur.Definir("/v/donnees.json", "livré");
    Gestionnaire->AjouterFichier(CId, "donnees.json", Dossier, Livres, {Serveur.Url("/v/donnees.json")}, false, true);
    EXPECT_EQ(Gestionnaire->GetCheminAUtiliser(CId), Livres + "/donnees.json");
    Gestionnaire->MettreAJour(CId);
    AttendreEvenements(1);
    EXPECT_EQ(Abonne->Evenements.back(), Evenement(" inchangé"));
    EXPECT_EQ(Gestionnaire->GetCheminAUtiliser(CId), Livres + "/donnees.json");

    Serveur.Definir("/v/donnees.json", "téléchargé");
    Gestionnaire->MettreAJour(CId);
    AttendreEvenements(2);
    EXPECT_EQ(Abonne->Evenements.back(), Evenement(" modifié"));
    EXPECT_EQ(Gestionnaire->GetCheminAUtiliser(CId), Enregistre());
    EXPECT_EQ(Lire(Enregistre()), "téléchargé");
    // The delivered copy is left alone.
    EXPECT_EQ(Lire(Livres + "/donnees.json"), "livré");
}

TEST_F(MiseAJourFichiers, ChoixDeLaCopieAUtiliser) {
    struct Cas {
        int Livre;  // seconds from now, 0: no file
        int Enregistre;
        const char* Attendu; // "livre", "enregistre" or ""
    };
    const Cas cas[] = {{0, 0, ""}, {-10, 0, "livre"}, {0, -10, "enregistre"}, {-10, -100, "livre"},
                       {-100, -10, "enregistre"}, {-10, -10, "enregistre"}};
    for (const Cas& c : cas) {
        std::filesystem::remove(Livres + "/f.txt");
        std::filesystem::remove(Dossier + "/f.txt");
        if (c.Livre)
            Ecrire(Livres + "/f.txt", "l", c.Livre);
        if (c.Enregistre)
            Ecrire(Dossier + "/f.txt", "e", c.Enregistre);
        TInformationsFichierAMettreAJour i("f.txt", Dossier, Livres, {}, false, false);
        const std::string attendu =
            std::string(c.Attendu) == "livre" ? Livres + "/f.txt" : std::string(c.Attendu) == "enregistre" ? Dossier + "/f.txt" : "";
        EXPECT_EQ(i.FCheminAUtiliser, attendu) << c.Livre << " " << c.Enregistre;
    }
    EXPECT_THROW(
        {
            try {
                TInformationsFichierAMettreAJour("", Dossier, "", {}, false, false);
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), "Il faut fournir un nom de fichier à maintenir à jour");
                throw;
            }
        },
        Exception);
    try {
        TInformationsFichierAMettreAJour("f.txt", "", "", {}, false, false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Il faut fournir un emplacement où enregistrer le fichier f.txt");
    }
}

TEST_F(MiseAJourFichiers, PoolEnTourniquetDepuisUnDepartAleatoire) {
    TInformationsFichierAMettreAJour i("f.txt", Dossier, "", {"a", "b", "c"}, false, false);
    std::string suite;
    for (int k = 0; k < 4; ++k)
        suite += i.UrlTelechargement();
    EXPECT_TRUE(suite == "abca" || suite == "bcab" || suite == "cabc") << suite;
    i.ModifierPoolUrlTelechargement({});
    EXPECT_EQ(i.UrlTelechargement(), "");
    i.AjouterUrlTelechargement("d");
    EXPECT_EQ(i.UrlTelechargement(), "d");
    EXPECT_EQ(i.UrlTelechargement(), "d");
    // Over many pools every start comes up.
    std::set<std::string> departs;
    for (int k = 0; k < 200 && departs.size() < 3; ++k) {
        TInformationsFichierAMettreAJour j("f.txt", Dossier, "", {"a", "b", "c"}, false, false);
        departs.insert(j.UrlTelechargement());
    }
    EXPECT_EQ(departs.size(), 3u);
}

TEST_F(MiseAJourFichiers, DeclarationEnDoubleSansEffetEtRetrait) {
    Ecrire(Enregistre(), "x", -10);
    Gestionnaire->AjouterFichier(CId, "donnees.json", Dossier, "", {}, false, false);
    Gestionnaire->AjouterFichier(CId, "autre.json", Dossier, "", {}, true, false);
    EXPECT_EQ(Gestionnaire->GetCheminAUtiliser(CId), Enregistre());
    // Still the first declaration: not enciphered.
    EXPECT_THROW(Gestionnaire->GetContenuDechiffre(CId), Exception);
    EXPECT_TRUE(Gestionnaire->SupprimerFichier(CId));
    EXPECT_FALSE(Gestionnaire->SupprimerFichier(CId));
    EXPECT_EQ(Gestionnaire->GetCheminAUtiliser(CId), "");
    EXPECT_TRUE(Gestionnaire->GetContenuDechiffre(CId).empty());
}

TEST_F(MiseAJourFichiers, FichierChiffreStockeChiffreLuDechiffre) {
    const std::string clair = "{\"fond\":\"image\"}";
    const std::vector<uint8_t> chiffre = Gestionnaire->Chiffrer(std::vector<uint8_t>(clair.begin(), clair.end()));
    Serveur.Definir("/fond.bin", clair);
    Gestionnaire->AjouterFichier(CId, "fond.bin", Dossier, "", {Serveur.Url("/fond.bin")}, true, false);
    AttendreEvenements(1);
    EXPECT_EQ(Abonne->Evenements.back(), Evenement(" modifié"));
    EXPECT_EQ(Lire(Dossier + "/fond.bin"), std::string(chiffre.begin(), chiffre.end())) << "stored enciphered";
    const std::vector<uint8_t> lu = Gestionnaire->GetContenuDechiffre(CId);
    EXPECT_EQ(std::string(lu.begin(), lu.end()), clair);
    // The same body again: the enciphered copy is recognised as unchanged.
    Gestionnaire->MettreAJour(CId);
    AttendreEvenements(2);
    EXPECT_EQ(Abonne->Evenements.back(), Evenement(" inchangé"));
    EXPECT_EQ(FichiersDuDossier(), (std::vector<std::string>{"fond.bin"}));
}

TEST_F(MiseAJourFichiers, PassageQuotidienEntre1Et180MinutesApresLeDemarrage) {
    ITachePlanifiee* t = Gestionnaire->Tache();
    EXPECT_TRUE(t->GetActif());
    EXPECT_DOUBLE_EQ(t->GetPeriode(), 1.0);
    const double minutes = (t->GetDateDebut() - GMaintenant) * 1440;
    EXPECT_GE(minutes, 1 - 1e-6);
    EXPECT_LE(minutes, 180 + 1e-6);
    // An empty pool asks all the same, with an empty address.
    Ecrire(Enregistre(), "x", -10);
    Gestionnaire->AjouterFichier(CId, "donnees.json", Dossier, "", {}, false, true);
    Gestionnaire->ExecuterPassage();
    AttendreEvenements(1);
    EXPECT_EQ(Abonne->Erreurs.back(), SAdresseTelechargementVide);
    EXPECT_EQ(Journal->Lignes.back(), "HIST Erreur de téléchargement url :  (Aucune adresse de téléchargement)");
}

TEST_F(MiseAJourFichiers, CleDesFichiersEnReglage) {
    std::vector<uint8_t> cle, iv;
    LireCleFichiersMisAJour(cle, iv);
    ASSERT_EQ(cle.size(), 32u);
    ASSERT_EQ(iv.size(), 16u);
    const std::vector<uint8_t> autreCle(32, 7), autreIv(16, 9);
    DefinirCleFichiersMisAJour(autreCle, autreIv);
    std::vector<uint8_t> c2, i2;
    LireCleFichiersMisAJour(c2, i2);
    EXPECT_EQ(c2, autreCle);
    EXPECT_EQ(i2, autreIv);
    EXPECT_THROW(DefinirCleFichiersMisAJour(std::vector<uint8_t>(16), autreIv), Exception);
    DefinirCleFichiersMisAJour(cle, iv);
}
