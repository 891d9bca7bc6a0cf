#include "CommunProduits/base/ServicesApplication.h"

#include "CommunProduits/base/Traces.h"
#include "platform/systeme/tests/AttenteEssai.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace qv;

namespace {

std::vector<std::string> GJournal;

// A service that logs its passes under its name and does what the test asks.
class TServiceTest : public TServiceVantrelNonReentrant {
public:
    explicit TServiceTest(std::string ANom, std::function<bool(TServiceTest&)> AAction = {})
        : FNom(std::move(ANom)), FAction(std::move(AAction)) {}
    bool Traiter() override {
        ++Passes;
        GJournal.push_back(FNom);
        return FAction ? FAction(*this) : true;
    }
    void Sortir() override {
        ++Sorties;
        TServiceVantrelNonReentrant::Sortir();
    }
    int Passes = 0;
    int Sorties = 0;

private:
    std::string FNom;
    std::function<bool(TServiceTest&)> FAction;
};

TRef<TServiceTest> Service(std::string ANom, std::function<bool(TServiceTest&)> AAction = {}) {
    return Creer<TServiceTest>(std::move(ANom), std::move(AAction));
}

using TJournal = std::vector<std::string>;

class ServicesApplication : public ::testing::Test {
protected:
    void SetUp() override {
        TServicesApplication::Finaliser();
        TServicesApplication::SetBouclePrincipaleActive(false);
        GJournal.clear();
    }
    void TearDown() override {
        TServicesApplication::Finaliser();
        TServicesApplication::SetBouclePrincipaleActive(false);
    }
};

// Checks inside a child process (stop flags last for the whole process): a failed check ends
// the child with the line number on the error output.
#define VERIFIER(c)                                                                                          \
    do {                                                                                                     \
        if (!(c)) {                                                                                          \
            std::fprintf(stderr, "échec ligne %d : %s\n", __LINE__, #c);                                     \
            std::_Exit(1);                                                                                   \
        }                                                                                                    \
    } while (0)

} // namespace

TEST_F(ServicesApplication, OrdreDesPrioritesPuisDesEnregistrementsEtServicesInactifs) {
    EXPECT_EQ(IServiceVantrel::IID.ToString(), "{1C4FC6CA-13B2-43DA-896D-A8534D13CB79}");
    auto a = Service("a"), b = Service("b"), c = Service("c"), d = Service("d"), inactif = Service("inactif");
    EXPECT_TRUE(TServicesApplication::Ajouter(a.Get(), dsiIdle, psiEnDernier, true));
    EXPECT_TRUE(TServicesApplication::Ajouter(b.Get(), dsiIdle, psiIndifferent, true));
    EXPECT_TRUE(TServicesApplication::Ajouter(inactif.Get(), dsiIdle, psiEnPremier, false));
    EXPECT_TRUE(TServicesApplication::Ajouter(c.Get(), dsiIdle, psiEnPremier, true));
    EXPECT_TRUE(TServicesApplication::Ajouter(d.Get(), dsiIdle, psiIndifferent, true));
    EXPECT_TRUE(TServicesApplication::Invoquer(dsiIdle));
    EXPECT_EQ(GJournal, (TJournal{"c", "b", "d", "a"}));
    EXPECT_FALSE(inactif->GetActif());
}

TEST_F(ServicesApplication, SansBouclePrincipaleLesServicesDeBoucleTournentALInactivite) {
    auto boucle = Service("boucle");
    TServicesApplication::Ajouter(boucle.Get(), dsiBouclePrincApp, psiIndifferent, true);
    TServicesApplication::Invoquer(dsiIdle);
    EXPECT_EQ(GJournal, TJournal{"boucle"});
    // With a main loop, each kind runs in its own passes.
    TServicesApplication::Finaliser();
    GJournal.clear();
    TServicesApplication::SetBouclePrincipaleActive(true);
    auto idle = Service("idle");
    TServicesApplication::Ajouter(boucle.Get(), dsiBouclePrincApp, psiIndifferent, true);
    TServicesApplication::Ajouter(idle.Get(), dsiIdle, psiIndifferent, true);
    TServicesApplication::Invoquer(dsiIdle);
    EXPECT_EQ(GJournal, TJournal{"idle"});
    TServicesApplication::Invoquer(dsiBouclePrincApp);
    EXPECT_EQ(GJournal, (TJournal{"idle", "boucle"}));
}

TEST_F(ServicesApplication, AjouterDeuxFoisDeplaceLeService) {
    auto a = Service("a"), b = Service("b");
    EXPECT_TRUE(TServicesApplication::Ajouter(a.Get(), dsiIdle, psiEnDernier, true));
    TServicesApplication::Ajouter(b.Get(), dsiIdle, psiIndifferent, true);
    EXPECT_FALSE(TServicesApplication::Ajouter(a.Get(), dsiIdle, psiEnPremier, false)) << "moved, not new";
    TServicesApplication::Invoquer(dsiIdle);
    EXPECT_EQ(GJournal, (TJournal{"a", "b"})) << "only in the second list, once";
    // Moving to the end of the same list.
    GJournal.clear();
    auto c = Service("c");
    TServicesApplication::Ajouter(c.Get(), dsiIdle, psiIndifferent, true);
    TServicesApplication::Ajouter(b.Get(), dsiIdle, psiIndifferent, true);
    TServicesApplication::Invoquer(dsiIdle);
    EXPECT_EQ(GJournal, (TJournal{"a", "c", "b"}));
}

TEST_F(ServicesApplication, ServiceQuiLeveResteEnregistreEtSortirEstAppele) {
    auto leve = Service("leve", [](TServiceTest& s) -> bool {
        if (s.Passes == 1)
            throw Exception("service");
        return true;
    });
    auto apres = Service("apres");
    TServicesApplication::Ajouter(leve.Get(), dsiIdle, psiIndifferent, true);
    TServicesApplication::Ajouter(apres.Get(), dsiIdle, psiIndifferent, true);
    TServicesApplication::Invoquer(dsiIdle);
    EXPECT_EQ(GJournal, (TJournal{"leve", "apres"})) << "the pass goes on";
    EXPECT_EQ(leve->Sorties, 1);
    TServicesApplication::Invoquer(dsiIdle);
    EXPECT_EQ(leve->Passes, 2) << "still registered and enterable";
}

TEST_F(ServicesApplication, ObjetLeveQuiNEstPasUneExceptionPasseAuTravers) {
    auto leve = Service("leve", [](TServiceTest&) -> bool { throw 42; });
    auto apres = Service("apres");
    TServicesApplication::Ajouter(leve.Get(), dsiIdle, psiIndifferent, true);
    TServicesApplication::Ajouter(apres.Get(), dsiIdle, psiIndifferent, true);
    EXPECT_THROW(TServicesApplication::Invoquer(dsiIdle), int);
    EXPECT_EQ(leve->Sorties, 1);
    EXPECT_EQ(apres->Passes, 0);
}

TEST_F(ServicesApplication, ServiceQuiInvoqueSonPropreGenreNEstPasReentre) {
    bool interne = true;
    auto autre = Service("autre");
    auto reentrant = Service("reentrant", [&](TServiceTest&) {
        interne = TServicesApplication::Invoquer(dsiIdle);
        return true;
    });
    TServicesApplication::Ajouter(reentrant.Get(), dsiIdle, psiEnPremier, true);
    TServicesApplication::Ajouter(autre.Get(), dsiIdle, psiIndifferent, true);
    TServicesApplication::Invoquer(dsiIdle);
    EXPECT_EQ(reentrant->Passes, 1);
    EXPECT_EQ(GJournal, (TJournal{"reentrant", "autre", "autre"})) << "the others run in the nested pass";
    EXPECT_TRUE(interne);
}

TEST_F(ServicesApplication, ServiceQuiSEnleveLaSuiteDeLInstantaneTourneQuandMeme) {
    auto suivant = Service("suivant");
    auto nouveau = Service("nouveau");
    auto partant = Service("partant", [&](TServiceTest& s) {
        EXPECT_TRUE(TServicesApplication::Enlever(&s));
        TServicesApplication::Ajouter(nouveau.Get(), dsiIdle, psiIndifferent, true);
        return true;
    });
    TServicesApplication::Ajouter(partant.Get(), dsiIdle, psiIndifferent, true);
    TServicesApplication::Ajouter(suivant.Get(), dsiIdle, psiIndifferent, true);
    TServicesApplication::Invoquer(dsiIdle);
    EXPECT_EQ(GJournal, (TJournal{"partant", "suivant"}))
        << "the snapshot holds; new ones wait for the next pass";
    GJournal.clear();
    TServicesApplication::Invoquer(dsiIdle);
    EXPECT_EQ(GJournal, (TJournal{"suivant", "nouveau"}));
}

TEST_F(ServicesApplication, ResultatDUnePasse) {
    EXPECT_TRUE(TServicesApplication::Invoquer(dsiIdle)) << "no service";
    auto fini = Service("fini");
    auto encore = Service("encore", [](TServiceTest&) { return false; });
    auto dernier = Service("dernier");
    TServicesApplication::Ajouter(encore.Get(), dsiIdle, psiEnPremier, true);
    TServicesApplication::Ajouter(fini.Get(), dsiIdle, psiIndifferent, true);
    TServicesApplication::Ajouter(dernier.Get(), dsiIdle, psiEnDernier, true);
    EXPECT_FALSE(TServicesApplication::Invoquer(dsiIdle));
    EXPECT_EQ(GJournal, (TJournal{"encore", "fini", "dernier"})) << "every service still runs";
}

TEST_F(ServicesApplication, EnleverNeChangePasLActivite) {
    auto a = Service("a");
    EXPECT_FALSE(TServicesApplication::Enlever(a.Get())) << "lists not made yet";
    TServicesApplication::Ajouter(a.Get(), dsiIdle, psiIndifferent, true);
    EXPECT_TRUE(TServicesApplication::Enlever(a.Get()));
    EXPECT_FALSE(TServicesApplication::Enlever(a.Get()));
    EXPECT_TRUE(a->GetActif());
    TServicesApplication::Invoquer(dsiIdle);
    EXPECT_TRUE(GJournal.empty());
}

TEST_F(ServicesApplication, GenreOuPrioriteHorsDomaine) {
    auto a = Service("a");
    EXPECT_THROW(TServicesApplication::Ajouter(a.Get(), static_cast<TypeDeclenchementServiceVantrel>(2),
                                               psiEnPremier, true),
                 ERangeError);
    EXPECT_THROW(
        TServicesApplication::Ajouter(a.Get(), dsiIdle, static_cast<TypePrioriteServiceVantrel>(3), true),
        ERangeError);
    EXPECT_THROW(TServicesApplication::Invoquer(static_cast<TypeDeclenchementServiceVantrel>(5)),
                 ERangeError);
}

TEST_F(ServicesApplication, ConditionBouclePrincipale) {
    TServicesApplication::SetBouclePrincipaleActive(true);
    bool fini = true;
    auto boucle = Service("boucle", [&](TServiceTest&) { return fini; });
    TServicesApplication::Ajouter(boucle.Get(), dsiBouclePrincApp, psiIndifferent, true);
    TRef<IConditionFinDAttente> condition = Creer<TConditionAttenteBouclePrincipale>();
    EXPECT_FALSE(condition->EstAtteinte(true, false));
    EXPECT_EQ(boucle->Passes, 0) << "no pass without the extra check";
    EXPECT_FALSE(condition->EstAtteinte(false, true));
    fini = false;
    EXPECT_TRUE(condition->EstAtteinte(false, true)) << "a service wants another turn at once";
    EXPECT_EQ(boucle->Passes, 2);
}

TEST_F(ServicesApplication, BouclePrincipaleServicesApresInactiviteEtSeulementQuandRienNeReste) {
    // The windowed main loop as the application object runs it.
    TServicesApplication::SetBouclePrincipaleActive(true);
    TApplicationBoucle application;
    int inactivites = 0;
    auto idle = Service("idle", [&](TServiceTest&) { return ++inactivites > 2; });
    auto boucle = Service("boucle", [&](TServiceTest& s) {
        if (s.Passes == 2)
            application.Terminate();
        return true;
    });
    TServicesApplication::Ajouter(idle.Get(), dsiIdle, psiIndifferent, true);
    TServicesApplication::Ajouter(boucle.Get(), dsiBouclePrincApp, psiIndifferent, true);
    application.DefinirSurInactivite(
        [](bool& ATermine) { ATermine = TServicesApplication::Invoquer(dsiIdle) && ATermine; });
    TRef<IConditionFinDAttente> condition = Creer<TConditionAttenteBouclePrincipale>();
    std::thread([] {
        TFileTravauxThreadPrincipal::MettreEnFile([] { GJournal.push_back("travail"); });
    }).join();
    application.Run(condition.Get());
    // Idle not done twice: no main-loop pass; then the queued work: none either; then one per idle
    // phase, and the loop ends on the second (the quit message wakes the blocked turn).
    EXPECT_EQ(GJournal, (TJournal{"idle", "travail", "idle", "idle", "boucle", "idle", "boucle"}));
}

TEST_F(ServicesApplication, SecondaireTraiterAvantLaFinDuThreadNeBloquePas) {
    struct TService : TServiceTraitementLongBloquantThreadSecondaire {
        using TServiceTraitementLongBloquantThreadSecondaire::FThread;
        std::vector<std::string> Etapes;
        std::atomic<bool> Liberer{false};
        void Demarrer() {
            // Ends by itself at the deadline, so that a pass that blocks on it shows as a long one.
            FThread = std::make_unique<TThreadTraitementLong>(
                "travail long", [this] { qv::essai::AttendreQue([this] { return Liberer.load(); }); });
            AjouterAuxServicesApplication();
        }
        void TraiterResultat() override {
            Etapes.push_back(FThread && FThread->Termine() && !FThread->ExceptionFatale() ? "resultat" : "?");
            Etapes.push_back(TFileTravauxThreadPrincipal::EstThreadPrincipal() ? "principal" : "autre");
        }
        void ApresTraitement() override { Etapes.push_back(FThread ? "thread encore là" : "apres"); }
    };
    TRef<TService> service = Creer<TService>();
    service->Demarrer();
    EXPECT_TRUE(service->GetActif());
    const int64_t debut = LireCompteurMillisecondes();
    EXPECT_TRUE(TServicesApplication::Invoquer(dsiIdle));
    EXPECT_LT(LireCompteurMillisecondes() - debut, qv::essai::CDelaiAttenteEssai.count() * 1000 / 2);
    EXPECT_TRUE(service->Etapes.empty());
    service->Liberer = true;
    ASSERT_TRUE(qv::essai::AttendreQue([&] { return service->FThread->Termine(); }));
    EXPECT_TRUE(TServicesApplication::Invoquer(dsiIdle));
    EXPECT_EQ(service->Etapes, (std::vector<std::string>{"resultat", "principal", "apres"}));
    EXPECT_FALSE(service->GetActif());
    EXPECT_FALSE(TServicesApplication::Enlever(service.Get())) << "left the registry";
}

TEST_F(ServicesApplication, SecondaireExceptionDuTravailEtDuResultat) {
    struct TService : TServiceTraitementLongBloquantThreadSecondaire {
        using TServiceTraitementLongBloquantThreadSecondaire::FThread;
        std::string Vue;
        bool Apres = false;
        void TraiterResultat() override {
            try {
                std::rethrow_exception(FThread->ExceptionFatale());
            } catch (const Exception& e) {
                Vue = e.Message();
            }
            throw Exception("resultat");
        }
        void ApresTraitement() override { Apres = true; }
        void Demarrer() {
            FThread = std::make_unique<TThreadTraitementLong>("travail", [] { throw Exception("travail"); });
            AjouterAuxServicesApplication();
        }
    };
    TRef<TService> service = Creer<TService>();
    service->Demarrer();
    service->FThread->AttendreFin(DelaiAttenteInfini);
    EXPECT_TRUE(TServicesApplication::Invoquer(dsiIdle)) << "the raising service is skipped";
    EXPECT_EQ(service->Vue, "travail");
    EXPECT_FALSE(service->GetActif()) << "the thread is freed even when TraiterResultat raises";
    EXPECT_FALSE(service->Apres);
}

TEST_F(ServicesApplication, SecondaireFinDuThreadReveilleLaBouclePrincipale) {
    TApplicationBoucle application;
    struct TService : TServiceTraitementLongBloquantThreadSecondaire {
        using TServiceTraitementLongBloquantThreadSecondaire::FThread;
        IApplicationBoucle* Application = nullptr;
        void TraiterResultat() override { Application->Terminate(); }
    };
    TRef<TService> service = Creer<TService>();
    service->Application = &application;
    application.DefinirSurInactivite(
        [](bool& ATermine) { ATermine = TServicesApplication::Invoquer(dsiIdle); });
    service->FThread = std::make_unique<TThreadTraitementLong>(
        "travail", [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); });
    service->AjouterAuxServicesApplication();
    std::atomic<bool> fin{false}, gardien{false};
    std::thread g([&] {
        if (!qv::essai::AttendreQue([&] { return fin.load(); })) {
            gardien = true;
            application.Terminate();
        }
    });
    application.Run(); // blocks once the idle pass finds the thread still running
    fin = true;
    g.join();
    EXPECT_FALSE(gardien) << "the end of the thread did not wake the loop";
    EXPECT_FALSE(service->GetActif());
}

