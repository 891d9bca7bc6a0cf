#include "CommunProduits/base/ServiceVantrel.h"
#include "CommunProduits/base/Application.h"
#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "CommunProduits/base/OptionsDynamiques.h"

#include "platform/service/Notification.h"
#include "platform/service/Signaux.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace qv;

namespace {

class TDossierTemporaire {
public:
    TDossierTemporaire() {
        std::string modele = "/tmp/qvservice-XXXXXX";
        if (!::mkdtemp(modele.data()))
            throw std::runtime_error("mkdtemp");
        FChemin = modele;
    }
    ~TDossierTemporaire() {
        std::error_code e;
        std::filesystem::remove_all(FChemin, e);
    }
    const std::string& Chemin() const { return FChemin; }
    std::string operator/(const std::string& ANom) const { return FChemin + "/" + ANom; }

private:
    std::string FChemin;
};

// The service manager's end of NOTIFY_SOCKET, which the test points at itself.
class TEcouteurNotification {
public:
    TEcouteurNotification() : FAdresse(FDossier / "notify") {
        FSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, FAdresse.c_str(), sizeof a.sun_path - 1);
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::system_error(errno, std::generic_category(), "bind");
        if (const char* v = std::getenv(plateforme::CVariableSocketNotification))
            FAvant = v;
        ::setenv(plateforme::CVariableSocketNotification, FAdresse.c_str(), 1);
    }
    ~TEcouteurNotification() {
        ::close(FSocket);
        if (FAvant)
            ::setenv(plateforme::CVariableSocketNotification, FAvant->c_str(), 1);
        else
            ::unsetenv(plateforme::CVariableSocketNotification);
    }
    std::optional<std::string> Recevoir(int ADelaiMs = 10000) {
        pollfd p{FSocket, POLLIN, 0};
        if (::poll(&p, 1, ADelaiMs) <= 0)
            return std::nullopt;
        char b[4096];
        ssize_t n = ::recv(FSocket, b, sizeof b, 0);
        return n < 0 ? std::nullopt : std::optional<std::string>(std::string(b, static_cast<size_t>(n)));
    }
    // The next report that is not ARepete (the heartbeat of the state reported before).
    std::optional<std::string> RecevoirSauf(const std::string& ARepete, int ADelaiMs = 10000) {
        auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ADelaiMs);
        for (;;) {
            auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
            auto m = Recevoir(static_cast<int>(std::max<int64_t>(reste.count(), 0)));
            if (!m || *m != ARepete)
                return m;
        }
    }
    const std::string& Adresse() const { return FAdresse; }

private:
    TDossierTemporaire FDossier;
    std::string FAdresse;
    int FSocket = -1;
    std::optional<std::string> FAvant;
};

struct TArguments {
    explicit TArguments(std::vector<std::string> AArgs) {
        TLigneDeCommande::DefinirArguments(std::move(AArgs));
    }
    ~TArguments() { TLigneDeCommande::DefinirArguments({"/usr/bin/programme"}); }
};

// Every test leaves no wrapper and no exit code behind.
struct TNettoyage {
    ~TNettoyage() {
        TSingletonServiceNTVantrel::Finaliser();
        DefinirCodeSortieProcessus(0);
    }
};

class TGestionArretCompteur : public TImplemente<TObjetInterfacable, IGestionArretApp> {
public:
    void DemanderArret() override { ++Demandes; }
    std::atomic<int> Demandes{0};
};

class TParametresTest : public TParametresServiceNT {
public:
    using TParametresServiceNT::TParametresServiceNT;
    std::string GetNomAffiche() override { return "Serveur de test"; }
};

TRef<IParametresServicesNT> Parametres(TRef<IGestionArretApp> AArret = {}) {
    return Creer<TParametresTest>(AArret, "HalvaneTest", "Serveur HTTP de test", "/opt/vantrel/Halvane",
                                  " -Serveur \"Lycée Nord\"", std::vector<std::string>{"postgresql"},
                                  TypeLoginOffusque::Create("vantrel"),
                                  TypeMotDePasseOffusque::Create("s3cret!"));
}

constexpr const char* CDemarrage = "STATUS=Démarrage du service en cours\nEXTEND_TIMEOUT_USEC=30000000";
constexpr const char* CDemarre = "READY=1\nSTATUS=Service démarré";
constexpr const char* CArretEnCours60 =
    "STOPPING=1\nSTATUS=Arrêt du service en cours\nEXTEND_TIMEOUT_USEC=60000000";

