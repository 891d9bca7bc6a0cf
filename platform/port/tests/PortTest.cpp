#include "platform/port/Port.h"

#include <gtest/gtest.h>

#include <thread>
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
