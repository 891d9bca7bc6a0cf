#include "CommunProduits/base/InfoType.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace qv;

TEST(InfoType, OrdinalLuEtEcritSelonSaLargeur) {
    struct Cas {
        TypeOrdinal Ordinal;
        int64_t Ecrit;
        int64_t Lu; // what the storage gives back
    } cas[] = {
        {TypeOrdinal::S8, -1, -1},          {TypeOrdinal::U8, -1, 255},
        {TypeOrdinal::U8, 0x1FF, 255},      {TypeOrdinal::S16, -2, -2},
        {TypeOrdinal::U16, -2, 65534},      {TypeOrdinal::S32, INT32_MIN, INT32_MIN},
        {TypeOrdinal::U32, -1, UINT32_MAX}, {TypeOrdinal::U32, 0x1'0000'0005, 5},
    };
    for (const Cas& c : cas) {
        // Odd offset: the storage need not be aligned; the bytes around it stay as they were.
        uint8_t tampon[7];
        std::memset(tampon, 0xAA, sizeof tampon);
        EcrireOrdinal(tampon + 1, c.Ordinal, c.Ecrit);
        EXPECT_EQ(LireOrdinal(tampon + 1, c.Ordinal), c.Lu) << static_cast<int>(c.Ordinal) << " " << c.Ecrit;
        EXPECT_EQ(tampon[0], 0xAA);
        EXPECT_EQ(tampon[1 + TailleOrdinal(c.Ordinal)], 0xAA);
    }
}
