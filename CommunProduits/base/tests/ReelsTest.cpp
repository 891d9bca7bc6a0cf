#include "CommunProduits/base/Reels.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace qv;

namespace {
const double KInf = std::numeric_limits<double>::infinity();
double Bits(uint64_t b) {
    return BitsVersReel(b);
}
} // namespace

TEST(Reels, BitsAllerRetour) {
    for (uint64_t b :
         {0x0000000000000000ull, 0x8000000000000000ull, 0x3FF0000000000000ull, 0x7FF0000000000001ull,
          0xFFF8000000000000ull, 0x7FF4000000000123ull, 0x0000000000000001ull})
        EXPECT_EQ(ReelVersBits(BitsVersReel(b)), b);
    EXPECT_EQ(ReelVersBits(1.0), 0x3FF0000000000000ull);
    EXPECT_EQ(BitsVersReel(0xC000000000000000ull), -2.0);
}

TEST(Reels, GenreReel) {
    EXPECT_EQ(GenreReel(Bits(0xFFF8000000000000ull)), grNaNNegatif);
    EXPECT_EQ(GenreReel(-KInf), grInfiniNegatif);
    EXPECT_EQ(GenreReel(-0.0), grFini);
    EXPECT_EQ(GenreReel(std::numeric_limits<double>::denorm_min()), grFini);
    EXPECT_EQ(GenreReel(std::numeric_limits<double>::max()), grFini);
    EXPECT_EQ(GenreReel(KInf), grInfiniPositif);
    EXPECT_EQ(GenreReel(Bits(0x7FF0000000000001ull)), grNaNPositif);
}

TEST(Reels, OrdreTotal) {
    // In increasing order; values on the same line are equal.
    const std::vector<std::vector<double>> ordre = {
        {Bits(0xFFFFFFFFFFFFFFFFull)}, // negative NaNs: the larger pattern first
        {Bits(0xFFF8000000000001ull)},
        {Bits(0xFFF8000000000000ull)},
        {Bits(0xFFF0000000000001ull)},
        {-KInf},
        {-std::numeric_limits<double>::max()},
        {-1.0},
        {-std::numeric_limits<double>::denorm_min()},
        {-0.0, 0.0},
        {std::numeric_limits<double>::denorm_min()},
        {1.0},
        {std::numeric_limits<double>::max()},
        {KInf},
        {Bits(0x7FF0000000000001ull)}, // positive NaNs: by pattern
        {Bits(0x7FF8000000000000ull)},
        {Bits(0x7FFFFFFFFFFFFFFFull)},
    };
    for (size_t i = 0; i < ordre.size(); ++i)
        for (size_t j = 0; j < ordre.size(); ++j)
            for (double a : ordre[i])
                for (double b : ordre[j]) {
                    const int attendu = i < j ? -1 : i > j ? 1 : 0;
                    EXPECT_EQ(ComparerReelsParBits(a, b), attendu) << i << " / " << j;
                    EXPECT_EQ(ReelsEgaux(a, b), attendu == 0) << i << " / " << j;
                    EXPECT_EQ(ReelsDifferents(a, b), attendu != 0) << i << " / " << j;
                }
}
