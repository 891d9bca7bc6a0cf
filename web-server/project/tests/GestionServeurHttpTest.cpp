// A publication's server over loopback with curl: start and stop, its "Application" journal and
// history, the settings block, the address filter, and the journal pages with their allowed
// addresses.
#include "web-server/project/GestionServeurHttp.h"

#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "ServeurPublicationEssai.h"
#include "platform/http/ServiceHttp.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/tests/CurlEssai.h"
#include "web-server/project/AdminConfigHttp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qv;
using namespace qv::essai;

namespace {

class TTexteEssai : public TTraitementRequeteHttp {
public:
    explicit TTexteEssai(std::string ATexte) : FTexte(std::move(ATexte)) {}

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override { AEchange.SetTexteReponse(FTexte); }
    std::string FTexte;
};

struct TArgumentsServeur {
    std::string Journaux;
    TRef<IPersistanceParametresApplicatif> Persistance;
    TRef<IBlackListServeurHttp> BlackList;
    TRef<IParametresPublicationServeurHttp> Parametres;
    TRef<IListeJournauxHttp> Liste;
    TypeModeConsultationJournaux Mode;
    TRef<IAttente> Attente;
};

class TServeurEssai : public TGestionServeurHttp {
public:
    explicit TServeurEssai(const TArgumentsServeur& A)
        : TGestionServeurHttp(true, "Essai", TServeurConnexionHttp::VerbesParDefaut(), A.Persistance,
                              A.Journaux, {TypeProjetHttp{"Absent", "", nullptr, nullptr, {}}}, A.BlackList,
                              A.Parametres, A.Liste, A.Mode, A.Attente) {}
    void EcrireHistorique(const std::string& ATitre, const std::string& ATexte) override {
        Historique.emplace_back(ATitre, ATexte);
    }

    std::vector<std::pair<std::string, std::string>> Historique;
    std::string DossierJournaux;
    TRef<IAdministrationJournal> Traces;
    TRef<ITraitementRequeteHttp> Connexions;

protected:
    void InstancierJournaux(const std::string& ADossier) override {
        DossierJournaux = ADossier;
        Traces = Creer<TJournalHttpPeriodiqueSimple>("Traces", ADossier + "Traces/.log",
                                                     CGestionMemoireAutomatique, true, CModeDateAucune, false,
                                                     5, true);
        FListeJournaux->Ajouter(Traces);
        Connexions = Creer<TTexteEssai>("connexions");
        if (FTraitementConsultationJournaux)
            FTraitementConsultationJournaux->AjouterServeur(FNom, FListeJournaux, Connexions, nullptr,
                                                            nullptr, nullptr);
    }
    void AjouterAiguillages() override {
        FAiguilleur->AjouterLien(GRH_Get, "bonjour", Creer<TTexteEssai>("bonjour"));
    }
};

class ServeurPublication : public TEssaiServeurBoucleLocale<TServeurEssai> {
protected:
    void SetUp() override {
        TEssaiServeurBoucleLocale::SetUp();
        Persistance = Creer<TPersistanceEssai>();
        Parametres = Creer<TParametresPublicationEssai>();
        BlackList = Creer<TBlackListEssai>();
        Application = Creer<TJournalMemoire>("Application");
        Cles = Creer<TJournalMemoire>("Cles", true);
    }
    void Construire(TypeModeConsultationJournaux AMode) {
        Liste = Creer<TListeJournauxHttp>(Persistance, "Essai");
        Liste->Ajouter(Application);
        Liste->Ajouter(Cles, "LOG_CLES");
        Serveur = Creer<TServeurEssai>(
            TArgumentsServeur{Dossier.Chemin, Persistance, BlackList, Parametres, Liste, AMode, Attente});
    }
    void EcrireFichier(const std::string& ARelatif, size_t ATaille) {
        std::filesystem::create_directories(
            std::filesystem::path(Serveur->DossierJournaux + ARelatif).parent_path());
        std::ofstream(Serveur->DossierJournaux + ARelatif, std::ios::binary) << std::string(ATaille, 'x');
    }