std::string Arrete(uint32_t ACode, int AProcessus) {
    return "STATUS=Service arrêté (code de sortie du service " + std::to_string(ACode) +
           ", code de sortie du processus " + std::to_string(AProcessus) + ")";
}

pid_t LancerEnfant(const std::function<int()>& AEnfant) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = AEnfant();
        } catch (...) {
        }
        ::_exit(code);
    }
    return pid;
}

int AttendreEnfant(pid_t APid, int ADelaiS = 30) {
    int statut = 0;
    for (int i = 0; i < ADelaiS * 100; ++i) {
        if (::waitpid(APid, &statut, WNOHANG) == APid)
            return statut;
        ::usleep(10000);
    }
    ::kill(APid, SIGKILL);
    ::waitpid(APid, &statut, 0);
    return statut;
}

} // namespace

TEST(RaisonArretServiceNT, CodesEtNoms) {
    struct Cas {
        TypeRaisonArretServiceNT Raison;
        const char* Nom;
        uint32_t Code;
        int Processus;
    } cas[] = {
        {RA_NonSpecifiee, "RA_NonSpecifiee", 0, 0},
        {RA_MiseAJour, "RA_MiseAJour", 1000, 100},
        {RA_TropInstancesLancees, "RA_TropInstancesLancees", 1001, 101},
        {RA_ServeurMemeContexteExecution, "RA_ServeurMemeContexteExecution", 1002, 102},
    };
    for (auto& c : cas) {
        EXPECT_EQ(CodeSortieRaisonArret(c.Raison), c.Code);
        EXPECT_EQ(plateforme::CodeSortieProcessusService(CodeSortieRaisonArret(c.Raison)), c.Processus);
        TypeRaisonArretServiceNT r = RA_MiseAJour;
        ASSERT_TRUE(RaisonArretDepuisNom(c.Nom, r));
        EXPECT_EQ(r, c.Raison);
    }
    TypeRaisonArretServiceNT r = RA_MiseAJour;
    EXPECT_FALSE(RaisonArretDepuisNom("ra_miseajour", r));
    EXPECT_FALSE(RaisonArretDepuisNom("", r));
}

TEST(ServiceNTVantrel, SansLeCommutateurRienNEstSignale) {
    TNettoyage nettoyage;
    TEcouteurNotification gestionnaire;
    TArguments args({"/usr/bin/programme", "-Serveur", "x"});
    TSingletonServiceNTVantrel::Demarrer(Parametres(), 60000);
    EXPECT_FALSE(TSingletonServiceNTVantrel::EstLance());
    TSingletonServiceNTVantrel::SetStatutDemarre();
    TSingletonServiceNTVantrel::SetStatutArretEnCours(0);
    TSingletonServiceNTVantrel::SignalerRaisonArret(RA_MiseAJour);
    TSingletonServiceNTVantrel::Finaliser();
    EXPECT_EQ(gestionnaire.Recevoir(300), std::nullopt);
    EXPECT_EQ(CodeSortieProcessus(), 0);
}

TEST(ServiceNTVantrel, AvecLeCommutateurHorsDuGestionnaireLeDemarrageEchoue) {
    TNettoyage nettoyage;
    ::unsetenv(plateforme::CVariableSocketNotification);
    TArguments args({"/usr/bin/programme", "-SVC"});
    try {
        TSingletonServiceNTVantrel::Demarrer(Parametres(), 60000);
        ADD_FAILURE() << "the start must fail outside the service manager";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Erreur d'initialisation du service.");
    }
    EXPECT_TRUE(TSingletonServiceNTVantrel::EstLance());
}