TEST_F(ServicesApplication, SecondaireThreadQuiNeFinitPasEstAbandonneEtTrace) {
    namespace fs = std::filesystem;
    const fs::path dossier = fs::temp_directory_path() / ("qv_services_" + std::to_string(::getpid()));
    fs::create_directories(dossier);
    const std::string fichier = (dossier / "ServicesApplication.traces").string();
    {
        TTraceSimple trace("ServicesApplication", fichier, false, 1, false);
        trace.Activer(1);
        auto liberer = std::make_shared<std::atomic<bool>>(false);
        auto fini = std::make_shared<std::atomic<bool>>(false);
        const std::string nom = "traitement long sans fin de test"; // longer than the system's 15 bytes
        auto thread = std::make_unique<TThreadTraitementLong>(
            nom,
            [liberer, fini] {
                while (!*liberer)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                *fini = true;
            },
            50);
        const int64_t debut = LireCompteurMillisecondes();
        thread.reset();
        const int64_t duree = LireCompteurMillisecondes() - debut;
        EXPECT_GE(duree, 49);
        EXPECT_LT(duree, 2000);
        *liberer = true; // the abandoned thread still ends on its own
        EXPECT_TRUE(qv::essai::AttendreQue([&] { return fini->load(); }));
        std::ifstream f(fichier);
        std::stringstream contenu;
        contenu << f.rdbuf();
        EXPECT_NE(contenu.str().find("« " + nom + " »"), std::string::npos) << contenu.str();
        EXPECT_NE(contenu.str().find("50 ms"), std::string::npos) << contenu.str();
    }
    fs::remove_all(dossier);
}

