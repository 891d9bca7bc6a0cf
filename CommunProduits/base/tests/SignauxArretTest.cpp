#include "CommunProduits/base/SignauxArret.h"
#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"
#include "platform/systeme/tests/EnvironnementEssai.h"

#include "platform/service/Signaux.h"
#include "platform/systeme/tests/EnfantEssai.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qv;
using qv::essai::AttendreEnfant;
using qv::essai::EcrireOctet;
using qv::essai::LancerEnfant;
using qv::essai::LireOctet;

namespace {

// Local sockets are bound in it: a short path under /tmp.
class TDossierTemporaire : public qv::essai::TDossierTemporaire {
public:
    TDossierTemporaire() : qv::essai::TDossierTemporaire("qvarret", "/tmp") {}
};

// Slots and message sockets go to a runtime folder of the test's own.
class TDossierExecutionDeTest {
public:
    TDossierExecutionDeTest() { ::chmod(FDossier.Chemin().c_str(), 0700); }
    std::string Dossier() const { return FDossier.Chemin() + "/vantrel"; }

private:
    TDossierTemporaire FDossier;
    qv::essai::TVariableEnvironnement FVariable{"XDG_RUNTIME_DIR", FDossier.Chemin().c_str()};
};

struct TArguments {
    explicit TArguments(std::vector<std::string> AArgs) {
        TLigneDeCommande::DefinirArguments(std::move(AArgs));
    }
    ~TArguments() { TLigneDeCommande::DefinirArguments({"/usr/bin/programme"}); }
};

class TGestionArretCompteur : public TImplemente<TObjetInterfacable, IGestionArretApp> {
public:
    void DemanderArret() override { ++Demandes; }
    std::atomic<int> Demandes{0};
};

// Runs the loop until it is terminated, or ends it after 10 s; False when the time ran out.
bool TournerJusquAQuitter(TApplicationBoucle& ABoucle) {
    std::atomic<bool> expire{false};
    auto minuterie = ABoucle.CreerMinuterie([&] {
        expire = true;
        ABoucle.Terminate();
    });
    minuterie->DefinirIntervalle(10000);
    ABoucle.Run();
    return !expire;
}

TRef<IInformationApplication> InformationDeTest() {
    return Creer<TInformationApplication>("Prog Test", pvAucun, GAI_Indefini, TypeVersion{5, 2}, 1, FRANCE,
                                          meAucun);
}

} // namespace

// ---- Stop managers ---------------------------------------------------------------------------------

TEST(GestionSignauxArretApp, EvenementsConsoleTraites) {
    struct Cas {
        uint32_t Code;
        bool Traite;
    } cas[] = {{0, true}, {1, true}, {2, true},  {3, false},   {4, false},
               {5, true}, {6, true}, {7, false}, {1000, false}};
    for (auto& c : cas) {
        auto arret = Creer<TGestionArretCompteur>();
        auto gestion = Creer<TGestionSignauxArretApp>(TRef<IGestionArretApp>(arret));
        EXPECT_EQ(gestion->TraiterSignal(c.Code), c.Traite) << c.Code;
        EXPECT_EQ(arret->Demandes.load(), c.Traite ? 1 : 0) << c.Code;
        // Without a stop manager the handled events stay handled.
        EXPECT_EQ(Creer<TGestionSignauxArretApp>(TRef<IGestionArretApp>())->TraiterSignal(c.Code), c.Traite);
    }
}

TEST(GestionArretAppGraphique, PosteLeMessageQuitterDepuisUnAutreThread) {
    // Without a loop there is nobody to stop: nothing happens.
    Creer<TGestionArretAppGraphique>()->DemanderArret();

    TApplicationBoucle boucle;
    TRef<IGestionArretApp> arret = Creer<TGestionArretAppGraphique>();
    std::thread autre([&] { arret->DemanderArret(); });
    EXPECT_TRUE(TournerJusquAQuitter(boucle));
    autre.join();
    EXPECT_TRUE(boucle.Terminated());
}

