#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Attente.h"
#include "platform/systeme/tests/AttenteEssai.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace qv;

namespace {

// Records its extra checks; its answer is chosen by the test.
class TConditionJournal : public TImplemente<TObjetInterfacable, IConditionFinDAttente> {
public:
    explicit TConditionJournal(std::vector<std::string>& AJournal) : FJournal(AJournal) {}
    bool EstAtteinte(bool AArretEnCours, bool AVerificationDemandee) override {
        FJournal.push_back(std::string("condition(") + (AArretEnCours ? "1" : "0") +
                           (AVerificationDemandee ? "1" : "0") + ")");
        return Reponse;
    }
    bool Reponse = true;

private:
    std::vector<std::string>& FJournal;
};

// Ends a test that would otherwise hang: posts a quit message after a while.
class TGardien {
public:
    explicit TGardien(IApplicationBoucle& AApplication)
        : FThread([&AApplication, this] {
              if (!qv::essai::AttendreQue([this] { return FFin.load(); })) {
                  Declenche = true;
                  AApplication.Terminate();
              }
          }) {}
    ~TGardien() {
        FFin = true;
        FThread.join();
    }
    std::atomic<bool> Declenche{false};

private:
    std::atomic<bool> FFin{false};
    std::thread FThread;
};

} // namespace

TEST(ApplicationBoucle, InstalleeCommeApplicationDuProcessusLeTempsDeSaVie) {
    EXPECT_EQ(ApplicationBoucle(), nullptr);
    {
        TApplicationBoucle application;
        EXPECT_EQ(ApplicationBoucle(), &application);
        EXPECT_FALSE(application.Terminated());
    }
    EXPECT_EQ(ApplicationBoucle(), nullptr);
}

TEST(ApplicationBoucle, CrochetQuitterAppeleUneSeuleFois) {
    TApplicationBoucle application;
    int appels = 0;
    application.DefinirCrochetQuitter([&] {
        ++appels;
        EXPECT_FALSE(application.Terminated()) << "the hook runs before the application is marked terminated";
    });
    application.Terminate();
    application.Terminate();
    application.Run();
    EXPECT_TRUE(application.Terminated());
    EXPECT_EQ(appels, 1);
    application.ProcessMessages(); // the second quit message
    EXPECT_EQ(appels, 1);
}

TEST(ApplicationBoucle, CrochetQuitterQuiLeveTermineQuandMeme) {
    TApplicationBoucle application;
    std::vector<std::string> exceptions;
    application.DefinirSurException([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const Exception& x) {
            exceptions.push_back(x.Message());
        }
    });
    application.DefinirCrochetQuitter([] { throw Exception("crochet"); });
    TGardien gardien(application);
    application.Terminate();
    application.Run();
    EXPECT_TRUE(application.Terminated());
    EXPECT_FALSE(gardien.Declenche);
    EXPECT_EQ(exceptions, std::vector<std::string>{"crochet"});
}