// Start pending, running, stop pending with its heartbeat, stopped with the stop reason.
TEST(ServiceNTVantrel, EtatsSignalesAuGestionnaire) {
    TNettoyage nettoyage;
    TEcouteurNotification gestionnaire;
    TArguments args({"/usr/bin/programme", "-svc"});
    TSingletonServiceNTVantrel::Demarrer(Parametres(), 60000);
    EXPECT_TRUE(TSingletonServiceNTVantrel::EstLance());
    EXPECT_EQ(gestionnaire.Recevoir(), CDemarrage);
    TSingletonServiceNTVantrel::SetStatutDemarre();
    EXPECT_EQ(gestionnaire.RecevoirSauf(CDemarrage), CDemarre);
    // A hint of 0 takes the estimation given at the start. The heartbeat starts with the report:
    // timed from before it, however late the report is received.
    const auto debut = std::chrono::steady_clock::now();
    TSingletonServiceNTVantrel::SetStatutArretEnCours(0);
    EXPECT_EQ(gestionnaire.Recevoir(), CArretEnCours60);
    // The heartbeat keeps extending the manager's time-out, about once a second.
    EXPECT_EQ(gestionnaire.Recevoir(3000), CArretEnCours60);
    EXPECT_EQ(gestionnaire.Recevoir(3000), CArretEnCours60);
    EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(1500));
    // Reported once; running never comes back.
    TSingletonServiceNTVantrel::SetStatutArretEnCours(1000);
    TSingletonServiceNTVantrel::SetStatutDemarre();
    TSingletonServiceNTVantrel::SignalerRaisonArret(RA_MiseAJour);
    TSingletonServiceNTVantrel::Finaliser();
    std::vector<std::string> suite;
    while (auto m = gestionnaire.Recevoir(200))
        suite.push_back(*m);
    ASSERT_FALSE(suite.empty());
    // Only heartbeats may come before the stopped report, which is the last one.
    EXPECT_EQ(suite.back(), Arrete(1000, 100));
    for (size_t i = 0; i + 1 < suite.size(); ++i)
        EXPECT_EQ(suite[i], CArretEnCours60);
    EXPECT_EQ(CodeSortieProcessus(), 100);
}

// A long start keeps extending the manager's start time-out, about once a second, until running
// is reported; nothing follows running.
TEST(ServiceNTVantrel, DemarrageLongProlongeLeDelaiDuGestionnaire) {
    TNettoyage nettoyage;
    TEcouteurNotification gestionnaire;
    TArguments args({"/usr/bin/programme", "-svc"});
    // Timed from before the first report, however late it is received.
    const auto debut = std::chrono::steady_clock::now();
    TSingletonServiceNTVantrel::Demarrer(Parametres(), 60000);
    EXPECT_EQ(gestionnaire.Recevoir(), CDemarrage);
    EXPECT_EQ(gestionnaire.Recevoir(5000), CDemarrage);
    EXPECT_EQ(gestionnaire.Recevoir(5000), CDemarrage);
    EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(1500));
    TSingletonServiceNTVantrel::SetStatutDemarre();
    EXPECT_EQ(gestionnaire.RecevoirSauf(CDemarrage), CDemarre);
    EXPECT_EQ(gestionnaire.Recevoir(1500), std::nullopt);
}

TEST(ServiceNTVantrel, ArretDemandeAvantLeDemarrage) {
    TNettoyage nettoyage;
    TEcouteurNotification gestionnaire;
    TArguments args({"/usr/bin/programme", "-svc"});
    TSingletonServiceNTVantrel::Demarrer(Parametres(), 0);
    EXPECT_EQ(gestionnaire.Recevoir(), CDemarrage);
    TSingletonServiceNTVantrel::SetStatutArretEnCours(5000);
    EXPECT_EQ(gestionnaire.RecevoirSauf(CDemarrage),
              "STOPPING=1\nSTATUS=Arrêt du service en cours\nEXTEND_TIMEOUT_USEC=5000000");
    TSingletonServiceNTVantrel::SetStatutDemarre();
    // Heartbeats only, never running.
    auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < fin) {
        if (auto m = gestionnaire.Recevoir(100)) {
            EXPECT_EQ(m->find("READY=1"), std::string::npos) << *m;
        }
    }
}

// The stop is slowed down by the option, and only when a wrapper is there to stop.
TEST(ServiceNTVantrel, RalentissementDeLArretSelonLOption) {
    TNettoyage nettoyage;
    struct TRestaurerOption {
        ~TRestaurerOption() { OptionsLibrairies.TempsRalentissementArretServiceWindows = 0; }
    } restaurer;
    TArguments args({"/usr/bin/programme"});
    using horloge = std::chrono::steady_clock;

    OptionsLibrairies.TempsRalentissementArretServiceWindows = 1;
    TSingletonServiceNTVantrel::Demarrer(Parametres(), 60000);
    auto debut = horloge::now();
    TSingletonServiceNTVantrel::Finaliser();
    EXPECT_GE(horloge::now() - debut, std::chrono::milliseconds(1000));

    debut = horloge::now();
    TSingletonServiceNTVantrel::Finaliser();
    EXPECT_LT(horloge::now() - debut, std::chrono::milliseconds(500));

    for (int32_t secondes : {0, -5}) {
        OptionsLibrairies.TempsRalentissementArretServiceWindows = secondes;
        TSingletonServiceNTVantrel::Demarrer(Parametres(), 60000);
        debut = horloge::now();
        TSingletonServiceNTVantrel::Finaliser();
        EXPECT_LT(horloge::now() - debut, std::chrono::milliseconds(500)) << secondes;
    }
}

