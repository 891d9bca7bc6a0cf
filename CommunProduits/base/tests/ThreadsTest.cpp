#include "CommunProduits/base/Threads.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Traces.h"

#include "OutilsEssai.h"
#include "platform/systeme/Systeme.h"
#include "platform/systeme/tests/AttenteEssai.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace qv;
using qv::essai::MessageLeve;
namespace fs = std::filesystem;

namespace {

// A worker whose body is given by the test; it waits on its own wait object, which Terminate
// wakes.
class TThreadEssai : public TQVThread {
public:
    TThreadEssai(std::function<void(TThreadEssai&)> ACorps, TRef<IReveilThread> AControle = {},
                 bool AAvecInitialisation = false, std::atomic<bool>* ALibere = nullptr)
        : TQVThread(std::move(AControle), AAvecInitialisation, "essai de thread de travail"),
          FCorps(std::move(ACorps)), FLibere(ALibere) {}

    // Sleeps until Terminate (or at most ADelai ms).
    void AttendreArret(int64_t ADelai = 10000) {
        struct TCondition : TImplemente<TObjetInterfacable, IConditionFinDAttente> {
            TThreadEssai* Thread;
            bool EstAtteinte(bool, bool) override { return Thread->Terminated(); }
        };
        TRef<TCondition> c = Creer<TCondition>();
        c->Thread = this;
        const int64_t fin = LireCompteurMillisecondes() + ADelai;
        while (!Terminated() && LireCompteurMillisecondes() < fin)
            FAttente->Attendre(c.Get(), fin - LireCompteurMillisecondes());
    }
    using TQVThread::MettreEnFile;
    using TQVThread::Synchroniser;

    std::atomic<int> TerminatedSetAppels{0};

protected:
    ~TThreadEssai() override {
        if (FLibere)
            *FLibere = true;
    }
    void Execute() override { FCorps(*this); }
    void TerminatedSet() override {
        ++TerminatedSetAppels;
        FAttente->Reveiller();
    }

private:
    std::function<void(TThreadEssai&)> FCorps;
    std::atomic<bool>* FLibere;
    TRef<TAttenteBloquante> FAttente = Creer<TAttenteBloquante>();
};

using TPtrThreadEssai = TPtrQVThread<TThreadEssai>;

TPtrThreadEssai Thread(std::function<void(TThreadEssai&)> ACorps, TRef<IReveilThread> AControle = {},
                       bool AAvecInitialisation = false, std::atomic<bool>* ALibere = nullptr) {
    return TPtrThreadEssai(
        new TThreadEssai(std::move(ACorps), std::move(AControle), AAvecInitialisation, ALibere));
}

// Met when the flag is set; runs the main thread's queued work at each look.
class TConditionTravaux : public TImplemente<TObjetInterfacable, IConditionFinDAttente> {
public:
    bool EstAtteinte(bool, bool) override {
        TFileTravauxThreadPrincipal::ExecuterTravaux();
        return Fait;
    }
    bool Fait = false;
};

} // namespace

TEST(Threads, DemarreSuspenduPuisArreteParTerminate) {
    std::atomic<bool> libere{false};
    std::atomic<uint64_t> idThread{0};
    auto t = Thread(
        [&](TThreadEssai& moi) {
            idThread = plateforme::IdentifiantThread();
            moi.AttendreArret();
        },
        {}, false, &libere);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(idThread, 0u); // created suspended
    EXPECT_FALSE(t->Demarre());
    t->Demarrer();
    EXPECT_TRUE(t->Demarre());
    EXPECT_THROW(t->Demarrer(), Exception);
    EXPECT_FALSE(t->AttendreFin(30)); // waits in AttendreArret
    const int64_t debut = LireCompteurMillisecondes();
    t->Terminate();
    EXPECT_TRUE(t->AttendreFin(5000));
    EXPECT_LT(LireCompteurMillisecondes() - debut, 5000);
    EXPECT_EQ(t->TerminatedSetAppels, 1);
    EXPECT_NE(idThread, 0u);
    EXPECT_NE(idThread, plateforme::IdentifiantThread());
    EXPECT_FALSE(t->ExceptionFatale());
    t.reset();
    EXPECT_TRUE(libere);
}