TEST(ApplicationBoucle, OrdreDUnTourMessagesInactiviteTravauxCondition) {
    TApplicationBoucle application;
    std::vector<std::string> journal;
    TRef<TConditionJournal> condition = Creer<TConditionJournal>(journal);
    bool inactiviteTerminee = false;
    application.DefinirSurMessage(
        [&](TMessageApplication& m, bool&) { journal.push_back("message " + std::to_string(m.Param1)); });
    application.DefinirSurInactivite([&](bool& ATermine) {
        EXPECT_TRUE(ATermine);
        journal.push_back("inactivite");
        ATermine = inactiviteTerminee;
    });

    // 1. A message: handled, no idle step.
    application.PosterMessage({cMessageUtilisateur, 7, 0});
    application.HandleMessage(condition.Get());
    EXPECT_EQ(journal, (std::vector<std::string>{"message 7"}));

    // 2. Idle handler not done: the condition is not consulted, the turn does not block.
    journal.clear();
    application.HandleMessage(condition.Get());
    EXPECT_EQ(journal, (std::vector<std::string>{"inactivite"}));

    // 3. Idle done but queued cross-thread work ran: no condition either.
    journal.clear();
    inactiviteTerminee = true;
    std::thread([&] {
        TFileTravauxThreadPrincipal::MettreEnFile([&] { journal.push_back("travail"); });
    }).join();
    application.HandleMessage(condition.Get());
    EXPECT_EQ(journal, (std::vector<std::string>{"inactivite", "travail"}));

    // 4. Nothing left: the condition's extra check; met, so no block.
    journal.clear();
    application.HandleMessage(condition.Get());
    EXPECT_EQ(journal, (std::vector<std::string>{"inactivite", "condition(01)"}));

    // 5. Not met: the turn blocks until something arrives.
    journal.clear();
    condition->Reponse = false;
    // Timed from before the poster starts: however late the turn begins, the message comes 40 ms
    // after this instant at the soonest.
    const int64_t debut = LireCompteurMillisecondes();
    std::thread poste([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        application.PosterMessage({cMessageUtilisateur, 8, 0});
    });
    application.HandleMessage(condition.Get());
    poste.join();
    EXPECT_GE(LireCompteurMillisecondes() - debut, 35);
    EXPECT_EQ(journal, (std::vector<std::string>{"inactivite", "condition(01)"}));
    application.HandleMessage(condition.Get());
    EXPECT_EQ(journal.back(), "message 8");

    // 6. Terminated: the condition is no longer consulted.
    journal.clear();
    application.Terminate();
    application.HandleMessage(condition.Get());
    ASSERT_TRUE(application.Terminated());
    application.Reveiller(); // so that the idle step's block returns
    application.HandleMessage(condition.Get());
    EXPECT_EQ(journal, (std::vector<std::string>{"inactivite"}));
}

TEST(ApplicationBoucle, TravailMisEnFileParUnAutreThreadExecuteSurLeThreadPrincipal) {
    TApplicationBoucle application;
    TGardien gardien(application);
    std::atomic<bool> surPrincipal{false};
    std::thread producteur([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the loop is blocked by then
        TFileTravauxThreadPrincipal::MettreEnFile([&] {
            surPrincipal = TFileTravauxThreadPrincipal::EstThreadPrincipal();
            application.Terminate();
        });
    });
    application.Run();
    producteur.join();
    EXPECT_FALSE(gardien.Declenche) << "the queued work did not wake the loop";
    EXPECT_TRUE(surPrincipal);
}

TEST(ApplicationBoucle, SynchroniserAttendLExecutionEtRendLException) {
    TApplicationBoucle application;
    TGardien gardien(application);
    std::vector<int> ordre;
    std::string recue;
    std::thread appelant([&] {
        TFileTravauxThreadPrincipal::Synchroniser([&] { ordre.push_back(1); });
        ordre.push_back(2); // after the work ran
        try {
            TFileTravauxThreadPrincipal::Synchroniser([] { throw EConvertError("mauvais"); });
        } catch (const EConvertError& e) {
            recue = e.Message();
        }
        application.Terminate();
    });
    application.Run();
    appelant.join();
    EXPECT_EQ(ordre, (std::vector<int>{1, 2}));
    EXPECT_EQ(recue, "mauvais");
    // On the main thread the work runs at once.
    bool fait = false;
    TFileTravauxThreadPrincipal::Synchroniser([&] { fait = true; });
    EXPECT_TRUE(fait);
}

TEST(ApplicationBoucle, TravailQuiLeveGardeLesSuivantsEnFile) {
    std::vector<int> faits;
    TFileTravauxThreadPrincipal::MettreEnFile([&] { faits.push_back(1); });
    TFileTravauxThreadPrincipal::MettreEnFile([] { throw Exception("travail"); });
    TFileTravauxThreadPrincipal::MettreEnFile([&] { faits.push_back(3); });
    bool horsPrincipal = true;
    std::thread([&] { horsPrincipal = TFileTravauxThreadPrincipal::ExecuterTravaux(); }).join();
    EXPECT_FALSE(horsPrincipal) << "work runs on the main thread only";
    EXPECT_THROW(TFileTravauxThreadPrincipal::ExecuterTravaux(), Exception);
    EXPECT_EQ(faits, std::vector<int>{1});
    EXPECT_TRUE(TFileTravauxThreadPrincipal::TravauxEnAttente());
    EXPECT_TRUE(TFileTravauxThreadPrincipal::ExecuterTravaux());
    EXPECT_EQ(faits, (std::vector<int>{1, 3}));
    EXPECT_FALSE(TFileTravauxThreadPrincipal::ExecuterTravaux());
}

