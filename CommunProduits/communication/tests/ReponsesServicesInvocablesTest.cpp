// Reply numbers and what each subscriber receives, in order.
#include "CommunProduits/communication/ReponsesServicesInvocables.h"

#include "NotesEssai.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

using essai::TAbonneNote;


struct Essai : testing::Test {
    TRef<TGestionnaireReponsesServicesInvocables> g = Creer<TGestionnaireReponsesServicesInvocables>();
    TRef<TAbonneNote> a = Creer<TAbonneNote>(), b = Creer<TAbonneNote>();
    using Ev = std::vector<std::string>;
};

TEST_F(Essai, Numeros) {
    EXPECT_EQ(g->AjouterAbonne(a.Get()), 1);
    EXPECT_EQ(g->AjouterAbonne(b.Get()), 2);
    g->Interrompre(0, false, {});
    g->SetDernierNumero(INT32_MAX - 1);
    EXPECT_EQ(g->AjouterAbonne(a.Get()), INT32_MAX);
    EXPECT_EQ(g->AjouterAbonne(a.Get()), 1);
    // 2 is still pending after a wrap-around: refused.
    g->AjouterAbonne(b.Get());
    g->SetDernierNumero(1);
    try {
        g->AjouterAbonne(b.Get());
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "Doublons non autorisés");
    }
}

TEST_F(Essai, ReponsesRappelsEtExceptions) {
    int32_t na = g->AjouterAbonne(a.Get()), nb = g->AjouterAbonne(b.Get());
    uint8_t p[3] = {};
    g->TraiterReponse(na, 2, nullptr, p, 0x100004);
    g->TraiterReponse(na, 2, nullptr, p, 0x100004);
    EXPECT_EQ(a->Evenements, (Ev{"reponse 2 3 1048580", "reponse 2 3 1048580"}));
    g->TraiterReponse(na, -1, nullptr, {}, 8);
    EXPECT_EQ(a->Evenements.size(), 4u);
    EXPECT_EQ(a->Evenements[2], "reponse -1 0 8");
    EXPECT_EQ(a->Evenements[3], "fin ");
    // After its end, nothing reaches it.
    g->TraiterReponse(na, -1, nullptr, {}, 8);
    g->TraiterException(na, std::make_unique<Exception>("tard"));
    EXPECT_EQ(a->Evenements.size(), 4u);

    g->TraiterException(nb, std::make_unique<Exception>("refus"));
    EXPECT_EQ(b->Evenements, (Ev{"exception refus", "fin "}));
    EXPECT_TRUE(g->AucuneReponseEnAttente());
    g->Interrompre(0, true, "rien"); // nothing pending: nothing happens
}

TEST_F(Essai, Interruptions) {
    int32_t na = g->AjouterAbonne(a.Get());
    g->OublierNumerosRecents();
    g->InterrompreNumerosRecents("x");
    EXPECT_TRUE(a->Evenements.empty());
    g->AjouterAbonne(b.Get());
    g->InterrompreNumerosRecents("écriture impossible");
    EXPECT_EQ(b->Evenements, (Ev{"fin interrompue écriture impossible"}));
    EXPECT_FALSE(g->AucuneReponseEnAttente());
    g->Interrompre(0, true, SCanalFerme);
    EXPECT_EQ(a->Evenements, (Ev{std::string("fin interrompue ") + SCanalFerme}));
    EXPECT_TRUE(g->AucuneReponseEnAttente());
    g->Interrompre(na, true, "encore");
    EXPECT_EQ(a->Evenements.size(), 1u);

    // A number listed twice among the recent ones (wrap-around) is interrupted once.
    g->SetDernierNumero(INT32_MAX - 1);
    g->AjouterAbonne(a.Get());
    g->SetDernierNumero(INT32_MAX - 1);
    g->Interrompre(INT32_MAX, false, {});
    a->Evenements.clear();
    g->AjouterAbonne(a.Get());
    g->InterrompreNumerosRecents("m");
    EXPECT_EQ(a->Evenements, (Ev{"fin interrompue m"}));
}

TEST(JournalInvocations, Lignes) {
    EXPECT_EQ(TJournalInvocationsServices::LigneInvocation("IServiceEssai", "Lire"),
              "Service invoqué : IServiceEssai.Lire");
    EXPECT_EQ(TJournalInvocationsServices::LigneException(EListError("doublon"),
                                                          TGuid::Parse("{01020304-0506-0708-090A-0B0C0D0E0F10}"), 4,
                                                          0x1004),
              "[EListError - {01020304-0506-0708-090A-0B0C0D0E0F10}, 4 - 00001004] doublon");
}

} // namespace
