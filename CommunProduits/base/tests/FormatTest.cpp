#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Guid.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(Formater, Directives) {
    struct Cas {
        const char* format;
        std::string attendu;
    } cas[] = {
        {"Erreur interne (%2:s, 0x%0:.8x) : %1:s", "Erreur interne (CreateEvent, 0x00000005) : Accès refusé"},
        {"%d%%", "5%"},
        {"[%5s][%-5s]", "[    a][b    ]"},
        {"%.3d", "005"},
        {"%.2f", "3,14"},
        {"%.2n", "1 234 567,50"},
    };
    EXPECT_EQ(Formater(cas[0].format, {5, "Accès refusé", "CreateEvent"}), cas[0].attendu);
    EXPECT_EQ(Formater(cas[1].format, {5}), cas[1].attendu);
    EXPECT_EQ(Formater(cas[2].format, {"a", "b"}), cas[2].attendu);
    EXPECT_EQ(Formater(cas[3].format, {5}), cas[3].attendu);
    EXPECT_EQ(Formater(cas[4].format, {3.14159}), cas[4].attendu);
    EXPECT_EQ(Formater(cas[5].format, {1234567.5}), cas[5].attendu);
}

TEST(Formater, ArgumentManquantOuIncompatible) {
    EXPECT_THROW(Formater("%s %s", {"a"}), EConvertError);
    EXPECT_THROW(Formater("%d", {"a"}), EConvertError);
    EXPECT_THROW(Formater("%", {}), EConvertError);
}

TEST(Guid, TexteEtOctets) {
    constexpr TGuid g = TGuid::Parse("{9F05F894-1D75-4419-9290-49726A62FAA8}");
    EXPECT_EQ(g.ToString(), "{9F05F894-1D75-4419-9290-49726A62FAA8}");
    EXPECT_EQ(TGuid::TryParse("{9f05f894-1d75-4419-9290-49726a62faa8}"), g);
    EXPECT_FALSE(TGuid::TryParse("9F05F894-1D75-4419-9290-49726A62FAA8"));
    EXPECT_FALSE(TGuid::TryParse("{9F05F894-1D75-4419-9290-49726A62FAAZ}"));
    uint8_t o[16];
    g.VersOctets(o);
    EXPECT_EQ(o[0], 0x94);
    EXPECT_EQ(o[3], 0x9F);
    EXPECT_EQ(o[8], 0x92);
    EXPECT_EQ(TGuid::DepuisOctets(o), g);
}
