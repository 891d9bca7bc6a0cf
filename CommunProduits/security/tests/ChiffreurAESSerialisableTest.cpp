#include "CommunProduits/security/ChiffreurAESSerialisable.h"

#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/Offuscation.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qv;

namespace {

const std::vector<uint8_t> CCle = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                                   0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                                   0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
const std::vector<uint8_t> CIv = {0xf0, 0xe0, 0xd0, 0xc0, 0xb0, 0xa0, 0x90, 0x80,
                                  0x70, 0x60, 0x50, 0x40, 0x30, 0x20, 0x10, 0x00};
const std::string CClair = "Bonjour, monde";
// `openssl enc -aes-256-cbc` of CClair with CCle and CIv.
const std::vector<uint8_t> CChiffre = {0x72, 0xc2, 0x87, 0xd6, 0x02, 0xd7, 0x64, 0x48,
                                       0x75, 0x64, 0x18, 0x38, 0x72, 0xd2, 0xfd, 0x72};

std::vector<uint8_t> Octets(std::string_view ATexte) {
    return std::vector<uint8_t>(ATexte.begin(), ATexte.end());
}

// The object read from the two byte arrays its fields are stored as.
TRef<TChiffreurAESSerialisable> Lire(const std::vector<uint8_t>& ACleOffusquee,
                                     const std::vector<uint8_t>& AIvOffusque) {
    TBinaryFormatter f;
    f.EcrireBytes(ACleOffusquee);
    f.EcrireBytes(AIvOffusque);
    f.GetFlux().SetPosition(0);
    TRef<TChiffreurAESSerialisable> objet = Creer<TChiffreurAESSerialisable>();
    objet->DeserialiserTout(f, TFSTout::Classe());
    return objet;
}

class ChiffreurAESSerialisable : public ::testing::Test {
protected:
    void SetUp() override { TChiffreurAESSerialisable::DeclarerMetaInfoClasse(); }
};

TEST_F(ChiffreurAESSerialisable, LectureConstruitLeChiffreurAES) {
    TRef<TChiffreurAESSerialisable> objet = Lire(OffusquerOctets(CCle), OffusquerOctets(CIv));
    EXPECT_EQ(objet->Chiffrer(Octets(CClair)), CChiffre);
    EXPECT_EQ(objet->ChiffrerTampon(CClair.data(), CClair.size()), CChiffre);
    EXPECT_EQ(objet->Dechiffrer(CChiffre), Octets(CClair));
    EXPECT_EQ(objet->DechiffrerTampon(CChiffre.data(), CChiffre.size()), Octets(CClair));
    EXPECT_TRUE(objet->PermetDechiffrement());
    EXPECT_TRUE(objet->VerifierChiffrement(Octets(CClair), CChiffre));
    EXPECT_NO_THROW(objet->ControlerChiffrement(Octets(CClair), CChiffre));
    std::vector<uint8_t> resultat;
    EXPECT_FALSE(objet->TryDechiffrer(std::vector<uint8_t>(16, 0x55), resultat));
    EXPECT_FALSE(objet->TryDechiffrerTampon("abc", 3, resultat));
    EXPECT_THROW(objet->Dechiffrer(std::vector<uint8_t>(16, 0x55)), EExceptionChiffrement);
}

TEST_F(ChiffreurAESSerialisable, AllerRetourCommeObjetSansCleEnClair) {
    TRef<TChiffreurAESSerialisable> objet = Lire(OffusquerOctets(CCle), OffusquerOctets(CIv));
    TBinaryFormatter f;
    f.EcrireObjet(objet.Get(), TFSTout::Classe());
    const std::vector<uint8_t> ecrit = static_cast<TFluxMemoire&>(f.GetFlux()).Copier();
    EXPECT_EQ(std::search(ecrit.begin(), ecrit.end(), CCle.begin(), CCle.begin() + 8), ecrit.end());
    f.GetFlux().SetPosition(0);
    TRef<IChiffreur> lu = LireObjet<IChiffreur>(f, TFSTout::Classe());
    ASSERT_TRUE(lu);
    EXPECT_EQ(lu->Chiffrer(Octets(CClair)), CChiffre);
}

TEST_F(ChiffreurAESSerialisable, SansIvLeVecteurEstNul) {
    TRef<TChiffreurAESSerialisable> objet = Lire(OffusquerOctets(CCle), OffusquerOctets({}));
    EXPECT_EQ(objet->Chiffrer(Octets(CClair)), CreerChiffreurAES(CCle)->Chiffrer(Octets(CClair)));
    EXPECT_NE(objet->Chiffrer(Octets(CClair)), CChiffre);
}

TEST_F(ChiffreurAESSerialisable, ValeursLuesInvalides) {
    auto abimee = OffusquerOctets(CCle);
    abimee.pop_back();
    try {
        Lire(abimee, OffusquerOctets(CIv));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Erreur de déssoffuscation.");
    }
    try {
        Lire(OffusquerOctets(CCle), OffusquerOctets(std::vector<uint8_t>(12)));
        ADD_FAILURE() << "no exception";
    } catch (const EExceptionChiffrement& e) {
        EXPECT_STREQ(e.what(), "Échec de l'opération de chiffrement");
    }
    EXPECT_THROW(Lire(OffusquerOctets(std::vector<uint8_t>(20)), OffusquerOctets(CIv)), Exception);
}

TEST_F(ChiffreurAESSerialisable, ObjetJamaisLuRefuseDeChiffrer) {
    TRef<TChiffreurAESSerialisable> objet = Creer<TChiffreurAESSerialisable>();
    EXPECT_THROW(objet->Chiffrer(Octets(CClair)), EExceptionChiffrement);
    std::vector<uint8_t> resultat;
    EXPECT_THROW(objet->TryDechiffrer(CChiffre, resultat), EExceptionChiffrement);
}

} // namespace
