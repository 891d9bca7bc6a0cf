#include "CommunProduits/base/Application.h"
#include "CommunProduits/base/GestionIcu.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "CommunProduits/base/MessageSimple.h"
#include "CommunProduits/base/ParametresFormat.h"
#include "CommunProduits/base/PersistanceParametres.h"
#include "CommunProduits/base/Programme.h"
#include "CommunProduits/base/RestrictionsApiWindows.h"
#include "CommunProduits/base/ServiceVantrel.h"
#include "CommunProduits/base/ServicesApplication.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace qv;

namespace {

// ---------------------------------------------------------------------------------------------
// Command line

// Restores the test program's own arguments when a test ends.
struct TArgumentsDeTest {
    explicit TArgumentsDeTest(std::vector<std::string> AArgs) {
        AArgs.insert(AArgs.begin(), "/usr/bin/programme");
        TLigneDeCommande::DefinirArguments(std::move(AArgs));
    }
    ~TArgumentsDeTest() { TLigneDeCommande::DefinirArguments({"/usr/bin/programme"}); }
};

} // namespace

TEST(LigneDeCommande, ArgumentsApresDoubleTiretIgnores) {
    TArgumentsDeTest args({"a", "-x", "--", "-y"});
    EXPECT_EQ(TLigneDeCommande::ParamCount(), 2);
    EXPECT_EQ(TLigneDeCommande::ParamStr(0), "/usr/bin/programme");
    EXPECT_EQ(TLigneDeCommande::ParamStr(1), "a");
    EXPECT_EQ(TLigneDeCommande::ParamStr(2), "-x");
    EXPECT_EQ(TLigneDeCommande::ParamStr(3), "");
    EXPECT_EQ(TLigneDeCommande::ParamStr(4), "");
    EXPECT_EQ(TLigneDeCommande::ParamStr(-1), "");
    EXPECT_TRUE(TLigneDeCommande::ParametrePresent("x"));
    EXPECT_FALSE(TLigneDeCommande::ParametrePresent("y"));
}

TEST(LigneDeCommande, ValeurParam) {
    struct Cas {
        std::vector<std::string> args;
        const char* commutateur;
        bool resultat;
        const char* valeur; // "inchangée" when the switch is absent
    } cas[] = {
        {{"-port", "80"}, "port", true, "80"},
        {{"-port", "-v"}, "port", false, "-v"},
        {{"-port"}, "port", true, ""},
        {{"-port", "--", "80"}, "port", true, ""},
        {{"-x", "1", "-port", "8080", "-port", "9"}, "port", true, "8080"},
        // A path is a value, never an option.
        {{"-fichier", "/var/lib/donnees"}, "fichier", true, "/var/lib/donnees"},
        {{"-Port", "80"}, "port", false, "inchangée"},
        {{"port", "80"}, "port", false, "inchangée"},
        {{"/port", "80"}, "port", false, "inchangée"},
        {{}, "port", false, "inchangée"},
    };
    for (const auto& c : cas) {
        TArgumentsDeTest args(c.args);
        std::string valeur = "inchangée";
        EXPECT_EQ(TLigneDeCommande::ValeurParam(c.commutateur, valeur), c.resultat)
            << ::testing::PrintToString(c.args);
        EXPECT_EQ(valeur, c.valeur) << ::testing::PrintToString(c.args);
    }
}

TEST(LigneDeCommande, CommutateursSensiblesALaCasseEtTiretSeul) {
    struct Cas {
        const char* argument;
        const char* commutateur;
        bool present;
    } cas[] = {
        {"-svc", "svc", true},   {"-Svc", "svc", false},  {"-SVC", "svc", false},  {"/svc", "svc", false},
        {"--svc", "svc", false}, {"-svcx", "svc", false}, {"-svc ", "svc", false}, {"svc", "svc", false},
    };
    for (const auto& c : cas) {
        TArgumentsDeTest args({c.argument});
        EXPECT_EQ(TLigneDeCommande::ParametrePresent(c.commutateur), c.present) << c.argument;
        EXPECT_EQ(TLigneDeCommande::IemeParametreEst(1, c.commutateur), c.present) << c.argument;
    }
}

TEST(LigneDeCommande, ParametreEstUneOption) {
    EXPECT_TRUE(TLigneDeCommande::ParametreEstUneOption("-v"));
    EXPECT_TRUE(TLigneDeCommande::ParametreEstUneOption("-"));
    EXPECT_FALSE(TLigneDeCommande::ParametreEstUneOption(""));
    EXPECT_FALSE(TLigneDeCommande::ParametreEstUneOption("/etc/halvane.conf"));
    EXPECT_FALSE(TLigneDeCommande::ParametreEstUneOption("80"));
}

TEST(LigneDeCommande, SansArguments) {
    TLigneDeCommande::DefinirArguments({});
    EXPECT_EQ(TLigneDeCommande::ParamStr(0), "");
    TArgumentsDeTest args({});
    EXPECT_EQ(TLigneDeCommande::ParamCount(), 0);
}

