#include "CommunProduits/base/TexteIni.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(TexteIni, SectionsClesEtValeurs) {
    const std::vector<TSectionIni> s = LireTexteIni("\xEF\xBB\xBF"
                                                    "orpheline=1\r\n"
                                                    "[ Configuration ]\r\n"
                                                    "; commentaire\r\n"
                                                    "  CheminMiseAJour =  /opt/maj  \r\n"
                                                    "sans egal\n"
                                                    "# autre=commentaire\n"
                                                    "Vide=\n"
                                                    "[Module_fr]\n"
                                                    "Fichier=a=b.res\n"
                                                    "fichier=second\n"
                                                    "[configuration]\n"
                                                    "Suite=2");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].Nom, "Configuration");
    EXPECT_EQ(s[1].Nom, "Module_fr");
    struct Cas {
        const char *Section, *Cle, *Valeur;
    } cas[] = {
        {"CONFIGURATION", "chemInMiseAJour", "/opt/maj"},
        {"Configuration", "Vide", ""},
        // The value keeps what follows the first "=", and the first of two keys wins.
        {"module_FR", "FICHIER", "a=b.res"},
        // A second section of the same name is read too.
        {"Configuration", "Suite", "2"},
        {"Configuration", "orpheline", ""},
        {"Configuration", "autre", ""},
        {"Absente", "Fichier", ""},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(ValeurIni(s, c.Section, c.Cle), c.Valeur) << c.Section << "/" << c.Cle;
    EXPECT_EQ(ValeurIni(s[2], "suite"), "2");
    EXPECT_TRUE(LireTexteIni("").empty());
}