namespace {

void EnfantFinalisationPrecoceLibereLesListes() {
    static bool libere = false;
    struct TService : TServiceVantrelNonReentrant {
        bool Traiter() override { return true; }
        ~TService() override { libere = true; }
    };
    TServicesApplication::Ajouter(Creer<TService>().Get(), dsiIdle, psiIndifferent, true);
    VERIFIER(!libere);
    TClasseFinalisable::FinaliserTout(cfFinalisationPrecoce);
    VERIFIER(libere);
    VERIFIER(!TServicesApplication::Enlever(nullptr));
    std::_Exit(0);
}

void EnfantArretDesServicesPourLeRestantDuProcessus() {
    auto idle = Service("idle");
    auto boucle = Service("boucle");
    TServicesApplication::Ajouter(idle.Get(), dsiIdle, psiIndifferent, true);
    VERIFIER(!TServicesApplication::GetArretEnCours(dsiIdle));
    TServicesApplication::Arreter(dsiIdle);
    VERIFIER(TServicesApplication::GetArretEnCours(dsiIdle));
    VERIFIER(!TServicesApplication::GetArretEnCours(dsiBouclePrincApp));
    VERIFIER(!idle->GetActif());
    VERIFIER(!TServicesApplication::Enlever(idle.Get())); // the list was emptied
    bool leve = false;
    try {
        TServicesApplication::Ajouter(idle.Get(), dsiIdle, psiIndifferent, true);
    } catch (const Exception& e) {
        leve = e.Message() == "Arrêt de l'application en cours...";
    }
    VERIFIER(leve);
    // No main loop: the main-loop kind is tested before it becomes idle, so it still
    // lands in the idle list and runs.
    VERIFIER(TServicesApplication::Ajouter(boucle.Get(), dsiBouclePrincApp, psiIndifferent, true));
    GJournal.clear();
    VERIFIER(TServicesApplication::Invoquer(dsiIdle));
    VERIFIER(GJournal == TJournal{"boucle"});
    TServicesApplication::Arreter(dsiBouclePrincApp);
    VERIFIER(boucle->GetActif()); // no substitution in Arreter: the idle list was left alone
    leve = false;
    try {
        TServicesApplication::Ajouter(boucle.Get(), dsiBouclePrincApp, psiIndifferent, true);
    } catch (const Exception&) {
        leve = true;
    }
    VERIFIER(leve);
    std::_Exit(0);
}

void EnfantAttenteConsoleFaitTournerLInactiviteEtSArreteALaFin() {
    int passes = 0;
    auto idle = Service("idle", [&](TServiceTest&) { return ++passes >= 3; });
    TServicesApplication::Ajouter(idle.Get(), dsiIdle, psiIndifferent, true);
    TRef<TAttenteApplicationConsole> attente = Creer<TAttenteApplicationConsole>();
    // Idle services that want more keep the wait from blocking; once they are done the
    // condition is checked again before blocking.
    TRef<IConditionFinDAttente> condition = Creer<TConditionAttenteDelai>(1000000);
    std::atomic<bool> travailFait{false};
    std::thread autre([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // The wait is the wake-up hook: the work wakes it and runs on the main thread.
        TFileTravauxThreadPrincipal::MettreEnFile([&] {
            travailFait = TFileTravauxThreadPrincipal::EstThreadPrincipal();
            static_cast<TConditionAttenteDelai*>(condition.Get())->Atteinte = true;
        });
    });
    const int64_t debut = LireCompteurMillisecondes();
    attente->Attendre(condition.Get(), 0);
    autre.join();
    VERIFIER(LireCompteurMillisecondes() - debut < 5000);
    VERIFIER(travailFait);
    VERIFIER(passes >= 3);
    // A wait whose idle services are done checks its condition once more (met here).
    int verifications = 0;
    struct TCondition : TImplemente<TObjetInterfacable, IConditionFinDAttente> {
        int* Verifications;
        bool EstAtteinte(bool, bool AVerificationDemandee) override {
            if (AVerificationDemandee)
                ++*Verifications;
            return AVerificationDemandee;
        }
    };
    TRef<TCondition> c = Creer<TCondition>();
    c->Verifications = &verifications;
    attente->Attendre(c.Get(), 0);
    VERIFIER(verifications == 1);
    attente = nullptr; // freed: the idle services are stopped
    VERIFIER(TServicesApplication::GetArretEnCours(dsiIdle));
    VERIFIER(!idle->GetActif());
    std::_Exit(0);
}

} // namespace