TEST(ServiceNTVantrel, EstLanceParCommutateurSvcSansEgardALaCasse) {
    struct Cas {
        std::vector<std::string> args;
        bool lance;
    } cas[] = {
        {{"-svc"}, true},   {{"-SVC"}, true}, {{"-Serveur", "x", "-Svc"}, true},
        {{"/svc"}, false},  {{"svc"}, false}, {{"--", "-svc"}, false},
        {{"-svcx"}, false}, {{}, false},
    };
    for (const auto& c : cas) {
        TArgumentsDeTest args(c.args);
        EXPECT_EQ(TSingletonServiceNTVantrel::EstLance(), c.lance) << ::testing::PrintToString(c.args);
    }
}

// ---------------------------------------------------------------------------------------------
// Short date format

TEST(FormatDateCourte, OrdreDuFormatSysteme) {
    struct Cas {
        const char* systeme;
        const char* attendu;
    } cas[] = {
        {"dd/MM/yyyy", "dd/mm/yyyy"}, {"d.M.yy", "dd/mm/yyyy"},     {"dd-mm-yy", "dd/mm/yyyy"},
        {"yyyy-MM-dd", "yyyy/mm/dd"}, {"yy/M/d", "yyyy/mm/dd"},     {"MM/dd/yyyy", "mm/dd/yyyy"},
        {"M/d/yy", "mm/dd/yyyy"},     {"yyyy-dd-MM", "mm/dd/yyyy"}, {"", "mm/dd/yyyy"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(FormatDateCourteAnneeQuatreChiffres(c.systeme), c.attendu) << c.systeme;
}

// ---------------------------------------------------------------------------------------------
// Multicast notifications

namespace {
struct TNotifTest : TypePtrMethode {};
struct TNotifAutre : TypePtrMethode {};

struct TAbonne {
    TAbonne(std::vector<std::string>* AJournal, std::string ANom, bool AEchouer = false)
        : Journal(AJournal), Nom(std::move(ANom)), Echouer(AEchouer) {}
    std::vector<std::string>* Journal;
    std::string Nom;
    bool Echouer;
    std::function<void()> Pendant;
    void Notifier() {
        Journal->push_back(Nom);
        if (Pendant)
            Pendant();
        if (Echouer)
            throw EAbort("échec de " + Nom);
    }
    TypePtrMethode Methode() { return TypePtrMethode::De<&TAbonne::Notifier>(this); }
};
} // namespace

TEST(InvocateurMultiple, PolitiqueQuandUnAbonneLeve) {
    struct Cas {
        TypeGestionExceptionInvocationMultiple politique;
        std::vector<std::string> appeles;
        bool leve;
    } cas[] = {
        {geiAbandonner, {"A", "B"}, true},
        {geiPoursuivre, {"A", "B", "C"}, false},
    };
    for (const auto& c : cas) {
        std::vector<std::string> journal;
        TAbonne a{&journal, "A"}, b{&journal, "B", true}, cc{&journal, "C"};
        TGestionnaireInvocateursMultiples gestion(c.politique);
        auto inv = gestion.GetInvocateur<TNotifTest>();
        inv->Abonner(a.Methode());
        inv->Abonner(b.Methode());
        inv->Abonner(cc.Methode());
        if (c.leve) {
            try {
                inv->Invoquer();
                ADD_FAILURE() << "aucune exception";
            } catch (const EAbort& e) {
                EXPECT_EQ(e.Message(), "échec de B");
            }
        } else {
            EXPECT_NO_THROW(inv->Invoquer());
        }
        EXPECT_EQ(journal, c.appeles);
        // The abandoned raise leaves nothing behind: the next one reaches every subscriber again.
        journal.clear();
        b.Echouer = false;
        inv->Invoquer();
        EXPECT_EQ(journal, (std::vector<std::string>{"A", "B", "C"}));
    }
}

TEST(InvocateurMultiple, AbonnementsParIdentite) {
    std::vector<std::string> journal;
    TAbonne a{&journal, "A"}, b{&journal, "B"};
    TGestionnaireInvocateursMultiples gestion(geiAbandonner);
    auto inv = gestion.GetInvocateur<TNotifTest>();
    EXPECT_TRUE(inv->Abonner(a.Methode()));
    EXPECT_TRUE(inv->Abonner(b.Methode(), true));
    EXPECT_FALSE(inv->Abonner(a.Methode(), true));
    EXPECT_EQ(inv->NbAbonnes(), 2);
    inv->Invoquer();
    EXPECT_EQ(journal, (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(inv->Desabonner(b.Methode()));
    EXPECT_FALSE(inv->Desabonner(b.Methode()));
    EXPECT_EQ(inv->NbAbonnes(), 1);

    // One invoker per type, kept by the manager.
    EXPECT_EQ(gestion.GetInvocateur<TNotifTest>().Get(), inv.Get());
    EXPECT_NE(static_cast<IInterface*>(gestion.GetInvocateur<TNotifAutre>().Get()),
              static_cast<IInterface*>(inv.Get()));
    EXPECT_EQ(gestion.GetInvocateur<TNotifAutre>()->NbAbonnes(), 0);
}

TEST(InvocateurMultiple, NotificationLeveeParUnAbonneLivreeApresLesAutres) {
    std::vector<std::string> journal;
    TGestionnaireInvocateursMultiples gestion(geiAbandonner);
    auto inv = gestion.GetInvocateur<TNotifTest>();
    TAbonne a{&journal, "A"}, b{&journal, "B"};
    bool relance = false;
    a.Pendant = [&] {
        if (!relance) {
            relance = true;
            inv->Invoquer();
            journal.push_back("retour");
        }
    };
    inv->Abonner(a.Methode());
    inv->Abonner(b.Methode());
    inv->Invoquer();
    // The inner raise is queued behind B of the outer one and returns once the queue is empty.
    EXPECT_EQ(journal, (std::vector<std::string>{"A", "B", "A", "B", "retour"}));
}

// ---------------------------------------------------------------------------------------------
// Application object: phases and base services

namespace {

class TInformationTest : public TInformationApplication {
public:
    TInformationTest()
        : TInformationApplication("Essai", pvAucun, GAI_Indefini, TypeVersion{}, 1, FRANCE, meAucun) {}
};
class TContexteTest : public TContexteExecution {
public:
    TContexteTest() : TContexteExecution(3, "essai") {}
};
class TDossierSpecialTest : public TDossierSpecial {
public:
    TDossierSpecialTest() : TDossierSpecial(nullptr, nullptr, nullptr) {}
};

enum class Phase { Aucune, Initialize, Run, Finalize };

class TApplicationTest : public TApplicationVantrel {
public:
    using TApplicationVantrel::TApplicationVantrel;
    std::vector<std::string> Journal;
    Phase EchecQE = Phase::Aucune;    // raises a qv::Exception
    Phase EchecAutre = Phase::Aucune; // raises a standard exception
    Phase EchecObjet = Phase::Aucune; // raises an object that is no exception
    std::function<void()> PendantRun;

protected:
    void Echouer(Phase p) {
        if (EchecQE == p)
            throw EConvertError("raté");
        if (EchecAutre == p)
            throw std::runtime_error("autre");
        if (EchecObjet == p)
            throw 42;
    }
    void Initialize() override {
        Journal.push_back("Initialize");
        TApplicationVantrel::Initialize();
        Echouer(Phase::Initialize);
    }
    void Run() override {
        Journal.push_back("Run");
        if (PendantRun)
            PendantRun();
        Echouer(Phase::Run);
    }
    void Finalize() override {
        Journal.push_back("Finalize");
        TApplicationVantrel::Finalize();
        Echouer(Phase::Finalize);
    }
    void ErreurInitialisation(const std::string& AClasse, const std::string& AMessage) override {
        Journal.push_back("ErreurInitialisation " + AClasse + " " + AMessage);
    }
    void ErreurExecution(const std::string& AClasse, const std::string& AMessage) override {
        Journal.push_back("ErreurExecution " + AClasse + " " + AMessage);
    }
    void ErreurFinalisation(const std::string& AClasse, const std::string& AMessage) override {
        Journal.push_back("ErreurFinalisation " + AClasse + " " + AMessage);
    }
};

} // namespace

TEST(Application, PhasesEtGestionnairesDErreur) {
    const Phase A = Phase::Aucune;
    struct Cas {
        Phase qe;
        Phase autre;
        Phase objet;
        std::vector<std::string> journal;
        bool propage;
    } cas[] = {
        {A, A, A, {"Initialize", "Run", "Finalize"}, false},
        {Phase::Initialize, A, A, {"Initialize", "ErreurInitialisation EConvertError raté", "Finalize"}, false},
        {Phase::Run, A, A, {"Initialize", "Run", "ErreurExecution EConvertError raté", "Finalize"}, false},
        {Phase::Finalize,
         A,
         A,
         {"Initialize", "Run", "Finalize", "ErreurFinalisation EConvertError raté"},
         false},
        // Standard exceptions go to the same handlers, under their own class name.
        {A, Phase::Initialize, A, {"Initialize", "ErreurInitialisation std::runtime_error autre", "Finalize"}, false},
        {A, Phase::Run, A, {"Initialize", "Run", "ErreurExecution std::runtime_error autre", "Finalize"}, false},
        {A, Phase::Finalize, A, {"Initialize", "Run", "Finalize", "ErreurFinalisation std::runtime_error autre"}, false},
        // An object that is no exception: Finalize still runs, then it propagates.
        {A, A, Phase::Initialize, {"Initialize", "Finalize"}, true},
        {Phase::Finalize,
         A,
         Phase::Run,
         {"Initialize", "Run", "Finalize", "ErreurFinalisation EConvertError raté"},
         true},
    };
    for (const auto& c : cas) {
        auto* app = new TApplicationTest();
        app->EchecQE = c.qe;
        app->EchecAutre = c.autre;
        app->EchecObjet = c.objet;
        if (c.propage)
            EXPECT_THROW(app->Execute(), int);
        else
            EXPECT_NO_THROW(app->Execute());
        EXPECT_EQ(app->Journal, c.journal);
        delete app;
    }
}

TEST(Application, ServicesDeBaseEnregistresPuisRetires) {
    TRef<IInformationApplication> info = Creer<TInformationTest>();
    TRef<IContexteExecution> contexte = Creer<TContexteTest>();
    auto* app = new TApplicationTest(info, contexte);
    EXPECT_EQ(app->GetInformationApplication().Get(), info.Get());
    EXPECT_EQ(app->GetContexteExecution().Get(), contexte.Get());
    ASSERT_TRUE(app->GetSurchargeRepertoiresWindows(true));
    EXPECT_TRUE(app->GetSurchargeRepertoiresWindows()->Cles().empty());
    EXPECT_TRUE(RestrictionsApiWindows().Definies);
    EXPECT_FALSE(app->GetGestionGlobaleEvenements(true));

    std::vector<std::string> journal;
    TAbonne fermeture{&journal, "fermeture"};
    app->PendantRun = [&] {
        auto& d = TSingletonDictionnaireExtensions::GetDictionnaireExtensions();
        journal.push_back("dossier " + std::to_string(d.Connait(IDossierSpecial::IID)));
        journal.push_back("icu " + std::to_string(d.Connait(IGestionIcu::IID)));
        journal.push_back("persistance " +
                          std::to_string(d.Connait(IListePersistanceParametresApplicatif::IID)));
        app->GetNotifFermetureApplication()->Abonner(fermeture.Methode());
    };
    app->Execute();
    EXPECT_EQ(journal, (std::vector<std::string>{"dossier 1", "icu 1", "persistance 1", "fermeture"}));
    EXPECT_EQ(app->Journal, (std::vector<std::string>{"Initialize", "Run", "Finalize"}));
    auto& d = TSingletonDictionnaireExtensions::GetDictionnaireExtensions();
    for (const TGuid& g : {IDossierSpecial::IID, IGestionIcu::IID, IGestionGlobaleEvenements::IID,
                           IListePersistanceParametresApplicatif::IID})
        EXPECT_FALSE(d.Connait(g)) << g.ToString();
    EXPECT_TRUE(d.Connait(ISurchargeRepertoiresWindows::IID));
    EXPECT_TRUE(d.Connait(IInformationApplication::IID));
    delete app;

    // Destruction removes the rest and frees the process-wide dictionary.
    auto& apres = TSingletonDictionnaireExtensions::GetDictionnaireExtensions();
    EXPECT_TRUE(apres.EstVide());
    EXPECT_EQ(info->_AddRef(), 2); // only ours and the probe's are left
    info->_Release();
}

TEST(Application, ContexteSansInformationNonEnregistre) {
    auto* app = new TApplicationTest(nullptr, Creer<TContexteTest>());
    EXPECT_FALSE(app->GetContexteExecution(true));
    EXPECT_THROW(app->GetContexteExecution(), EExtensionNonSupportee_GraveNePasIgnorer);
    app->Execute();
    // Without application information no special-folders service is made.
    EXPECT_EQ(app->Journal, (std::vector<std::string>{"Initialize", "Run", "Finalize"}));
    delete app;
}

TEST(Application, DossierSpecialDejaRecenseConserve) {
    auto* app = new TApplicationTest(Creer<TInformationTest>());
    TRef<IDossierSpecial> propre = Creer<TDossierSpecialTest>();
    app->AjouterExtension(IDossierSpecial::IID, propre.Get());
    IDossierSpecial* vu = nullptr;
    app->PendantRun = [&] { vu = app->GetDossierSpecial().Get(); };
    app->Execute();
    EXPECT_EQ(vu, propre.Get());
    EXPECT_FALSE(app->GetDossierSpecial(true));
    delete app;
}

TEST(Application, FermetureQuiEchoueRetireQuandMemeLesServices) {
    auto* app = new TApplicationTest();
    std::vector<std::string> journal;
    TAbonne a{&journal, "A"}, b{&journal, "B", true}, c{&journal, "C"};
    app->PendantRun = [&] {
        auto inv = app->GetNotifFermetureApplication();
        inv->Abonner(a.Methode());
        inv->Abonner(b.Methode());
        inv->Abonner(c.Methode());
    };
    app->Execute();
    EXPECT_EQ(journal, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(app->Journal, (std::vector<std::string>{"Initialize", "Run", "Finalize",
                                                      "ErreurFinalisation EAbort échec de B"}));
    EXPECT_FALSE(app->GetGestionGlobaleEvenements(true));
    EXPECT_FALSE(TSingletonDictionnaireExtensions::Connait(IGestionIcu::IID));
    delete app;
}

// ---------------------------------------------------------------------------------------------
// Simple messages

namespace {
class TGestionMessageTest : public TImplemente<TObjetInterfacable, IGestionMessageSimple> {
public:
    std::vector<std::string> Vus;
    int32_t AfficherMessage(bool, const std::string& ATexte, const std::string& ATitre, uint8_t AGenre,
                            const TOptionsMessageSimple& AOptions) override {
        const uint16_t AStyle = AOptions.Boutons;
        Vus.push_back(ATexte + "|" + ATitre + "|" + std::to_string(AGenre) + "|" + std::to_string(AStyle));
        return 1;
    }
    int32_t AfficherMessageAvecDelai(const std::string&, const std::string&, int32_t, uint8_t, uint16_t, bool,
                                     uint8_t, uint8_t) override {
        return 0;
    }
    int32_t GetMode() override { return 0; }
};
} // namespace

TEST(MessageSimple, ParLeGestionnaireDuThreadPrincipalSeulement) {
    EXPECT_EQ(MessageErreur("sans gestionnaire"), RESULTAT_MESSAGE_NON_AFFICHE);
    auto gestion = Creer<TGestionMessageTest>();
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID,
        Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(gestion.Get())).Get());
    EXPECT_EQ(MessageErreur("erreur"), 1);
    EXPECT_EQ(MessageInformation("info"), 1);
    EXPECT_EQ(MessageInformation("info", "titre"), 1);
    int32_t autreThread = 0;
    std::thread([&] { autreThread = MessageErreur("ailleurs"); }).join();
    EXPECT_EQ(autreThread, RESULTAT_MESSAGE_NON_AFFICHE);
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    EXPECT_EQ(gestion->Vus, (std::vector<std::string>{"erreur||3|8", "info||0|8", "info|titre|0|8"}));
}

TEST(MessageSimple, PileDeGestionnaires) {
    auto bas = Creer<TGestionMessageTest>();
    auto haut = Creer<TGestionMessageTest>();
    TRef<TPileGestionMessageSimple> pile = Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(bas.Get()));
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.Get());
    EXPECT_TRUE(Supports<IGestionMessageSimple>(pile.Get()));

    EXPECT_EQ(MessageConfirmation("continuer ?", "question"), 1);
    pile->Empiler(TRef<IGestionMessageSimple>(haut.Get()));
    EXPECT_EQ(MessageErreurAvecTitre("erreur", "titre"), 1);
    // A null handler on top: yes, and 0 with a delay.
    pile->Empiler({});
    EXPECT_EQ(MessageInformation("perdu"), RESULTAT_MESSAGE_OUI);
    EXPECT_EQ(pile->AfficherMessageAvecDelai("t", "", 5, 0, 8, true, 0, 0), 0);
    pile->Depiler();
    pile->Depiler();
    EXPECT_EQ(MessageInformation("retour"), 1);
    EXPECT_EQ(pile->GetMode(), 0);
    pile->Depiler();
    for (auto appel : {+[](TPileGestionMessageSimple* P) { P->Depiler(); },
                       +[](TPileGestionMessageSimple* P) { MessageErreur("vide"); (void)P; }}) {
        try {
            appel(pile.Get());
            ADD_FAILURE();
        } catch (const EListError& e) {
            EXPECT_STREQ(e.what(), "Opération en file d'attente ou pile déséquilibrée");
        }
    }
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    // Without a stack the answer is yes: a confirmation-driven interruption would happen.
    EXPECT_EQ(MessageConfirmation("interrompre ?"), RESULTAT_MESSAGE_OUI);
    EXPECT_EQ(bas->Vus, (std::vector<std::string>{"continuer ?|question|1|3", "retour||0|8"}));
    EXPECT_EQ(haut->Vus, (std::vector<std::string>{"erreur|titre|3|8"}));
}

// ---------------------------------------------------------------------------------------------
// Message-only application

TEST(ApplicationMinAffichageMessage, MessageSaufSousLeGestionnaireDeServices) {
    struct Cas {
        std::vector<std::string> args;
        const char* titre;
        const char* attendu;
    } cas[] = {
        {{}, "", "Lancement impossible : Base introuvable\n"},
        {{}, "Halvane", "Halvane : Base introuvable\n"},
        {{"-svc"}, "", ""},
    };
    for (const auto& c : cas) {
        TArgumentsDeTest args(c.args);
        auto* app = new TApplicationMinAffichageMessage("Base introuvable", c.titre);
        ::testing::internal::CaptureStderr();
        app->Execute();
        delete app;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.attendu) << c.titre;
        EXPECT_EQ(CodeSortieProcessus(), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Console and windowed forms. Their runs stop the application services for the rest of the
// process, so each one runs in a child process of its own.

namespace {

[[noreturn]] void TerminerEnfant(int ACode) {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(ACode);
}

class TApplicationConsoleTest : public TApplicationVantrelConsole {
public:
    std::function<void()> PendantRun;

protected:
    void Run() override {
        if (PendantRun)
            PendantRun();
    }
};

struct TFermetureRefusee {
    void Notifier() { throw EAbort("fermeture refusée"); }
};
TFermetureRefusee GFermetureRefusee;

} // namespace

TEST(ApplicationConsole, LigneDEchecEtCodeDeSortie) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Cas {
        std::function<void(TApplicationConsoleTest&)> preparer;
        int code;
        const char* ligne;
    } cas[] = {
        {[](TApplicationConsoleTest& a) { a.PendantRun = [] { throw EConvertError("valeur incorrecte"); }; },
         2, "Échec - [EConvertError] valeur incorrecte\n"},
        {[](TApplicationConsoleTest& a) {
             TInitialisationsDifferees::Enregistrer([] { throw EOSError("module absent"); });
             a.PendantRun = [] { std::fputs("Run appelé\n", stdout); };
         },
         1, "Échec à l'initialisation - [EOSError] module absent\n"},
        {[](TApplicationConsoleTest& a) { a.PendantRun = [] { throw std::runtime_error("disque plein"); }; }, 2,
         "Échec - [std::runtime_error] disque plein\n"},
        {[](TApplicationConsoleTest& a) {
             TInitialisationsDifferees::Enregistrer([] { throw std::bad_alloc(); });
             a.PendantRun = [] { std::fputs("Run appelé\n", stdout); };
         },
         1, "Échec à l'initialisation - [std::bad_alloc] std::bad_alloc\n"},
        {[](TApplicationConsoleTest& a) {
             a.PendantRun = [&a] {
                 a.GetNotifFermetureApplication()->Abonner(
                     TypePtrMethode::De<&TFermetureRefusee::Notifier>(&GFermetureRefusee));
             };
         },
         3, "Échec à la finalisation - [EAbort] fermeture refusée\n"},
    };
    for (const auto& c : cas) {
        // The child's standard output goes where the parent reads its error output.
        EXPECT_EXIT(
            {
                ::dup2(STDERR_FILENO, STDOUT_FILENO);
                auto app = std::make_unique<TApplicationConsoleTest>();
                c.preparer(*app);
                app->Execute();
                app.reset();
                TerminerEnfant(CodeSortieProcessus());
            },
            ::testing::ExitedWithCode(c.code),
            ::testing::AllOf(::testing::HasSubstr(c.ligne),
                             ::testing::Not(::testing::HasSubstr("Run appelé"))))
            << c.ligne;
    }
}

TEST(ApplicationConsole, AttenteEtInitialisationsDiffereesPendantLExecution) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string journal;
            TInitialisationsDifferees::Enregistrer([&] { journal += "init1;"; });
            TInitialisationsDifferees::Enregistrer([&] { journal += "init2;"; });
            auto app = std::make_unique<TApplicationConsoleTest>();
            app->PendantRun = [&] {
                auto attente = TSingletonDictionnaireExtensions::Get<IAttente>(true);
                journal += attente ? "attente;" : "sans attente;";
                // Chained once only.
                TInitialisationsDifferees::Executer();
                journal += std::string("idle arrêté=") +
                           (TServicesApplication::GetArretEnCours(dsiIdle) ? "1" : "0");
            };
            app->Execute();
            journal += std::string(";après: attente=") +
                       (TSingletonDictionnaireExtensions::Connait(IAttente::IID) ? "1" : "0") +
                       " idle arrêté=" + (TServicesApplication::GetArretEnCours(dsiIdle) ? "1" : "0");
            std::fprintf(stderr, "journal=[%s]\n", journal.c_str());
            TerminerEnfant(CodeSortieProcessus());
        },
        ::testing::ExitedWithCode(0),
        ::testing::HasSubstr("journal=[init1;init2;attente;idle arrêté=0;après: attente=0 idle arrêté=1]"));
}

