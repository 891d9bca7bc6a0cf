#include "web-server/core/ThreadServeurHttp.h"

#include "platform/http/ServiceHttp.h"
#include "platform/http/tests/OutilsTestHttp.h"
#include "web-server/core/tests/FabriqueEchangesTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <algorithm>

using namespace qv;
using namespace qv::plateforme;

namespace {

constexpr int cDelaiMs = 20000;

class TReveil : public TImplemente<TObjetInterfacable, IReveilThread> {
public:
    void Reveiller() override {
        std::lock_guard v(M);
        ++Reveils;
        C.notify_all();
    }
    void ActiverReveilSurInactiviteLongue() override {}
    void DesactiverReveilSurInactiviteLongue() override {}
    // Waits for a wake-up after the one already seen.
    bool Attendre(int& AVus, int ADelaiMs = cDelaiMs) {
        std::unique_lock v(M);
        const bool r = C.wait_for(v, std::chrono::milliseconds(ADelaiMs), [&] { return Reveils > AVus; });
        AVus = Reveils;
        return r;
    }
    std::mutex M;
    std::condition_variable C;
    int Reveils = 0;
};

using TFabrique = qv::test::TFabriqueEchangesTest;

class TAbonne : public TImplemente<TObjetInterfacable, IAbonneSequenceurServeurHttp> {
public:
    void TraiterFinInitialisation() override { Lignes.push_back("init"); }
    void TraiterTrace(const std::string& ATrace) override { Lignes.push_back(ATrace); }
    void TraiterErreur(const std::string& AErreur) override { Lignes.push_back("erreur " + AErreur); }
    std::vector<std::string> Lignes;
};

class TGestion : public TImplemente<TObjetInterfacable, IGestionServeurHttp> {
public:
    std::function<void(TEchangeServeurHttp*)> Entetes;
    void TraiterEntetesRequete(TEchangeServeurHttp* AEchange) override {
        ++AppelsEntetes;
        if (Entetes)
            Entetes(AEchange);
    }
    void TraiterCorpsRequete(TEchangeServeurHttp*) override { ++AppelsCorps; }
    void AnnulerTraitementsEnCours() override { ++Annulations; }
    int AppelsEntetes = 0, AppelsCorps = 0, Annulations = 0;
};

class TCondition : public TConditionAttenteEchangeServeurHttp {
public:
    TCondition() : TConditionAttenteEchangeServeurHttp(0) {}
    bool EstEnAttente() override { return EnAttente; }
    bool EnAttente = true;
};

struct TLiberationEchange {
    void operator()(TEchangeServeurHttp* e) const { e->Liberer(); }
};

// A sequencer that only lends its port: the posts of the steps are counted there.
struct TBancEtape {
    TRef<TFabrique> Fabrique = Creer<TFabrique>();
    TSequenceurServeurHttp Seq{"http://+:0/", Fabrique, Creer<TAbonne>(), nullptr};
    std::unique_ptr<TEchangeServeurHttp, TLiberationEchange> Echange{CreerObjet<TEchangeServeurHttp>()};
    TOverlapped Op;
    size_t Postes() const { return Seq.PortTerminaison().NbPaquetsEnAttente(); }
};

} // namespace

TEST(ThreadServeurHttp, TracesEnSerieReveillentUneFoisEtArriventDansLOrdre) {
    TRef<TReveil> reveil = Creer<TReveil>();
    TThreadServeurHttp* t = new TThreadServeurHttp(reveil, "http://+:0/", Creer<TFabrique>());
    for (int i = 0; i < 10; ++i)
        t->EmpilerParamAbonne(new TParamTraiterTrace("t" + std::to_string(i)));
    t->EmpilerParamGestion(new TParamAnnulerTraitementsEnCours);
    t->EmpilerParamGestion(new TParamAnnulerTraitementsEnCours);
    EXPECT_EQ(reveil->Reveils, 2); // once per queue that was empty
    TPileObjetsEmpilables abonnes, gestion;
    t->RecupererParamPourService(abonnes, gestion);
    TRef<TAbonne> abonne = Creer<TAbonne>();
    TObjetEmpilable* o = nullptr;
    while (abonnes.TryDepiler(o)) {
        static_cast<TParamAbonneSequenceurServeurHttp*>(o)->InvoquerAbonne(abonne.Get());
        delete o;
    }
    ASSERT_EQ(abonne->Lignes.size(), 10u);
    EXPECT_EQ(abonne->Lignes.front(), "t0");
    EXPECT_EQ(abonne->Lignes.back(), "t9");
    // The queues are empty again: the next one wakes again.
    t->EmpilerParamAbonne(new TParamTraiterFinInitialisation);
    EXPECT_EQ(reveil->Reveils, 3);
    t->Liberer(); // never started; the parameters left are freed
}

