#include "platform/service/FichierUnite.h"
#include "platform/service/Instances.h"
#include "platform/service/MessagesProcessus.h"
#include "platform/service/Notification.h"
#include "platform/service/ServiceSysteme.h"
#include "platform/service/Signaux.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"
#include "platform/systeme/tests/EnfantEssai.h"
#include "platform/systeme/tests/EnvironnementEssai.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace qv::plateforme;
using qv::essai::AttendreEnfant;
using qv::essai::LancerEnfant;
using qv::essai::LireOctet;
using qv::essai::TVariableEnvironnement;

namespace {

// Local sockets are bound in it: a short path under /tmp.
class TDossierTemporaire : public qv::essai::TDossierTemporaire {
public:
    TDossierTemporaire() : qv::essai::TDossierTemporaire("qvsvc", "/tmp") {}
};

// The manager's side of the readiness protocol: a datagram socket at "/path" or "@name".
class TEcouteurNotification {
public:
    explicit TEcouteurNotification(const std::string& AAdresse) {
        FSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, AAdresse.data(), AAdresse.size());
        socklen_t l = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + AAdresse.size());
        if (AAdresse[0] == '@')
            a.sun_path[0] = '\0';
        else
            ++l;
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&a), l) != 0)
            throw std::system_error(errno, std::generic_category(), "bind");
    }
    ~TEcouteurNotification() { ::close(FSocket); }
    std::optional<std::string> Recevoir(int ADelaiMs = 10000) {
        pollfd p{FSocket, POLLIN, 0};
        if (::poll(&p, 1, ADelaiMs) <= 0)
            return std::nullopt;
        char b[4096];
        ssize_t n = ::recv(FSocket, b, sizeof b, 0);
        if (n < 0)
            return std::nullopt;
        return std::string(b, static_cast<size_t>(n));
    }

private:
    int FSocket = -1;
};

} // namespace

// ---- Readiness protocol ---------------------------------------------------------------------

TEST(CanalNotification, AtteintUnCheminEtUnNomAbstrait) {
    TDossierTemporaire dossier;
    for (std::string adresse : {dossier / "notify", "@qv-notify-test-" + std::to_string(::getpid())}) {
        TEcouteurNotification ecouteur(adresse);
        TCanalNotification canal(adresse);
        ASSERT_EQ(canal.Erreur(), 0) << adresse;
        ASSERT_EQ(canal.Envoyer("READY=1\nSTATUS=prêt"), 0) << adresse;
        EXPECT_EQ(ecouteur.Recevoir(), "READY=1\nSTATUS=prêt") << adresse;
    }
}

TEST(CanalNotification, AdressesInutilisables) {
    struct Cas {
        const char* Adresse;
        int Erreur;
    } cas[] = {{"", EINVAL}, {"relatif/notify", EINVAL}, {"@", EINVAL}, {"vsock:2:1234", EAFNOSUPPORT}};
    for (auto& c : cas)
        EXPECT_EQ(TCanalNotification(c.Adresse).Erreur(), c.Erreur) << c.Adresse;
    EXPECT_EQ(TCanalNotification("/" + std::string(200, 'x')).Erreur(), ENAMETOOLONG);

    TVariableEnvironnement sans(CVariableSocketNotification, nullptr);
    int erreur = 0;
    EXPECT_EQ(TCanalNotification::DepuisEnvironnement(erreur), nullptr);
    EXPECT_EQ(erreur, ENOENT);
    // A listener that went away: the report fails.
    TDossierTemporaire dossier;
    TCanalNotification parti(dossier / "absent");
    EXPECT_NE(parti.Envoyer("READY=1"), 0);
}

TEST(StatutService, MessageDeChaqueEtat) {
    struct Cas {
        uint32_t Etat, Attente, Code;
        std::string Attendu;
    } cas[] = {
        {CEtatServiceDemarrageEnCours, 0, 0, "STATUS=Démarrage du service en cours"},
        {CEtatServiceEnCours, 0, 0, "READY=1\nSTATUS=Service démarré"},
        {CEtatServiceArretEnCours, 60000, 0,
         "STOPPING=1\nSTATUS=Arrêt du service en cours\nEXTEND_TIMEOUT_USEC=60000000"},
        {CEtatServiceArretEnCours, 0, 0, "STOPPING=1\nSTATUS=Arrêt du service en cours"},
        {CEtatServiceArrete, 0, 1001,
         "STATUS=Service arrêté (code de sortie du service 1001, code de sortie du processus 101)"},
        {7, 0, 0, ""},
    };
    for (auto& c : cas) {
        TStatutService s;
        s.EtatCourant = c.Etat;
        s.IndicationAttente = c.Attente;
        s.CodeSortieSpecifique = c.Code;
        EXPECT_EQ(MessageNotificationStatut(s), c.Attendu) << c.Etat;
    }
}