// A real signal sent to a program that installed the console handler ends its loop in order.
TEST(GestionSignauxArret, UnSignalConsoleArreteLaBouclePrincipale) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        int tube[2];
        ASSERT_EQ(::pipe(tube), 0);
        pid_t enfant = LancerEnfant([&] {
            plateforme::BloquerSignauxArret();
            TApplicationBoucle boucle;
            InstallerGestionSignauxArret(TRef<IGestionArretApp>(Creer<TGestionArretAppGraphique>()));
            EcrireOctet(tube[1], 'R');
            bool quitte = TournerJusquAQuitter(boucle);
            InstallerGestionSignauxArret({});
            return quitte ? 0 : 10;
        });
        ASSERT_EQ(LireOctet(tube[0]), 'R');
        ::kill(enfant, signal);
        int statut = AttendreEnfant(enfant);
        ::close(tube[0]);
        ::close(tube[1]);
        ASSERT_TRUE(WIFEXITED(statut)) << signal;
        EXPECT_EQ(WEXITSTATUS(statut), 0) << signal;
    }
}

TEST(GestionSignauxArret, SansGestionnaireLeSignalReprendSonActionParDefaut) {
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    pid_t enfant = LancerEnfant([&] {
        InstallerGestionSignauxArret(TRef<IGestionArretApp>(Creer<TGestionArretCompteur>()));
        InstallerGestionSignauxArret({});
        EcrireOctet(tube[1], 'R');
        ::sleep(20);
        return 0;
    });
    ASSERT_EQ(LireOctet(tube[0]), 'R');
    ::kill(enfant, SIGINT);
    int statut = AttendreEnfant(enfant);
    ::close(tube[0]);
    ::close(tube[1]);
    ASSERT_TRUE(WIFSIGNALED(statut));
    EXPECT_EQ(WTERMSIG(statut), SIGINT);
}

// ---- Messages between processes ------------------------------------------------------------------

TEST(MessageInterProcessus, NomEnMinusculesSuiviDeLOperation) {
    EXPECT_EQ(NomOperationInterProcessus(OIP_ArretDemande), "OIP_ArretDemande");
    uint32_t m = MessageInterProcessus("/USR/Bin/Programme", OIP_ArretDemande);
    EXPECT_GE(m, 0xC000u);
    EXPECT_EQ(m, EnregistrerMessageInterProcessus("/usr/bin/programme#OIP_ArretDemande"));
    EXPECT_EQ(MessageInterProcessus("/usr/bin/programme", OIP_ArretDemande), m);
    EXPECT_EQ(MessageInterProcessus("/OPT/ÉCOLE", OIP_ArretDemande),
              EnregistrerMessageInterProcessus("/opt/école#OIP_ArretDemande"));
    EXPECT_NE(MessageInterProcessus("/usr/bin/autre", OIP_ArretDemande), m);
    EXPECT_EQ(EnregistrerMessageInterProcessus(""), 0u);
}

// Another process asks this program file to stop: the main loop receives its quit message.
TEST(MessageInterProcessus, LArretDemandeParUnAutreProcessusQuitteLaBoucle) {
    TDossierExecutionDeTest execution;
    TArguments args({"/usr/bin/Programme"});
    TApplicationBoucle boucle;
    std::vector<uint32_t> recus;
    boucle.DefinirSurMessage([&](TMessageApplication& AMessage, bool&) { recus.push_back(AMessage.Code); });
    DemarrerReceptionMessagesInterProcessus(TRef<IGestionArretApp>(Creer<TGestionArretAppGraphique>()));
    pid_t enfant = LancerEnfant([&] {
        // A message the receiver never registered is ignored; the path's case does not matter.
        DiffuserMessageInterProcessus(EnregistrerMessageInterProcessus("inconnu"), false);
        DiffuserMessageInterProcessus(MessageInterProcessus("/USR/BIN/PROGRAMME", OIP_ArretDemande), false);
        return 0;
    });
    bool quitte = TournerJusquAQuitter(boucle);
    ArreterReceptionMessagesInterProcessus();
    AttendreEnfant(enfant);
    EXPECT_TRUE(quitte);
    for (uint32_t code : recus)
        EXPECT_LT(code, 0xC000u) << "unexpected message " << code;
    // The receiver removed its socket.
    EXPECT_FALSE(std::filesystem::exists(execution.Dossier() + "/" + std::to_string(::getpid()) + ".msg"));
}

// ---- Instance guard ------------------------------------------------------------------------------

