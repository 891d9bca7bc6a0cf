#include "web-server/sessions/XmlUtilitaire.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(XmlUtilitaire, ElementsDeTexteNettoyes) {
    TDocumentXml doc;
    TNoeudXml racine = doc.CreerRacine("Config");
    TXmlUtilitaireProduit u;
    TNoeudXml e = u.CreerString(racine, "URLCAS", std::string("a\x01\tb&shy;c<d>", 14));
    ASSERT_TRUE(e);
    EXPECT_EQ(e.Texte(), "a\tb\xC2\xAD" "c<d>");
    u.CreerBoolean(racine, "CASActive", true);
    u.CreerBoolean(racine, "Autre", false);
    u.CreerVariable(racine, "Vide", TypeHttpString, "");
    u.CreerString(racine, "Invalide", "x\xFFy");
    EXPECT_EQ(doc.Enregistrer(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<Config><URLCAS>a\tb\xC2\xAD" "c&lt;d&gt;</URLCAS><CASActive>true</CASActive>"
                                 "<Autre>false</Autre><Vide></Vide><Invalide></Invalide></Config>\n");
    EXPECT_FALSE(u.CreerString(TNoeudXml(), "x", "y"));
}

TEST(XmlUtilitaire, NoeudsEtAttributs) {
    TDocumentXml doc;
    TNoeudXml racine = doc.CreerRacine("R");
    TXmlUtilitaireProduit u;
    TNoeudXml a = u.CreerString(racine, "A", "1");
    TNoeudXml n;
    EXPECT_TRUE(TXmlUtilitaire::GetNoeud(n, racine, ""));
    EXPECT_EQ(n, racine);
    EXPECT_TRUE(TXmlUtilitaire::GetNoeud(n, racine, "A"));
    EXPECT_EQ(n, a);
    EXPECT_FALSE(TXmlUtilitaire::GetNoeud(n, racine, "B"));
    EXPECT_FALSE(n);
    EXPECT_FALSE(TXmlUtilitaire::GetNoeud(n, TNoeudXml(), "A"));
    EXPECT_FALSE(TXmlUtilitaire::GetNoeud(n, TNoeudXml(), ""));

    EXPECT_TRUE(TXmlUtilitaire::AjouterAttribut(racine, "", "xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"));
    EXPECT_TRUE(TXmlUtilitaire::AjouterAttribut(racine, "A", "v", "x"));
    EXPECT_TRUE(TXmlUtilitaire::AjouterAttribut(racine, "A", "v", int64_t{-3}));
    EXPECT_FALSE(TXmlUtilitaire::AjouterAttribut(racine, "B", "v", "x"));
    EXPECT_EQ(a.Attribut("v"), "-3");
    EXPECT_EQ(doc.Enregistrer(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<R xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><A v=\"-3\">1</A></R>\n");
}