TEST(StatutService, CodesDeSortieDuProcessus) {
    struct Cas {
        uint32_t Specifique;
        int Processus;
    } cas[] = {{0, 0}, {1000, 100}, {1001, 101}, {1002, 102}, {5, 1}, {1003, 1}, {UINT32_MAX, 1}};
    for (auto& c : cas)
        EXPECT_EQ(CodeSortieProcessusService(c.Specifique), c.Processus) << c.Specifique;
}

// ---- Dispatcher -----------------------------------------------------------------------------

TEST(DistributeurService, HorsDuGestionnaireLaRoutinePrincipaleNEstPasAppelee) {
    TVariableEnvironnement sans(CVariableSocketNotification, nullptr);
    std::atomic<bool> appelee{false};
    TDistributeurService distributeur([&] { appelee = true; });
    distributeur.Demarrer();
    EXPECT_TRUE(distributeur.AttendreFin(5000));
    EXPECT_EQ(distributeur.CodeRetour(), ENOENT);
    EXPECT_FALSE(appelee);
}

// The whole life of a service in a child process: the listener sees every report, SIGTERM
// becomes the stop control, and the process ends with the mapped exit code.
TEST(DistributeurService, VieDuServiceSousLeGestionnaire) {
    TDossierTemporaire dossier;
    std::string adresse = dossier / "notify";
    TEcouteurNotification ecouteur(adresse);
    pid_t enfant = LancerEnfant([&] {
        ::setenv(CVariableSocketNotification, adresse.c_str(), 1);
        std::mutex m;
        std::condition_variable cv;
        bool arretDemande = false;
        std::shared_ptr<TPoigneeStatutService> poignee;
        TStatutService statut;
        TDistributeurService* ptr = nullptr;
        TDistributeurService distributeur([&] {
            auto p = ptr->EnregistrerGestionnaireControle([&](uint32_t ACode) -> uint32_t {
                if (ACode != CControleArret)
                    return CErreurAppelNonImplemente;
                TStatutService s;
                s.EtatCourant = CEtatServiceArretEnCours;
                s.IndicationAttente = 60000;
                poignee->Signaler(s);
                std::lock_guard l(m);
                arretDemande = true;
                cv.notify_all();
                return 0;
            });
            statut.EtatCourant = CEtatServiceDemarrageEnCours;
            p->Signaler(statut);
            std::lock_guard l(m);
            poignee = p;
            cv.notify_all();
        });
        ptr = &distributeur;
        distributeur.Demarrer();
        {
            std::unique_lock l(m);
            if (!cv.wait_for(l, std::chrono::seconds(10), [&] { return poignee != nullptr; }))
                return 10;
        }
        statut.EtatCourant = CEtatServiceEnCours;
        poignee->Signaler(statut);
        {
            std::unique_lock l(m);
            if (!cv.wait_for(l, std::chrono::seconds(10), [&] { return arretDemande; }))
                return 11;
        }
        statut.EtatCourant = CEtatServiceArrete;
        statut.CodeSortieSpecifique = CCodeServiceTropInstances;
        poignee->Signaler(statut);
        distributeur.Terminer();
        if (!distributeur.AttendreFin(5000))
            return 12;
        return CodeSortieProcessusService(statut.CodeSortieSpecifique);
    });
    EXPECT_EQ(ecouteur.Recevoir(), "STATUS=Démarrage du service en cours");
    EXPECT_EQ(ecouteur.Recevoir(), "READY=1\nSTATUS=Service démarré");
    ::kill(enfant, SIGTERM);
    EXPECT_EQ(ecouteur.Recevoir(),
              "STOPPING=1\nSTATUS=Arrêt du service en cours\nEXTEND_TIMEOUT_USEC=60000000");
    EXPECT_EQ(ecouteur.Recevoir(),
              "STATUS=Service arrêté (code de sortie du service 1001, code de sortie du processus 101)");
    int statut = AttendreEnfant(enfant);
    ASSERT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 101);
}

