#include "web-server/project/ProtectionCRC.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv;

TEST(ProtectionCRC, EtiquettesFigees) {
    // Reference digests of the decimal CRC followed by the system's fixed text.
    struct Cas {
        uint32_t crc;
        const char* etiquette;
    };
    const Cas cas[] = {
        {0, "1B8DC19321720F3E0441B2A307914B33A3EDCF48F85368D7D7A61EFA804B7D99"},
        {4294967295u, "AFF685804F1CC0938AA79C9F7E648AC152242711BEA7A8CA4D8C46CE99CB8043"},
        {123456789, "81C953377A21E5ECEAF49B53646474F99A8C5D27DEE601785F8606D0974B2872"},
    };
    for (const Cas& c : cas) {
        const std::string t = TProtectionCRCFichierRessource::CalculerCRC32Protege(c.crc);
        EXPECT_EQ(t, c.etiquette) << c.crc;
        EXPECT_EQ(t.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(TProtectionCRCFichierRessource::CalculerCRC32Protege(c.crc), t);
    }
    EXPECT_NE(TProtectionCRCFichierRessource::CalculerCRC32Protege(1),
              TProtectionCRCFichierRessource::CalculerCRC32Protege(2));
    // The CRC is written in decimal, never as signed or padded.
    EXPECT_NE(TProtectionCRCFichierRessource::CalculerCRC32Protege(4294967295u),
              TProtectionCRCFichierRessource::CalculerCRC32Protege(0x7FFFFFFF));
}