TEST_F(ServicesApplication, FinalisationPrecoceLibereLesListes) {
    EXPECT_EXIT(EnfantFinalisationPrecoceLibereLesListes(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ServicesApplication, ArretDesServicesPourLeRestantDuProcessus) {
    EXPECT_EXIT(EnfantArretDesServicesPourLeRestantDuProcessus(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ServicesApplication, AttenteConsoleFaitTournerLInactiviteEtSArreteALaFin) {
    EXPECT_EXIT(EnfantAttenteConsoleFaitTournerLInactiviteEtSArreteALaFin(), ::testing::ExitedWithCode(0),
                "");
}

TEST_F(ServicesApplication, AttenteFenetreeTourneLaBoucleEtRegleSaMinuterie) {
    TApplicationBoucle application;
    TRef<TAttenteApplicationVcl> attente = Creer<TAttenteApplicationVcl>();
    EXPECT_TRUE(Supports<IReveilThread>(TRef<IAttente>(attente)));
    EXPECT_EQ(attente->IntervalleMinuterie(), 0u);
    std::vector<uint64_t> messages;
    uint32_t intervallePendant = 0;
    application.DefinirSurMessage([&](TMessageApplication& m, bool&) {
        if (m.Code >= cMessageUtilisateur) {
            messages.push_back(m.Param1);
            intervallePendant = attente->IntervalleMinuterie();
            EXPECT_TRUE(attente->EstEnAttente());
        }
    });
    application.PosterMessage({cMessageUtilisateur, 1, 0});
    const int64_t debut = LireCompteurMillisecondes();
    AttendreDelai(attente.Get(), 100, 0);
    const int64_t duree = LireCompteurMillisecondes() - debut;
    EXPECT_GE(duree, 100) << "the timer's ticks end the blocks until the deadline";
    EXPECT_LT(duree, 2000);
    EXPECT_EQ(messages, std::vector<uint64_t>{1}) << "messages are handled while waiting";
    EXPECT_EQ(intervallePendant, 100u);
    EXPECT_EQ(attente->IntervalleMinuterie(), 0u);
    EXPECT_FALSE(attente->EstEnAttente());
}

TEST_F(ServicesApplication, AttenteFenetreeMinuterieSelonPeriodeEtReveilSurInactiviteLongue) {
    TApplicationBoucle application;
    TRef<TAttenteApplicationVcl> attente = Creer<TAttenteApplicationVcl>();
    struct TCas {
        int64_t Delai;
        bool ReveilInactivite;
        uint32_t Intervalle;
    };
    const TCas cas[] = {{0, false, 0},      {0, true, 60000},     {5000, false, 5000},
                        {5000, true, 5000}, {90000, true, 60000}, {90000, false, 90000}};
    for (const TCas& c : cas) {
        if (c.ReveilInactivite)
            attente->ActiverReveilSurInactiviteLongue();
        uint32_t vu = 12345;
        struct TCondition : TImplemente<TObjetInterfacable, IConditionFinDAttente> {
            std::function<bool()> F;
            bool EstAtteinte(bool, bool) override { return F(); }
        };
        TRef<TCondition> condition = Creer<TCondition>();
        condition->F = [&] {
            vu = attente->IntervalleMinuterie();
            return true;
        };
        attente->Attendre(condition.Get(), c.Delai);
        EXPECT_EQ(vu, c.Intervalle) << "delai " << c.Delai << " reveil " << c.ReveilInactivite;
        EXPECT_EQ(attente->IntervalleMinuterie(), c.ReveilInactivite ? 60000u : 0u) << "after the wait";
        if (c.ReveilInactivite)
            attente->DesactiverReveilSurInactiviteLongue();
        EXPECT_EQ(attente->IntervalleMinuterie(), 0u);
    }
    // From another thread: recomputed on the main thread by the loop.
    std::thread([&] { attente->ActiverReveilSurInactiviteLongue(); }).join();
    EXPECT_EQ(attente->IntervalleMinuterie(), 0u);
    application.HandleMessage();
    EXPECT_EQ(attente->IntervalleMinuterie(), 60000u);
    attente->DesactiverReveilSurInactiviteLongue();
    EXPECT_EQ(attente->IntervalleMinuterie(), 0u);
}

TEST_F(ServicesApplication, AttenteFenetreeImbriqueeEtArretDeLApplication) {
    TApplicationBoucle application;
    TRef<TAttenteApplicationVcl> attente = Creer<TAttenteApplicationVcl>();
    // Nested: the inner period (1000) applies inside, the outer (5000) again after.
    std::vector<int64_t> periodes;
    struct TCondition : TImplemente<TObjetInterfacable, IConditionFinDAttente> {
        std::function<bool(bool)> F;
        bool EstAtteinte(bool AArret, bool) override { return F(AArret); }
    };
    TRef<TCondition> interne = Creer<TCondition>();
    interne->F = [&](bool) {
        periodes.push_back(attente->DelaiMaxAvantVerif());
        return true;
    };
    int appels = 0;
    TRef<TCondition> externe = Creer<TCondition>();
    externe->F = [&](bool) {
        periodes.push_back(attente->DelaiMaxAvantVerif());
        if (++appels == 1)
            attente->Attendre(interne.Get(), 1000);
        return appels >= 2;
    };
    attente->Attendre(externe.Get(), 5000);
    // Outer look, inner look, then outer looks only (how many depends on the idle steps the loop
    // takes before the condition holds).
    ASSERT_GE(periodes.size(), 3u);
    EXPECT_EQ(periodes[0], 5000);
    EXPECT_EQ(periodes[1], 1000);
    for (size_t i = 2; i < periodes.size(); ++i)
        EXPECT_EQ(periodes[i], 5000) << i;
    EXPECT_EQ(attente->DelaiMaxAvantVerif(), 0);
    // A quit message ends a delay wait: the condition sees the terminated flag.
    int crochet = 0;
    application.DefinirCrochetQuitter([&] { ++crochet; });
    std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        application.Terminate();
    }).join();
    const int64_t debut = LireCompteurMillisecondes();
    AttendreDelai(attente.Get(), 100000, 0);
    EXPECT_LT(LireCompteurMillisecondes() - debut, 5000);
    EXPECT_EQ(crochet, 1);
    EXPECT_TRUE(application.Terminated());
    EXPECT_EQ(attente->IntervalleMinuterie(), 0u);
}

TEST(AttenteFenetree, SansBoucleDApplicationRefusee) {
    ASSERT_EQ(ApplicationBoucle(), nullptr);
    EXPECT_THROW(Creer<TAttenteApplicationVcl>(), Exception);
}