namespace {

class TGestionMessageJournal : public TImplemente<TObjetInterfacable, IGestionMessageSimple> {
public:
    explicit TGestionMessageJournal(std::string* AJournal) : FJournal(AJournal) {}
    int32_t AfficherMessage(bool, const std::string& ATexte, const std::string& ATitre, uint8_t AGenre,
                            const TOptionsMessageSimple&) override {
        *FJournal += "message:" + std::to_string(AGenre) + ":" + ATitre + ":" + ATexte + ";";
        return 1;
    }
    int32_t AfficherMessageAvecDelai(const std::string&, const std::string&, int32_t, uint8_t, uint16_t, bool,
                                     uint8_t, uint8_t) override {
        return 0;
    }
    int32_t GetMode() override { return 0; }

private:
    std::string* FJournal;
};

// A main-loop service: asks for a second pass at once, then terminates the application.
class TServiceBoucle : public TServiceVantrelNonReentrant {
public:
    explicit TServiceBoucle(std::string* AJournal) : FJournal(AJournal) {}
    bool Traiter() override {
        ++FPasses;
        *FJournal += "B" + std::to_string(FPasses) + ";";
        if (FPasses == 2)
            ApplicationBoucle()->Terminate();
        return FPasses != 1;
    }

private:
    std::string* FJournal;
    int FPasses = 0;
};

class TApplicationVclTest : public TApplicationVantrelVcl {
public:
    std::string Journal;
    std::function<void(TApplicationVclTest&)> SurDemarrer;
    std::function<void()> SurArreter;
    TRef<IServiceVantrel> Service;

