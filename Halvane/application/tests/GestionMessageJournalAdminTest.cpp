#include "Halvane/application/GestionMessageJournalAdmin.h"

#include "CommunProduits/base/DictionnaireExtensions.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

class TJournalAdminEssai final : public TImplemente<TObjetInterfacable, IAdminJournalEvenement> {
public:
    std::vector<std::string> Entrees;
    void AjouterEvenement(const std::vector<std::string>& ACategories, int32_t AStatut,
                          const std::string& AMessage) override {
        std::string categories;
        for (const auto& c : ACategories)
            categories += c + ",";
        Entrees.push_back(categories + std::to_string(AStatut) + "," + AMessage);
    }
};

} // namespace

// As the server registers it: a stack holding the journal handler, mode 1.
TEST(GestionMessageJournalAdmin, ChaqueMessageDevientUneTraceEtEstAccepte) {
    auto journal = Creer<TJournalAdminEssai>();
    auto gestion = Creer<TGestionMessageJournalAdmin>(TRef<IAdminJournalEvenement>(journal.Get()), 1);
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID, Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(gestion.Get())).Get());

    // A question is answered 1 at once, which is not yes: the server is never interrupted by one.
    EXPECT_EQ(MessageConfirmation("Interrompre ?", "Question"), 1);
    EXPECT_EQ(MessageErreur("sans titre"), 1);
    EXPECT_EQ(gestion->AfficherMessageAvecDelai("avec délai", "T", 10, 2, 3, true, 0, 0), 1);
    EXPECT_EQ(gestion->GetMode(), 1);
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);

    EXPECT_EQ(journal->Entrees,
              (std::vector<std::string>{"TRACE,0,Question-Interrompre ?", "TRACE,0,-sans titre", "TRACE,0,T-avec délai"}));
}