    TDossierTemporaire Dossier;
    TRef<TPersistanceEssai> Persistance;
    TRef<TParametresPublicationEssai> Parametres;
    TRef<TBlackListEssai> BlackList;
    TRef<TJournalMemoire> Application;
    TRef<TJournalMemoire> Cles;
    TRef<TListeJournauxHttp> Liste;
};

TypeBlocsIp Blocs(const char* AAdresse, int32_t ABits) {
    return {CreerBlocIp(TexteEnAdresseIp(AAdresse), ABits)};
}

} // namespace

TEST(PrefixeUrl, Formes) {
    struct Cas {
        bool securise;
        const char* adresse;
        uint16_t port;
        const char* racine;
        const char* prefixe;
    };
    const Cas cas[] = {
        {false, "", 80, "", "http://+:80/"},
        {true, "0.0.0.0", 443, "espace", "https://+:443/espace/"},
        {true, "0.0.0.0", 443, "/espace", "https://+:443/espace/"},
        {false, "127.0.0.1", 8080, "espace/", "http://127.0.0.1:8080/espace//"},
        {false, "10.0.0.1", 65535, "a/b", "http://10.0.0.1:65535/a/b/"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(ConstruirePrefixeUrl(c.securise, c.adresse, c.port, c.racine), c.prefixe) << c.racine;
}

TEST_F(ServeurPublication, DemarrageArretEtRedemarrage) {
    Construire(MCJ_DistanceSurOption);
    ASSERT_FALSE(Serveur->EstDemarre());
    Serveur->Demarrer();
    ASSERT_TRUE(Serveur->EstDemarre());
    // The project that could not be loaded is reported, and does not stop the start.
    ASSERT_FALSE(Serveur->Historique.empty());
    EXPECT_EQ(Serveur->Historique[0].first, SPublicationImpossible);
    EXPECT_NE(Serveur->Historique[0].second, "");
    EXPECT_TRUE(Application->Contient(SDemarrageServeurHttp));
    const std::string r = Curl(Url("bonjour"));
    EXPECT_EQ(Statut(r), "HTTP/1.1 200");
    EXPECT_EQ(Corps(r), "bonjour");

    Serveur->Arreter(false);
    EXPECT_FALSE(Serveur->EstDemarre());
    EXPECT_TRUE(Application->Contient("Arrêt serveur http Essai"));
    // Stopped, not released: the routes stay and a new start serves them again.
    Serveur->Demarrer();
    ASSERT_TRUE(Serveur->EstDemarre());
    EXPECT_EQ(Corps(Curl(Url("bonjour"))), "bonjour");

    Serveur->Arreter(true);
    EXPECT_FALSE(Serveur->EstDemarre());
    EXPECT_EQ(Serveur->Aiguilleur().Liens(GRH_Get).Count(), 0u);
}

TEST_F(ServeurPublication, PublicationSecuriseeSansLiaison) {
    Parametres->Securise = true;
    Parametres->Port = 8443;
    Construire(MCJ_DistanceSurOption);
    Serveur->Historique.clear();
    Serveur->Demarrer();
    EXPECT_FALSE(Serveur->EstDemarre());
    const std::string message = Formater(SAucuneLiaisonPourLePort, {8443});
    EXPECT_TRUE(Application->Contient(Formater(SErreurDemarrageServeurHttp, {"Essai", message})));
    ASSERT_EQ(Serveur->Historique.size(), 2u);
    EXPECT_EQ(Serveur->Historique[1], std::make_pair(std::string(SPublicationImpossible), message));
}

TEST_F(ServeurPublication, FiltreDesAdressesAutorisees) {
    BlackList->Filtrage = true;
    // An entry with a prefix length is not an address; text that does not parse is skipped.
    BlackList->Adresses = {" 127.0.0.2 ", "127.0.0.1/32", "pas une adresse"};
    Construire(MCJ_DistanceSurOption);
    Serveur->Demarrer();
    ASSERT_TRUE(Serveur->EstDemarre());
    EXPECT_EQ(Statut(Curl(Url("bonjour"))), "HTTP/1.1 403");
    EXPECT_EQ(Statut(Curl("--interface 127.0.0.2 " + Url("bonjour"))), "HTTP/1.1 200");
    // Read again at each start.
    BlackList->Filtrage = false;
    Serveur->Arreter(false);
    Serveur->Demarrer();
    EXPECT_EQ(Statut(Curl(Url("bonjour"))), "HTTP/1.1 200");
}

TEST_F(ServeurPublication, PagesJournauxRefuseesHorsAdressesAutorisees) {
    Construire(MCJ_DistanceSurOption);
    Serveur->Demarrer();
    ASSERT_TRUE(Serveur->EstDemarre());
    EXPECT_EQ(Statut(Curl(Url("log.html"))), "HTTP/1.1 200");
    EXPECT_EQ(Corps(Curl(Url("ConnexionEnCoursEssai.html"))), "connexions");

    // A narrower list than loopback stands for a client outside the allowed networks.
    TTraitementRequeteConsultationJournalHttp* page = Serveur->TraitementConsultationJournaux();
    page->SetBlocsIpAutorises(Blocs("127.0.0.2", 32));
    Serveur->Connexions->SetBlocsIpAutorises(Blocs("127.0.0.2", 32));
    for (const char* chemin : {"log.html", "log.html?j=Essai&n=Traces", "ConnexionEnCoursEssai.html"}) {
        const std::string refus = Curl(Url(chemin));
        EXPECT_EQ(Statut(refus), "HTTP/1.1 404") << chemin;
        EXPECT_EQ(refus.find("Traces</B>"), std::string::npos) << chemin;
        EXPECT_EQ(Statut(Curl("--interface 127.0.0.2 " + Url(chemin))), "HTTP/1.1 200") << chemin;
    }
    // The option's change applies the lists again: loopback and the support networks.
    Serveur->SetAutoriserLogADistance(true);
    EXPECT_EQ(Statut(Curl(Url("log.html"))), "HTTP/1.1 200");
    EXPECT_EQ(Statut(Curl(Url("ConnexionEnCoursEssai.html"))), "HTTP/1.1 200");
    for (const TypeBlocIp& b : ReseauxSupportDistant())
        EXPECT_TRUE(AdresseDansBlocs(page->BlocsIpAutorises(), 1000, b.Plage.Debut));
    Serveur->SetAutoriserLogADistance(false);
    for (const TypeBlocIp& b : ReseauxSupportDistant())
        EXPECT_FALSE(AdresseDansBlocs(page->BlocsIpAutorises(), 1000, b.Plage.Debut));
}

TEST_F(ServeurPublication, SansPagesJournaux) {
    Construire(MCJ_Aucune);
    Serveur->SetAutoriserLogADistance(true);
    EXPECT_FALSE(Serveur->GetAutoriserLogADistance());
    EXPECT_EQ(Serveur->TraitementConsultationJournaux(), nullptr);
    Serveur->Demarrer();
    EXPECT_EQ(Statut(Curl(Url("log.html"))), "HTTP/1.1 404");
}

TEST_F(ServeurPublication, ModesDeConsultation) {
    Construire(MCJ_DistanceToujours);
    EXPECT_TRUE(Serveur->GetAutoriserLogADistance());
    for (const TypeBlocIp& b : ReseauxSupportDistant())
        EXPECT_TRUE(AdresseDansBlocs(Serveur->TraitementConsultationJournaux()->BlocsIpAutorises(), 1000,
                                     b.Plage.Debut));
}

TEST_F(ServeurPublication, ParametresLusEtSauves) {
    TNoeudXml n = Persistance->Document.Racine().AjouterElement("GESTIONSERVEURHTTP_ESSAI");
    n.DefinirAttribut("VERSION", "1");
    n.AjouterElement("OPTIONS").AjouterElement("AUTORISERLOGADISTANCE").AjouterTexte("1");
    TNoeudXml logo = n.AjouterElement("LOGODEPARTEMENT");
    logo.AjouterElement("URLIMAGE").AjouterTexte("/logo.png");
    logo.AjouterElement("URLLIEN").AjouterTexte("https://exemple.test/");
    n.AjouterElement("COLLECTIVITE").AjouterElement("GENRECOLLECTIVITE").AjouterTexte("7");
    Construire(MCJ_DistanceSurOption);
    EXPECT_TRUE(Serveur->GetAutoriserLogADistance());
    EXPECT_EQ(Serveur->GetUrlImageLogo(), "/logo.png");
    EXPECT_EQ(Serveur->GetUrlLienLogo(), "https://exemple.test/");
    EXPECT_EQ(Serveur->GetGenreCollectivite(), 7u);
    EXPECT_EQ(Persistance->Ecritures, 0);

    Serveur->SetAutoriserLogADistance(true);
    EXPECT_EQ(Persistance->Ecritures, 0);
    Serveur->SetAutoriserLogADistance(false);
    EXPECT_EQ(Persistance->Ecritures, 1);
    Serveur->SetGenreCollectivite(7);
    EXPECT_EQ(Persistance->Ecritures, 2);
    const TNoeudXml bloc = Persistance->Document.Racine().Element("GESTIONSERVEURHTTP_ESSAI");
    EXPECT_EQ(bloc.Element("OPTIONS").Element("AUTORISERLOGADISTANCE").Texte(), "0");
    EXPECT_EQ(bloc.Element("LOGODEPARTEMENT").Element("URLIMAGE").Texte(), "/logo.png");
    EXPECT_EQ(bloc.Element("COLLECTIVITE").Element("GENRECOLLECTIVITE").Texte(), "7");
    // Each child written once, not appended to the old one.
    EXPECT_EQ(bloc.Elements().size(), 3u);
}

TEST_F(ServeurPublication, ParametresDAutreVersionIgnores) {
    TNoeudXml n = Persistance->Document.Racine().AjouterElement("GESTIONSERVEURHTTP_ESSAI");
    n.DefinirAttribut("VERSION", "2");
    n.AjouterElement("COLLECTIVITE").AjouterElement("GENRECOLLECTIVITE").AjouterTexte("7");
    Construire(MCJ_DistanceSurOption);
    EXPECT_EQ(Serveur->GetGenreCollectivite(), 0u);
    EXPECT_EQ(Persistance->Ecritures, 0);
}

TEST_F(ServeurPublication, BlocDuModeleCopieDansLeDocument) {
    TNoeudXml n = Persistance->Modele.Racine().AjouterElement("GESTIONSERVEURHTTP_ESSAI");
    n.AjouterElement("COLLECTIVITE").AjouterElement("GENRECOLLECTIVITE").AjouterTexte("7");
    Construire(MCJ_DistanceSurOption);
    EXPECT_EQ(Persistance->Ecritures, 1);
    const TNoeudXml bloc = Persistance->Document.Racine().Element("GESTIONSERVEURHTTP_ESSAI");
    ASSERT_TRUE(bloc);
    EXPECT_EQ(bloc.Attribut("VERSION"), "1");
    // The values in force are written: the default document's own are not read.
    EXPECT_EQ(bloc.Element("COLLECTIVITE").Element("GENRECOLLECTIVITE").Texte(), "0");
}

TEST_F(ServeurPublication, PageDesJournaux) {
    Construire(MCJ_DistanceSurOption);
    Serveur->Demarrer();
    ASSERT_TRUE(Serveur->EstDemarre());
    EcrireFichier("Traces/2026-01-01.log", 1023);
    EcrireFichier("Traces/2026-01-02.log", 2048);
    EcrireFichier("Traces/mauvais nom.log", 10);
    EcrireFichier("secret.log", 10);

    std::string page = Corps(Curl(Url("log.html")));
    EXPECT_EQ(page.find("Serveur - "), std::string::npos);
    const std::string p = "/app/log.html";
    EXPECT_NE(
        page.find("<tr><td><a href=" + p +
                  "?j=Essai&n=Traces><B>Traces</B></a></td><td style=\"color:gray\">"
                  "Le journal est désactivé.</td><td> <a href=" +
                  p +
                  "?j=Essai&n=Traces&a=activer>Activer</a><span style=\"font-size:0.7em\"> (non sauvegardé)"
                  "</span></td></tr>"),
        std::string::npos)
        << page;
    // Sorted by name; a journal with a key is saved; one not administrable has no link.
    EXPECT_LT(page.find(">Application<"), page.find(">Cles<"));
    EXPECT_NE(page.find("a=desactiver>Désactiver</a><span style=\"font-size:0.7em\"></span>"),
              std::string::npos);
    EXPECT_NE(page.find("<B>Application</B></a></td><td>Le journal est activé.</td></tr>"),
              std::string::npos);
    EXPECT_NE(
        page.find("<B>Pages disponibles : </B><BR>- <a href=\"ConnexionEnCoursEssai.html\" target=\"_blank\">"
                  "<b>Connexions en cours</b></a><br>"),
        std::string::npos);

    // Actions.
    EXPECT_EQ(Statut(Curl(Url("log.html?j=essai&n=Traces&a=activer"))), "HTTP/1.1 200");
    EXPECT_NE(Serveur->Traces->GetNiveau(), 0);
    Curl(Url("log.html?j=Essai&n=Cles&a=desactiver"));
    EXPECT_EQ(Cles->GetNiveau(), 0);
    EXPECT_EQ(
        Persistance->Document.Racine().Element("LOGS_Essai").Element("LOG_CLES").Element("ACTIF").Texte(),
        "0");
    Curl(Url("log.html?j=Essai&n=Application&a=desactiver"));
    EXPECT_NE(Application->GetNiveau(), 0);
    EXPECT_EQ(Statut(Curl(Url("log.html?j=Essai&n=Traces&a=vider"))), "HTTP/1.1 406");

    // The files of a journal: plain names only, sizes in whole kilobytes.
    page = Corps(Curl(Url("log.html?j=Essai&n=Traces")));
    EXPECT_NE(page.find("- <a href=" + p +
                        "?j=Essai&n=Traces&d=2026-01-01>log du 2026-01-01</a> (0 Ko) (<a href=" + p +
                        "?j=Essai&n=Traces&a=effacer&d=2026-01-01>effacer</a> ce log)<BR>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("log du 2026-01-02</a> (2 Ko)"), std::string::npos);
    EXPECT_EQ(page.find("mauvais"), std::string::npos);
    EXPECT_NE(page.find("<BR><a href=" + p + ">Revenir aux journaux</a>"), std::string::npos);

    // A file: the journal's type, UTF-8, never 304.
    const std::string f = Curl("-H 'If-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT' " +
                               Url("log.html?j=Essai&n=Traces&d=2026-01-02"));
    EXPECT_EQ(Statut(f), "HTTP/1.1 200");
    EXPECT_EQ(EnteteReponse(f, "Content-Type"), "text/plain; charset=UTF-8");
    EXPECT_EQ(Corps(f), std::string(2048, 'x'));
    for (const char* d : {"..%2Fsecret", "a%5Cb", "..", "inexistant"})
        EXPECT_EQ(Statut(Curl(Url(std::string("log.html?j=Essai&n=Traces&d=") + d))), "HTTP/1.1 404") << d;
    EXPECT_EQ(Statut(Curl(Url("log.html?j=Essai&n=Inconnu"))), "HTTP/1.1 404");

    // Deletion of a plain name only.
    Curl(Url("log.html?j=Essai&n=Traces&a=effacer&d=..%2Fsecret"));
    EXPECT_TRUE(std::filesystem::exists(Serveur->DossierJournaux + "secret.log"));
    page = Corps(Curl(Url("log.html?j=Essai&n=Traces&a=effacer&d=2026-01-01")));
    EXPECT_FALSE(std::filesystem::exists(Serveur->DossierJournaux + "Traces/2026-01-01.log"));
    EXPECT_EQ(page.find("2026-01-01"), std::string::npos);
    EXPECT_NE(page.find("2026-01-02"), std::string::npos);

    // Two servers: one heading each, in order.
    auto autre = Creer<TListeJournauxHttp>(nullptr, "Autre");
    Serveur->TraitementConsultationJournaux()->AjouterServeur("Autre", autre, nullptr, nullptr, nullptr,
                                                              nullptr);
    page = Corps(Curl(Url("log.html")));
    const size_t essai = page.find("<B>Serveur - Essai : </B><BR>");
    const size_t second = page.find("<B>Serveur - Autre : </B><BR>Aucun journaux trouvé");
    ASSERT_NE(essai, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(essai, second);
}

TEST_F(ServeurPublication, PageSansServeurEnregistre) {
    Construire(MCJ_DistanceSurOption);
    Serveur->TraitementConsultationJournaux()->LibererTraitementsServeurs();
    EXPECT_TRUE(Serveur->TraitementConsultationJournaux()->GetServeurs().empty());
    Serveur->Demarrer();
    EXPECT_EQ(Statut(Curl(Url("log.html"))), "HTTP/1.1 404");
}

TEST(ListeJournauxHttp, EtatSauveSousLaCle) {
    auto persistance = Creer<TPersistanceEssai>();
    TNoeudXml n = persistance->Document.Racine()
                      .AjouterElement("LOGS_Srv")
                      .AjouterElement("CLE")
                      .AjouterElement("ACTIF");
    n.AjouterTexte("0");
    auto liste = Creer<TListeJournauxHttp>(persistance, "Srv");
    auto a = Creer<TJournalMemoire>("Beta", true);
    auto b = Creer<TJournalMemoire>("alpha", true);
    EXPECT_TRUE(liste->Ajouter(a, "CLE"));
    EXPECT_EQ(a->GetNiveau(), 0);
    EXPECT_TRUE(liste->Ajouter(b));
    EXPECT_FALSE(liste->Ajouter(Creer<TJournalMemoire>("BETA")));
    EXPECT_EQ(liste->GetJournal("beta").Get(), static_cast<IAdministrationJournal*>(a.Get()));
    EXPECT_EQ(liste->GetJournal("gamma"), nullptr);
    const auto tries = liste->Lister();
    ASSERT_EQ(tries.size(), 2u);
    EXPECT_EQ(tries[0]->GetNom(), "alpha");
    a->Activer(1);
    liste->SauverEtat("Beta");
    liste->SauverEtat("alpha"); // no key: nothing stored
    EXPECT_EQ(persistance->Ecritures, 1);
    EXPECT_EQ(persistance->Document.Racine().Element("LOGS_Srv").Element("CLE").Elements().size(), 1u);
    EXPECT_EQ(persistance->Document.Racine().Element("LOGS_Srv").Element("CLE").Element("ACTIF").Texte(),
              "1");
}

TEST(NomFichierSimple, Cas) {
    for (const char* nom : {"2026-01-01", "journal_1", "a.b"})
        EXPECT_TRUE(EstNomFichierSimple(nom)) << nom;
    for (const char* nom :
         {"", ".", "..", "a/b", "a\\b", "a b", "é", "a:b", "a|b", "a*b", "a?b", "a,b", "a~b", "<a>", "a\"b"})
        EXPECT_FALSE(EstNomFichierSimple(nom)) << nom;
}

TEST(LiaisonCertificat, PortSansLiaisonOuLiaisonInvalide) {
    plateforme::TParametresServiceHttp p;
    p.Liaisons.push_back({"127.0.0.1:8443", "/inexistant/cert.pem", "/inexistant/cle.pem"});
    plateforme::DefinirParametresHttp(&p);
    try {
        VerifierLiaisonCertificatPort(8443);
        ADD_FAILURE() << "liaison invalide acceptée";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind(
                      "La liaison pour 127.0.0.1:8443 est invalide : certificat illisible", 0),
                  0u)
            << e.what();
    }
    try {
        VerifierLiaisonCertificatPort(443);
        ADD_FAILURE() << "port sans liaison accepté";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Aucune liaison avec un certificat n'a été définie pour le port 443.");
    }
    plateforme::DefinirParametresHttp(nullptr);
}
