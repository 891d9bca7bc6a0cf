// A real browser speaks the exchange with a session map on loopback: headless Chromium loads a
// page whose script (tests/navigateur/echange.js, our own MD5, WebCrypto AES-CBC and raw deflate)
// agrees on the IV and the key, calls requests, holds a long poll until a notification comes,
// uploads a file in three slices, opens a one-time URL until it answers 404, and posts what it
// saw back to the server.
#include "web-server/sessions/tests/BouclageSessionsEssai.h"

#include "platform/crypto/Certificats.h"

#include <csignal>
#include <future>
#include <regex>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

constexpr const char* CMotDePasse = "mot de passe é";

// Sessions of plain HTTP whose IV travels under the key pair of the test.
class TGestionnaireNavigateurEssai : public TGestionnaireUploadEssai {
public:
    using TGestionnaireUploadEssai::TGestionnaireUploadEssai;
    TRef<IDechiffreurCleSessionsHttp> Cle;

protected:
    TSessionHttp* CreerSessionHttp(TEchangeConnexionHttp& AEchange, uint32_t ANumero, uint8_t) override {
        auto* s = CreerObjet<TSessionBouclageEssai>(ANumero, uint8_t{1}, emeh_Normal, uint16_t{0}, ListeJournaux(),
                                                    ExtensionsServeur(), Parametres());
        s->Quota = Quota;
        s->ObjetsParClasse().EnregistrerObjet(new TSecuriteSessionHttp(*s, AEchange, "", Cle), true);
        return s;
    }
};

class TTraitementEssai : public TTraitementRequeteHttp {
public:
    explicit TTraitementEssai(std::function<void(TEchangeConnexionHttp&)> AAction) : FAction(std::move(AAction)) {}

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override { FAction(AEchange); }

private:
    std::function<void(TEchangeConnexionHttp&)> FAction;
};

