// The servers with sessions and spaces over loopback with curl: the session map started and
// stopped with the server, the history, the journals and their caption blocks, the journal pages'
// companions, the URLs of the spaces' pages, and the request dumps of development.
#include "web-server/project/ServeursSessionsHttp.h"

#include "ClientEssai.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "ServeurPublicationEssai.h"
#include "platform/http/ServiceHttp.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/tests/CurlEssai.h"
#include "web-server/project/TraitementRequeteFichierHttp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

using namespace qv;
using namespace qv::essai;

namespace {

class TSessionsEssai : public TImplemente<TObjetInterfacable, IGestionnaireSessionsHttp> {
public:
    void Demarrer() override {
        if (SansBase)
            throw Exception(SBaseNonChargee);
        ++Demarrages;
    }
    void Arreter() override { ++Arrets; }
    std::string GetXmlConnexionsEnCours() override { return "<ConnexionsEnCours nb=\"3\"/>"; }
    bool SansBase = false;
    int Demarrages = 0;
    int Arrets = 0;
};

class TJournalAdminEssai : public TImplemente<TObjetInterfacable, IAdminJournalEvenement> {
public:
    void AjouterEvenement(const std::vector<std::string>& ACategories, int32_t AStatut,
                          const std::string& AMessage) override {
        Evenements.push_back({ACategories, AStatut, AMessage});
    }
    struct TEvenement {
        std::vector<std::string> Categories;
        int32_t Statut;
        std::string Message;
    };
    std::vector<TEvenement> Evenements;
};

// A subscriber of the server messages: text, title, HTML or not.
class TMessagesEssai : public TImplemente<TObjetInterfacable, INotificationMessagesServeur> {
public:
    TMessagesEssai() : TImplemente(true) {}
    void SurAjoutMessage(const std::string& ATexte, const std::string& ATitre, bool AFormatHTML) override {
        Messages.push_back(ATexte + "|" + ATitre + "|" + std::to_string(AFormatHTML));
    }
    std::vector<std::string> Messages;
};

class TFournisseursEssai : public TImplemente<TObjetInterfacable, IListeFournisseurLogStatistiques> {
public:
    int32_t Ajouter(const TRef<IFournisseurLogStatistiques>& AFournisseur) override {
        Noms.push_back(AFournisseur->NomDossier());
        return static_cast<int32_t>(Noms.size()) - 1;
    }
    int32_t Retirer(IFournisseurLogStatistiques*) override { return -1; }
    void Vider() override { Noms.clear(); }
    int32_t Nombre() override { return static_cast<int32_t>(Noms.size()); }
    TRef<IFournisseurLogStatistiques> Fournisseur(int32_t) override { return {}; }
    void TransfererLogJourPrecedentVers(const std::string&, int32_t) override {}
    std::vector<std::string> Noms;
};

class TPageEspace : public TTraitementRequeteHttp {
public:
    TPageEspace(TConteneurProjetsHttp& AConteneur, std::string AEspace)
        : FConteneur(AConteneur), FEspace(std::move(AEspace)) {}

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override {
        // The icon inline: a browser asks for "/favicon.ico" otherwise, which the page never names.
        AEchange.SetTexteReponse(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><link rel=\"icon\" href=\"data:,\">" +
            FConteneur.ConstruireHtmlCss(FEspace) + "</head><body>" +
            FConteneur.ConstruireHtmlJs(FEspace, true, "1036", "") + "</body></html>");
    }

private:
    TConteneurProjetsHttp& FConteneur;
    std::string FEspace;
};

struct TArguments {
    std::string Journaux;
    TRef<IPersistanceParametresApplicatif> Persistance;
    TRef<IParametresPublicationServeurHttp> Parametres;
    TRef<IBlackListServeurHttp> BlackList;
    TRef<IListeFournisseurLogStatistiques> Fournisseurs;
    TRef<IGestionnaireSessionsHttp> Sessions;
    TRef<IAdminJournalEvenement> JournalAdmin;
    TRef<INotifieurMessagesServeur> Notifieur;
    TRef<IListeJournauxHttp> Liste;
    bool SansConsultation;
    TRef<IAttente> Attente;
    std::string DossierRequetes;
};

// The application's spaces server in small: the test client's project, the page of its space 7
// at "espace1.html", space 2 with a treatment and no route, the client's files by default, and
// the request dumps.
class TServeurEspacesEssai : public TGestionServeurHttpEspaces {
public:
    explicit TServeurEspacesEssai(const TArguments& A)
        : TGestionServeurHttpEspaces(
              "Essai", A.Persistance, A.Journaux, {}, A.Parametres, A.BlackList, A.Fournisseurs,
              std::make_unique<TGestionnaireFichiersPubliesServeurHttp>(), A.Sessions, A.JournalAdmin,
              A.Notifieur, A.Liste, nullptr, A.SansConsultation, A.Attente),
          FDossierRequetes(A.DossierRequetes) {}
    TJournalHttpEvenementsStats* Evenements() {
        return dynamic_cast<TJournalHttpEvenementsStats*>(FListeJournaux->GetJournal("Evenements").Get());
    }

protected:
    // The test program has no languages file.
    TRef<IChangementLangueHttp> CreerChangementLangue() override {
        return Creer<TChangementLangueHttp>(std::set<TypeIdLangue>{1036});
    }
    void ChargerProjets() override {
        FConteneurProjets.AjouterProjet("Essai",
                                        std::make_unique<TProjetHttpProd>("Essai", true,
                                                                          TFichiersVirtuelsProjetHttp{},
                                                                          PaquetClientEssai()),
                                        true);
    }
    void AjouterAiguillages() override {
        FTraitementsEspaces[1] = Creer<TPageEspace>(FConteneurProjets, "Essai");
        FAiguilleur->AjouterLien(GRH_Get, "/espace1.html", FTraitementsEspaces[1]);
        FTraitementsEspaces[2] = Creer<TPageEspace>(FConteneurProjets, "Essai");
        FAiguilleur->SetTraitementParDefaut(GRH_Get,
                                            Creer<TTraitementRequeteFichierHttpPublie>(&FConteneurProjets));
        FAiguilleur->AjouterFiltre(std::make_unique<TFiltreRequeteFichierRequetes>(),
                                   Creer<TTraitementRequeteConsultationRequetes>(FDossierRequetes));
    }

private:
    std::string FDossierRequetes;
};

class ServeursEspaces : public TEssaiServeurBoucleLocale<TServeurEspacesEssai> {
protected:
    void SetUp() override {
        TEssaiServeurBoucleLocale::SetUp();
        OptionsInitiales = OptionsLibrairies;
        Persistance = Creer<TPersistanceEssai>();
        Parametres = Creer<TParametresPublicationEssai>();
        BlackList = Creer<TBlackListEssai>();
        BlackList->Journal = Creer<TJournalMemoire>("Blacklist");
        BlackList->Journal->Activer(0);
        Fournisseurs = Creer<TFournisseursEssai>();
        Sessions = Creer<TSessionsEssai>();
        JournalAdmin = Creer<TJournalAdminEssai>();
        Messages = Creer<TMessagesEssai>();
        Notifieur = Creer<TNotifieurMessagesServeur>();
        Notifieur->GetInvocateur()->Abonner(static_cast<INotificationMessagesServeur*>(Messages.Get()));
        Application = Creer<TJournalMemoire>("Application");
        std::filesystem::create_directories(Dossier.Chemin + "Travail/Requetes");
    }
    void TearDown() override {
        TEssaiServeurBoucleLocale::TearDown();
        OptionsLibrairies = OptionsInitiales;
    }
    void Construire(bool ASansConsultation = false) {
        Liste = Creer<TListeJournauxHttp>(Persistance, "Essai");
        Liste->Ajouter(Application);
        Serveur = Creer<TServeurEspacesEssai>(TArguments{
            Dossier.Chemin + "Journaux", Persistance, Parametres, BlackList, Fournisseurs, Sessions,
            JournalAdmin, TRef<INotifieurMessagesServeur>(Notifieur.Get()), Liste, ASansConsultation, Attente, Dossier.Chemin + "Travail/Requetes/"});
    }
    static std::string LireFichier(const std::string& AChemin) {
        std::ifstream f(AChemin, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }

    TypeOptionsLibrairies OptionsInitiales;
    TDossierTemporaire Dossier;
    TRef<TPersistanceEssai> Persistance;
    TRef<TParametresPublicationEssai> Parametres;
    TRef<TBlackListEssai> BlackList;
    TRef<TFournisseursEssai> Fournisseurs;
    TRef<TSessionsEssai> Sessions;
    TRef<TJournalAdminEssai> JournalAdmin;
    TRef<TMessagesEssai> Messages;
    TRef<TNotifieurMessagesServeur> Notifieur;
    TRef<TJournalMemoire> Application;
    TRef<TListeJournauxHttp> Liste;
};

size_t Occurrences(const std::string& ATexte, const std::string& AMotif) {
    size_t n = 0;
    for (size_t p = ATexte.find(AMotif); p != std::string::npos; p = ATexte.find(AMotif, p + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(ServeursEspaces, ModeDesPagesDeJournaux) {
    struct Cas {
        bool debug;
        bool sansConsultation;
        bool pages;
        bool distance;
    };
    const Cas cas[] = {
        {false, false, true, false},
        {false, true, false, false},
        {true, true, true, true},
    };
    for (const Cas& c : cas) {
        OptionsLibrairies.debug = c.debug;
        Construire(c.sansConsultation);
        EXPECT_EQ(Serveur->TraitementConsultationJournaux() != nullptr, c.pages)
            << c.debug << c.sansConsultation;
        EXPECT_EQ(Serveur->GetAutoriserLogADistance(), c.distance) << c.debug << c.sansConsultation;
        Serveur->Arreter(true);
        Serveur = nullptr;
    }
}

TEST_F(ServeursEspaces, Historique) {
    Construire();
    Serveur->EcrireHistorique("", "texte seul");
    Serveur->EcrireHistorique(SPublicationImpossible, "T");
    ASSERT_EQ(JournalAdmin->Evenements.size(), 2u);
    EXPECT_EQ(JournalAdmin->Evenements[0].Message, "texte seul");
    EXPECT_EQ(JournalAdmin->Evenements[1].Message, "Publication impossible - T");
    EXPECT_EQ(JournalAdmin->Evenements[1].Categories, std::vector<std::string>{"HIST"});
    EXPECT_EQ(JournalAdmin->Evenements[1].Statut, 2);
    EXPECT_EQ(Messages->Messages, (std::vector<std::string>{"texte seul||0", "T|Publication impossible|0"}));
}

TEST_F(ServeursEspaces, Journaux) {
    Construire();
    struct Cas {
        const char* nom;
        bool actif;
        bool administrable;
        const char* cle;
    };
    const Cas cas[] = {
        {"Evenements", true, false, ""},
        {"TriggerDocument", false, true, ""},
        {"Traces", false, true, ""},
        {"Blacklist", true, false, ""},
        {"Connexions", true, false, ""},
        {"Performance", true, true, ""},
        {"QCM", true, true, ""},
        {"ICAL", true, true, ""},
        {"RapportCSP", true, true, ""},
        {"RecupMdp", true, false, ""},
        {"ErreursSaisie", true, true, "LOG_EXCEPTIONSSAISIE"},
        {"FichiersExternes", true, true, ""},
        {"ErreursPolling", true, true, ""},
        {"ErreursClientLeger", true, true, ""},
        {"ErreursCookies", true, true, ""},
        {"GenerationPDF", true, true, ""},
        {"DocumentSignature", true, true, ""},
    };
    for (const Cas& c : cas) {
        TRef<IAdministrationJournal> j = Liste->GetJournal(c.nom);
        ASSERT_TRUE(j) << c.nom;
        EXPECT_EQ(j->GetNiveau() != 0, c.actif) << c.nom;
        EXPECT_EQ(j->GetOptionAdministration(), c.administrable) << c.nom;
        EXPECT_EQ(Liste->GetCle(c.nom), c.cle) << c.nom;
    }
    EXPECT_EQ(Liste->Lister().size(), std::size(cas) + 1);
    EXPECT_EQ(Fournisseurs->Noms, (std::vector<std::string>{"Evenements", "Connexions", "RecupMdp"}));
    EXPECT_EQ(Serveur->JournalRapportCSP(),
              static_cast<ICustomJournal*>(Liste->GetJournal("RapportCSP").Get()));
    EXPECT_EQ(Serveur->JournalErreursClientLeger(),
              static_cast<ICustomJournal*>(Liste->GetJournal("ErreursClientLeger").Get()));
    // Every exchange goes to the events and the traces.
    EXPECT_EQ(Serveur->GestionnaireJournaux().Count(), 2u);
}

TEST(BlocsTraductions, Connexions) {
    const std::string bloc = BlocTraductionsConnexions();
    EXPECT_EQ(
        bloc.rfind("<traduc><Espace>Espace</Espace><connexionDuJour>Connexions du jour</connexionDuJour>", 0),
        0u);
    EXPECT_EQ(Occurrences(bloc, "<Deconnexion>Déconnexion</Deconnexion>"), 1u);
    EXPECT_EQ(Occurrences(bloc, "<DureeMax>Durée max</DureeMax>"), 1u);
    EXPECT_EQ(bloc.substr(bloc.size() - 9), "</traduc>");
    EXPECT_NE(BlocTraductionsEvenements().find("<NumeroOrdre>Numéro INE</NumeroOrdre>"), std::string::npos);
}

TEST_F(ServeursEspaces, SessionsEtJournalDesEchanges) {
    Construire();
    Serveur->Demarrer();
    ASSERT_TRUE(Serveur->EstDemarre());
    EXPECT_EQ(Sessions->Demarrages, 1);
    const std::string page = Curl(Url("espace1.html"));
    EXPECT_EQ(Statut(page), "HTTP/1.1 200");
    EXPECT_NE(Corps(page).find("<script src=\"E_7_C_"), std::string::npos) << Corps(page);

    const std::string connexions = Curl(Url("ConnexionEnCoursEssai.html"));
    EXPECT_EQ(EnteteReponse(connexions, "Content-Type"), "application/xml; charset=UTF-8");
    EXPECT_EQ(Corps(connexions), "<ConnexionsEnCours nb=\"3\"/>");
    EXPECT_EQ(Corps(Curl(Url("BlacklistEnCoursEssai.html"))), "<Blacklist/>");
    // Outside the journal page's addresses: refused like the page itself.
    for (const TypeJournauxServeur& s : Serveur->TraitementConsultationJournaux()->GetServeurs())
        for (const TRef<ITraitementRequeteHttp>& t : s.GetTraitements())
            t->SetBlocsIpAutorises({CreerBlocIp(TexteEnAdresseIp("127.0.0.2"), 32)});
    EXPECT_EQ(Statut(Curl(Url("ConnexionEnCoursEssai.html"))), "HTTP/1.1 404");
    EXPECT_EQ(Statut(Curl("--interface 127.0.0.2 " + Url("ConnexionEnCoursEssai.html"))), "HTTP/1.1 200");

    // The journal of the exchanges: its header, then one element per answer.
    const std::vector<TypeInfosFichier> fichiers = Serveur->Evenements()->ListerFichiers();
    ASSERT_EQ(fichiers.size(), 1u);
    const std::string texte = LireFichier(
        Serveur->Evenements()->CheminFichier(fichiers[0].Nom.substr(0, fichiers[0].Nom.rfind('.'))));
    EXPECT_EQ(
        texte.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?xml-stylesheet type=\"text/xsl\" "
                    "href=\"Journaux/Evenements.xsl\"?>\r\n<Evenements>\r\n<traduc><Heure>Heure</Heure>",
                    0),
        0u)
        << texte;
    EXPECT_NE(texte.find(" IP=\"127.0.0.1\" M=\"GET\" URI=\"/app/espace1.html\" S=\"200\""),
              std::string::npos)
        << texte;

    Serveur->Arreter(false);
    EXPECT_EQ(Sessions->Arrets, 1);
}

TEST_F(ServeursEspaces, DemarrageRefuseSansBase) {
    Sessions->SansBase = true;
    Construire();
    Serveur->Demarrer();
    EXPECT_FALSE(Serveur->EstDemarre());
    EXPECT_TRUE(Application->Contient(
        "Erreur publication [Essai - GestionnaireSessionsHttp] : La base n'est pas chargée"));
    ASSERT_FALSE(JournalAdmin->Evenements.empty());
    EXPECT_EQ(JournalAdmin->Evenements.back().Message, "Publication impossible - La base n'est pas chargée");
}

TEST_F(ServeursEspaces, UrlsDesEspaces) {
    Construire();
    EXPECT_EQ(Serveur->GetUrlEspace(1), "espace1.html");
    EXPECT_EQ(Serveur->GetUrlEspace(2), "");
    EXPECT_EQ(Serveur->GetUrlEspace(9), "");
    Serveur->ChangerUrlEspace(9, "rien.html");
    Serveur->ChangerUrlEspace(2, "deux.html");
    EXPECT_EQ(Serveur->GetUrlEspace(2), "");
    Serveur->ChangerUrlEspace(1, "log.html"); // taken
    EXPECT_EQ(Serveur->GetUrlEspace(1), "espace1.html");
    Serveur->ChangerUrlEspace(1, "accueil.html");
    EXPECT_EQ(Serveur->GetUrlEspace(1), "accueil.html");
    Serveur->Demarrer();
    ASSERT_TRUE(Serveur->EstDemarre());
    EXPECT_EQ(Statut(Curl(Url("accueil.html"))), "HTTP/1.1 200");
    EXPECT_EQ(Statut(Curl(Url("espace1.html"))), "HTTP/1.1 404");
}

TEST_F(ServeursEspaces, ArretDefinitifLibereLesPages) {
    Construire();
    ASSERT_EQ(Serveur->TraitementConsultationJournaux()->GetServeurs().size(), 1u);
    Serveur->Arreter(true);
    EXPECT_TRUE(Serveur->TraitementConsultationJournaux()->GetServeurs().empty());
    EXPECT_EQ(Serveur->Aiguilleur().Liens(GRH_Get).Count(), 0u);
}

TEST_F(ServeursEspaces, DepotsDeRequetes) {
    const std::string dossier = Dossier.Chemin + "Travail/Requetes/";
    std::ofstream(dossier + "appel.json") << "{\"a\":1}";
    std::ofstream(dossier + "appel.JSON") << "<a/>";
    std::ofstream(Dossier.Chemin + "Travail/secret.json") << "{}";
    Construire();
    Serveur->Demarrer();
    ASSERT_TRUE(Serveur->EstDemarre());
    struct Cas {
        const char* chemin;
        const char* statut;
        const char* type;
    };
    const Cas cas[] = {
        {"requetesAjax_debug/appel.json", "HTTP/1.1 200", "application/json"},
        {"requetesAjax_debug/appel.JSON", "HTTP/1.1 200", "application/xml"},
        {"RequetesAjax_debug/appel.json", "HTTP/1.1 404", ""},
        {"requetesAjax_debug/../secret.json", "HTTP/1.1 404", ""},
        {"requetesAjax_debug/..%2Fsecret.json", "HTTP/1.1 404", ""},
        {"requetesAjax_debug/absent.json", "HTTP/1.1 404", ""},
    };
    for (const Cas& c : cas) {
        const std::string r = Curl("--path-as-is " + Url(c.chemin));
        EXPECT_EQ(Statut(r), c.statut) << c.chemin;
        if (*c.type) {
            EXPECT_EQ(EnteteReponse(r, "Content-Type").substr(0, std::string(c.type).size()), c.type)
                << c.chemin;
        }
    }
    EXPECT_EQ(Corps(Curl(Url("requetesAjax_debug/appel.json"))), "{\"a\":1}");
}

namespace {

// The URI and status of each exchange of the events journal, in order.
std::vector<std::pair<std::string, std::string>> EchangesJournalises(TJournalHttpEvenementsStats& AJournal) {
    std::vector<std::pair<std::string, std::string>> r;
    for (const TypeInfosFichier& f : AJournal.ListerFichiers()) {
        std::ifstream flux(AJournal.CheminFichier(f.Nom.substr(0, f.Nom.rfind('.'))), std::ios::binary);
        for (std::string ligne; std::getline(flux, ligne);) {
            const size_t u = ligne.find(" URI=\"");
            const size_t s = ligne.find(" S=\"");
            if (ligne.rfind("<E ", 0) != 0 || u == std::string::npos || s == std::string::npos)
                continue;
            r.emplace_back(ligne.substr(u + 6, ligne.find('"', u + 6) - u - 6), ligne.substr(s + 4, 3));
        }
    }
    return r;
}

// The src and href attributes of the page's script and link elements, as absolute paths.
std::vector<std::string> RessourcesDeLaPage(const std::string& APage, const std::string& ARacine) {
    std::vector<std::string> r;
    for (const char* attribut : {"<script src=\"", "<link rel=\"stylesheet\" type=\"text/css\" href=\""})
        for (size_t p = APage.find(attribut); p != std::string::npos; p = APage.find(attribut, p + 1)) {
            const size_t debut = p + std::string(attribut).size();
            std::string url = APage.substr(debut, APage.find('"', debut) - debut);
            r.push_back(url.front() == '/' ? url : ARacine + url);
        }
    return r;
}

} // namespace

// A real browser loads the space's page twice with one profile: every script and style sheet it
// asks for is served the first time and taken from its cache the second time.
TEST_F(ServeursEspaces, NavigateurChargeEtGardeEnCache) {
    if (ExecuterCommande("command -v chromium").empty())
        GTEST_SKIP() << "chromium absent";
    Construire();
    Serveur->Demarrer();
    ASSERT_TRUE(Serveur->EstDemarre());
    const std::string port = std::to_string(Serveur->GetServeur()->GetPortEcoute());
    const std::string url = "http://127.0.0.1:" + port + "/app/espace1.html";
    const std::vector<std::string> ressources = RessourcesDeLaPage(Corps(Curl(Url("espace1.html"))), "/app/");
    ASSERT_FALSE(ressources.empty());
    // Nothing leaves the machine: every other host goes to a closed port of loopback.
    const std::string commande =
        "timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-dev-shm-usage "
        "--user-data-dir=" +
        Dossier.Chemin +
        "profil --no-first-run --disable-background-networking --disable-component-update --disable-sync "
        "--disable-extensions --no-pings --proxy-server=127.0.0.1:9 "
        "--host-resolver-rules='MAP * ~NOTFOUND, EXCLUDE 127.0.0.1' --virtual-time-budget=5000 "
        "--log-net-log=";
    // The page's DOM, then the status lines of the answers the browser's network log records.
    const auto charger = [&](const std::string& AJournalReseau) {
        auto f = std::async(std::launch::async, [&] {
            // Two statements: the log is read once the browser has ended.
            std::string r =
                ExecuterCommande(commande + AJournalReseau + " --dump-dom '" + url + "' 2>/dev/null");
            return r + "\n" + ExecuterCommande("grep -o 'HTTP/1.1 [0-9][0-9][0-9]' " + AJournalReseau);
        });
        TRef<TConditionPret> pret = Creer<TConditionPret>(
            [&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        Attente->Attendre(pret.Get(), 150);
        return f.get();
    };

    const size_t avant = EchangesJournalises(*Serveur->Evenements()).size();
    const std::string journalNavigateur = charger(Dossier.Chemin + "reseau1.json");
    EXPECT_NE(journalNavigateur.find("</html>"), std::string::npos) << journalNavigateur;
    EXPECT_NE(journalNavigateur.find("HTTP/1.1 200"), std::string::npos) << journalNavigateur;
    EXPECT_EQ(journalNavigateur.find("HTTP/1.1 404"), std::string::npos) << journalNavigateur;
    auto echanges = EchangesJournalises(*Serveur->Evenements());
    const std::vector<std::pair<std::string, std::string>> premier(echanges.begin() + avant, echanges.end());
    for (const std::string& r : ressources) {
        bool servi = false;
        for (const auto& [uri, statut] : premier)
            if (uri == r)
                servi = statut == "200";
        EXPECT_TRUE(servi) << r;
    }
    // Nothing the browser asked for was missing.
    for (const auto& [uri, statut] : premier)
        EXPECT_NE(statut, "404") << uri;

    const std::string secondJournal = charger(Dossier.Chemin + "reseau2.json");
    EXPECT_EQ(secondJournal.find("HTTP/1.1 404"), std::string::npos) << secondJournal;
    echanges = EchangesJournalises(*Serveur->Evenements());
    const std::vector<std::pair<std::string, std::string>> second(echanges.begin() + avant + premier.size(),
                                                                  echanges.end());
    bool pageRedemandee = false;
    for (const auto& [uri, statut] : second) {
        pageRedemandee |= uri == "/app/espace1.html";
        for (const std::string& r : ressources)
            EXPECT_TRUE(uri != r || statut == "304") << r << " " << statut;
    }
    EXPECT_TRUE(pageRedemandee);
}

namespace {

// Filters of the session calls: the path starts with the kind's prefix.
class TFiltrePrefixe : public TFiltreTraitementRequeteHttp {
public:
    explicit TFiltrePrefixe(std::string APrefixe)
        : TFiltreTraitementRequeteHttp(GRH_Post), FPrefixe(std::move(APrefixe)) {}
    bool EstConcernePar(TEchangeConnexionHttp&, const std::string& AUriChemin) override {
        return AUriChemin.rfind(FPrefixe, 0) == 0;
    }

private:
    std::string FPrefixe;
};

class TFabriqueEssai : public TFabriqueAiguillagesSession {
public:
    std::unique_ptr<TFiltreTraitementRequeteHttp> CreerFiltre(TypeAiguillageSession AGenre) override {
        return std::make_unique<TFiltrePrefixe>(Prefixes[AGenre]);
    }
    TRef<ITraitementRequeteHttp> CreerTraitement(TypeAiguillageSession AGenre) override {
        return Creer<TTexteReponse>(Prefixes[AGenre]);
    }
    TRef<ITraitementRequeteHttp> CreerTraitementRapportCSP(TRef<ICustomJournal> AJournal) override {
        JournalCSP = AJournal;
        return Creer<TTexteReponse>("csp");
    }
    class TTexteReponse : public TTraitementRequeteHttp {
    public:
        explicit TTexteReponse(std::string ATexte) : FTexte(std::move(ATexte)) {}

    protected:
        void TraiterRequete(TEchangeConnexionHttp& AEchange) override { AEchange.SetTexteReponse(FTexte); }
        std::string FTexte;
    };
    const char* Prefixes[3] = {"/appelfonction/", "/appelpolling/", "/appeldeconnexion/"};
    TRef<ICustomJournal> JournalCSP;
};

} // namespace

TEST_F(ServeursEspaces, RoutesDesAppelsEtDuRapportCSP) {
    Construire();
    TFabriqueEssai fabrique;
    Serveur->AjouterAiguillagesAppelFonction(fabrique, false);
    Serveur->AjouterRouteRapportCSP(fabrique);
    EXPECT_EQ(fabrique.JournalCSP.Get(), Serveur->JournalRapportCSP());
    Serveur->Demarrer();
    ASSERT_TRUE(Serveur->EstDemarre());
    EXPECT_EQ(Corps(Curl("-d x " + Url("appelfonction/1"))), "/appelfonction/");
    EXPECT_EQ(Corps(Curl("-d x " + Url("appeldeconnexion/1"))), "/appeldeconnexion/");
    EXPECT_EQ(Statut(Curl("-d x " + Url("appelpolling/1"))), "HTTP/1.1 404");
    EXPECT_EQ(Corps(Curl("-d x " + Url("LogRapportCSP"))), "csp");
    ASSERT_EQ(Serveur->Aiguilleur().Filtres(GRH_Post).Count(), 2u);

    Serveur->AjouterAiguillagesAppelFonction(fabrique, true);
    EXPECT_EQ(Serveur->Aiguilleur().Filtres(GRH_Post).Count(), 5u);
    EXPECT_EQ(Corps(Curl("-d x " + Url("appelpolling/1"))), "/appelpolling/");
}
