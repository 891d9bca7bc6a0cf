#include "CommunProduits/base/Finalisable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

using namespace qv;

namespace {

// Each holder appends its letter when finalised; the tests read the order back.
thread_local std::string GOrdre;

template <char C> void Noter() {
    GOrdre += C;
}

void Leve() {
    GOrdre += '!';
    throw std::runtime_error("finaliseur en échec");
}

// Registers a new holder of the same kind the first N times it runs.
thread_local int GRestantes = 0;
thread_local int GPassages = 0;
void SeReenregistre() {
    ++GPassages;
    if (GRestantes-- > 0)
        TClasseFinalisable::EnregistrerClasseFinalisable(&SeReenregistre, cfFinalisationThread);
}

// Runs AAction on a thread of its own, so that its thread list is the test's alone.
template <class F> void SurUnThread(F AAction) {
    std::thread t(AAction);
    t.join();
}

} // namespace

TEST(ClasseFinalisable, OrdreInverseEtExceptionsIgnorees) {
    std::string ordre;
    SurUnThread([&] {
        TClasseFinalisable::EnregistrerClasseFinalisable(&Noter<'a'>, cfFinalisationThread);
        TClasseFinalisable::EnregistrerClasseFinalisable(&Noter<'b'>, cfFinalisationThread);
        TClasseFinalisable::EnregistrerClasseFinalisable(&Leve, cfFinalisationThread);
        TClasseFinalisable::EnregistrerClasseFinalisable(&Noter<'c'>, cfFinalisationThread);
        TClasseFinalisable::FinaliserTout(cfFinalisationThread);
        // The list is empty afterwards: a second pass calls nothing.
        TClasseFinalisable::FinaliserTout(cfFinalisationThread);
        ordre = GOrdre;
    });
    EXPECT_EQ(ordre, "c!ba");
}

TEST(ClasseFinalisable, SingletonCreePendantLaFinalisationFinaliseDansLaMemePasse) {
    int passages = 0;
    std::string ordre;
    SurUnThread([&] {
        TClasseFinalisable::EnregistrerClasseFinalisable(&Noter<'a'>, cfFinalisationThread);
        GRestantes = 3;
        TClasseFinalisable::EnregistrerClasseFinalisable(&SeReenregistre, cfFinalisationThread);
        TClasseFinalisable::FinaliserTout(cfFinalisationThread);
        passages = GPassages;
        ordre = GOrdre;
    });
    EXPECT_EQ(passages, 4);
    EXPECT_EQ(ordre, "a");
}

TEST(ClasseFinalisable, ReenregistrementSansFinCoupeALa101eRecroissance) {
    int passages = 0, apresReprise = 0;
    std::string ordre, ordreReprise;
    SurUnThread([&] {
        TClasseFinalisable::EnregistrerClasseFinalisable(&Noter<'a'>, cfFinalisationThread);
        GRestantes = 1000000;
        TClasseFinalisable::EnregistrerClasseFinalisable(&SeReenregistre, cfFinalisationThread);
        TClasseFinalisable::FinaliserTout(cfFinalisationThread);
        passages = GPassages;
        ordre = GOrdre;
        // The entries left (the last re-registration, then 'a') wait for the next pass.
        GRestantes = 0;
        TClasseFinalisable::FinaliserTout(cfFinalisationThread);
        apresReprise = GPassages;
        ordreReprise = GOrdre;
    });
    EXPECT_EQ(passages, 101);
    EXPECT_EQ(ordre, "");
    EXPECT_EQ(apresReprise, 102);
    EXPECT_EQ(ordreReprise, "a");
}

namespace {
std::string GOrdreProcessus;
template <char C> void NoterProcessus() {
    GOrdreProcessus += C;
}
} // namespace

TEST(ClasseFinalisable, PrecoceTraiteLaListeProcessusPuisCelleDuThread) {
    GOrdreProcessus.clear();
    TClasseFinalisable::EnregistrerClasseFinalisable(&NoterProcessus<'1'>, cfFinalisationPrecoce);
    TClasseFinalisable::EnregistrerClasseFinalisable(&NoterProcessus<'T'>, cfFinalisationThread);
    TClasseFinalisable::EnregistrerClasseFinalisable(&NoterProcessus<'L'>, cfFinalisationTardive);
    TClasseFinalisable::EnregistrerClasseFinalisable(&NoterProcessus<'2'>, cfFinalisationPrecoce);
    TClasseFinalisable::FinaliserTout(cfFinalisationPrecoce);
    EXPECT_EQ(GOrdreProcessus, "21T");
    // Another thread's early pass finds the early list empty.
    SurUnThread([] { TClasseFinalisable::FinaliserTout(cfFinalisationPrecoce); });
    EXPECT_EQ(GOrdreProcessus, "21T");
}

namespace {
int GTardivesRestantes = 0;
void TardiveSansFin() {
    GOrdreProcessus += 'R';
    if (GTardivesRestantes-- > 0)
        TClasseFinalisable::EnregistrerClasseFinalisable(&TardiveSansFin, cfFinalisationTardive);
}

// In a child process: the late pass finalises every list of the process for good.
[[noreturn]] void ScenarioTardif() {
    GOrdreProcessus.clear();
    TClasseFinalisable::EnregistrerClasseFinalisable(&NoterProcessus<'L'>, cfFinalisationTardive);
    TClasseFinalisable::EnregistrerClasseFinalisable(&NoterProcessus<'E'>, cfFinalisationPrecoce);
    TClasseFinalisable::EnregistrerClasseFinalisable(&NoterProcessus<'T'>, cfFinalisationThread);
    GTardivesRestantes = 1000;
    TClasseFinalisable::EnregistrerClasseFinalisable(&TardiveSansFin, cfFinalisationTardive);
    TClasseFinalisable::FinaliserTout(cfFinalisationTardive);
    std::string premier = GOrdreProcessus;
    // What the cut-off left in the late list was dropped without being called.
    GTardivesRestantes = 0;
    TClasseFinalisable::FinaliserTout(cfFinalisationTardive);
    std::cerr << "ordre=" << premier.substr(0, 2) << ' ' << premier.size() - 2 << ' ' << premier.back() << ' '
              << (GOrdreProcessus == premier ? "fin" : "reprise") << std::endl;
    std::exit(0);
}
} // namespace

TEST(ClasseFinalisable, TardiveTraiteToutPuisVideLesListes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Early, thread, then late; the endless late holder runs 101 times and 'L' is never reached.
    EXPECT_EXIT(ScenarioTardif(), testing::ExitedWithCode(0), "ordre=ET 101 R fin");
}