    void AjouterServiceBoucle() {
        Service = Creer<TServiceBoucle>(&Journal);
        TServicesApplication::Ajouter(Service.Get(), dsiBouclePrincApp, psiIndifferent, true);
    }
    void Message(TMessageApplication& AMessage, bool& ATraite) { SurMessageApplication(AMessage, ATraite); }

protected:
    void Demarrer() override {
        Journal += "Demarrer;";
        if (SurDemarrer)
            SurDemarrer(*this);
    }
    void Arreter() override {
        Journal += "Arreter;";
        if (SurArreter)
            SurArreter();
    }
    void SurMessageQuitter() override { Journal += "Quitter;"; }
    void SurMessageApplication(TMessageApplication& AMessage, bool& ATraite) override {
        TApplicationVantrelVcl::SurMessageApplication(AMessage, ATraite);
        Journal += "M" + std::to_string(AMessage.Code) + ":" + (ATraite ? "1" : "0") + ";";
    }
};

// Runs one windowed application in the child and writes what happened on the error output.
void ExecuterApplicationVcl(bool AAvecBoucle, std::function<void(TApplicationVclTest&)> ASurDemarrer,
                            std::function<void()> ASurArreter) {
    ::setenv("LC_ALL", "C", 1);
    std::unique_ptr<TApplicationBoucle> boucle;
    if (AAvecBoucle)
        boucle = std::make_unique<TApplicationBoucle>();
    auto app = std::make_unique<TApplicationVclTest>();
    auto messages = Creer<TGestionMessageJournal>(&app->Journal);
    app->AjouterExtension(IPileGestionMessageSimple::IID,
                         Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(messages.Get())).Get());
    app->SurDemarrer = std::move(ASurDemarrer);
    app->SurArreter = std::move(ASurArreter);
    app->Execute();
    std::string fin = app->Journal +
                      "|arrêt=" + (TServicesApplication::GetArretEnCours(dsiBouclePrincApp) ? "1" : "0") +
                      (TServicesApplication::GetArretEnCours(dsiIdle) ? "1" : "0") +
                      " boucle=" + (TServicesApplication::BouclePrincipaleActive() ? "1" : "0") +
                      " attente=" + (TSingletonDictionnaireExtensions::Connait(IAttente::IID) ? "1" : "0") +
                      " service=" + (app->Service && app->Service->GetActif() ? "1" : "0") +
                      " format=" + ParametresFormat().FormatDateCourte;
    if (boucle) {
        boucle->ProcessMessages();
        fin += std::string(" terminée=") + (boucle->Terminated() ? "1" : "0");
    }
    std::fprintf(stderr, "journal=[%s]\n", fin.c_str());
    TerminerEnfant(0);
}

} // namespace

