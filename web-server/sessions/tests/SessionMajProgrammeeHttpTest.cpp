// Scheduled updates seen from the web sessions, with the test's clock.
#include "web-server/sessions/SessionMajProgrammeeHttp.h"

#include "web-server/sessions/tests/SessionsEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

TEST(MajProgrammee, DateArrondieJournalEtNotification) {
    THorlogeEssai h;
    h.Instant = 1800000000000 - 1800000000000 % 60000; // on a whole minute
    auto journal = Creer<TJournalEssai>();
    std::vector<int64_t> notifiees;
    TTraitementMajProgrammeeSessionsHttp maj(h.Horloge(), journal, [&](int64_t d) { notifiees.push_back(d); });
    EXPECT_FALSE(maj.EstMajProgrammee(false));

    maj.SurMajProgrammee("Halvane", {2026, 1, 4}, 4 * 60 + 30, true); // half a minute rounds up
    EXPECT_EQ(maj.DateMajProgrammee(), h.Instant + 5 * 60000);
    maj.SurMajProgrammee("Halvane", {2026, 1, 4}, 4 * 60 + 29, false);
    EXPECT_EQ(maj.DateMajProgrammee(), h.Instant + 4 * 60000);
    ASSERT_EQ(journal->Lignes.size(), 2u);
    EXPECT_EQ(journal->Lignes[0].rfind("Notification MAJ Halvane 2026.1.4 (délai court) à ", 0), 0u) << journal->Lignes[0];
    EXPECT_NE(journal->Lignes[1].find("(délai long)"), std::string::npos);
    EXPECT_EQ(notifiees, (std::vector<int64_t>{h.Instant + 5 * 60000, h.Instant + 4 * 60000}));

    maj.SurMajAnnulee();
    EXPECT_EQ(journal->Lignes.back(), "Annulation MAJ");
    EXPECT_EQ(notifiees.back(), 0);
    EXPECT_FALSE(maj.EstMajProgrammee(false));
}

TEST(MajProgrammee, ImminenceEtOubli) {
    struct TCas {
        int64_t Ecart; // date - now, ms
        bool Imminente, Quelconque;
    };
    const TCas cas[] = {
        {4 * 60000, false, true},
        {3 * 60000, false, true},
        {2 * 60000 + 59000, true, true},
        {2 * 60000, true, true},
        {-2 * 60000, true, true},
        {-5 * 60000 - 59000, true, true},
        {-6 * 60000, false, false}, // forgotten
    };
    for (const TCas& k : cas) {
        THorlogeEssai h;
        h.Instant = 1800000000000 - 1800000000000 % 60000;
        TTraitementMajProgrammeeSessionsHttp maj(h.Horloge(), {}, nullptr);
        maj.SurMajProgrammee("P", {1}, 10 * 60, true);
        h.Avancer(10 * 60000 - k.Ecart);
        EXPECT_EQ(maj.EstMajProgrammee(true), k.Imminente) << k.Ecart;
        EXPECT_EQ(maj.EstMajProgrammee(false), k.Quelconque) << k.Ecart;
    }
}
