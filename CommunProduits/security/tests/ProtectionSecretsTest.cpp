#include "CommunProduits/security/ProtectionSecrets.h"

#include <gtest/gtest.h>

using namespace qv;

// The sizes and refusals that callers of the scrambled form rely on.
TEST(ProtectionSecrets, TaillesAllerRetourEtRefus) {
    EXPECT_EQ(OffusquerChaine("").size(), 20u);
    EXPECT_EQ(OffusquerOctets(std::vector<uint8_t>(16, 7)).size(), 36u);
    const std::vector<uint8_t> a = OffusquerChaine("mot de passe é"), b = OffusquerChaine("mot de passe é");
    EXPECT_NE(a, b);
    EXPECT_EQ(DesoffusquerChaine(a), "mot de passe é");
    EXPECT_EQ(DesoffusquerChaine(b), "mot de passe é");
    std::string texte = "x";
    for (size_t taille : {size_t{4}, size_t{21}}) {
        EXPECT_FALSE(TryDesoffusquerChaine(std::vector<uint8_t>(taille, 0), texte));
        EXPECT_TRUE(texte.empty());
    }
    std::vector<uint8_t> abime = a;
    abime.back() ^= 0x5A;
    EXPECT_THROW(DesoffusquerChaine(abime), Exception);
    EXPECT_EQ(ModeComparaisonDeCode(CodeModeComparaison(TCompareOptions{coIgnoreCase})), TCompareOptions{coIgnoreCase});
    EXPECT_EQ(ComparerOffusques(OffusquerChaine("Dupont"), OffusquerChaine("dupont"), TCompareOptions{coIgnoreCase}), 0);
    EXPECT_NE(ComparerOffusques(OffusquerChaine("Dupont"), OffusquerChaine("dupont"), TCompareOptions{}), 0);
}