TEST(ApplicationVcl, DemarrerBoucleArreter) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Cas {
        const char* nom;
        std::function<void(TApplicationVclTest&)> demarrer;
        std::function<void()> arreter;
        const char* attendu;
    } cas[] = {
        {"normal",
         [](TApplicationVclTest& a) {
             a.AjouterServiceBoucle();
             ApplicationBoucle()->PosterMessage({cMessageChangementParametresSysteme, 0, 0});
             ApplicationBoucle()->PosterMessage({cMessageFinSession, 0, 0});
             ApplicationBoucle()->PosterMessage({cMessageUtilisateur, 0, 0});
             a.Journal += std::string("attente=") +
                          (TSingletonDictionnaireExtensions::Connait(IAttente::IID) ? "1" : "0") + ";";
         },
         nullptr,
         "Demarrer;attente=1;M17:0;M16:1;M1024:0;B1;B2;Quitter;B3;Arreter;|arrêt=11 boucle=0 attente=0 "
         "service=0 "
         "format=mm/dd/yyyy terminée=1"},
        // An abort ends the application without a word and without turning the loop.
        {"abandon",
         [](TApplicationVclTest& a) {
             a.AjouterServiceBoucle();
             throw EAbort("abandon");
         },
         nullptr, "Demarrer;Arreter;|arrêt=11 boucle=0 attente=0 service=0 format=mm/dd/yyyy terminée=1"},
        {"échec",
         [](TApplicationVclTest& a) {
             a.AjouterServiceBoucle();
             throw EConvertError("port occupé");
         },
         nullptr,
         "Demarrer;message:3::port occupé;Arreter;|arrêt=11 boucle=0 attente=0 service=0 format=mm/dd/yyyy "
         "terminée=1"},
        {"échec d'une exception standard",
         [](TApplicationVclTest& a) {
             a.AjouterServiceBoucle();
             throw std::runtime_error("socket fermé");
         },
         nullptr,
         "Demarrer;message:3::socket fermé;Arreter;|arrêt=11 boucle=0 attente=0 service=0 format=mm/dd/yyyy "
         "terminée=1"},
        {"échec sans message", [](TApplicationVclTest&) { throw Exception(""); }, nullptr,
         "Demarrer;Arreter;|arrêt=11 boucle=0 attente=0 service=0 format=mm/dd/yyyy terminée=1"},
        // The idle services are stopped even when Arreter raises; the failure is shown.
        {"arrêt en échec", [](TApplicationVclTest& a) { a.AjouterServiceBoucle(); },
         [] { throw EConvertError("arrêt raté"); },
         "Demarrer;B1;B2;Quitter;B3;Arreter;message:0::arrêt raté;|arrêt=11 boucle=0 attente=0 service=0 "
         "format=mm/dd/yyyy terminée=1"},
    };
    for (const auto& c : cas)
        EXPECT_EXIT(ExecuterApplicationVcl(true, c.demarrer, c.arreter), ::testing::ExitedWithCode(0),
                    ::testing::HasSubstr(std::string("journal=[") + c.attendu + "]"))
            << c.nom;
}

