// The built program started as its users start it: in the foreground on free ports, reached with
// curl; under a service manager (a NOTIFY_SOCKET the test binds); twice in one execution context;
// in its installation mode; and refused outside the service manager.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/wait.h>
#include <poll.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Horloge = std::chrono::steady_clock;

constexpr int CDelaiMs = 30000;

class TDossier {
public:
    TDossier() {
        char modele[] = "/tmp/halvaneXXXXXX";
        if (::mkdtemp(modele))
            Chemin = modele;
    }
    ~TDossier() {
        std::error_code e;
        fs::remove_all(Chemin, e);
    }
    fs::path Chemin;
};

std::string LireFichier(const fs::path& AChemin) {
    std::ifstream f(AChemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Every file under the folder whose path holds AMotif, concatenated.
std::string LireFichiersSous(const fs::path& ADossier, const std::string& AMotif) {
    std::string tout;
    std::error_code e;
    for (auto it = fs::recursive_directory_iterator(ADossier, e); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && it->path().string().find(AMotif) != std::string::npos)
            tout += LireFichier(it->path());
    return tout;
}

// A unix datagram socket standing in for the service manager's notification socket.
class TSocketNotification {
public:
    explicit TSocketNotification(const fs::path& AChemin) : Chemin(AChemin.string()) {
        Fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", Chemin.c_str());
        if (::bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(Fd);
            Fd = -1;
        }
    }
    ~TSocketNotification() {
        if (Fd >= 0)
            ::close(Fd);
    }
    // Messages until one holds AAttendu or the delay passes.
    bool Attendre(const std::string& AAttendu, int ADelaiMs = CDelaiMs) {
        const auto fin = Horloge::now() + std::chrono::milliseconds(ADelaiMs);
        while (Horloge::now() < fin) {
            pollfd p{Fd, POLLIN, 0};
            const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - Horloge::now()).count();
            if (::poll(&p, 1, static_cast<int>(std::max<long long>(reste, 0))) <= 0)
                continue;
            char tampon[4096];
            const ssize_t n = ::recv(Fd, tampon, sizeof tampon, 0);
            if (n <= 0)
                continue;
            const std::string message(tampon, static_cast<size_t>(n));
            Recus.push_back(message);
            if (message.find(AAttendu) != std::string::npos)
                return true;
        }
        return false;
    }
    std::string Chemin;
    int Fd = -1;
    std::vector<std::string> Recus;
};

// The program running as a child: its standard output read through a pipe, its standard error
// kept in a file, its environment the test's with the given changes.
class TProcessus {
public:
    TProcessus(const std::vector<std::string>& AArguments, const std::vector<std::pair<std::string, std::string>>& AEnvironnement,
               const fs::path& AErreurs) {
        int tube[2];
        if (::pipe2(tube, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, tube[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, AErreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attributs;
        posix_spawnattr_init(&attributs);
        sigset_t aucun, defaut;
        sigemptyset(&aucun);
        sigemptyset(&defaut);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
            sigaddset(&defaut, s);
        posix_spawnattr_setsigmask(&attributs, &aucun);
        posix_spawnattr_setsigdefault(&attributs, &defaut);
        posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            const std::string nom = v.substr(0, v.find('='));
            bool remplace = nom == "NOTIFY_SOCKET" || nom == "INVOCATION_ID" || nom == "STATE_DIRECTORY";
            for (const auto& [n, valeur] : AEnvironnement)
                remplace = remplace || n == nom;
            if (!remplace)
                env.push_back(v);
        }
        for (const auto& [n, valeur] : AEnvironnement)
            env.push_back(n + "=" + valeur);
        std::vector<char*> argv, envp;
        std::vector<std::string> arguments{QV_EXECUTABLE_HALVANE};
        arguments.insert(arguments.end(), AArguments.begin(), AArguments.end());
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (::posix_spawn(&Pid, QV_EXECUTABLE_HALVANE, &actions, &attributs, argv.data(), envp.data()) != 0)
            Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributs);
        ::close(tube[1]);
        Sortie = tube[0];
    }
    ~TProcessus() {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
        if (Sortie >= 0)
            ::close(Sortie);
    }
    // Reads the standard output until a line matches; the first group of the match.
    std::optional<std::string> AttendreLigne(const std::regex& AMotif, int ADelaiMs = CDelaiMs) {
        const auto fin = Horloge::now() + std::chrono::milliseconds(ADelaiMs);
        for (;;) {
            size_t p;
            while ((p = Tampon.find('\n')) != std::string::npos) {
                const std::string ligne = Tampon.substr(0, p);
                Tampon.erase(0, p + 1);
                Lignes.push_back(ligne);
                std::smatch m;
                if (std::regex_search(ligne, m, AMotif))
                    return m.size() > 1 ? m[1].str() : ligne;
            }
            const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - Horloge::now()).count();
            if (reste <= 0)
                return std::nullopt;
            pollfd pf{Sortie, POLLIN, 0};
            if (::poll(&pf, 1, static_cast<int>(reste)) <= 0)
                continue;
            char tampon[4096];
            const ssize_t n = ::read(Sortie, tampon, sizeof tampon);
            if (n <= 0)
                return std::nullopt;
            Tampon.append(tampon, static_cast<size_t>(n));
        }
    }
    // The exit status once the process has ended (the delay is generous: the stop waits on its
    // threads).
    std::optional<int> AttendreFin(int ADelaiMs = CDelaiMs) {
        const auto fin = Horloge::now() + std::chrono::milliseconds(ADelaiMs);
        while (Horloge::now() < fin) {
            int statut = 0;
            const pid_t r = ::waitpid(Pid, &statut, WNOHANG);
            if (r == Pid) {
                Pid = -1;
                if (WIFEXITED(statut))
                    return WEXITSTATUS(statut);
                return 1000 + (WIFSIGNALED(statut) ? WTERMSIG(statut) : 0);
            }
            ::usleep(20000);
        }
        return std::nullopt;
    }
    std::string ResteSortie() {
        std::string tout;
        char tampon[4096];
        ssize_t n;
        while ((n = ::read(Sortie, tampon, sizeof tampon)) > 0)
            tout.append(tampon, static_cast<size_t>(n));
        return Tampon + tout;
    }
    pid_t Pid = -1;
    int Sortie = -1;
    std::string Tampon;
    std::vector<std::string> Lignes;
};

// "HTTP/1.1 200 OK..." then the body, as curl -i gives it.
std::string Curl(const std::string& AUrl) {
    const std::string commande = "curl -s -i --max-time 20 '" + AUrl + "'";
    std::string sortie;
    if (FILE* f = ::popen(commande.c_str(), "r")) {
        char tampon[4096];
        size_t n;
        while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0)
            sortie.append(tampon, n);
        ::pclose(f);
    }
    return sortie;
}