TEST(ServiceNTVantrel, CodesDeControle) {
    TArguments args({"/usr/bin/programme"});
    struct Cas {
        uint32_t Code, Reponse;
        int Demandes;
    } cas[] = {{1, 0, 1}, {5, 0, 1}, {15, 0, 1}, {4, 0, 0}, {2, 120, 0}, {0x80, 120, 0}};
    for (auto& c : cas) {
        auto arret = Creer<TGestionArretCompteur>();
        TServiceNTVantrel service(Parametres(TRef<IGestionArretApp>(arret)), 60000);
        EXPECT_EQ(service.CtrlHandler(c.Code), c.Reponse) << c.Code;
        EXPECT_EQ(arret->Demandes.load(), c.Demandes) << c.Code;
    }
    // Once the parameters are dropped, a stop request reaches nobody.
    auto arret = Creer<TGestionArretCompteur>();
    TServiceNTVantrel service(Parametres(TRef<IGestionArretApp>(arret)), 60000);
    service.ResetParametresServiceNT();
    EXPECT_EQ(service.CtrlHandler(1), 0u);
    EXPECT_EQ(arret->Demandes.load(), 0);
}

TEST(ThreadSignalementStatusEnCours, SArreteApresLaDureeMaximale) {
    TEcouteurNotification gestionnaire;
    auto poignee = std::make_shared<plateforme::TPoigneeStatutService>(
        std::make_unique<plateforme::TCanalNotification>(gestionnaire.Adresse()));
    plateforme::TStatutService statut;
    statut.EtatCourant = plateforme::CEtatServiceArretEnCours;
    statut.IndicationAttente = 60000;
    // Scaled down: a report every 20 ms for at most 300 ms.
    TThreadSignalementStatusEnCours battement(poignee, statut, 20, 300);
    int recus = 0;
    bool silence = false;
    auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!silence && std::chrono::steady_clock::now() < fin) {
        if (gestionnaire.Recevoir(500))
            ++recus;
        else
            silence = true;
    }
    EXPECT_TRUE(silence) << "the heartbeat must give up after its longest duration";
    EXPECT_GE(recus, 3);
    EXPECT_LE(recus, 16);
}

// The SIGTERM of the manager stops the application's main loop; the process ends with the code
// of its stop reason.
TEST(ServiceNTVantrel, SigtermArreteLaBouclePrincipale) {
    TEcouteurNotification gestionnaire;
    pid_t enfant = LancerEnfant([&] {
        plateforme::BloquerSignauxArret();
        TArguments args({"/usr/bin/programme", "-svc"});
        TApplicationBoucle boucle;
        TSingletonServiceNTVantrel::Demarrer(
            Parametres(TRef<IGestionArretApp>(Creer<TGestionArretAppGraphique>())), 60000);
        TSingletonServiceNTVantrel::SetStatutDemarre();
        boucle.Run();
        TSingletonServiceNTVantrel::SetStatutArretEnCours(0);
        TSingletonServiceNTVantrel::SignalerRaisonArret(RA_ServeurMemeContexteExecution);
        TSingletonServiceNTVantrel::Finaliser();
        return CodeSortieProcessus();
    });
    EXPECT_EQ(gestionnaire.Recevoir(), CDemarrage);
    EXPECT_EQ(gestionnaire.RecevoirSauf(CDemarrage), CDemarre);
    ::kill(enfant, SIGTERM);
    EXPECT_EQ(gestionnaire.Recevoir(), CArretEnCours60);
    std::string dernier;
    while (auto m = gestionnaire.Recevoir(3000)) {
        dernier = *m;
        if (dernier != CArretEnCours60)
            break;
    }
    EXPECT_EQ(dernier, Arrete(1002, 102));
    int statut = AttendreEnfant(enfant);
    ASSERT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 102);
}

