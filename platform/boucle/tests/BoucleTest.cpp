#include "platform/boucle/Boucle.h"
#include "platform/boucle/Horloge.h"

#include <gtest/gtest.h>

#include <sys/epoll.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qv::plateforme;

namespace {

std::vector<TMessageBoucle> ToutPrendre(TFileMessagesThread& AFile) {
    std::vector<TMessageBoucle> r;
    TMessageBoucle m;
    while (r.size() < 100 && AFile.PrendreMessage(m)) // bounded: a fault must not loop forever
        r.push_back(m);
    return r;
}

// A pipe closed at the end of the test.
struct TTube {
    int Fd[2] = {-1, -1};
    TTube() { EXPECT_EQ(::pipe(Fd), 0); }
    ~TTube() {
        ::close(Fd[0]);
        ::close(Fd[1]);
    }
};

} // namespace

TEST(FileMessagesThread, MessagesPostesDUnAutreThreadReveillentEtArriventDansLOrdre) {
    TFileMessagesThread file;
    ASSERT_EQ(file.Erreur(), 0);
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        file.Poster({cMessageUtilisateur + 1, 11, -1});
        file.Poster({cMessageUtilisateur + 2, 22, -2});
        file.PosterQuitter(5);
    });
    const int64_t debut = CompteurMonotoneMillisecondes();
    EXPECT_TRUE(file.Attendre(cDelaiInfini));
    t.join();
    EXPECT_LT(CompteurMonotoneMillisecondes() - debut, 5000);
    auto recus = ToutPrendre(file);
    ASSERT_EQ(recus.size(), 3u);
    EXPECT_EQ(recus[0].Code, cMessageUtilisateur + 1);
    EXPECT_EQ(recus[0].Param1, 11u);
    EXPECT_EQ(recus[0].Param2, -1);
    EXPECT_EQ(recus[1].Code, cMessageUtilisateur + 2);
    EXPECT_EQ(recus[2].Code, cMessageQuitter);
    EXPECT_EQ(recus[2].Param2, 5);
}

TEST(FileMessagesThread, AttenteSansRienExpireApresLeDelai) {
    TFileMessagesThread file;
    const int64_t debut = CompteurMonotoneMillisecondes();
    EXPECT_FALSE(file.Attendre(60));
    EXPECT_GE(CompteurMonotoneMillisecondes() - debut, 59);
    TMessageBoucle m;
    EXPECT_FALSE(file.PrendreMessage(m));
}

TEST(FileMessagesThread, ReveilDemandeAvantLAttenteLaTermineUneSeuleFois) {
    TFileMessagesThread file;
    file.Reveiller();
    const int64_t debut = CompteurMonotoneMillisecondes();
    EXPECT_TRUE(file.Attendre(5000));
    EXPECT_LT(CompteurMonotoneMillisecondes() - debut, 1000);
    TMessageBoucle m;
    EXPECT_FALSE(file.PrendreMessage(m)) << "a wake-up carries no message";
    EXPECT_FALSE(file.Attendre(20)) << "the wake-up was consumed";
}

TEST(FileMessagesThread, ReveilDUnAutreThreadTermineUneAttenteSansLimite) {
    TFileMessagesThread file;
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        file.Reveiller();
    });
    EXPECT_TRUE(file.Attendre(cDelaiInfini));
    t.join();
}

TEST(FileMessagesThread, MessageDejaEnFileTermineLAttenteAussitot) {
    TFileMessagesThread file;
    file.Poster({cMessageVide, 0, 0});
    const int64_t debut = CompteurMonotoneMillisecondes();
    EXPECT_TRUE(file.Attendre(5000));
    EXPECT_LT(CompteurMonotoneMillisecondes() - debut, 1000);
}

