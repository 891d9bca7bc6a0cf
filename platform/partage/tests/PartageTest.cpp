#include "platform/partage/Partage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qv::plateforme;

namespace {

struct TZoneTest {
    TMutexPartage Mutex;
    TGroupeEvenements Evenements;
    int Valeur;
};

class PartageTest : public ::testing::Test {
protected:
    void SetUp() override {
        FNom = "test-partage-" + std::to_string(::getpid()) + "/" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        TMemoirePartagee::Supprimer(FNom);
    }
    void TearDown() override { TMemoirePartagee::Supprimer(FNom); }
    std::string FNom;
};

TEST_F(PartageTest, MemoireCreeeUneFoisPuisOuverteParUnAutre) {
    TMemoirePartagee a, b;
    bool cree = false;
    ASSERT_TRUE(a.Ouvrir(FNom, 4096, true, cree).Reussi());
    EXPECT_TRUE(cree);
    static_cast<char*>(a.Adresse())[10] = 42;
    ASSERT_TRUE(b.Ouvrir(FNom, 4096, true, cree).Reussi());
    EXPECT_FALSE(cree);
    EXPECT_EQ(static_cast<char*>(b.Adresse())[10], 42);
    TMemoirePartagee c;
    EXPECT_EQ(c.Ouvrir(FNom + "x", 4096, false, cree).Code, ENOENT);
}

// The name lives while a holder has the memory open, in this process or another; the last
// close removes it, as a named mapping goes with its last handle.
TEST_F(PartageTest, LeDernierQuiFermeSupprimeLeSegment) {
    bool cree = false;
    TMemoirePartagee a, b;
    ASSERT_TRUE(a.Ouvrir(FNom, 4096, true, cree).Reussi());
    ASSERT_TRUE(b.Ouvrir(FNom, 4096, false, cree).Reussi());
    static_cast<char*>(a.Adresse())[1] = 5;
    a.Fermer();
    {
        TMemoirePartagee c;
        ASSERT_TRUE(c.Ouvrir(FNom, 4096, false, cree).Reussi()) << "b still holds it";
        EXPECT_EQ(static_cast<char*>(c.Adresse())[1], 5);
    }
    b.Fermer();
    TMemoirePartagee d;
    EXPECT_EQ(d.Ouvrir(FNom, 4096, false, cree).Code, ENOENT);
    ASSERT_TRUE(d.Ouvrir(FNom, 4096, true, cree).Reussi());
    EXPECT_TRUE(cree);
    EXPECT_EQ(static_cast<char*>(d.Adresse())[1], 0) << "a new segment";
}

TEST_F(PartageTest, UnAutreProcessusGardeLeSegmentJusquASaFermeture) {
    int versEnfant[2], versParent[2];
    ASSERT_EQ(::pipe(versEnfant), 0);
    ASSERT_EQ(::pipe(versParent), 0);
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        ::close(versParent[0]);
        ::close(versEnfant[1]);
        char o = 0;
        {
            TMemoirePartagee m;
            bool cree = false;
            if (!m.Ouvrir(FNom, 4096, true, cree).Reussi())
                ::_exit(1);
            static_cast<char*>(m.Adresse())[3] = 9;
            (void)!::write(versParent[1], &o, 1);
            (void)!::read(versEnfant[0], &o, 1);
        }
        (void)!::write(versParent[1], &o, 1);
        ::_exit(0);
    }
    // A child that ends early closes the pipe: the reads below then end instead of waiting.
    ::close(versParent[1]);
    ::close(versEnfant[0]);
    char o = 0;
    const bool pret = ::read(versParent[0], &o, 1) == 1;
    EXPECT_TRUE(pret) << "the child ended before opening the segment";
    // No early return until the child is released.
    if (pret) {
        bool cree = false;
        {
            TMemoirePartagee a;
            if (a.Ouvrir(FNom, 4096, false, cree).Reussi())
                EXPECT_EQ(static_cast<char*>(a.Adresse())[3], 9);
            else
                ADD_FAILURE() << "the child's segment cannot be opened";
        }
        {
            TMemoirePartagee b;
            EXPECT_TRUE(b.Ouvrir(FNom, 4096, false, cree).Reussi()) << "the child still holds it";
        }
        (void)!::write(versEnfant[1], &o, 1);
        EXPECT_EQ(::read(versParent[0], &o, 1), 1);
        TMemoirePartagee c;
        EXPECT_EQ(c.Ouvrir(FNom, 4096, false, cree).Code, ENOENT) << "the child closed it last";
    }
    int statut = 0;
    ::waitpid(enfant, &statut, 0);
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
    ::close(versEnfant[1]);
    ::close(versParent[0]);
}