TEST(DistributeurService, SigtermSansGestionnaireEnregistreTermineLeProcessus) {
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    pid_t enfant = LancerEnfant([&] {
        ::unsetenv(CVariableSocketNotification);
        TDistributeurService distributeur([] {});
        distributeur.Demarrer();
        distributeur.AttendreFin(5000);
        char c = 'R';
        (void)::write(tube[1], &c, 1);
        ::sleep(20);
        return 0;
    });
    ASSERT_EQ(LireOctet(tube[0]), 'R');
    ::kill(enfant, SIGTERM);
    int statut = AttendreEnfant(enfant);
    ::close(tube[0]);
    ::close(tube[1]);
    ASSERT_TRUE(WIFSIGNALED(statut));
    EXPECT_EQ(WTERMSIG(statut), SIGTERM);
}

// ---- Console signals ------------------------------------------------------------------------

TEST(InterceptionSignaux, ChaqueSignalDevientSonEvenementConsole) {
    int versParent[2], versEnfant[2];
    ASSERT_EQ(::pipe(versParent), 0);
    ASSERT_EQ(::pipe(versEnfant), 0);
    pid_t enfant = LancerEnfant([&] {
        ::close(versEnfant[1]);
        BloquerSignauxArret();
        TInterceptionSignaux interception(SignauxConsole(), [&](int ASignal) {
            auto e = static_cast<unsigned char>(EvenementConsolePourSignal(ASignal));
            (void)::write(versParent[1], &e, 1);
            return true;
        });
        char c = 'R';
        (void)::write(versParent[1], &c, 1);
        // Until the parent closes its end.
        (void)::read(versEnfant[0], &c, 1);
        return 0;
    });
    ::close(versEnfant[0]);
    ASSERT_EQ(LireOctet(versParent[0]), 'R');
    struct Cas {
        int Signal;
        uint32_t Evenement;
    } cas[] = {{SIGINT, CEvenementCtrlC},
               {SIGQUIT, CEvenementCtrlBreak},
               {SIGHUP, CEvenementFermeture},
               {SIGTERM, CEvenementArretSysteme}};
    for (auto& c : cas) {
        ::kill(enfant, c.Signal);
        EXPECT_EQ(LireOctet(versParent[0]), static_cast<int>(c.Evenement)) << c.Signal;
    }
    ::close(versEnfant[1]);
    int statut = AttendreEnfant(enfant);
    ::close(versParent[0]);
    ::close(versParent[1]);
    ASSERT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 0);
    EXPECT_EQ(EvenementConsolePourSignal(SIGUSR1), CEvenementAucun);
}

TEST(InterceptionSignaux, UnSignalNonTraiteGardeSonActionParDefaut) {
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    pid_t enfant = LancerEnfant([&] {
        BloquerSignauxArret();
        TInterceptionSignaux interception(SignauxConsole(), [](int ASignal) { return ASignal != SIGHUP; });
        char c = 'R';
        (void)::write(tube[1], &c, 1);
        ::sleep(20);
        return 0;
    });
    ASSERT_EQ(LireOctet(tube[0]), 'R');
    ::kill(enfant, SIGINT); // handled: nothing happens
    ::kill(enfant, SIGHUP);
    int statut = AttendreEnfant(enfant);
    ::close(tube[0]);
    ::close(tube[1]);
    ASSERT_TRUE(WIFSIGNALED(statut));
    EXPECT_EQ(WTERMSIG(statut), SIGHUP);
}

// ---- Unit file ------------------------------------------------------------------------------

namespace {
TDescriptionUnite UniteExemple() {
    TDescriptionUnite u;
    u.NomService = "Halvane10ServiceA1B2";
    u.NomAffiche = "Serveur 10 à 100%";
    u.Description = "Serveur HTTP";
    u.CheminExecutable = "/opt/mon dossier/Halvane";
    u.Arguments = {"-Serveur", "Lycée \"Nord\" $HOME 50% \\x"};
    u.Dependances = {"postgresql", "network-online.target"};
    u.Utilisateur = "vantrel";
    return u;
}

std::vector<std::string> Lignes(const std::string& ATexte) {
    std::vector<std::string> r;
    std::istringstream f(ATexte);
    for (std::string l; std::getline(f, l);)
        r.push_back(l);
    return r;
}

bool Contient(const std::vector<std::string>& ALignes, const std::string& ALigne) {
    return std::find(ALignes.begin(), ALignes.end(), ALigne) != ALignes.end();
}
} // namespace