TEST(FileMessagesThread, TopsDeMinuterieFusionnesTantQuUnAttendDansLaFile) {
    TFileMessagesThread file;
    uint64_t id = file.CreerMinuterie(10);
    ASSERT_NE(id, 0u);
    // A period may end during the take itself, after the queued tick was taken: that is one more
    // tick, rightly. The take is then tried again; without the merge every try gives two.
    bool fusionnes = false;
    for (int essai = 0; essai < 20 && !fusionnes; ++essai) {
        ASSERT_TRUE(file.Attendre(5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // several periods pass
        const auto recus = ToutPrendre(file);
        ASSERT_FALSE(recus.empty());
        for (const auto& r : recus) {
            EXPECT_EQ(r.Code, cMessageMinuterie);
            EXPECT_EQ(r.Param1, id);
        }
        fusionnes = recus.size() == 1;
    }
    EXPECT_TRUE(fusionnes) << "the periods that passed while a tick was queued gave ticks of their own";
    // Taken: the next period ticks again.
    EXPECT_TRUE(file.Attendre(5000));
    const auto recus = ToutPrendre(file);
    ASSERT_FALSE(recus.empty());
    EXPECT_EQ(recus[0].Code, cMessageMinuterie);
    // Interval 0: no more ticks.
    ASSERT_TRUE(file.ModifierMinuterie(id, 0));
    ToutPrendre(file);
    EXPECT_FALSE(file.Attendre(50));
    EXPECT_TRUE(ToutPrendre(file).empty());
    EXPECT_FALSE(file.ModifierMinuterie(id + 1000, 10));
}

TEST(FileMessagesThread, MinuterieSupprimeeRetireSonTopEnFile) {
    TFileMessagesThread file;
    uint64_t id = file.CreerMinuterie(5);
    file.Poster({cMessageUtilisateur, 0, 0});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    TMessageBoucle m;
    ASSERT_TRUE(file.PrendreMessage(m));
    EXPECT_EQ(m.Code, cMessageUtilisateur);
    // The queue is empty again: the next take collects the tick; put it back behind a post.
    file.Poster({cMessageUtilisateur + 1, 0, 0});
    ASSERT_TRUE(file.PrendreMessage(m));
    file.SupprimerMinuterie(id);
    auto recus = ToutPrendre(file);
    for (auto& r : recus)
        EXPECT_NE(r.Code, cMessageMinuterie);
}

TEST(FileMessagesThread, DescripteurPretDonneUnMessageParDisponibilite) {
    TFileMessagesThread file;
    TTube tube;
    ASSERT_TRUE(file.SurveillerDescripteur(tube.Fd[0], EPOLLIN));
    EXPECT_FALSE(file.SurveillerDescripteur(tube.Fd[0], EPOLLIN)) << "already watched";
    EXPECT_FALSE(file.Attendre(20));
    ASSERT_EQ(::write(tube.Fd[1], "ab", 2), 2);
    EXPECT_TRUE(file.Attendre(5000));
    TMessageBoucle m;
    ASSERT_TRUE(file.PrendreMessage(m));
    EXPECT_EQ(m.Code, cMessageDescripteur);
    EXPECT_EQ(m.Param1, static_cast<uint64_t>(tube.Fd[0]));
    EXPECT_TRUE(m.Param2 & EPOLLIN);
    // Same readiness, data still unread: no second message.
    EXPECT_TRUE(ToutPrendre(file).empty());
    // New data while the first is unread: one more message for the change.
    ASSERT_EQ(::write(tube.Fd[1], "c", 1), 1);
    EXPECT_TRUE(file.Attendre(5000));
    EXPECT_EQ(ToutPrendre(file).size(), 1u);
    char tampon[3];
    ASSERT_EQ(::read(tube.Fd[0], tampon, 3), 3);
    EXPECT_FALSE(file.Attendre(20));
    file.CesserSurveillance(tube.Fd[0]);
    ASSERT_EQ(::write(tube.Fd[1], "d", 1), 1);
    EXPECT_FALSE(file.Attendre(20));
    EXPECT_TRUE(ToutPrendre(file).empty());
}

TEST(EvenementAutoReset, UnSignalLaissePasserUneSeuleAttente) {
    TEvenementAutoReset ev;
    ASSERT_EQ(ev.Erreur(), 0);
    ev.Signaler();
    ev.Signaler(); // merged with the first
    EXPECT_TRUE(ev.Attendre(0));
    const int64_t debut = CompteurMonotoneMillisecondes();
    EXPECT_FALSE(ev.Attendre(40));
    EXPECT_GE(CompteurMonotoneMillisecondes() - debut, 39);
}

TEST(EvenementAutoReset, SignalDUnAutreThreadLibereLAttente) {
    TEvenementAutoReset ev;
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ev.Signaler();
    });
    EXPECT_TRUE(ev.Attendre(cDelaiInfini));
    t.join();
}

TEST(Horloge, CompteurMonotoneAvanceAvecLeTemps) {
    int64_t a = CompteurMonotoneMillisecondes();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int64_t b = CompteurMonotoneMillisecondes();
    EXPECT_GE(b - a, 19);
    EXPECT_LT(b - a, 5000);
}
