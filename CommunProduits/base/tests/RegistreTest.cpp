#include "CommunProduits/base/Registre.h"
#include "DossiersEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

namespace {
using R = TypeRacineRegistre;
using plateforme::TValeurRegistre;
} // namespace

TEST(Registre, LectureDesChainesDeLUtilisateur) {
    TEnvironnementDossiers dossiers;
    ObjRegistre::TRegistre r;
    EXPECT_EQ(r.LireUserClef("Software\\Vantrel\\Http", "Langue"), "");
    EXPECT_TRUE(r.WasError());
    EXPECT_EQ(r.ErrorMessage(), "OpenKey failed for path \"Software\\Vantrel\\Http\"");

    EcrireChaineRegistre(R::Utilisateur, "Software\\Vantrel\\Http", "Langue", "fr-FR");
    EXPECT_EQ(r.LireUserClef("Software\\Vantrel\\Http", "Absente"), "");
    EXPECT_TRUE(r.WasError());
    EXPECT_EQ(r.ErrorMessage(), "Key \"Absente\" not found in path \"Software\\Vantrel\\Http\"");

    // A success clears the flag and keeps the last message.
    EXPECT_EQ(r.LireUserClef("Software\\Vantrel\\Http", "Langue"), "fr-FR");
    EXPECT_FALSE(r.WasError());
    EXPECT_EQ(r.ErrorMessage(), "Key \"Absente\" not found in path \"Software\\Vantrel\\Http\"");

    // An integer value, or a text too long for the reader's buffer, counts as missing.
    plateforme::EcrireValeurRegistre(R::Utilisateur, "Software\\Vantrel\\Http", "Entier",
                                     TValeurRegistre::DEntier(3));
    EXPECT_EQ(r.LireUserClef("Software\\Vantrel\\Http", "Entier"), "");
    EXPECT_TRUE(r.WasError());
    // 8,190 characters and the final null take 16,382 bytes; one more does not fit.
    EcrireChaineRegistre(R::Utilisateur, "K", "juste", std::string(8190, 'a'));
    EcrireChaineRegistre(R::Utilisateur, "K", "long", std::string(8191, 'a'));
    EXPECT_EQ(r.LireUserClef("K", "juste").size(), 8190u);
    EXPECT_FALSE(r.WasError());
    EXPECT_EQ(r.LireUserClef("K", "long"), "");
    EXPECT_TRUE(r.WasError());
    // The machine's tree is not the user's.
    EcrireChaineRegistre(R::Machine, "M", "v", "x");
    EXPECT_EQ(r.LireUserClef("M", "v"), "");
    EXPECT_TRUE(r.WasError());
}

TEST(Registre, LectureDesEntiersDeLaMachine) {
    TEnvironnementDossiers dossiers;
    VCLRegis::TRegistre r;
    r.Racine = "Software\\Vantrel\\Traces";
    EXPECT_EQ(r.LireEntier("Http", 7), 7u);
    EXPECT_TRUE(r.Erreur());
    EXPECT_EQ(r.MessageErreur(),
              "Échec à l'ouverture de la clé de registre \"Software\\Vantrel\\Traces\". Erreur #2");

    plateforme::EcrireValeurRegistre(R::Machine, r.Racine, "Http", TValeurRegistre::DEntier(4000000000u));
    EcrireChaineRegistre(R::Machine, r.Racine, "Texte", "5");
    for (uint8_t vue : {0, 1, 2}) {
        EXPECT_EQ(r.LireEntier("Http", 7, vue), 4000000000u);
        EXPECT_FALSE(r.Erreur());
        EXPECT_EQ(r.MessageErreur(), "");
    }
    for (const char* nom : {"Absente", "Texte"}) {
        EXPECT_EQ(r.LireEntier(nom, 9), 9u) << nom;
        EXPECT_TRUE(r.Erreur());
        EXPECT_EQ(r.MessageErreur(),
                  std::string("Key \"") + nom + "\" not found in path \"Software\\Vantrel\\Traces\"");
    }
    // A machine tree that cannot be parsed cannot be opened.
    EcrireFichier(dossiers / "etc/vantrel/registre.xml", "<Registre");
    EXPECT_EQ(r.LireEntier("Http", 1), 1u);
    EXPECT_EQ(r.MessageErreur(),
              "Échec à l'ouverture de la clé de registre \"Software\\Vantrel\\Traces\". Erreur #22");
}

TEST(Registre, LectureEtEcritureDesValeurs) {
    TEnvironnementDossiers dossiers;
    std::string s = "inchangé";
    uint32_t n = 5;
    EXPECT_FALSE(LireChaineRegistre(R::Machine, "A", "v", s));
    EXPECT_FALSE(LireEntierRegistre(R::Machine, "A", "v", n));
    EXPECT_EQ(s, "inchangé");
    EXPECT_EQ(n, 5u);
    EcrireChaineRegistre(R::Machine, "A", "v", "texte");
    EXPECT_TRUE(LireChaineRegistre(R::Machine, "A", "v", s));
    EXPECT_EQ(s, "texte");
    EXPECT_FALSE(LireEntierRegistre(R::Machine, "A", "v", n)); // another type
    EXPECT_EQ(n, 5u);
    EXPECT_TRUE(OuvrirCleRegistreEcriture(R::Machine, "B\\C"));
    // A tree that cannot be parsed is neither opened nor overwritten; a failed write raises.
    EcrireFichier(dossiers / "etc/vantrel/registre.xml", "<Registre>");
    EXPECT_FALSE(OuvrirCleRegistreEcriture(R::Machine, "B"));
    EXPECT_THROW(EcrireChaineRegistre(R::Machine, "A", "v", "x"), ERegistryException);
    EXPECT_EQ(LireFichier(dossiers / "etc/vantrel/registre.xml"), "<Registre>");
}