// ---- Start test hook ---------------------------------------------------------------------------------

TEST(ServiceNTVantrel, FichierDeTestDuLancement) {
    TDossierTemporaire dossier;
    std::string programme = dossier / "prog.bin";
    std::string fichier = dossier / "prog.TestServiceWindows";
    auto ecrire = [&](const std::string& ATexte) { std::ofstream(fichier, std::ios::binary) << ATexte; };

    {
        // Raised before the wrapper exists: nothing is reported.
        TNettoyage nettoyage;
        TEcouteurNotification gestionnaire;
        TArguments args({programme, "-svc"});
        ecrire("\xEF\xBB\xBF[AvantDemarrage]\r\nDeclencherException=1\r\n");
        try {
            TSingletonServiceNTVantrel::Demarrer(Parametres(), 60000);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "GestionTestsLancementServiceWindows");
        }
        EXPECT_EQ(gestionnaire.Recevoir(200), std::nullopt);
    }
    {
        // The reason named after the start fails it silently and is reported when stopped.
        TNettoyage nettoyage;
        TEcouteurNotification gestionnaire;
        TArguments args({programme, "-svc"});
        ecrire("[ApresDemarrage]\nTempsSleep=300\nRaisonArret=RA_TropInstancesLancees\n");
        auto debut = std::chrono::steady_clock::now();
        try {
            TSingletonServiceNTVantrel::Demarrer(Parametres(), 60000);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "");
        }
        EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(300));
        EXPECT_EQ(gestionnaire.Recevoir(), CDemarrage);
        TSingletonServiceNTVantrel::Finaliser();
        EXPECT_EQ(gestionnaire.RecevoirSauf(CDemarrage), Arrete(1001, 101));
        EXPECT_EQ(CodeSortieProcessus(), 101);
    }
    {
        // A name that is no stop reason is an error of the test file, and sets no reason.
        TNettoyage nettoyage;
        TEcouteurNotification gestionnaire;
        TArguments args({programme, "-svc"});
        ecrire("[apresdemarrage]\nraisonarret = Mise à jour\n");
        try {
            TSingletonServiceNTVantrel::Demarrer(Parametres(), 60000);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find("Mise à jour"), std::string::npos) << e.Message();
        }
        TSingletonServiceNTVantrel::Finaliser();
        EXPECT_EQ(gestionnaire.Recevoir(), CDemarrage);
        EXPECT_EQ(gestionnaire.RecevoirSauf(CDemarrage), Arrete(0, 0));
    }
}

namespace {

class TParametresMultiServeurTest : public TParametresServicesNTMultiServeur {
public:
    using TParametresServicesNTMultiServeur::TParametresServicesNTMultiServeur;
    std::string LibelleServeur() override { return "Serveur " + FNomServeur; }
};

} // namespace

