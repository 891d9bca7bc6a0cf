#include "web-server/sessions/TraductionsModifiees.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(TraductionsModifiees, RemplacementDUnMot) {
    struct Cas {
        const char* Source;
        const char* Remplacement;
        bool CrochetsSeuls;
        const char* Texte;
        const char* Attendu;
    };
    const Cas cas[] = {
        {"classe", "promotion", false, "Classe de 3e, CLASSE", "Classe [promotion] de 3e, CLASSE [PROMOTION]"},
        {"classe", "promotion", true, "Classe de 3e, CLASSE", "[Promotion] de 3e, [PROMOTION]"},
        {"classe", "promotion", false, "classe", "promotion"},
        {"classe", "Promotion", true, "CLASSE", "PROMOTION"},            // the word alone, upper case
        {"classe", "promotion", false, "Classes", "Classes"},              // no whole word
        {"classe", "promotion", false, "classeclasse", "classeclasse"},
        {"classe", "promotion", true, "la classe.", "la [promotion]."},
        {"classe", "promotion", true, "(classe)/classe?", "([promotion])/[promotion]?"},
        {"classe", "promotion", true, "classe-classe", "classe-classe"}, // "-" is no separator
        {"élève", "apprenti", true, "Un ÉLÈVE, l'élève", "Un [APPRENTI], l'[apprenti]"},
        {"TD", "Atelier", true, "Le TD et le Td", "Le [Atelier] et le [Atelier]"},
        {"", "x", true, "texte", "texte"},
        {"absent", "x", true, "texte \xff", "texte \xff"}, // untouched, invalid bytes included
    };
    for (const Cas& c : cas) {
        std::string texte = c.Texte;
        ModifierTraductionDansTexte(c.Source, c.Remplacement, c.CrochetsSeuls, texte);
        EXPECT_EQ(texte, c.Attendu) << c.Texte << " / " << c.Source << " / " << c.CrochetsSeuls;
    }
}

TEST(TraductionsModifiees, CasseDeLOccurrence) {
    struct Cas {
        const char* Occurrence;
        const char* Valeur;
        const char* Attendu;
    };
    const Cas cas[] = {
        {"TD", "aTeLier", "aTeLier"},
        {"CLASSE", "promo [x]", "PROMO [X]"},
        {"Classe", "PROMOTION", "Promotion"},
        {"cLasse", "[promotion]", "[Promotion]"},
        {"Classe", "a[bc]", "A[Bc]"},
        {"classe", "PROMOTION", "promotion"},
        {"Élève", "ÉTUDIANT", "Étudiant"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(AppliquerCasse(c.Occurrence, c.Valeur), c.Attendu) << c.Occurrence << " / " << c.Valeur;
}

TEST(TraductionsModifiees, NettoyageDesMarqueurs) {
    std::string texte = "$R§a$R§$R§b$R";
    NettoyerMarqueursTraduction(texte);
    EXPECT_EQ(texte, "ab$R");
}