// The command's exit status and standard output.
std::pair<int, std::string> Executer(const std::string& ACommande) {
    std::string sortie;
    int statut = -1;
    if (FILE* f = ::popen(ACommande.c_str(), "r")) {
        char tampon[4096];
        size_t n;
        while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0)
            sortie.append(tampon, n);
        statut = ::pclose(f);
    }
    return {WIFEXITED(statut) ? WEXITSTATUS(statut) : -1, sortie};
}

void EcrireFichier(const fs::path& AChemin, const std::string& ATexte) {
    std::ofstream(AChemin, std::ios::binary) << ATexte;
}

// A SOAP call as a client builds it from the service's WSDL: the action of the operation's
// binding, the body's element in the target namespace.
class TClientSoap {
public:
    TClientSoap(std::string AUrl, const std::string& AWsdl, fs::path ADossier)
        : Url(std::move(AUrl)), Wsdl(AWsdl), Dossier(std::move(ADossier)) {
        std::smatch m;
        if (std::regex_search(Wsdl, m, std::regex("targetNamespace=\"([^\"]+)\"")))
            EspaceDeNoms = m[1];
    }
    // The operation's action as the WSDL gives it; empty when it has no such operation.
    std::string Action(const std::string& AOperation) const {
        std::smatch m;
        if (std::regex_search(Wsdl, m, std::regex("soapAction=\"([^\"]*#" + AOperation + ")\"")))
            return m[1];
        return {};
    }
    // "HTTP/1.1 200 OK..." then the envelope.
    std::string Appeler(const std::string& AOperation, const std::string& AParametres = {}) const {
        const fs::path requete = Dossier / ("requete-" + AOperation + ".xml");
        EcrireFichier(requete, "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                               "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><tns:" +
                                   AOperation + " xmlns:tns=\"" + EspaceDeNoms + "\">" + AParametres + "</tns:" +
                                   AOperation + "></soap:Body></soap:Envelope>");
        return Executer("curl -s -i --max-time 20 -X POST -H 'Content-Type: text/xml; charset=utf-8' -H 'SOAPAction: \"" +
                        Action(AOperation) + "\"' --data-binary @'" + requete.string() + "' '" + Url + "'")
            .second;
    }
    std::string Url;
    std::string Wsdl;
    fs::path Dossier;
    std::string EspaceDeNoms;
};