TEST(GestionInstancesApplication, NomDesSlots) {
    TDossierExecutionDeTest execution;
    auto info = InformationDeTest();
    TRef<IContexteExecution> contexte = Creer<TContexteExecution>(1, "Lycée");
    struct Cas {
        bool Global;
        int32_t Composantes;
        std::string Suffixe, Attendu;
    } cas[] = {
        {true, 1, "", "Global\\Prog Test 5 Lycée"},
        {false, 3, "-x", "Local\\Prog Test 5.2.0 Lycée-x"},
        {true, 2, "", "Global\\Prog Test 5.2 Lycée"},
    };
    for (auto& c : cas) {
        auto garde = Creer<TGestionInstancesApplication>(info, contexte, c.Global, c.Composantes, c.Suffixe);
        EXPECT_EQ(garde->GetNomInstance(), c.Attendu);
        EXPECT_EQ(garde->GetMessageActivation(), EnregistrerMessageInterProcessus(c.Attendu));
    }
}

TEST(GestionInstancesApplication, NombreMaximalDInstances) {
    TDossierExecutionDeTest execution;
    auto info = InformationDeTest();
    TRef<IContexteExecution> contexte = Creer<TContexteExecution>(1, "A");
    auto garde = [&] { return Creer<TGestionInstancesApplication>(info, contexte, true, 1, ""); };

    auto premiere = garde();
    EXPECT_FALSE(garde()->AutreInstanceLancee(1));
    ASSERT_TRUE(premiere->ReserverInstance(1));
    std::string message = "avant";
    auto seconde = garde();
    EXPECT_TRUE(seconde->AutreInstanceLancee(1));
    EXPECT_FALSE(seconde->ControlerInstance(1, message, false));
    EXPECT_EQ(message, "Cette application ne peut être lancée qu'une seule fois sur ce poste.");

    // Three allowed: the second takes slot 2, the third the slot with suffix 3, a fourth is refused.
    ASSERT_TRUE(seconde->ControlerInstance(3, message, false));
    EXPECT_EQ(message, "");
    auto troisieme = garde();
    ASSERT_TRUE(troisieme->ReserverInstance(3));
    EXPECT_TRUE(std::filesystem::exists(execution.Dossier() + "/" +
                                        plateforme::NomFichierObjet("Global\\Prog Test 5 A3") + ".verrou"));
    EXPECT_FALSE(garde()->ControlerInstance(3, message, false));
    EXPECT_EQ(message, "Cette application ne peut être lancée que 3 fois sur ce poste.");

    // Another context has slots of its own.
    TRef<IContexteExecution> autreContexte = Creer<TContexteExecution>(1, "B");
    EXPECT_TRUE(Creer<TGestionInstancesApplication>(info, autreContexte, true, 1, "")->ReserverInstance(1));

    // The guards' slots go with them.
    premiere = nullptr;
    seconde = nullptr;
    troisieme = nullptr;
    EXPECT_FALSE(garde()->AutreInstanceLancee(3));
}

TEST(GestionInstancesApplication, LeSlotDUneInstanceMorteEstRepris) {
    TDossierExecutionDeTest execution;
    auto info = InformationDeTest();
    TRef<IContexteExecution> contexte = Creer<TContexteExecution>(1, "Mort");
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    pid_t enfant = LancerEnfant([&] {
        auto garde = Creer<TGestionInstancesApplication>(info, contexte, true, 1, "");
        EcrireOctet(tube[1], garde->ReserverInstance(1) ? 'P' : 'E');
        ::sleep(20);
        return 0;
    });
    ASSERT_EQ(LireOctet(tube[0]), 'P');
    auto moi = Creer<TGestionInstancesApplication>(info, contexte, true, 1, "");
    EXPECT_FALSE(moi->ReserverInstance(1));
    ::kill(enfant, SIGKILL);
    AttendreEnfant(enfant);
    ::close(tube[0]);
    ::close(tube[1]);
    EXPECT_TRUE(moi->ReserverInstance(1));
}