TEST(FichierUnite, TexteDuServiceNotifie) {
    auto lignes = Lignes(TexteFichierUnite(UniteExemple()));
    for (const char* attendue : {
             "Description=Serveur 10 à 100%%",
             "Requires=postgresql.service network-online.target",
             "After=postgresql.service network-online.target",
             "Type=notify",
             "ExecStart=\"/opt/mon dossier/Halvane\" \"-Serveur\" \"Lycée \\\"Nord\\\" $$HOME 50%% \\\\x\" "
             "\"-svc\"",
             "User=vantrel",
             "SuccessExitStatus=100",
             "TimeoutStartSec=300",
             "#   101 trop d'instances lancées (1001)",
             "#   102 un serveur tourne déjà dans le même contexte d'exécution (1002)",
             "WantedBy=multi-user.target",
         })
        EXPECT_TRUE(Contient(lignes, attendue)) << attendue;

    // The service switch is not doubled, whatever its case; "/svc" is a value, not the switch.
    auto u = UniteExemple();
    u.Arguments = {"-SVC"};
    u.Dependances.clear();
    u.Utilisateur.clear();
    auto sansDouble = Lignes(TexteFichierUnite(u));
    EXPECT_TRUE(Contient(sansDouble, "ExecStart=\"/opt/mon dossier/Halvane\" \"-SVC\""));
    u.Arguments = {"/svc"};
    EXPECT_TRUE(
        Contient(Lignes(TexteFichierUnite(u)), "ExecStart=\"/opt/mon dossier/Halvane\" \"/svc\" \"-svc\""));
    for (const auto& l : sansDouble) {
        EXPECT_NE(l.rfind("User=", 0), 0u) << l;
        EXPECT_NE(l.rfind("Requires=", 0), 0u) << l;
    }
}

TEST(FichierUnite, ValeursRefusees) {
    std::vector<std::function<void(TDescriptionUnite&)>> cas = {
        [](TDescriptionUnite& u) { u.NomService = "../etc/passwd"; },
        [](TDescriptionUnite& u) { u.NomService = ""; },
        [](TDescriptionUnite& u) { u.CheminExecutable = "Halvane"; },
        [](TDescriptionUnite& u) { u.Description = "ligne\n[Service]\nExecStartPre=/bin/sh"; },
        [](TDescriptionUnite& u) { u.NomAffiche = "a\rb"; },
        [](TDescriptionUnite& u) { u.Arguments.push_back("x\ny"); },
        [](TDescriptionUnite& u) { u.Utilisateur = "root\nGroup=root"; },
        [](TDescriptionUnite& u) { u.Dependances = {"a b"}; },
    };
    for (size_t i = 0; i < cas.size(); ++i) {
        auto u = UniteExemple();
        cas[i](u);
        EXPECT_THROW(TexteFichierUnite(u), std::invalid_argument) << i;
    }
}