// The text of an element of an answer, its entities decoded; nullopt when absent.
std::optional<std::string> Element(const std::string& ATexte, const std::string& ANom) {
    std::smatch m;
    if (!std::regex_search(ATexte, m, std::regex("<" + ANom + ">([^<]*)</" + ANom + ">")))
        return std::nullopt;
    std::string v = m[1];
    for (const auto& [entite, c] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
        for (size_t p = 0; (p = v.find(entite, p)) != std::string::npos; p += c.size())
            v.replace(p, entite.size(), c);
    return v;
}

int Statut(const std::string& AReponse) {
    return AReponse.size() > 12 ? std::atoi(AReponse.substr(9, 3).c_str()) : 0;
}

std::string ContexteUnique() {
    static int n = 0;
    return "essai-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

const std::regex CLigneAdministration("^Administration : (http://127\\.0\\.0\\.1:[0-9]+/)index\\.html$");

class Programme : public ::testing::Test {
protected:
    std::vector<std::pair<std::string, std::string>> Environnement() const {
        return {{"XDG_DATA_HOME", (Dossier.Chemin / "donnees").string()},
                {"XDG_CONFIG_HOME", (Dossier.Chemin / "config").string()},
                {"HOME", Dossier.Chemin.string()},
                {"TMPDIR", Dossier.Chemin.string()}};
    }
    std::vector<std::string> ArgumentsPremierPlan(const std::string& AContexte) const {
        return {"-premierplan", "-Serveur", AContexte, "-PortAdministration", "0", "-PortEspaces", "0"};
    }
    TDossier Dossier;
};

} // namespace

TEST_F(Programme, AuPremierPlanSansServeurDeDonnees) {
    TProcessus p(ArgumentsPremierPlan(ContexteUnique()), Environnement(), Dossier.Chemin / "erreurs.txt");
    ASSERT_GT(p.Pid, 0);
    const std::optional<std::string> racine = p.AttendreLigne(CLigneAdministration);
    ASSERT_TRUE(racine) << LireFichier(Dossier.Chemin / "erreurs.txt");

    const std::string page = Curl(*racine + "index.html");
    EXPECT_EQ(Statut(page), 200) << page;
    EXPECT_NE(page.find("<title>Console d'administration serveur HTTP ZK</title>"), std::string::npos) << page;
    // The spaces are not published: their sessions say why.
    const std::string etat = Curl(*racine + "WebEspaces/EtatSessions");
    EXPECT_EQ(Statut(etat), 503) << etat;
    EXPECT_NE(etat.find("La base n'est pas chargée"), std::string::npos) << etat;
    const std::string connexions = Curl(*racine + "WebEspaces/ConnexionsEnCours.xml");
    EXPECT_EQ(Statut(connexions), 200) << connexions;
    EXPECT_NE(connexions.find("ConnexionsEnCours"), std::string::npos) << connexions;
    EXPECT_EQ(Statut(Curl(*racine + "absente.html")), 404);

    ASSERT_EQ(::kill(p.Pid, SIGTERM), 0);
    EXPECT_EQ(p.AttendreFin(), 0);
    EXPECT_NE(p.ResteSortie().find("Arrêt de l'application"), std::string::npos);

    const fs::path donnees = Dossier.Chemin / "donnees";
    const std::string journal = LireFichiersSous(donnees, "/Application/");
    for (const char* attendu : {"Démarrage de l'application", "Administration : http://127.0.0.1:",
                                "Le Serveur HTTP n'est pas connecté au Serveur.",
                                "Serveur de données 127.0.0.1:21201 injoignable", "Arrêt de l'application"})
        EXPECT_NE(journal.find(attendu), std::string::npos) << attendu << "\n" << journal;
    // The application session is made at the start, under the application's identity.
    EXPECT_EQ(journal.find("Session applicative non créée"), std::string::npos) << journal;
    // The settings file holds what the server saved of its defaults.
    EXPECT_NE(LireFichiersSous(donnees, "Halvane.xml").find("PUBLICATIONAUTOMATIQUE"), std::string::npos);
}

TEST_F(Programme, SousLeGestionnaireDeServices) {
    TSocketNotification gestionnaire(Dossier.Chemin / "notify.sock");
    ASSERT_GE(gestionnaire.Fd, 0);
    auto env = Environnement();
    env.emplace_back("NOTIFY_SOCKET", gestionnaire.Chemin);
    env.emplace_back("STATE_DIRECTORY", (Dossier.Chemin / "etat").string());
    fs::create_directories(Dossier.Chemin / "etat");
    TProcessus p({"-svc", "-Serveur", ContexteUnique(), "-PortAdministration", "0", "-PortEspaces", "0"}, env,
                 Dossier.Chemin / "erreurs.txt");
    ASSERT_GT(p.Pid, 0);
    ASSERT_TRUE(gestionnaire.Attendre("READY=1")) << LireFichier(Dossier.Chemin / "erreurs.txt");
    const std::optional<std::string> racine = p.AttendreLigne(CLigneAdministration);
    ASSERT_TRUE(racine);
    EXPECT_EQ(Statut(Curl(*racine + "index.html")), 200);
    ASSERT_EQ(::kill(p.Pid, SIGTERM), 0);
    EXPECT_TRUE(gestionnaire.Attendre("STOPPING=1"));
    EXPECT_EQ(p.AttendreFin(), 0);
    // The service keeps its data in the state folder the manager gave it.
    EXPECT_NE(LireFichiersSous(Dossier.Chemin / "etat", "/Application/").find("Arrêt de l'application"),
              std::string::npos);
}

TEST_F(Programme, DeuxFoisDansLeMemeContexte) {
    const std::string contexte = ContexteUnique();
    TProcessus premier(ArgumentsPremierPlan(contexte), Environnement(), Dossier.Chemin / "erreurs1.txt");
    ASSERT_TRUE(premier.AttendreLigne(CLigneAdministration)) << LireFichier(Dossier.Chemin / "erreurs1.txt");
    TProcessus second(ArgumentsPremierPlan(contexte), Environnement(), Dossier.Chemin / "erreurs2.txt");
    // 1002, a server already running in this execution context, mapped to a process exit code.
    EXPECT_EQ(second.AttendreFin(), 102);
    EXPECT_NE(LireFichier(Dossier.Chemin / "erreurs2.txt").find("qu'une seule fois"), std::string::npos);
    // Another execution context runs beside it.
    TProcessus autre(ArgumentsPremierPlan(ContexteUnique()), Environnement(), Dossier.Chemin / "erreurs3.txt");
    ASSERT_TRUE(autre.AttendreLigne(CLigneAdministration)) << LireFichier(Dossier.Chemin / "erreurs3.txt");
    ASSERT_EQ(::kill(autre.Pid, SIGTERM), 0);
    EXPECT_EQ(autre.AttendreFin(), 0);
    ASSERT_EQ(::kill(premier.Pid, SIGTERM), 0);
    EXPECT_EQ(premier.AttendreFin(), 0);
}

TEST_F(Programme, DemarragesRefuses) {
    struct Cas {
        std::vector<std::string> Arguments;
        int Code;
        const char* Message;
    } cas[] = {
        {{"-Serveur", "x"}, 1, "Cette application doit fonctionner en tant que service Windows."},
        {{"-premierplan", "-Serveur", "x", "-PortAdministration", "8o"}, 1, "Port invalide pour -PortAdministration"},
        {{"-premierplan"}, 1, "sans les paramètres d'éxécution"},
        {{"-premierplan", "-Serveur"}, 1, "sans les paramètres d'éxécution"},
        {{"-premierplan", "-Serveur", "-x"}, 1, "sans les paramètres d'éxécution"},
        {{"maj"}, 1, "Le client de mise à jour n'est pas disponible."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Message);
        TProcessus p(c.Arguments, Environnement(), Dossier.Chemin / "erreurs.txt");
        EXPECT_EQ(p.AttendreFin(), c.Code);
        const std::string sorties = LireFichier(Dossier.Chemin / "erreurs.txt") + p.ResteSortie();
        EXPECT_NE(sorties.find(c.Message), std::string::npos) << sorties;
    }
}

TEST_F(Programme, InstallationEcritLUniteDuService) {
    const fs::path unites = Dossier.Chemin / "unites";
    fs::create_directories(unites);
    TProcessus p({"INSTALLATION_SERVICEWINDOWS", "-Serveur", "Lycée Nord", "-DossierUnites", unites.string()},
                 Environnement(), Dossier.Chemin / "erreurs.txt");
    ASSERT_EQ(p.AttendreFin(), 0) << LireFichier(Dossier.Chemin / "erreurs.txt");
    std::vector<fs::path> fichiers;
    for (const auto& e : fs::directory_iterator(unites))
        fichiers.push_back(e.path());
    ASSERT_EQ(fichiers.size(), 1u);
    EXPECT_EQ(fichiers[0].extension(), ".service");
    EXPECT_NE(p.ResteSortie().find(fichiers[0].string()), std::string::npos);
    const std::string unite = LireFichier(fichiers[0]);
    EXPECT_NE(unite.find("\nType=notify\n"), std::string::npos) << unite;
    EXPECT_NE(unite.find("ExecStart=\"" + fs::canonical(QV_EXECUTABLE_HALVANE).string() +
                         "\" \"-Serveur\" \"Lycée Nord\" \"-svc\"\n"),
              std::string::npos)
        << unite;
    // Without the server's name, or into a folder that is not there: nothing written, a failure.
    TProcessus sansNom({"INSTALLATION_SERVICEWINDOWS", "-DossierUnites", unites.string()}, Environnement(),
                       Dossier.Chemin / "erreurs.txt");
    EXPECT_EQ(sansNom.AttendreFin(), 1);
    EXPECT_NE(LireFichier(Dossier.Chemin / "erreurs.txt").find("sans les paramètres d'éxécution"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(unites), fs::directory_iterator()), 1);
    TProcessus absent({"INSTALLATION_SERVICEWINDOWS", "-Serveur", "x", "-DossierUnites", (unites / "absent").string()},
                      Environnement(), Dossier.Chemin / "erreurs.txt");
    EXPECT_EQ(absent.AttendreFin(), 1);
}

// A taken administration port does not stop the server: it says so and where to read why.
TEST_F(Programme, PortDAdministrationOccupe) {
    const int occupe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(occupe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(occupe, 1), 0);
    socklen_t taille = sizeof a;
    ASSERT_EQ(::getsockname(occupe, reinterpret_cast<sockaddr*>(&a), &taille), 0);
    TProcessus p({"-premierplan", "-Serveur", ContexteUnique(), "-PortAdministration", std::to_string(ntohs(a.sin_port)),
                  "-PortEspaces", "0"},
                 Environnement(), Dossier.Chemin / "erreurs.txt");
    ASSERT_TRUE(p.AttendreLigne(std::regex("^Démarrage de l'application$")));
    const auto fin = Horloge::now() + std::chrono::milliseconds(CDelaiMs);
    while (LireFichier(Dossier.Chemin / "erreurs.txt").find("Le serveur d'administration n'a pas démarré") ==
               std::string::npos &&
           Horloge::now() < fin)
        ::usleep(20000);
    EXPECT_NE(LireFichier(Dossier.Chemin / "erreurs.txt").find("Le serveur d'administration n'a pas démarré"),
              std::string::npos);
    ASSERT_EQ(::kill(p.Pid, SIGTERM), 0);
    EXPECT_EQ(p.AttendreFin(), 0);
    EXPECT_NE(LireFichiersSous(Dossier.Chemin / "donnees", "/Application/").find("Erreur Démarrage serveurhttp"),
              std::string::npos);
    ::close(occupe);
}

// The administration's SOAP services as a SOAP client reaches them: each WSDL read from the running
// server and well formed, each call built from it, its answer valid against the WSDL's schema.
TEST_F(Programme, ServicesSoapDAdministration) {
    TProcessus p(ArgumentsPremierPlan(ContexteUnique()), Environnement(), Dossier.Chemin / "erreurs.txt");
    const std::optional<std::string> racine = p.AttendreLigne(CLigneAdministration);
    ASSERT_TRUE(racine) << LireFichier(Dossier.Chemin / "erreurs.txt");

    std::map<std::string, TClientSoap> clients;
    for (const char* service : {"ISWEtatServeurHttp", "ISWGestionSecurite", "ISWPublicationServeurHttp", "ISWDebogage",
                                "ISWSurveillanceServeurHttp"}) {
        SCOPED_TRACE(service);
        const std::string reponse = Curl(*racine + service + ".wsdl");
        ASSERT_EQ(Statut(reponse), 200) << reponse;
        const std::string wsdl = reponse.substr(reponse.find("\r\n\r\n") + 4);
        const fs::path fichier = Dossier.Chemin / (std::string(service) + ".wsdl");
        EcrireFichier(fichier, wsdl);
        const auto [code, sortie] = Executer("xmllint --noout '" + fichier.string() + "' 2>&1");
        EXPECT_EQ(code, 0) << sortie;
        clients.emplace(service, TClientSoap(*racine + service, wsdl, Dossier.Chemin));
    }

    // The state: no data server, no base, nothing published, no exclusive mode.
    const TClientSoap& etat = clients.at("ISWEtatServeurHttp");
    ASSERT_EQ(etat.Action("GetInfosEtatServeurHttp"), "urn:SvcAdminServeurHttp-PortEtatServeurHttp#GetInfosEtatServeurHttp");
    const std::string infos = etat.Appeler("GetInfosEtatServeurHttp");
    ASSERT_EQ(Statut(infos), 200) << infos;
    EXPECT_EQ(Element(infos, "ConnecteAuServeur"), "false") << infos;
    EXPECT_EQ(Element(infos, "Actif"), "false") << infos;
    EXPECT_EQ(Element(infos, "NomBaseChargee"), "") << infos;
    EXPECT_EQ(Element(infos, "ModeExclusif"), "false") << infos;
    // The answer's content against the schema the WSDL declares.
    const fs::path schema = Dossier.Chemin / "etat.xsd", corps = Dossier.Chemin / "corps.xml";
    const auto [codeSchema, texteSchema] = Executer("xmllint --xpath \"//*[local-name()='schema']\" '" +
                                                    (Dossier.Chemin / "ISWEtatServeurHttp.wsdl").string() + "'");
    ASSERT_EQ(codeSchema, 0) << texteSchema;
    EcrireFichier(schema, texteSchema);
    EcrireFichier(Dossier.Chemin / "reponse.xml", infos.substr(infos.find("\r\n\r\n") + 4));
    const auto [codeCorps, texteCorps] = Executer("xmllint --xpath \"//*[local-name()='Body']/*\" '" +
                                                  (Dossier.Chemin / "reponse.xml").string() + "'");
    ASSERT_EQ(codeCorps, 0) << texteCorps;
    EcrireFichier(corps, texteCorps);
    const auto [codeValide, texteValide] =
        Executer("xmllint --noout --schema '" + schema.string() + "' '" + corps.string() + "' 2>&1");
    EXPECT_EQ(codeValide, 0) << texteValide;
    EXPECT_EQ(Element(etat.Appeler("GetNbrSaisiesEnAttente"), "return"), "0");

    // The monitoring figures of this process: its version, its context's identifier, no link.
    const TClientSoap& surveillance = clients.at("ISWSurveillanceServeurHttp");
    const std::optional<std::string> document = Element(surveillance.Appeler("GetInformations"), "return");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->find("<ROOT><VERSION>"), document->find("<ROOT>")) << *document;
    EXPECT_TRUE(std::regex_search(*document, std::regex("<TAILLEPROCESSUS>[1-9][0-9]*</TAILLEPROCESSUS>"))) << *document;
    std::smatch guid;
    ASSERT_TRUE(std::regex_search(*document, guid, std::regex("<GUID>(\\{[0-9A-F-]{36}\\})</GUID>"))) << *document;
    EXPECT_NE(guid[1], "{00000000-0000-0000-0000-000000000000}");
    for (const char* figure : {"<CONNECTEAUSERVEUR>false<", "<BASECHARGEE>false<", "<MODEEXCLUSIF>false<",
                               "<NOMBRESAISIEENATTENTE>0<", "<NOMBREECHECDIALOGUESERVEUR>0<"})
        EXPECT_NE(document->find(figure), std::string::npos) << figure << "\n" << *document;
    // The identifier is the context's: the same at each call.
    const std::optional<std::string> encore = Element(surveillance.Appeler("GetInformations"), "return");
    ASSERT_TRUE(encore);
    EXPECT_NE(encore->find(guid[0].str()), std::string::npos) << *encore;

    // The publication: on by default, no base to publish, the port still changeable.
    const TClientSoap& publication = clients.at("ISWPublicationServeurHttp");
    const std::string infosPublication = publication.Appeler("GetInfosPublication");
    ASSERT_EQ(Statut(infosPublication), 200) << infosPublication;
    EXPECT_EQ(Element(infosPublication, "AutoPublication"), "true") << infosPublication;
    EXPECT_EQ(Element(infosPublication, "AvecGestionDelegationParEspace"), "false") << infosPublication;
    const std::string publier = publication.Appeler("Publier");
    EXPECT_EQ(Statut(publier), 500) << publier;
    EXPECT_NE(publier.find("Le Serveur HTTP n'est pas connecté au Serveur."), std::string::npos) << publier;
    EXPECT_EQ(Statut(publication.Appeler("SetPortPrive", "<tns:APort>8090</tns:APort>")), 200);
    const std::string espace = publication.Appeler(
        "SetPublicationEspace", "<tns:AIdentifiantEspace>parent</tns:AIdentifiantEspace><tns:APublication>true</tns:APublication>");
    EXPECT_EQ(Statut(espace), 500) << espace;
    EXPECT_NE(espace.find("Espace inconnu"), std::string::npos) << espace;

    // Debugging: no peer published, neither the administration's nor the data server's.
    const TClientSoap& debogage = clients.at("ISWDebogage");
    const std::string journal = debogage.Appeler("ActiverJournalInvocationServicesApp", "<tns:AActif>true</tns:AActif>");
    EXPECT_EQ(Statut(journal), 500) << journal;
    EXPECT_NE(journal.find("Interlocuteur non trouvé."), std::string::npos) << journal;
    // The server stops as by its service manager.
    EXPECT_EQ(Statut(debogage.Appeler("ArreterServeur")), 200);
    EXPECT_EQ(p.AttendreFin(), 0);
    EXPECT_NE(p.ResteSortie().find("Arrêt de l'application"), std::string::npos);
}
