#include "CommunProduits/security/DroitsWindows.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace qv;

TEST(DroitsWindows, ModesDesTextesSddl) {
    struct TCas {
        const char* Sddl;
        uint32_t Mode;
    };
    const TCas cas[] = {
        {"D:NO_ACCESS_CONTROL", 0666},
        // An empty list: nobody but the owner and root.
        {"D:", 0600},
        {"D:(A;;GA;;;SY)(A;;GA;;;BA)", 0600},
        {"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GRGW;;;AU)", 0666},
        {"D:(A;;GR;;;WD)", 0644},
        {"D:(A;;0x12019f;;;WD)", 0666},
        {"D:(A;;GA;;;WD)(D;;GW;;;WD)", 0644},
        {"O:BAG:SYD:(A;;GA;;;OW)(A;;GR;;;S-1-5-21-1-2-3-1001)", 0600},
        {"D:(A;;GA;;;BU)S:(AU;FA;GA;;;WD)", 0666},
    };
    for (const TCas& c : cas) {
        TRef<IDroitsWindows> d = CreerDroitsWindows(c.Sddl, true);
        EXPECT_EQ(d->GetAttributsSecurite()->Mode, c.Mode) << c.Sddl;
        EXPECT_TRUE(d->GetAttributsSecurite()->Heritable);
        EXPECT_EQ(d->GetDescripteurSecurite(), c.Sddl);
    }
    for (const char* mauvais : {"", "X:(A;;GA;;;WD)", "D:(A;;GA;;WD)", "D:(A;;GA;;;WD", "D:(Z;;GA;;;WD)",
                                "D:(A;;QQ;;;WD)", "D:(A;;0x1234567890;;;WD)", "D:(A;;GA;;;WD)x", "O:BA"}) {
        try {
            CreerDroitsWindows(mauvais, false);
            ADD_FAILURE() << mauvais;
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Le descripteur de sécurité n'a pas pu être créé [0x0000053A] : ", 0), 0u)
                << mauvais << " : " << e.what();
        }
    }
}

TEST(DroitsWindows, AccesDesPairs) {
    TRef<IDroitsWindows> prives = CreerDroitsWindows("D:(A;;GA;;;SY)(A;;GA;;;BA)", false);
    TRef<IDroitsWindows> lecture = CreerDroitsWindows("D:(A;;GR;;;AU)", false);
    const uint32_t autre = ::geteuid() == 12345 ? 12346 : 12345;
    EXPECT_TRUE(prives->AccesAutorise(0, true));
    EXPECT_TRUE(prives->AccesAutorise(::geteuid(), true));
    EXPECT_FALSE(prives->AccesAutorise(autre, false));
    EXPECT_TRUE(lecture->AccesAutorise(autre, false));
    EXPECT_FALSE(lecture->AccesAutorise(autre, true));
}

TEST(InfoOS, DescriptionDuSysteme) {
    const std::string texte = InfoOSEnChaine();
    EXPECT_EQ(texte.rfind("Version=Linux ", 0), 0u) << texte;
    EXPECT_NE(texte.find(";ArchitectureProcesseur=" + InfoOS().ProcesseurArchitecture), std::string::npos);
    EXPECT_EQ(texte.find(";RestrictionsApiWindows="), std::string::npos);
    EXPECT_EQ(MessageControleurDomaineLectureSeule(), "");
}