TEST(FichierUnite, EcritLeFichierDansLeDossier) {
    TDossierTemporaire dossier;
    auto u = UniteExemple();
    std::string chemin = EcrireFichierUnite(u, dossier.Chemin());
    EXPECT_EQ(chemin, dossier / "Halvane10ServiceA1B2.service");
    std::ifstream f(chemin, std::ios::binary);
    std::string contenu((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contenu, TexteFichierUnite(u));
    struct stat info {};
    ASSERT_EQ(::stat(chemin.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // Written again: replaced with mode 0644 whatever the old file had, and no temporary file left
    // beside it.
    ASSERT_EQ(::chmod(chemin.c_str(), 0600), 0);
    u.Utilisateur = "autre";
    EcrireFichierUnite(u, dossier.Chemin());
    ASSERT_EQ(::stat(chemin.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dossier.Chemin()), {}), 1);
    EXPECT_THROW(EcrireFichierUnite(u, dossier / "absent"), std::system_error);
}

// ---- Runtime folder and instance slots ------------------------------------------------------

TEST(DossierExecution, DossierPriveSousXdgRuntimeDir) {
    TDossierTemporaire xdg;
    ::chmod(xdg.Chemin().c_str(), 0700);
    TVariableEnvironnement v("XDG_RUNTIME_DIR", xdg.Chemin().c_str());
    std::string dossier;
    ASSERT_EQ(DossierExecution(dossier), 0);
    EXPECT_EQ(dossier, xdg / "vantrel");
    struct stat info {};
    ASSERT_EQ(::lstat(dossier.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder that others may use, or a link put in its place, is refused.
    ::chmod(dossier.c_str(), 0755);
    EXPECT_EQ(DossierExecution(dossier), EPERM);
    ::rmdir((xdg / "vantrel").c_str());
    ::symlink(xdg.Chemin().c_str(), (xdg / "vantrel").c_str());
    EXPECT_EQ(DossierExecution(dossier), EPERM);
}

TEST(DossierExecution, ChoixDuDossier) {
    TDossierTemporaire prive, ouvert;
    ::chmod(prive.Chemin().c_str(), 0700);
    ::chmod(ouvert.Chemin().c_str(), 0755);
    uid_t moi = ::geteuid();
    std::string repli = moi == 0 ? std::string("/run/vantrel") : "/tmp/vantrel-" + std::to_string(moi);
    struct Cas {
        std::optional<std::string> Xdg;
        uid_t Utilisateur;
        std::string Attendu;
    } cas[] = {
        {prive.Chemin(), moi, prive / "vantrel"},
        {prive.Chemin() + "/", moi, prive / "vantrel"},
        {ouvert.Chemin(), moi, repli},                                        // others may use it
        {prive.Chemin(), moi + 1, "/tmp/vantrel-" + std::to_string(moi + 1)}, // not the user's
        {std::string("relatif"), moi, repli},
        {std::nullopt, moi, repli},
        {std::nullopt, 0, "/run/vantrel"},
    };
    for (auto& c : cas)
        EXPECT_EQ(ChoisirDossierExecution(c.Xdg ? c.Xdg->c_str() : nullptr, c.Utilisateur), c.Attendu)
            << c.Xdg.value_or("(absent)") << " " << c.Utilisateur;
}

TEST(NomFichierObjet, CaracteresEchappes) {
    struct Cas {
        std::string Nom, Fichier;
    } cas[] = {
        {"Global\\Halvane 1 {A1}", "Global%5CHalvane%201%20%7BA1%7D"},
        {"a/b", "a%2Fb"},
        {"..", "%2E%2E"},
        {"", "%"},
        {"Déjà", "D%C3%A9j%C3%A0"},
    };
    for (auto& c : cas)
        EXPECT_EQ(NomFichierObjet(c.Nom), c.Fichier) << c.Nom;
    std::string long1(300, 'x'), long2 = long1;
    long2.back() = 'y';
    EXPECT_LE(NomFichierObjet(long1).size(), 200u);
    EXPECT_NE(NomFichierObjet(long1), NomFichierObjet(long2));
}

TEST(SlotInstance, UnSeulDetenteurALaFois) {
    TDossierTemporaire dossier;
    std::string chemin = dossier / "slot";
    TSlotInstance premier, second;
    ASSERT_EQ(premier.Prendre(chemin), 0);
    EXPECT_EQ(second.Prendre(chemin), EWOULDBLOCK);
    EXPECT_FALSE(second.EstPris());
    premier.Liberer();
    EXPECT_FALSE(std::filesystem::exists(chemin));
    EXPECT_EQ(second.Prendre(chemin), 0);
    // Moved: the new owner holds it, the old one no longer releases it.
    TSlotInstance deplace = std::move(second);
    EXPECT_TRUE(deplace.EstPris());
    EXPECT_EQ(premier.Prendre(chemin), EWOULDBLOCK);
}

TEST(SlotInstance, LeSlotSeLibereQuandSonProcessusMeurt) {
    TDossierTemporaire dossier;
    std::string chemin = dossier / "slot";
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    pid_t enfant = LancerEnfant([&] {
        TSlotInstance slot;
        char c = slot.Prendre(chemin) == 0 ? 'P' : 'E';
        (void)::write(tube[1], &c, 1);
        ::sleep(20);
        return 0;
    });
    ASSERT_EQ(LireOctet(tube[0]), 'P');
    TSlotInstance moi;
    EXPECT_EQ(moi.Prendre(chemin), EWOULDBLOCK);
    ::kill(enfant, SIGKILL);
    AttendreEnfant(enfant);
    ::close(tube[0]);
    ::close(tube[1]);
    // The file of the dead holder is still there, but nobody holds it.
    EXPECT_TRUE(std::filesystem::exists(chemin));
    EXPECT_EQ(moi.Prendre(chemin), 0);
}

TEST(SlotInstance, UnLienALaPlaceDuFichierEstRefuse) {
    TDossierTemporaire dossier;
    ::symlink((dossier / "cible").c_str(), (dossier / "slot").c_str());
    TSlotInstance slot;
    EXPECT_EQ(slot.Prendre(dossier / "slot"), EPERM);
    EXPECT_FALSE(std::filesystem::exists(dossier / "cible"));
}

// ---- Messages between programs --------------------------------------------------------------

namespace {
class TBoiteMessages {
public:
    void Deposer(const TMessageProcessus& AMessage) {
        std::lock_guard l(FMutex);
        FMessages.push_back(AMessage);
        FCondition.notify_all();
    }
    std::optional<TMessageProcessus> Prendre() {
        std::unique_lock l(FMutex);
        if (!FCondition.wait_for(l, std::chrono::seconds(10), [&] { return !FMessages.empty(); }))
            return std::nullopt;
        auto m = FMessages.front();
        FMessages.erase(FMessages.begin());
        return m;
    }

private:
    std::mutex FMutex;
    std::condition_variable FCondition;
    std::vector<TMessageProcessus> FMessages;
};
} // namespace

TEST(MessagesProcessus, EnvoiEtDiffusionDepuisUnAutreProcessus) {
    TDossierTemporaire dossier;
    TBoiteMessages boite;
    TRecepteurMessagesProcessus recepteur(CheminRecepteurProcessus(dossier.Chemin(), ::getpid()),
                                          [&](const TMessageProcessus& m) { boite.Deposer(m); });

    ASSERT_EQ(EnvoyerMessageProcessus(recepteur.Chemin(), {"direct", 7, -3, 0}), 0);
    auto direct = boite.Prendre();
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->Nom, "direct");
    EXPECT_EQ(direct->Param1, 7u);
    EXPECT_EQ(direct->Param2, -3);
    EXPECT_EQ(direct->Expediteur, ::getpid());

    // The child listens too: its own broadcast reaches the parent only.
    pid_t enfant = LancerEnfant([&] {
        TBoiteMessages sienne;
        TRecepteurMessagesProcessus sien(CheminRecepteurProcessus(dossier.Chemin(), ::getpid()),
                                         [&](const TMessageProcessus& m) { sienne.Deposer(m); });
        return DiffuserMessageProcessus(dossier.Chemin(), {"c:/prog#OIP_ArretDemande", 42, 0, 0});
    });
    auto diffuse = boite.Prendre();
    int statut = AttendreEnfant(enfant);
    ASSERT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 1);
    ASSERT_TRUE(diffuse);
    EXPECT_EQ(diffuse->Nom, "c:/prog#OIP_ArretDemande");
    EXPECT_EQ(diffuse->Param1, 42u);
    EXPECT_EQ(diffuse->Expediteur, enfant);

    EXPECT_EQ(EnvoyerMessageProcessus(recepteur.Chemin(), {"", 0, 0, 0}), EINVAL);
    EXPECT_EQ(
        EnvoyerMessageProcessus(recepteur.Chemin(), {std::string(CLongueurMaxNomMessage + 1, 'n'), 0, 0, 0}),
        EINVAL);
    EXPECT_EQ(EnvoyerMessageProcessus(dossier / "99999999.msg", {"x", 0, 0, 0}), ENOENT);
}

TEST(MessagesProcessus, UnExpediteurDUnAutreUtilisateurEstIgnore) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a child as another user";
    TDossierTemporaire dossier;
    ::chmod(dossier.Chemin().c_str(), 0755);
    TBoiteMessages boite;
    TRecepteurMessagesProcessus recepteur(dossier / "1.msg",
                                          [&](const TMessageProcessus& m) { boite.Deposer(m); });
    // Reachable by anyone, so that only the credentials keep the stranger out.
    ::chmod(recepteur.Chemin().c_str(), 0666);
    pid_t enfant = LancerEnfant([&] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 20;
        return EnvoyerMessageProcessus(recepteur.Chemin(), {"etranger", 1, 0, 0});
    });
    int statut = AttendreEnfant(enfant);
    ASSERT_TRUE(WIFEXITED(statut));
    ASSERT_EQ(WEXITSTATUS(statut), 0) << "the stranger's datagram must reach the socket";
    ASSERT_EQ(EnvoyerMessageProcessus(recepteur.Chemin(), {"proprietaire", 2, 0, 0}), 0);
    auto recu = boite.Prendre();
    ASSERT_TRUE(recu);
    EXPECT_EQ(recu->Nom, "proprietaire");
}
