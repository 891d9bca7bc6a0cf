#include "CommunProduits/communication/SecretsCanal.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// "P" a peer (its identifier is the step's index), "C" a channel step.
std::vector<TypeInfoEtapeItineraire> Itineraire(std::string_view AForme) {
    std::vector<TypeInfoEtapeItineraire> r;
    for (size_t k = 0; k < AForme.size(); ++k) {
        TypeInfoEtapeItineraire e;
        e.EstInterlocuteur = AForme[k] == 'P';
        if (e.EstInterlocuteur)
            e.IDInterlocuteur = TGuid{uint32_t(k + 1), 0, 0, {}};
        r.push_back(e);
    }
    return r;
}

} // namespace

TEST(SecretsCanal, VoisinDuSautDeCanal) {
    const TGuid propre{0xABCD, 0, 0, {}};
    struct TCas {
        const char* Forme;
        bool TrouveDebut;
        uint32_t VoisinDebut; // 0: own identifier
        bool TrouveFin;
        uint32_t VoisinFin;
    };
    for (const TCas& c : std::vector<TCas>{
             {"PCC", true, 0, true, 0},          // the hop ends the itinerary: installed here
             {"PCCP", true, 4, true, 4},         // the peer past the hop
             {"CCP", true, 3, true, 3},
             {"PCPC", false, 0, false, 0},       // lone channel steps
             {"PCCPCCP", true, 4, true, 7},      // first hop from the start, last from the end
             {"PCCC", false, 0, true, 0},        // from the start the hop is not followed by a peer
             {"PP", false, 0, false, 0},
             {"C", false, 0, false, 0},
             {"", false, 0, false, 0},
         }) {
        TGuid voisin;
        EXPECT_EQ(VoisinCanalDepuisDebut(propre, Itineraire(c.Forme), voisin), c.TrouveDebut) << c.Forme;
        if (c.TrouveDebut) {
            EXPECT_EQ(voisin, (c.VoisinDebut ? TGuid{c.VoisinDebut, 0, 0, {}} : propre)) << c.Forme;
        }
        EXPECT_EQ(VoisinCanalDepuisFin(propre, Itineraire(c.Forme), voisin), c.TrouveFin) << c.Forme;
        if (c.TrouveFin) {
            EXPECT_EQ(voisin, (c.VoisinFin ? TGuid{c.VoisinFin, 0, 0, {}} : propre)) << c.Forme;
        }
    }
    const auto a = GenererOctetsSecretCanal(), b = GenererOctetsSecretCanal();
    EXPECT_EQ(a.size(), cTailleSecretCanal);
    EXPECT_NE(a, b);
}
