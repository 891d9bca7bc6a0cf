#include "CommunProduits/base/JournalEvenements.h"
#include "platform/journal_systeme/tests/SortieJournalEssai.h"

#include <gtest/gtest.h>
#include <syslog.h>

using namespace qv;

namespace {

using TEntree = essai::TEntreeJournalSysteme;

class JournalEvenements : public essai::TEssaiJournalSysteme {};

TEST_F(JournalEvenements, NomDeSource) {
    EXPECT_EQ(TEventLogger("/opt/Vantrel/Halvane.exe", "2026").NomSource(), "Halvane 2026");
    EXPECT_EQ(TEventLogger("/opt/Vantrel/Halvane", "2026").NomSource(), "Halvane 2026");
    EXPECT_EQ(TEventLogger("Corvane.bin", "2025").NomSource(), "Corvane 2025");
}

TEST_F(JournalEvenements, SansEntreeNiEnregistrementNiDesenregistrement) {
    { TEventLogger l("/opt/Halvane", "2026"); }
    EXPECT_TRUE(Sortie.Enregistrements.empty());
    EXPECT_TRUE(Sortie.Desenregistrements.empty());
}

TEST_F(JournalEvenements, TypesDesEntrees) {
    {
        TEventLogger l("/opt/Halvane", "2026");
        l.EcrireMessageErreur("e", 1, 0);
        l.EcrireMessageAvertissement("a", 1, 0);
        l.EcrireMessageInformation("i", 1, 0);
        l.EcrireMessageSuccesSecurite("s", 1, 0);
        l.EcrireMessageEchecSecurite("f", 1, 0);
        l.LogMessage("inconnu", 3, 1, 0);
    }
    EXPECT_EQ(Sortie.Entrees, (std::vector<TEntree>{
                                  {"Halvane_2026", LOG_DAEMON | LOG_ERR, "[1] e"},
                                  {"Halvane_2026", LOG_DAEMON | LOG_WARNING, "[1] a"},
                                  {"Halvane_2026", LOG_DAEMON | LOG_INFO, "[1] i"},
                                  {"Halvane_2026", LOG_AUTH | LOG_NOTICE, "[1] s"},
                                  {"Halvane_2026", LOG_AUTH | LOG_WARNING, "[1] f"},
                                  {"Halvane_2026", LOG_DAEMON | LOG_ERR, "[1] inconnu"},
                              }));
    // Registered once, at the first entry; deregistered by the destruction.
    EXPECT_EQ(Sortie.Enregistrements, std::vector<std::string>{"Halvane_2026"});
    EXPECT_EQ(Sortie.Desenregistrements, std::vector<std::string>{"Halvane_2026"});
}

TEST_F(JournalEvenements, EnregistrementRefuseEssayeDeNouveau) {
    TEventLogger l("/opt/Halvane", "2026");
    Sortie.Accepter = false;
    l.EcrireMessageErreur("perdue", 1, 0);
    Sortie.Accepter = true;
    l.EcrireMessageErreur("écrite", 1, 0);
    EXPECT_EQ(Sortie.Enregistrements.size(), 2u);
    ASSERT_EQ(Sortie.Entrees.size(), 1u);
    EXPECT_EQ(Sortie.Entrees[0].Texte, "[1] écrite");
}

TEST_F(JournalEvenements, EvenementsDuProgramme) {
    struct {
        const char* Type;
        int Priorite;
    } cas[] = {
        {"Informations", LOG_DAEMON | LOG_INFO},
        {"Avertissement", LOG_DAEMON | LOG_WARNING},
        {"SuccesSecurite", LOG_AUTH | LOG_NOTICE},
        {"EchecSecurite", LOG_AUTH | LOG_WARNING},
        {"Erreur", LOG_DAEMON | LOG_ERR},
        {"informations", LOG_DAEMON | LOG_ERR},
        {"", LOG_DAEMON | LOG_ERR},
    };
    auto j = Creer<TJournalEvenementsWindows>("/opt/Vantrel/Halvane", "2026");
    for (auto& c : cas)
        j->EcrireEvenement("Application", c.Type, "Texte 1", "Texte 2");
    ASSERT_EQ(Sortie.Entrees.size(), std::size(cas));
    for (size_t i = 0; i < std::size(cas); ++i) {
        EXPECT_EQ(Sortie.Entrees[i].Priorite, cas[i].Priorite) << cas[i].Type;
        EXPECT_EQ(Sortie.Entrees[i].Texte, "[10] Application\r\nTexte 1\r\nTexte 2\r\n");
        EXPECT_EQ(Sortie.Entrees[i].Etiquette, "Halvane_2026");
    }
    // Any other source: identifier 1.
    j->EcrireEvenement("Halvane", "Informations", "T", "");
    EXPECT_EQ(Sortie.Entrees.back().Texte, "[1] Halvane\r\nT\r\n\r\n");
    j->OuvrirObservateur();
}

} // namespace