// A refused instance asks the running one to come forward, with its session number.
TEST(GestionInstancesApplication, LInstanceRefuseeNotifieLInstanceLancee) {
    TDossierExecutionDeTest execution;
    auto info = InformationDeTest();
    TRef<IContexteExecution> contexte = Creer<TContexteExecution>(1, "Notifie");
    auto garde = Creer<TGestionInstancesApplication>(info, contexte, true, 1, "");
    ASSERT_TRUE(garde->ReserverInstance(1));

    TApplicationBoucle boucle;
    std::optional<TMessageApplication> activation;
    boucle.DefinirSurMessage([&](TMessageApplication& AMessage, bool& ATraite) {
        if (AMessage.Code == garde->GetMessageActivation()) {
            activation = AMessage;
            ATraite = true;
            boucle.Terminate();
        }
    });
    DemarrerReceptionMessagesInterProcessus({});
    pid_t enfant = LancerEnfant([&] {
        auto seconde = Creer<TGestionInstancesApplication>(info, contexte, true, 1, "");
        std::string message;
        bool accepte = seconde->ControlerInstance(1, message, true);
        return !accepte && message == "Cette application ne peut être lancée qu'une seule fois sur ce poste."
                   ? 0
                   : 10;
    });
    bool recu = TournerJusquAQuitter(boucle);
    ArreterReceptionMessagesInterProcessus();
    int statut = AttendreEnfant(enfant);
    ASSERT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 0);
    ASSERT_TRUE(recu);
    ASSERT_TRUE(activation);
    EXPECT_EQ(activation->Param1, SessionProcessus());
    EXPECT_EQ(activation->Param2, 0);
}

// ---- Execution context ---------------------------------------------------------------------------

TEST(ContexteExecution, NomParDefautStableEtSansEgardALaCasse) {
    std::string haut, bas, autre;
    {
        TArguments args({"/USR/BIN/PROGRAMME"});
        haut = NomContexteParDefaut();
    }
    {
        TArguments args({"/usr/bin/Programme"});
        bas = NomContexteParDefaut();
    }
    {
        TArguments args({"/usr/bin/autre"});
        autre = NomContexteParDefaut();
    }
    // MD5 of "/USR/BIN/PROGRAMME", its first three fields read little-endian.
    EXPECT_EQ(haut, "{753F35C3-9AB5-F961-D318-4A9F0C8E3C14}");
    EXPECT_EQ(bas, haut);
    EXPECT_NE(autre, haut);
    TArguments args({"/opt/école/prog"});
    EXPECT_EQ(NomContexteParDefaut(), "{07AD5A39-A0C6-F38F-DA57-48BAFEDA6A26}");
}

TEST(ContexteExecution, CreerContexteExecution) {
    struct Cas {
        std::vector<std::string> Args;
        std::string Nom;
        bool Generer, AutoriserAbsence;
        std::optional<std::string> Attendu; // nullopt: empty result
    } cas[] = {
        {{"/p", "-Serveur", "Lycée Nord"}, "", false, false, std::string("Lycée Nord")},
        {{"/p", "-Serveur", "x"}, "Donné", false, false, std::string("Donné")},
        {{"/p"}, "", false, true, std::nullopt},
        {{"/p", "-Serveur"}, "", false, true, std::nullopt},
        {{"/p", "-Serveur", "-svc"}, "", false, true, std::nullopt},
        {{"/p"}, "", true, false, std::string("défaut")},
    };
    for (auto& c : cas) {
        TArguments args(c.Args);
        auto contexte = CreerContexteExecution("Serveur", 2, c.Nom, c.Generer, c.AutoriserAbsence);
        std::string attendu = c.Attendu == "défaut" ? NomContexteParDefaut() : c.Attendu.value_or("");
        if (!c.Attendu) {
            EXPECT_FALSE(contexte) << ::testing::PrintToString(c.Args);
            continue;
        }
        ASSERT_TRUE(contexte) << ::testing::PrintToString(c.Args);
        EXPECT_EQ(contexte->GetNom(), attendu);
        EXPECT_EQ(contexte->GetIndicateur(), 2);
        EXPECT_EQ(contexte->GetLibelle(), "");
    }
    TArguments args({"/p"});
    try {
        CreerContexteExecution("Serveur", 1, "", false, false);
        ADD_FAILURE() << "a missing context must raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "ATTENTION !!! L'application a été lancée sans les paramètres d'éxécution !");
    }
}