TEST(ParametresServicesNTMultiServeur, NomsEtArguments) {
    struct Cas {
        TypeVersion Version;
        const char* Serveur;
        const char* NomService;
        const char* NomAffiche;
        const char* Parametres;
        std::vector<std::string> Arguments;
    } cas[] = {
        // The second number loses its low byte: 5.515 (5.0x20B) is main version 5.2.
        {{5, 0x020B, 9},
         "Lycée Nord",
         "Halvane52Service9C6A048A",
         "Halvane.zez 52 Serveur Lycée Nord (9C6A048A)",
         " -Serveur \"Lycée Nord\"",
         {"-Serveur", "Lycée Nord"}},
        // Hexadecimal without leading zeros; a quote in the name stays inside the one argument.
        {{2026, 0x01FF},
         "A\"B",
         "Halvane20261ServiceC7093FB",
         "Halvane.zez 20261 Serveur A\"B (C7093FB)",
         " -Serveur \"A\\\"B\"",
         {"-Serveur", "A\"B"}},
        // A backslash before a quote would quote it: ending backslashes go after the closing quote.
        {{5, 0x0200},
         "B\\\\",
         "Halvane52ServiceD5450925",
         "Halvane.zez 52 Serveur B\\\\ (D5450925)",
         " -Serveur \"B\"\\\\",
         {"-Serveur", "B\\\\"}},
        {{}, "", "Halvane00Service0", "Halvane.zez 00 Serveur  (0)", " -Serveur \"\"", {"-Serveur", ""}},
    };
    for (auto& c : cas) {
        SCOPED_TRACE(c.Serveur);
        auto info = Creer<TInformationApplication>("HALVANE", pvKalendra, GAI_ServeurHttp, c.Version, 1,
                                                   FRANCE, meAucun);
        auto arret = Creer<TGestionArretCompteur>();
        TRef<IParametresServicesNT> p = Creer<TParametresMultiServeurTest>(
            *info, TRef<IGestionArretApp>(arret), c.Serveur, "Halvane", "Halvane.zez", "Serveur HTTP",
            "/opt/vantrel/Halvane", std::vector<std::string>{"postgresql"},
            TypeLoginOffusque::Create("vantrel"), TypeMotDePasseOffusque::Create("s3cret!"));
        EXPECT_EQ(p->GetNomService(), c.NomService);
        EXPECT_EQ(p->GetNomAffiche(), c.NomAffiche);
        EXPECT_EQ(p->GetParametres(), c.Parametres);
        EXPECT_EQ(DecouperLigneDeCommande(p->GetParametres()), c.Arguments);
        EXPECT_EQ(p->GetDescription(), "Serveur HTTP");
        EXPECT_EQ(p->GetCheminExecutable(), "/opt/vantrel/Halvane");
        EXPECT_EQ(p->GetDependances(), std::vector<std::string>{"postgresql"});
        p->DemanderArret();
        EXPECT_EQ(arret->Demandes.load(), 1);
    }
}

// ---- Installation ----------------------------------------------------------------------------------

TEST(ServiceNTVantrel, DecouperLigneDeCommande) {
    struct Cas {
        const char* Ligne;
        std::vector<std::string> Arguments;
    } cas[] = {
        {" -Serveur \"Lycée Nord\"", {"-Serveur", "Lycée Nord"}},
        {"a  b\tc", {"a", "b", "c"}},
        {"\"\" x", {"", "x"}},
        {"-n \"dit \\\"oui\\\"\"", {"-n", "dit \"oui\""}},
        {"", {}},
    };
    for (auto& c : cas)
        EXPECT_EQ(DecouperLigneDeCommande(c.Ligne), c.Arguments) << c.Ligne;
}

TEST(ServiceNTVantrel, FichierUniteDeLInstallation) {
    TDossierTemporaire dossier;
    auto parametres = Parametres();
    std::string chemin = EcrireFichierUniteService(*parametres, dossier.Chemin());
    EXPECT_EQ(chemin, dossier / "HalvaneTest.service");
    std::ifstream f(chemin);
    std::string texte((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (const char* attendu : {"\nDescription=Serveur de test\n", "\nRequires=postgresql.service\n",
                                "\nExecStart=\"/opt/vantrel/Halvane\" \"-Serveur\" \"Lycée Nord\" \"-svc\"\n",
                                "\nUser=vantrel\n", "\nType=notify\n", "\n# Serveur HTTP de test\n"})
        EXPECT_NE(texte.find(attendu), std::string::npos) << attendu << texte;
    EXPECT_EQ(texte.find("s3cret!"), std::string::npos);

    auto mauvais =
        Creer<TParametresTest>(TRef<IGestionArretApp>(), "Mauvais", "x", "relatif/Halvane", "",
                               std::vector<std::string>{}, TypeLoginOffusque{}, TypeMotDePasseOffusque{});
    EXPECT_THROW(EcrireFichierUniteService(*mauvais, dossier.Chemin()), EArgumentException);
    EXPECT_THROW(EcrireFichierUniteService(*parametres, dossier / "absent"), EInOutError);
}

// ---- The server program under the service manager ------------------------------------------------

namespace {

// Starts the program with the service switch, its signals as a fresh process has them, its
// outputs thrown away and NOTIFY_SOCKET pointing at the test's listener.
pid_t LancerServeur(const std::string& AChemin, const std::string& AContexte) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributs;
    posix_spawnattr_init(&attributs);
    sigset_t aucun, defaut;
    sigemptyset(&aucun);
    sigemptyset(&defaut);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&defaut, s);
    posix_spawnattr_setsigmask(&attributs, &aucun);
    posix_spawnattr_setsigdefault(&attributs, &defaut);
    posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(AChemin.c_str()), const_cast<char*>("-svc"),
                    const_cast<char*>("-Serveur"), const_cast<char*>(AContexte.c_str()), nullptr};
    pid_t pid = -1;
    int e = ::posix_spawn(&pid, AChemin.c_str(), &actions, &attributs, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributs);
    return e == 0 ? pid : -1;
}