TEST(Threads, JamaisDemarreLibereAussitot) {
    std::atomic<bool> libere{false};
    bool execute = false;
    auto t = Thread([&](TThreadEssai&) { execute = true; }, {}, false, &libere);
    EXPECT_FALSE(t->AttendreFin(0));
    t.reset();
    EXPECT_TRUE(libere);
    EXPECT_FALSE(execute);
}

TEST(Threads, TravailConfieReveilleLeThreadDeControlePlutotQueLePrincipal) {
    ASSERT_TRUE(TFileTravauxThreadPrincipal::EstThreadPrincipal());
    std::atomic<int> reveilsPrincipal{0};
    int jeton = 0;
    TFileTravauxThreadPrincipal::InstallerCrochetReveil(&jeton, [&] { ++reveilsPrincipal; });

    // With a controlling thread: its wait is woken, the main hook is not.
    TRef<TAttenteBloquante> controle = Creer<TAttenteBloquante>();
    TRef<TConditionTravaux> condition = Creer<TConditionTravaux>();
    std::atomic<bool> surPrincipal{false};
    auto t = Thread(
        [&](TThreadEssai& moi) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            moi.MettreEnFile([&] {
                surPrincipal = TFileTravauxThreadPrincipal::EstThreadPrincipal();
                condition->Fait = true;
            });
        },
        TRef<IReveilThread>(Supports<IReveilThread>(TRef<IAttente>(controle))));
    const int64_t debut = LireCompteurMillisecondes();
    t->Demarrer();
    controle->Attendre(condition.Get(), 20000); // only the wake-up ends the block early
    EXPECT_LT(LireCompteurMillisecondes() - debut, 10000);
    EXPECT_TRUE(surPrincipal);
    EXPECT_EQ(reveilsPrincipal, 0);
    t.reset();

    // Without one: the main thread's hook.
    auto u = Thread([&](TThreadEssai& moi) { moi.MettreEnFile([] {}); });
    u->Demarrer();
    EXPECT_TRUE(u->AttendreFin(5000));
    u.reset();
    EXPECT_EQ(reveilsPrincipal, 1);
    TFileTravauxThreadPrincipal::RetirerCrochetReveil(&jeton);
    TFileTravauxThreadPrincipal::ExecuterTravaux();
}

TEST(Threads, LiberationPendantUnSynchroniserNeBloquePas) {
    std::atomic<bool> libere{false};
    std::atomic<bool> synchronise{false};
    auto t = Thread(
        [&](TThreadEssai& moi) {
            moi.AttendreArret();
            // Runs on the main thread while it waits for this thread's end, also behind work
            // that raises there.
            moi.MettreEnFile([] { throw EConvertError("travail en échec"); });
            moi.Synchroniser([&] { synchronise = TFileTravauxThreadPrincipal::EstThreadPrincipal(); });
        },
        {}, false, &libere);
    t->Demarrer();
    const int64_t debut = LireCompteurMillisecondes();
    t.reset();
    EXPECT_LT(LireCompteurMillisecondes() - debut, 10000);
    EXPECT_TRUE(synchronise);
    EXPECT_TRUE(libere);
}

TEST(Threads, FinDInitialisation) {
    // Signalled: the creator goes on while the thread keeps running.
    auto t = Thread(
        [](TThreadEssai& moi) {
            moi.SignalerFinInitialisation();
            moi.AttendreArret();
        },
        {}, true);
    t->Demarrer();
    t->AttendreFinInitialisation();
    EXPECT_FALSE(t->Termine());
    t.reset();

    // The thread failed first: its exception reaches the creator and leaves the thread.
    auto u = Thread([](TThreadEssai&) { throw EConvertError("préparation impossible"); }, {}, true);
    u->Demarrer();
    EXPECT_EQ(MessageLeve<EConvertError>([&] { u->AttendreFinInitialisation(); }), "préparation impossible");
    EXPECT_FALSE(u->ExceptionFatale());
    u.reset();

    // Ended without a word.
    auto v = Thread([](TThreadEssai&) {}, {}, true);
    v->Demarrer();
    EXPECT_EQ(MessageLeve<Exception>([&] { v->AttendreFinInitialisation(); }), "Aucun message");
    v.reset();

    // Only for threads made for it, and once started.
    auto w = Thread([](TThreadEssai& moi) { moi.SignalerFinInitialisation(); }, {}, false);
    EXPECT_THROW(w->AttendreFinInitialisation(), Exception);
    w->Demarrer();
    EXPECT_TRUE(w->AttendreFin(5000));
    ASSERT_TRUE(w->ExceptionFatale());
    EXPECT_THROW(std::rethrow_exception(w->ExceptionFatale()), Exception);
    w.reset();
    auto x = Thread([](TThreadEssai&) {}, {}, true);
    EXPECT_THROW(x->AttendreFinInitialisation(), Exception);
}

