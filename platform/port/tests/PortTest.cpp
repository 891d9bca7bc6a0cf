#include "platform/port/Port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qv::plateforme;

TEST(PortTerminaison, PaquetsDAutresThreadsSortentDansLOrdreAvecLeurCodeEtLeurTaille) {
    TPortTerminaison port;
    TOverlapped a, b;
    std::thread t([&] {
        port.Poster(0, 12, &a);
        port.Poster(1229, 0, &b);
    });
    TPaquetTerminaison p;
    ASSERT_EQ(port.Attendre(p, 30000), 0u);
    EXPECT_EQ(p.Overlapped, &a);
    EXPECT_EQ(p.NbOctets, 12u);
    ASSERT_EQ(port.Attendre(p, 30000), 0u);
    EXPECT_EQ(p.Overlapped, &b);
    EXPECT_EQ(p.Code, 1229u);
    t.join();
}

TEST(PortTerminaison, AttenteSansPaquetFinitParLeDelai) {
    TPortTerminaison port;
    TPaquetTerminaison p;
    EXPECT_EQ(port.Attendre(p, 0), cCodeDelaiPortEcoule);
    EXPECT_EQ(port.Attendre(p, 20), cCodeDelaiPortEcoule);
}

TEST(PortTerminaison, FermetureReveilleLAttenteEtRefuseLesPaquetsSuivants) {
    TPortTerminaison port;
    const TPortTerminaison copie = port; // a layer's handle on the same port
    std::thread t([&] { copie.Fermer(); });
    TPaquetTerminaison p;
    EXPECT_EQ(port.Attendre(p, cDelaiPortInfini), cCodePortFerme);
    t.join();
    TOverlapped a;
    EXPECT_FALSE(copie.Poster(0, 0, &a));
    EXPECT_EQ(port.NbPaquetsEnAttente(), 0u);
    EXPECT_EQ(port.Attendre(p, 0), cCodePortFerme);
}

namespace {

// A pipe whose ends close with the fixture.
struct TTube {
    int Fd[2] = {-1, -1};
    TTube() { EXPECT_EQ(pipe(Fd), 0); }
    ~TTube() {
        for (int fd : Fd)
            if (fd >= 0)
                close(fd);
    }
};

} // namespace

TEST(PortTerminaison, DescripteurSurveilleFiniParLeThreadQuiAttend) {
    TPortTerminaison port;
    TTube tube;
    TOverlapped lecture;
    std::thread::id executant;
    char lu = 0;
    ASSERT_TRUE(port.Surveiller(tube.Fd[0], false, [&](TPaquetTerminaison& APaquet) {
        executant = std::this_thread::get_id();
        const ssize_t n = read(tube.Fd[0], &lu, 1);
        APaquet = {0, static_cast<uint32_t>(n), &lecture};
        return true;
    }));
    std::thread ecrivain([&] { EXPECT_EQ(write(tube.Fd[1], "x", 1), 1); });
    TPaquetTerminaison p;
    ASSERT_EQ(port.Attendre(p, 30000), 0u);
    ecrivain.join();
    EXPECT_EQ(p.Overlapped, &lecture);
    EXPECT_EQ(p.NbOctets, 1u);
    EXPECT_EQ(lu, 'x');
    EXPECT_EQ(executant, std::this_thread::get_id());
    // The watch ended with its packet: more bytes bring nothing.
    ASSERT_EQ(write(tube.Fd[1], "y", 1), 1);
    EXPECT_EQ(port.Attendre(p, 30), cCodeDelaiPortEcoule);
}