std::string LireFichier(const std::string& AChemin) {
    std::ifstream f(AChemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void AjouterTexte(TObjetJson& AObjet, const char* ANom, std::string AValeur) {
    AObjet.Ajouter(ANom, std::make_unique<TChaineJson>(std::move(AValeur)));
}

class NavigateurEchange : public ::testing::Test {
protected:
    void SetUp() override {
        TResultatCrypto res;
        std::unique_ptr<TCertificatX509> certificat(GenererCertificatChiffrement("sessions", 3600, res));
        ASSERT_TRUE(res.Reussi());
        const std::vector<uint8_t> der = certificat->Der();

        plateforme::TParametresServiceHttp p;
        p.AdresseEcoute = "127.0.0.1";
        plateforme::DefinirParametresHttp(&p);
        Parametres.Horloge = Horloge.Horloge();
        Journaux = Creer<TListeJournauxHttp>(nullptr, "Essai");
        Connexions = Creer<TJournalEssai>("Connexions");
        Journaux->Ajouter(Connexions);
        Aiguilleur = CreerObjet<TAiguilleurRequetesAjax>();
        AjouterRequetes();
        Gestionnaire = std::make_unique<TGestionnaireNavigateurEssai>(Parametres, Journaux, &Extensions);
        Gestionnaire->Cle = Creer<TDechiffreurCleSessionsHttp>(std::move(certificat));
        Gestionnaire->SetAiguilleur(Aiguilleur);
        Gestionnaire->Activer();

        Attente = Creer<TAttenteServices>();
        Routes = Creer<TAiguilleurHttp>();
        EnregistrerRoutesBouclage(*Routes, *Gestionnaire);
        AjouterRoutesPage();
        Serveur = Creer<TServeurConnexionHttp>("http://+:0/app/", Routes, nullptr, nullptr, nullptr, nullptr,
                                               TServeurConnexionHttp::VerbesParDefaut(), Attente);
        Serveur->SetRacine("/app");
        Serveur->Activer(true);
        ASSERT_TRUE(Serveur->GetActif());
        Dossier = ::testing::TempDir() + "/navigateur-echange-" + std::to_string(Serveur->GetPortEcoute());
        std::filesystem::create_directories(Dossier);

        // The public half of the key, as the web client holds it.
        std::ofstream(Dossier + "/cle.der", std::ios::binary)
            .write(reinterpret_cast<const char*>(der.data()), static_cast<std::streamsize>(der.size()));
        const std::string texte = ExecuterCommande("openssl x509 -inform DER -noout -text -in " + Dossier + "/cle.der");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(texte, m, std::regex(R"(Exponent: (\d+))"))) << texte;
        Exposant = m[1];
        Modulo = ExecuterCommande("openssl x509 -inform DER -noout -modulus -in " + Dossier + "/cle.der");
        ASSERT_EQ(Modulo.rfind("Modulus=", 0), 0u) << Modulo;
        Modulo = Modulo.substr(8, Modulo.find_first_of("\r\n") - 8);
    }
    void TearDown() override {
        if (Serveur)
            Serveur->Detruire();
        Serveur = nullptr;
        Gestionnaire.reset();
        if (Aiguilleur)
            Aiguilleur->Liberer();
        plateforme::DefinirParametresHttp(nullptr);
        if (!Dossier.empty())
            std::filesystem::remove_all(Dossier);
    }

    TSessionBouclageEssai& SessionDe(TParametresHttpRequeteCP& AParametres) {
        return static_cast<TSessionBouclageEssai&>(*AParametres.Session());
    }

    void AjouterRequetes() {
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("FonctionParametres", [this](TParametresHttpRequeteCP& p) {
            TexteRecu = p.JSONParametres() ? TexteMembre(*p.JSONParametres(), "texte") : "";
            AjouterTexte(p.JSONReponse(), "echo", TexteRecu);
        }));
        // The session key goes back under the password and the session IV, as decimals.
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Authentification", [this](TParametresHttpRequeteCP& p) {
            TSessionBouclageEssai& s = SessionDe(p);
            s.SetNumeroUtilisateur(5);
            s.AuthentifierSession();
            std::string decimales;
            for (const char c : s.Securite()->CleAES())
                decimales += (decimales.empty() ? "" : ",") + std::to_string(static_cast<uint8_t>(c));
            AjouterTexte(p.JSONReponse(), "cle",
                         ChiffrerTexteEchange(decimales, CMotDePasse, s.Securite()->VecteurInitialisationAES(), false));
        }));
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Document", [this](TParametresHttpRequeteCP& p) {
            std::string url;
            const std::string contenu = "contenu du relevé ✓";
            TJetonStreamUrlUnique::DeSession(SessionDe(p)).CreerJeton(
                std::vector<uint8_t>(contenu.begin(), contenu.end()), TexteMembre(*p.JSONParametres(), "nom"),
                "text/plain", "utf-8", false, url);
            AjouterTexte(p.JSONReponse(), "url", url);
            AjouterTexte(p.JSONReponse(), "echo", TexteMembre(*p.JSONParametres(), "nom"));
        }));
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Verifier", [this](TParametresHttpRequeteCP& p) {
            bool annule = false;
            TRef<TDictionnaireFlux> pjs =
                TCacheSessionUploadFichier::DeSession(SessionDe(p), nullptr).GetPieceJointe(1 << 20, true, annule);
            if (pjs && pjs->GetValeur("pj1")) {
                Recu = *pjs->GetValeur("pj1");
                AjouterTexte(p.JSONReponse(), "fichier", OctetsVersHexa(std::span<const uint8_t>(Recu)));
            }
        }));
    }

    void AjouterRoutesPage() {
        Routes->AjouterLien(GRH_Get, "/echange.html", Creer<TTraitementEssai>([this](TEchangeConnexionHttp& e) {
            TSessionHttp* s = Gestionnaire->CreerSession(e, 3);
            if (!s)
                return;
            Session = static_cast<TSessionBouclageEssai*>(s);
            TJSONObject o;
            o.AjouterEntier("session", s->GetNumero())
                .AjouterEntier("espace", 3)
                .AjouterChaine("modulo", Modulo)
                .AjouterEntier("exposant", std::stoll(Exposant))
                .AjouterChaine("motDePasse", CMotDePasse);
            e.SetTypeMime("text/html");
            e.SetTexteReponse("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Echange</title></head><body>"
                              "<pre id=\"rapport\"></pre><script>window.PARAMETRES = " +
                              o.ToJSON() + ";</script><script src=\"echange.js\"></script></body></html>");
        }));
        Routes->AjouterLien(GRH_Get, "/echange.js", Creer<TTraitementEssai>([](TEchangeConnexionHttp& e) {
            e.SetTypeMime("text/javascript");
            e.SetTexteReponse(LireFichier(QV_DOSSIER_ESSAIS_SESSIONS "/navigateur/echange.js"));
        }));
        Routes->AjouterLien(GRH_Post, "/rapport", Creer<TTraitementEssai>([this](TEchangeConnexionHttp& e) {
            Rapport = e.GetCorpsRequeteTexte();
            e.SetTexteReponse("{}");
        }));
    }

    THorlogeEssai Horloge;
    TParametresSessionsHttp Parametres;
    TRef<TListeJournauxHttp> Journaux;
    TRef<TJournalEssai> Connexions;
    TDictionnaireExtensions Extensions;
    TAiguilleurRequetesAjax* Aiguilleur = nullptr;
    std::unique_ptr<TGestionnaireNavigateurEssai> Gestionnaire;
    TRef<TAttenteServices> Attente;
    TRef<TAiguilleurHttp> Routes;
    TRef<TServeurConnexionHttp> Serveur;
    std::string Dossier, Modulo, Exposant;
    TSessionBouclageEssai* Session = nullptr;
    std::string TexteRecu, Rapport;
    std::vector<uint8_t> Recu;
};