TEST(ThreadServeurHttp, EtapeAvecConditionRejoueeUneFoisTermineeEtLibereLeThreadHttp) {
    TBancEtape b;
    TRef<TGestion> g = Creer<TGestion>();
    TRef<TCondition> condition = Creer<TCondition>();
    g->Entetes = [&](TEchangeServeurHttp* e) {
        if (g->AppelsEntetes == 1)
            e->SetTraitementEnCours(condition); // the treatment must wait
        else
            e->SetStatut(200, "OK");
    };
    TParamTraiterEntetesRequete p(&b.Seq, b.Echange.get(), &b.Op);
    EXPECT_FALSE(p.InvoquerGestion(g.Get()));
    EXPECT_FALSE(condition->EstActive()); // activated only on the next run
    EXPECT_FALSE(p.InvoquerGestion(g.Get()));
    EXPECT_TRUE(condition->EstActive());
    EXPECT_EQ(g->AppelsEntetes, 1); // not finished: the step is not run again
    EXPECT_EQ(b.Postes(), 0u);
    condition->EnAttente = false;
    EXPECT_TRUE(p.InvoquerGestion(g.Get()));
    EXPECT_EQ(g->AppelsEntetes, 2);
    EXPECT_EQ(b.Postes(), 1u);

    // A cancelled condition releases the HTTP thread without running the step.
    TBancEtape c;
    TRef<TCondition> annulee = Creer<TCondition>();
    c.Echange->SetTraitementEnCours(annulee);
    annulee->Annuler();
    TParamTraiterCorpsRequete q(&c.Seq, c.Echange.get(), &c.Op);
    TRef<TGestion> h = Creer<TGestion>();
    EXPECT_TRUE(q.InvoquerGestion(h.Get()));
    EXPECT_EQ(h->AppelsCorps, 0);
    EXPECT_EQ(c.Postes(), 1u);
}

TEST(ThreadServeurHttp, EtapeQuiLeveRepondErreurInterneEtLibereLeThreadHttp) {
    TBancEtape b;
    TRef<TGestion> g = Creer<TGestion>();
    g->Entetes = [](TEchangeServeurHttp* e) {
        e->SetTraitementEnCours(Creer<TCondition>());
        throw Exception("panne <x>");
    };
    TParamTraiterEntetesRequete p(&b.Seq, b.Echange.get(), &b.Op);
    EXPECT_THROW(p.InvoquerGestion(g.Get()), Exception);
    EXPECT_EQ(b.Echange->GetStatut(), 500);
    EXPECT_EQ(b.Echange->GetTraitementEnCours(), nullptr);
    EXPECT_EQ(b.Postes(), 1u);
    const std::string page(b.Echange->CorpsReponse().begin(), b.Echange->CorpsReponse().end());
    EXPECT_NE(page.find("panne &lt;x&gt;"), std::string::npos);
}

// The main thread's part played by the test: woken by the HTTP thread, it takes the queues,
// runs the steps, and stops the thread.
TEST(ThreadServeurHttp, RequetesServiesParLeThreadPrincipalPuisArretOrdonne) {
    TParametresServiceHttp parametres;
    parametres.AdresseEcoute = "127.0.0.1";
    DefinirParametresHttp(&parametres);
    TRef<TReveil> reveil = Creer<TReveil>();
    TRef<TFabrique> fabrique = Creer<TFabrique>();
    TThreadServeurHttp* t = new TThreadServeurHttp(reveil, "http://+:0/app/", fabrique);
    t->Demarrer();
    TRef<TAbonne> abonne = Creer<TAbonne>();
    TRef<TGestion> gestion = Creer<TGestion>();
    gestion->Entetes = [](TEchangeServeurHttp* e) {
        e->SetStatut(200, "OK");
        const std::string c = "servi par le thread principal";
        e->SetCorpsReponse(std::vector<uint8_t>(c.begin(), c.end()), "text/plain");
    };
    TPileObjetsEmpilables abonnes, etapes;
    int vus = 0;
    // One turn of the main thread: the reports, then the steps.
    auto tour = [&] {
        t->RecupererParamPourService(abonnes, etapes);
        TObjetEmpilable* o = nullptr;
        while (abonnes.TryDepiler(o)) {
            static_cast<TParamAbonneSequenceurServeurHttp*>(o)->InvoquerAbonne(abonne.Get());
            delete o;
        }
        while (etapes.TryDepiler(o)) {
            auto* p = static_cast<TParamGestionServeurHttp*>(o);
            if (dynamic_cast<TParamAnnulerTraitementsEnCours*>(p)) {
                // The server cancels what is still queued (nothing here: every step was run).
                p->InvoquerGestion(gestion.Get());
            } else {
                EXPECT_TRUE(p->InvoquerGestion(gestion.Get()));
            }
            delete p;
        }
    };
    while (std::find(abonne->Lignes.begin(), abonne->Lignes.end(), "init") == abonne->Lignes.end()) {
        ASSERT_TRUE(reveil->Attendre(vus));
        tour();
    }
    const uint16_t port = t->Sequenceur().PortEcoute();
    auto client = std::async(std::launch::async, [port] {
        return qv::plateforme::test::Executer("curl -s --max-time 20 http://127.0.0.1:" + std::to_string(port) + "/app/");
    });
    // The client's end wakes nobody either.
    while (client.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        reveil->Attendre(vus, 20);
        tour();
    }
    EXPECT_EQ(client.get(), "servi par le thread principal");
    EXPECT_EQ(gestion->AppelsEntetes, 1);
    t->DemanderArret();
    // The end of the thread wakes nobody: look at it often, within the deadline.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(cDelaiMs);
    while (!t->Termine() && std::chrono::steady_clock::now() < fin) {
        reveil->Attendre(vus, 20);
        tour();
    }
    ASSERT_TRUE(t->Termine());
    tour();
    EXPECT_EQ(gestion->Annulations, 1);
    EXPECT_EQ(t->ExceptionFatale(), nullptr);
    t->Liberer();
    EXPECT_EQ(fabrique->Creees.load(), fabrique->Liberees.load());
    DefinirParametresHttp(nullptr);
}