namespace {
class TApplicationPremierPlanTest : public TApplicationPremierPlan {
public:
    std::function<void()> SurDemarrer;

protected:
    void Demarrer() override {
        if (SurDemarrer)
            SurDemarrer();
    }
};
} // namespace

// A program in the foreground that could not start says why on the standard error and never ends
// as a success; an abort stays silent.
TEST(ApplicationPremierPlan, EchecDuDemarrage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Cas {
        std::function<void()> demarrer;
        int code;
        const char* ligne;
    } cas[] = {
        {[] { throw EConvertError("port occupé"); }, 2, "Échec - [EConvertError] port occupé\n"},
        {[] { throw std::runtime_error("socket fermé"); }, 2, "Échec - [std::runtime_error] socket fermé\n"},
        {[] { throw EAbort("abandon"); }, 0, ""},
    };
    for (const auto& c : cas)
        EXPECT_EXIT(
            {
                TApplicationBoucle boucle;
                auto app = std::make_unique<TApplicationPremierPlanTest>();
                app->SurDemarrer = c.demarrer;
                app->Execute();
                app.reset();
                std::fputs("fin\n", stderr);
                TerminerEnfant(CodeSortieProcessus());
            },
            ::testing::ExitedWithCode(c.code), ::testing::EndsWith(std::string(c.ligne) + "fin\n"))
            << c.ligne;
}