// A process that ended without closing leaves a segment nobody holds: the next opener starts
// from a new one rather than from the dead process's state.
TEST_F(PartageTest, SegmentAbandonneRemplace) {
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        auto* m = new TMemoirePartagee;
        bool cree = false;
        if (!m->Ouvrir(FNom, 4096, true, cree).Reussi())
            ::_exit(1);
        static_cast<char*>(m->Adresse())[7] = 1;
        ::_exit(0); // never closed
    }
    int statut = 0;
    ::waitpid(enfant, &statut, 0);
    ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
    bool cree = false;
    TMemoirePartagee a;
    EXPECT_EQ(a.Ouvrir(FNom, 4096, false, cree).Code, ENOENT);
    ASSERT_TRUE(a.Ouvrir(FNom, 4096, true, cree).Reussi());
    EXPECT_TRUE(cree);
    EXPECT_EQ(static_cast<char*>(a.Adresse())[7], 0);
}

// Openers and closers racing on one name never take a held segment for an abandoned one.
TEST_F(PartageTest, OuverturesEtFermeturesConcurrentes) {
    TMemoirePartagee garde;
    bool cree = false;
    ASSERT_TRUE(garde.Ouvrir(FNom, 4096, true, cree).Reussi());
    static_cast<char*>(garde.Adresse())[0] = 77;
    std::atomic<int> erreurs{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                TMemoirePartagee m;
                bool c = false;
                if (!m.Ouvrir(FNom, 4096, true, c).Reussi() || c || static_cast<char*>(m.Adresse())[0] != 77)
                    ++erreurs;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(erreurs, 0);
    garde.Fermer();
    TMemoirePartagee apres;
    EXPECT_EQ(apres.Ouvrir(FNom, 4096, false, cree).Code, ENOENT);
}

// A holder killed while holding the mutex: the next taker is told and gets a working mutex.
TEST_F(PartageTest, MutexRobusteApresMortDuDetenteur) {
    TMemoirePartagee m;
    bool cree = false;
    ASSERT_TRUE(m.Ouvrir(FNom, sizeof(TZoneTest), true, cree).Reussi());
    auto* zone = new (m.Adresse()) TZoneTest;
    ASSERT_TRUE(zone->Mutex.Initialiser(true).Reussi());
    zone->Evenements.Initialiser(0);
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        bool mort = false;
        zone->Mutex.Verrouiller(mort);
        zone->Valeur = 7;
        zone->Evenements.Signaler(0);
        ::pause();
        ::_exit(0);
    }
    EXPECT_EQ(zone->Evenements.Attendre(1, 5000), 0);
    ::kill(enfant, SIGKILL);
    int statut = 0;
    ::waitpid(enfant, &statut, 0);
    bool mort = false;
    ASSERT_TRUE(zone->Mutex.Verrouiller(mort).Reussi());
    EXPECT_TRUE(mort);
    EXPECT_EQ(zone->Valeur, 7);
    zone->Mutex.Deverrouiller();
    ASSERT_TRUE(zone->Mutex.Verrouiller(mort).Reussi());
    EXPECT_FALSE(mort);
    zone->Mutex.Deverrouiller();
}