namespace {

std::atomic<int> GFinalisationsThread{0};
std::atomic<uint64_t> GThreadFinalisation{0};
void FinaliserPourLeThread() {
    ++GFinalisationsThread;
    GThreadFinalisation = plateforme::IdentifiantThread();
}

} // namespace

TEST(Threads, FinalisationParThreadALaFin) {
    GFinalisationsThread = 0;
    std::atomic<uint64_t> idThread{0};
    std::atomic<int> avantFin{-1};
    auto t = Thread([&](TThreadEssai&) {
        idThread = plateforme::IdentifiantThread();
        TClasseFinalisable::EnregistrerClasseFinalisable(&FinaliserPourLeThread, cfFinalisationThread);
        avantFin = GFinalisationsThread.load();
    });
    t->Demarrer();
    ASSERT_TRUE(t->AttendreFin(5000));
    EXPECT_EQ(avantFin, 0);
    EXPECT_EQ(GFinalisationsThread, 1);
    EXPECT_EQ(GThreadFinalisation, idThread);
    t.reset();

    // Also after Execute raised.
    auto u = Thread([&](TThreadEssai&) {
        TClasseFinalisable::EnregistrerClasseFinalisable(&FinaliserPourLeThread, cfFinalisationThread);
        throw Exception("échec");
    });
    u->Demarrer();
    ASSERT_TRUE(u->AttendreFin(5000));
    EXPECT_EQ(GFinalisationsThread, 2);
}