// An object that is no exception, raised outside the phases, ends the program with the start-up
// failure code, never with a crash.
TEST(ApplicationPremierPlan, ObjetQuiNEstPasUneExceptionHorsDesPhases) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int code = ExecuterProgramme([]() -> std::unique_ptr<TApplicationVantrel> { throw 42; });
            TerminerEnfant(code);
        },
        ::testing::ExitedWithCode(1), ::testing::HasSubstr("Exception inconnue"));
}

TEST(ApplicationVcl, SansBoucleLInitialisationEchoueEtRunNEstPasAppele) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExecuterApplicationVcl(false, nullptr, nullptr), ::testing::ExitedWithCode(0),
                ::testing::AllOf(::testing::ContainsRegex("journal=\\[message:0::[^;]+;\\|"),
                                 ::testing::Not(::testing::HasSubstr("Demarrer"))));
}

TEST(ApplicationVcl, MessagesDeSessionEtDeParametres) {
    const char* avant = std::getenv("LC_ALL");
    std::string sauve = avant ? avant : "";
    ::setenv("LC_ALL", "C", 1);
    auto app = std::make_unique<TApplicationVclTest>();
    struct Cas {
        uint32_t code;
        bool traite;
        const char* format;
    } cas[] = {
        {cMessageFinSession, true, "inchangé"},
        {cMessageChangementParametresSysteme, false, "mm/dd/yyyy"},
        {cMessageUtilisateur, false, "inchangé"},
        {cMessageVide, false, "inchangé"},
    };
    for (const auto& c : cas) {
        ParametresFormat().FormatDateCourte = "inchangé";
        TMessageApplication m{c.code, 0, 0};
        bool traite = false;
        app->Message(m, traite);
        EXPECT_EQ(traite, c.traite) << c.code;
        EXPECT_EQ(ParametresFormat().FormatDateCourte, c.format) << c.code;
    }
    app.reset();
    if (avant)
        ::setenv("LC_ALL", sauve.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}