const TObjetJson* Objet(const TObjetJson& AObjet, std::initializer_list<const char*> AChemin) {
    const TObjetJson* o = &AObjet;
    for (const char* nom : AChemin)
        if (!(o = o ? ObjetMembre(*o, nom) : nullptr))
            return nullptr;
    return o;
}

} // namespace

TEST_F(NavigateurEchange, ChromiumParleLEchange) {
    if (ExecuterCommande("command -v chromium").empty())
        GTEST_SKIP() << "chromium absent";
    const std::string url = "http://127.0.0.1:" + std::to_string(Serveur->GetPortEcoute()) + "/app/echange.html";
    // Nothing leaves the machine: every other host goes to a closed port of loopback. The browser
    // runs until the test has the report and ends it.
    const std::string pid = Dossier + "/chromium.pid";
    const std::string commande =
        "timeout 150 chromium --headless --no-sandbox --disable-gpu --disable-dev-shm-usage --user-data-dir=" +
        Dossier +
        "/profil --no-first-run --disable-background-networking --disable-component-update --disable-sync "
        "--disable-extensions --no-pings --proxy-server=127.0.0.1:9 "
        "--host-resolver-rules='MAP * ~NOTFOUND, EXCLUDE 127.0.0.1' '" +
        url + "' >" + Dossier + "/chromium.log 2>&1 & echo $! >" + pid + "; { wait $!; } 2>/dev/null; echo fin";
    auto navigateur = std::async(std::launch::async, [&] { return ExecuterCommande(commande); });
    const auto termine = [&] { return navigateur.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };

    // Once the parked poll has looked at the session, the server announces an update 30 s away.
    bool annonce = false;
    TRef<TConditionPret> fini = Creer<TConditionPret>([&] {
        if (!annonce && Session && Session->VerificationsSignalement > 0) {
            annonce = true;
            AnnoncerMAJServeurDans30s(*Session, Parametres.Horloge);
        }
        return !Rapport.empty() || termine();
    });
    Attente->Attendre(fini.Get(), 160);
    // The session is seen in the report of the connections in progress while it lives.
    const std::string xml = Gestionnaire->GetXmlConnexionsEnCours();
    if (!termine())
        ::kill(static_cast<pid_t>(std::stol(LireFichier(pid))), SIGTERM);
    TRef<TConditionPret> arret = Creer<TConditionPret>(termine);
    Attente->Attendre(arret.Get(), 60);
    ASSERT_TRUE(termine());
    navigateur.get();
    ASSERT_NE(Session, nullptr) << LireFichier(Dossier + "/chromium.log");
    const uint32_t numero = Session->GetNumero();
    ASSERT_FALSE(Rapport.empty()) << LireFichier(Dossier + "/chromium.log");

    auto rapport = LireObjetJsonEchange(Rapport, 16);
    ASSERT_TRUE(rapport) << Rapport;
    EXPECT_EQ(TexteMembre(*rapport, "erreur"), "") << Rapport;
    EXPECT_EQ(TexteMembre(*rapport, "md5Vide"), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(TexteMembre(*rapport, "md5Abc"), "900150983CD24FB0D6963F7D28E17F72");
    // The IV came through RSA, the key through the password: both sides hold the same.
    const auto hexa = [](const std::string& AOctets) {
        return OctetsVersHexa(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(AOctets.data()), AOctets.size()));
    };
    EXPECT_EQ(TexteMembre(*rapport, "iv"), hexa(Session->Securite()->VecteurInitialisationAES()));
    EXPECT_EQ(TexteMembre(*rapport, "cle"), hexa(Session->Securite()->CleAES()));
    EXPECT_EQ(TexteRecu, "début ✓");
    EXPECT_EQ(TexteMembre(*rapport, "echoParametres"), "début ✓");
    EXPECT_EQ(TexteMembre(*rapport, "echoDocument"), "relevé.txt");
    // The long poll was answered by the notification.
    const TObjetJson* maj = Objet(*rapport, {"polling", "notifications"});
    ASSERT_NE(maj, nullptr) << Rapport;
    EXPECT_TRUE(maj->Trouver("dureeMAJServeur")) << Rapport;
    EXPECT_TRUE(annonce);
    // Three slices: two partial answers then the end, and the page's order numbers go on.
    EXPECT_NE(Rapport.find(R"("tranches":[{"statut":206,"etat":3},{"statut":206,"etat":3},{"statut":200,)"),
              std::string::npos)
        << Rapport;
    EXPECT_NE(Rapport.find(R"("ordreApresUpload":8)"), std::string::npos) << Rapport;
    EXPECT_NE(Rapport.find(R"("fichierRecu":true)"), std::string::npos) << Rapport;
    ASSERT_EQ(Recu.size(), 2500u);
    for (size_t i = 0; i < Recu.size(); ++i)
        ASSERT_EQ(Recu[i], static_cast<uint8_t>(i * 7 + 3)) << i;
    // The one-time URL: the document twice, then 404.
    EXPECT_NE(Rapport.find(R"("urlUnique":[{"statut":200,"corps":"contenu du relevé ✓"},)"
                           R"({"statut":200,"corps":"contenu du relevé ✓"},{"statut":404,"corps":""}])"),
              std::string::npos)
        << Rapport;

    EXPECT_NE(xml.find("S=\"" + std::to_string(numero) + "\""), std::string::npos) << xml;
    // Its end writes the session's line to the connections journal.
    ASSERT_TRUE(Gestionnaire->DetruireSession(numero));
    ASSERT_EQ(Connexions->Lignes.size(), 1u);
    const std::string& ligne = Connexions->Lignes[0];
    EXPECT_NE(ligne.find("S=\"" + std::to_string(numero) + "\""), std::string::npos) << ligne;
    EXPECT_NE(ligne.find("IP=\"127.0.0.1"), std::string::npos) << ligne;
    // Seven answers: three requests, three slices, one request; the poll does not count.
    EXPECT_NE(ligne.find("O=\"7\""), std::string::npos) << ligne;
    EXPECT_NE(ligne.find("UA=\"Chrome, "), std::string::npos) << ligne;
}