TEST(Threads, ThreadQuiNeFinitPasEstAbandonneEtTrace) {
    const fs::path dossier = fs::temp_directory_path() / ("qv_threads_" + std::to_string(::getpid()));
    fs::create_directories(dossier);
    const std::string fichier = (dossier / "Threads.traces").string();
    {
        TTraceSimple trace("Threads", fichier, false, 1, false);
        trace.Activer(1);
        std::atomic<bool> libere{false};
        auto continuer = std::make_shared<std::atomic<bool>>(false);
        auto t = Thread(
            [continuer](TThreadEssai&) {
                // Deaf to Terminate.
                while (!*continuer)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            {}, false, &libere);
        t->Demarrer();
        const int64_t debut = LireCompteurMillisecondes();
        t.release()->Liberer(50);
        const int64_t duree = LireCompteurMillisecondes() - debut;
        EXPECT_GE(duree, 49);
        EXPECT_LT(duree, 5000);
        EXPECT_FALSE(libere); // still running: the object is its own now
        *continuer = true;
        EXPECT_TRUE(qv::essai::AttendreQue([&] { return libere.load(); })); // freed by its own end
        std::ifstream f(fichier);
        std::stringstream contenu;
        contenu << f.rdbuf();
        EXPECT_NE(contenu.str().find("« essai de thread de travail »"), std::string::npos) << contenu.str();
        EXPECT_NE(contenu.str().find("50 ms"), std::string::npos) << contenu.str();
    }
    fs::remove_all(dossier);
}

TEST(Threads, LibereParLuiMeme) {
    std::atomic<bool> libere{false};
    std::atomic<bool> fin{false};
    TThreadEssai* t = new TThreadEssai(
        [&](TThreadEssai& moi) {
            moi.Liberer();
            EXPECT_FALSE(libere); // not while Execute runs
            fin = true;
        },
        {}, false, &libere);
    t->Demarrer();
    EXPECT_TRUE(qv::essai::AttendreQue([&] { return libere.load(); }));
    EXPECT_TRUE(fin);
}

// ---------------------------------------------------------------------------------------------

namespace {

bool DescripteurOuvert(int AFd) {
    return ::fcntl(AFd, F_GETFD) != -1;
}

} // namespace

TEST(Handles, FermeLAncienEtLeDernierMaisPasDeuxFois) {
    EXPECT_EQ(IHandle::IID.ToString(), "{AD9C2B7A-7D89-4872-9E95-5E5D01FB0FC9}");
    const int a = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int b = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    {
        TRef<IHandle> h = CreerObjHandle(a);
        EXPECT_EQ(h->GetHandle(), a);
        h->SetHandle(a);
        h->SetHandle(a);
        EXPECT_TRUE(DescripteurOuvert(a)); // the same handle is never closed
        h->SetHandle(b);
        EXPECT_FALSE(DescripteurOuvert(a));
        EXPECT_EQ(h->GetHandle(), b);
        h->SetHandle(CHandleInvalide);
        EXPECT_FALSE(DescripteurOuvert(b));
        h->SetHandle(CHandleInvalide); // none held: nothing to close
    }
    const int c = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(c, 0);
    { TRef<IHandle> h = CreerObjHandle(c); }
    EXPECT_FALSE(DescripteurOuvert(c)); // closed with its owner
}

TEST(RefJson, DepuisTexte) {
    EXPECT_EQ(IRefJsonObject::IID.ToString(), "{0C9D8977-009F-4F92-AF69-8208908A81A4}");
    TRef<IRefJsonObject> r = RefJsonObjectDepuisTexte(R"({"a":1})");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->GetObjet()->Nombre(), 1u);
    EXPECT_EQ(r->GetObjet()->Nom(0), "a");

    for (const char* pasObjet : {"[1]", "12", "\"texte\"", "null"})
        EXPECT_EQ(MessageLeve<EInvalidCast>([&] { RefJsonObjectDepuisTexte(pasObjet); }), SInvalidCast)
            << pasObjet;
    for (const char* pasJson : {"pas du JSON", "{\"a\":", "{} x", "\xFF"}) {
        TRef<IRefJsonObject> vide = RefJsonObjectDepuisTexte(pasJson);
        ASSERT_TRUE(vide) << pasJson;
        EXPECT_EQ(vide->GetObjet()->Nombre(), 0u) << pasJson;
    }
    EXPECT_FALSE(RefJsonObjectDepuisTexte(""));
    EXPECT_FALSE(RefJsonObjectDepuisOctets({}));
}

TEST(RefJson, VersOctetsEtTexte) {
    const std::string texte = R"({"nom":"É\"t\u00e9","n":[1,2.50,true,null],"o":{}})";
    TRef<IRefJsonObject> r = RefJsonObjectDepuisTexte(texte);
    const std::string attendu = "{\"nom\":\"\xC3\x89\\\"t\xC3\xA9\",\"n\":[1,2.50,true,null],\"o\":{}}";
    EXPECT_EQ(TexteDepuisRefJsonObject(r.Get()), attendu);
    const std::vector<uint8_t> octets = OctetsDepuisRefJsonObject(r.Get());
    EXPECT_EQ(std::string(octets.begin(), octets.end()), attendu);
    EXPECT_EQ(TexteDepuisRefJsonObject(RefJsonObjectDepuisOctets(octets).Get()), attendu);
    EXPECT_EQ(TexteDepuisRefJsonObject(nullptr), "");
    EXPECT_TRUE(OctetsDepuisRefJsonObject(nullptr).empty());
}

TEST(RefJson, Propriete) {
    TRef<IRefJsonObject> vide = CreerRefJsonObject(nullptr, false);
    ASSERT_NE(vide->GetObjet(), nullptr); // a new object, owned whatever was asked
    EXPECT_EQ(TexteDepuisRefJsonObject(vide.Get()), "{}");

    plateforme::TObjetJson objet;
    objet.Ajouter("k", std::make_unique<plateforme::TBooleenJson>(true));
    {
        TRef<IRefJsonObject> emprunt = CreerRefJsonObject(&objet, false);
        EXPECT_EQ(emprunt->GetObjet(), &objet);
    }
    EXPECT_EQ(plateforme::TexteJson(objet), R"({"k":true})"); // still alive

    auto* possede = new plateforme::TObjetJson;
    TRef<IRefJsonObject> r = CreerRefJsonObject(possede, true); // freed with r (the sanitizers check it)
    EXPECT_EQ(r->GetObjet(), possede);
}