// A context name of this test alone: tests run side by side must not share instance slots.
std::string ContexteUnique() {
    static int n = 0;
    return "service-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

} // namespace

TEST(ServeurSousGestionnaire, DemarrageEtArretParSigterm) {
    TEcouteurNotification gestionnaire;
    pid_t serveur = LancerServeur(QV_EXECUTABLE_HALVANE, ContexteUnique());
    ASSERT_GT(serveur, 0);
    EXPECT_EQ(gestionnaire.Recevoir(20000), CDemarrage);
    auto pret = gestionnaire.RecevoirSauf(CDemarrage, 20000);
    EXPECT_EQ(pret, CDemarre);
    if (pret)
        ::kill(serveur, SIGTERM);
    EXPECT_EQ(gestionnaire.Recevoir(), CArretEnCours60);
    std::string dernier;
    while (auto m = gestionnaire.Recevoir(5000)) {
        dernier = *m;
        if (dernier != CArretEnCours60)
            break;
    }
    EXPECT_EQ(dernier, Arrete(0, 0));
    int statut = AttendreEnfant(serveur);
    ASSERT_TRUE(WIFEXITED(statut)) << statut;
    EXPECT_EQ(WEXITSTATUS(statut), 0);
}

// A stop reason set during the start (here by the start test file next to a copy of the program)
// is the process's exit code, mapped.
TEST(ServeurSousGestionnaire, LaRaisonDArretDonneLeCodeDeSortie) {
    TDossierTemporaire dossier;
    std::string copie = dossier / "Halvane";
    std::filesystem::copy_file(QV_EXECUTABLE_HALVANE, copie);
    // The program's language file and resource module go with it.
    for (const char* extension : {".lng", ".ressources"})
        std::filesystem::copy_file(std::string(QV_EXECUTABLE_HALVANE) + extension, copie + extension);
    std::ofstream(dossier / "Halvane.TestServiceWindows")
        << "[ApresDemarrage]\nRaisonArret=RA_TropInstancesLancees\n";
    TEcouteurNotification gestionnaire;
    pid_t serveur = LancerServeur(copie, ContexteUnique());
    ASSERT_GT(serveur, 0);
    EXPECT_EQ(gestionnaire.Recevoir(20000), CDemarrage);
    EXPECT_EQ(gestionnaire.RecevoirSauf(CDemarrage, 20000), Arrete(1001, 101));
    int statut = AttendreEnfant(serveur);
    ASSERT_TRUE(WIFEXITED(statut)) << statut;
    EXPECT_EQ(WEXITSTATUS(statut), 101);
}

// A second server of the same execution context reports the stop reason to its manager and ends
// with its code, while the first one runs on.
TEST(ServeurSousGestionnaire, MemeContexteDExecutionRefuse) {
    const std::string contexte = ContexteUnique();
    TEcouteurNotification gestionnaire;
    pid_t premier = LancerServeur(QV_EXECUTABLE_HALVANE, contexte);
    ASSERT_GT(premier, 0);
    EXPECT_EQ(gestionnaire.Recevoir(20000), CDemarrage);
    auto pret = gestionnaire.RecevoirSauf(CDemarrage, 20000);
    EXPECT_EQ(pret, CDemarre);
    if (pret) {
        TEcouteurNotification gestionnaireSecond;
        pid_t second = LancerServeur(QV_EXECUTABLE_HALVANE, contexte);
        ASSERT_GT(second, 0);
        EXPECT_EQ(gestionnaireSecond.Recevoir(20000), CDemarrage);
        EXPECT_EQ(gestionnaireSecond.RecevoirSauf(CDemarrage, 20000), Arrete(1002, 102));
        int statut = AttendreEnfant(second);
        ASSERT_TRUE(WIFEXITED(statut)) << statut;
        EXPECT_EQ(WEXITSTATUS(statut), 102);
    }
    ::kill(premier, SIGTERM);
    int statut = AttendreEnfant(premier);
    ASSERT_TRUE(WIFEXITED(statut)) << statut;
    EXPECT_EQ(WEXITSTATUS(statut), 0);
}