TEST(ApplicationBoucle, CrochetDeReveilLePlusRecentEstAppele) {
    std::vector<char> appels;
    int a = 0, b = 0;
    TFileTravauxThreadPrincipal::InstallerCrochetReveil(&a, [&] { appels.push_back('a'); });
    TFileTravauxThreadPrincipal::InstallerCrochetReveil(&b, [&] { appels.push_back('b'); });
    TFileTravauxThreadPrincipal::Reveiller();
    TFileTravauxThreadPrincipal::RetirerCrochetReveil(&b);
    TFileTravauxThreadPrincipal::Reveiller();
    TFileTravauxThreadPrincipal::RetirerCrochetReveil(&a);
    TFileTravauxThreadPrincipal::Reveiller();
    EXPECT_EQ(appels, (std::vector<char>{'b', 'a'}));
}

TEST(ApplicationBoucle, ExceptionDInactiviteVaAuGestionnaireEtLaBoucleContinue) {
    TApplicationBoucle application;
    TGardien gardien(application);
    int tours = 0;
    std::vector<std::string> exceptions;
    application.DefinirSurException([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const Exception& x) {
            exceptions.push_back(x.Message());
        }
    });
    application.DefinirSurInactivite([&](bool& ATermine) {
        ATermine = false;
        if (++tours == 1)
            throw Exception("inactivite");
        if (tours == 3)
            application.Terminate();
    });
    application.Run();
    EXPECT_FALSE(gardien.Declenche);
    EXPECT_EQ(exceptions, std::vector<std::string>{"inactivite"});
    EXPECT_GE(tours, 3);
}

TEST(ApplicationBoucle, MinuterieTermineLeBlocageEtAppelleSonGestionnaire) {
    TApplicationBoucle application;
    TGardien gardien(application);
    int tops = 0;
    std::unique_ptr<IMinuterieApplication> minuterie = application.CreerMinuterie([&] {
        if (++tops == 3)
            application.Terminate();
    });
    EXPECT_EQ(minuterie->Intervalle(), 0u);
    minuterie->DefinirIntervalle(10);
    EXPECT_EQ(minuterie->Intervalle(), 10u);
    const int64_t debut = LireCompteurMillisecondes();
    application.Run();
    EXPECT_FALSE(gardien.Declenche);
    EXPECT_EQ(tops, 3);
    EXPECT_GE(LireCompteurMillisecondes() - debut, 25);
}

TEST(ApplicationBoucle, MessageTraiteParLeGestionnaireNEstPasDistribue) {
    TApplicationBoucle application;
    int tops = 0, vus = 0;
    auto minuterie = application.CreerMinuterie([&] { ++tops; });
    application.DefinirSurMessage([&](TMessageApplication& m, bool& ATraite) {
        if (m.Code == cMessageMinuterie) {
            ++vus;
            ATraite = true;
        }
    });
    minuterie->DefinirIntervalle(5);
    while (vus < 2)
        application.HandleMessage();
    EXPECT_EQ(tops, 0);
    // Interval 0: the loop no longer wakes for it.
    minuterie->DefinirIntervalle(0);
    application.ProcessMessages();
    const int avant = vus;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    application.ProcessMessages();
    EXPECT_EQ(vus, avant);
}

// A wait nested in the condition's check takes the quit message: the outer loop ends at once
// instead of blocking for a message that already came.
TEST(ApplicationBoucle, QuitterPrisParUneAttenteImbriqueeDansLaCondition) {
    TApplicationBoucle application;
    class TConditionImbriquee : public TImplemente<TObjetInterfacable, IConditionFinDAttente> {
    public:
        explicit TConditionImbriquee(TApplicationBoucle& A) : FApplication(A) {}
        bool EstAtteinte(bool, bool AVerificationDemandee) override {
            if (AVerificationDemandee && !FFait) {
                FFait = true;
                FApplication.Terminate();
                while (!FApplication.Terminated())
                    FApplication.HandleMessage(nullptr);
            }
            return false;
        }

    private:
        TApplicationBoucle& FApplication;
        bool FFait = false;
    };
    auto condition = Creer<TConditionImbriquee>(application);
    TGardien gardien(application);
    application.Run(condition.Get());
    EXPECT_TRUE(application.Terminated());
    EXPECT_FALSE(gardien.Declenche);
}
