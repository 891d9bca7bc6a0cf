#include "platform/journal_systeme/JournalSysteme.h"
#include "platform/journal_systeme/tests/SortieJournalEssai.h"

#include <gtest/gtest.h>
#include <syslog.h>
#include <vector>

namespace qv::plateforme {
namespace {

class JournalSysteme : public essai::TEssaiJournalSysteme {};

TEST(JournalSystemePriorites, ChaqueTypeASaPriorite) {
    struct {
        uint16_t Type;
        int Priorite;
    } cas[] = {
        {CEvenementErreur, LOG_DAEMON | LOG_ERR},
        {CEvenementAvertissement, LOG_DAEMON | LOG_WARNING},
        {CEvenementInformation, LOG_DAEMON | LOG_INFO},
        {CEvenementSuccesAudit, LOG_AUTH | LOG_NOTICE},
        {CEvenementEchecAudit, LOG_AUTH | LOG_WARNING},
        {0, LOG_DAEMON | LOG_ERR},
        {3, LOG_DAEMON | LOG_ERR},
    };
    for (auto& c : cas)
        EXPECT_EQ(PrioriteSyslog(c.Type), c.Priorite) << c.Type;
}

TEST(JournalSystemePriorites, EtiquetteSansSeparateurs) {
    EXPECT_EQ(EtiquetteSyslog("Halvane 2026"), "Halvane_2026");
    EXPECT_EQ(EtiquetteSyslog("a:b[c]\td"), "a_b_c__d");
    EXPECT_EQ(EtiquetteSyslog("Évènement"), "Évènement");
}

TEST_F(JournalSysteme, SourceEnregistreeEcritAvecSaPriorite) {
    {
        TSourceJournalSysteme s;
        EXPECT_FALSE(s.EstEnregistree());
        s.Ecrire(CEvenementErreur, "perdu"); // not registered: nothing
        ASSERT_TRUE(s.Enregistrer("Halvane 2026"));
        s.Ecrire(CEvenementSuccesAudit, "connexion");
    }
    ASSERT_EQ(Sortie.Entrees.size(), 1u);
    EXPECT_EQ(Sortie.Entrees[0].Etiquette, "Halvane_2026");
    EXPECT_EQ(Sortie.Entrees[0].Priorite, LOG_AUTH | LOG_NOTICE);
    EXPECT_EQ(Sortie.Entrees[0].Texte, "connexion");
    EXPECT_EQ(Sortie.Desenregistrements, std::vector<std::string>{"Halvane_2026"});
}

TEST_F(JournalSysteme, SourceRefuseeNEcritRienNiNeSeDesenregistre) {
    Sortie.Accepter = false;
    {
        TSourceJournalSysteme s;
        EXPECT_FALSE(s.Enregistrer("x"));
        s.Ecrire(CEvenementErreur, "perdu");
    }
    EXPECT_TRUE(Sortie.Entrees.empty());
    EXPECT_TRUE(Sortie.Desenregistrements.empty());
}

// The real output: the system's log cannot be read back here, so this only checks that a
// registered source writes through syslog without failing.
TEST(JournalSystemeSyslog, EcritDansLeJournalDuSysteme) {
    TSourceJournalSysteme s;
    EXPECT_FALSE(s.Enregistrer(""));
    ASSERT_TRUE(s.Enregistrer("qv-tests"));
    s.Ecrire(CEvenementInformation, "essai du journal du système");
}

} // namespace
} // namespace qv::plateforme
