#include "platform/processus/ProcessusSysteme.h"

#include <gtest/gtest.h>

#include <climits>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv::plateforme;

TEST(ProcessusSysteme, ProcessusVivantsEtMorts) {
    EXPECT_EQ(IdentifiantProcessus(), static_cast<uint32_t>(::getpid()));
    EXPECT_TRUE(ProcessusExiste(IdentifiantProcessus()));
    EXPECT_TRUE(ProcessusExiste(1)); // init: signalling it is refused, yet it exists

    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0)
        ::_exit(0);
    EXPECT_TRUE(ProcessusExiste(static_cast<uint32_t>(enfant))); // running or not yet reaped
    int statut = 0;
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    EXPECT_FALSE(ProcessusExiste(static_cast<uint32_t>(enfant)));
}

TEST(ProcessusSysteme, IdentifiantsHorsDesProcessus) {
    // 0 and values read as negative would address process groups.
    for (uint32_t id : {0u, static_cast<uint32_t>(INT_MAX) + 1u, 0xFFFFFFFFu})
        EXPECT_FALSE(ProcessusExiste(id)) << id;
}