TEST(PortTerminaison, FonctionPasPreteResteSurveilleeEtCesserSurveillanceNeLaLancePas) {
    TPortTerminaison port;
    TTube tube, autre;
    TOverlapped a;
    int appels = 0;
    ASSERT_TRUE(port.Surveiller(tube.Fd[0], false, [&](TPaquetTerminaison& APaquet) {
        // The first time it leaves the byte and asks to keep watching.
        if (++appels == 1)
            return false;
        char c;
        EXPECT_EQ(read(tube.Fd[0], &c, 1), 1);
        APaquet = {7, 1, &a};
        return true;
    }));
    bool lancee = false;
    ASSERT_TRUE(port.Surveiller(autre.Fd[0], false, [&](TPaquetTerminaison&) { return lancee = true; }));
    EXPECT_TRUE(port.CesserSurveillance(autre.Fd[0], false));
    EXPECT_FALSE(port.CesserSurveillance(autre.Fd[0], false));
    ASSERT_EQ(write(autre.Fd[1], "z", 1), 1);
    ASSERT_EQ(write(tube.Fd[1], "x", 1), 1);
    TPaquetTerminaison p;
    ASSERT_EQ(port.Attendre(p, 30000), 0u);
    EXPECT_EQ(p.Code, 7u);
    EXPECT_EQ(appels, 2);
    EXPECT_EQ(port.Attendre(p, 30), cCodeDelaiPortEcoule);
    EXPECT_FALSE(lancee);
}

TEST(PortTerminaison, PaquetPosteEtFermetureReveillentLAttenteSurDescripteurs) {
    TPortTerminaison port;
    TTube tube; // never written: the wait is epoll's until a packet comes
    ASSERT_TRUE(port.Surveiller(tube.Fd[0], false, [](TPaquetTerminaison&) { return true; }));
    TOverlapped a;
    std::thread t([&] { port.Poster(0, 3, &a); });
    TPaquetTerminaison p;
    ASSERT_EQ(port.Attendre(p, cDelaiPortInfini), 0u);
    EXPECT_EQ(p.Overlapped, &a);
    t.join();
    std::thread f([&] { port.Fermer(); });
    EXPECT_EQ(port.Attendre(p, cDelaiPortInfini), cCodePortFerme);
    f.join();
    EXPECT_FALSE(port.Surveiller(tube.Fd[0], true, [](TPaquetTerminaison&) { return true; }));
}

namespace {

// Whose end takes the port's lock, as an owner that stops its own watches when it goes.
struct TProprietaire {
    TPortTerminaison Port;
    int Descripteur;
    ~TProprietaire() { Port.CesserSurveillance(Descripteur, true); }
};

} // namespace

// A watch function that holds the last reference to its owner is dropped outside the port's lock,
// whether a new watch replaces it or the port refuses it.
TEST(PortTerminaison, FonctionRemplaceeOuRefuseeQuitteLePortHorsDeSonVerrou) {
    struct TCas {
        const char* Nom;
        bool Refusee;
    } const cas[] = {{"replaced", false}, {"refused", true}};
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TPortTerminaison port;
        TTube tube;
        FILE* fichier = std::tmpfile(); // epoll refuses a regular file
        ASSERT_NE(fichier, nullptr);
        auto proprietaire = std::make_shared<TProprietaire>(TProprietaire{port, tube.Fd[1]});
        std::weak_ptr<TProprietaire> faible = proprietaire;
        auto fonction = [p = std::move(proprietaire)](TPaquetTerminaison&) { return p != nullptr; };
        const int fd = c.Refusee ? fileno(fichier) : tube.Fd[0];
        if (!c.Refusee) {
            ASSERT_TRUE(port.Surveiller(fd, false, std::move(fonction)));
        }
        std::promise<bool> fait;
        std::future<bool> resultat = fait.get_future();
        std::thread t([&] {
            fait.set_value(c.Refusee ? port.Surveiller(fd, false, std::move(fonction))
                                     : port.Surveiller(fd, false, [](TPaquetTerminaison&) { return true; }));
        });
        if (resultat.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the port's lock was taken again while the dropped function ended";
            std::fflush(nullptr);
            std::_Exit(1); // the stuck thread holds the lock for good
        }
        t.join();
        EXPECT_EQ(resultat.get(), !c.Refusee);
        EXPECT_TRUE(faible.expired());
        std::fclose(fichier);
    }
}