TEST(Evenements, AutoEtManuel) {
    TGroupeEvenements g;
    g.Initialiser(0b10); // event 1 manual
    EXPECT_EQ(g.Attendre(0b11, 0), -1);
    g.Signaler(0);
    EXPECT_EQ(g.Attendre(0b11, 0), 0);
    EXPECT_EQ(g.Attendre(0b11, 0), -1) << "an auto-reset event is taken once";
    g.Signaler(1);
    EXPECT_EQ(g.Attendre(0b10, 0), 1);
    EXPECT_EQ(g.Attendre(0b10, 0), 1) << "a manual-reset event stays signalled";
    g.Reinitialiser(1);
    EXPECT_FALSE(g.EstSignale(1));
    // Several signalled: the lowest index first, the other left for the next wait.
    g.Signaler(2);
    g.Signaler(0);
    EXPECT_EQ(g.Attendre(0b101, 0), 0);
    EXPECT_EQ(g.Attendre(0b101, 0), 2);
}

TEST(Evenements, ReveilDUnAutreThreadEtDelai) {
    TGroupeEvenements g;
    g.Initialiser(0);
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_EQ(g.Attendre(1, 50), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(45));
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        g.Signaler(3);
    });
    EXPECT_EQ(g.Attendre(1u << 3, 5000), 3);
    t.join();
}

TEST(Threads, ExistenceDUnThreadEtDUnProcessusMort) {
    EXPECT_TRUE(ThreadExiste(static_cast<uint64_t>(::gettid()), false));
    EXPECT_TRUE(ThreadExiste(0, true));
    EXPECT_FALSE(ThreadExiste(0, false));
    uint64_t tid = 0;
    std::thread t([&] { tid = static_cast<uint64_t>(::gettid()); });
    t.join();
    // At once: join returns while the kernel may still be tearing the thread down.
    EXPECT_FALSE(ThreadExiste(tid, true));
    const pid_t enfant = ::fork();
    if (enfant == 0) {
        ::pause();
        ::_exit(0);
    }
    EXPECT_TRUE(ThreadExiste(static_cast<uint64_t>(enfant), false));
    ::kill(enfant, SIGKILL);
    // Killed but not yet reaped: a zombie no longer counts. The signal is delivered
    // asynchronously, hence the wait.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ThreadExiste(static_cast<uint64_t>(enfant), false) && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(ThreadExiste(static_cast<uint64_t>(enfant), true));
    int statut = 0;
    ::waitpid(enfant, &statut, 0);
}

TEST(FichiersDurables, RenommerLierListerSupprimer) {
    char modele[] = "/tmp/qv-partage-XXXXXX";
    ASSERT_NE(::mkdtemp(modele), nullptr);
    const std::string dossier = modele;
    const std::string a = dossier + "/donnees.rec";
    {
        TFichierSysteme f;
        ASSERT_TRUE(f.Ouvrir(a, TypeAccesFichier::Ecriture, TypeOuvertureFichier::Creer,
                             TypePartageFichier::AucunRefus)
                        .Reussi());
        ASSERT_TRUE(f.EcrireA(0, "abc", 3).Reussi());
    }
    EXPECT_EQ(DossierDuFichier(a), dossier);
    EXPECT_EQ(DossierDuFichier("x"), ".");
    ASSERT_TRUE(LierFichierDurable(a, a + "_1.cnp").Reussi());
    EXPECT_EQ(LierFichierDurable(a, a + "_1.cnp").Code, EEXIST);
    ASSERT_TRUE(RenommerFichierDurable(a, a + "_2").Reussi());
    EXPECT_FALSE(FichierExiste(a));
    std::vector<TEntreeDateeDossier> entrees;
    ASSERT_TRUE(ListerFichiersDates(dossier, "donnees.rec_", entrees).Reussi());
    EXPECT_EQ(entrees.size(), 2u);
    for (const auto& e : entrees)
        EXPECT_GT(e.DateModificationMs, 0);
    EXPECT_TRUE(SupprimerFichierChemin(a).Reussi()) << "missing file";
    ASSERT_TRUE(SupprimerFichierChemin(a + "_2").Reussi());
    ASSERT_TRUE(SupprimerFichierChemin(a + "_1.cnp").Reussi());
    EXPECT_EQ(::rmdir(dossier.c_str()), 0);
}

} // namespace
