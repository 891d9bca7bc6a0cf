#include "CommunProduits/security/ChiffreurNumeroArticle.h"

#include "CommunProduits/base/ResultatOperationTableau.h"
#include "CommunProduits/base/tests/IdentsEssai.h"
#include "CommunProduits/security/Hachage.h"

#include <gtest/gtest.h>

#include <map>

using namespace qv;

namespace {

class TClasseEleves final : public TObjetInterfacable {};
class TClasseSalles final : public TObjetInterfacable {};

// A table whose articles carry persistent identifiers.
class TTableIdentifiee final : public TObjetInterfacable, public essai::TIdentsEssai {};

void AttendreRefus(IChiffreurNumeroArticle& AChiffreur, std::string_view ATexte, const TObjetInterfacable& AObjet,
                   std::string_view AComplement = {}) {
    try {
        AChiffreur.Dechiffrer(ATexte, AObjet, AComplement);
        ADD_FAILURE() << "accepté : " << ATexte;
    } catch (const EExceptionChiffrementNumeroArticle& e) {
        EXPECT_STREQ(e.what(), "Numéro chiffré invalide");
    }
}

std::vector<uint8_t> Hex(std::string_view AHex) {
    std::vector<uint8_t> r;
    for (size_t i = 0; i < AHex.size(); i += 2)
        r.push_back(static_cast<uint8_t>(std::stoi(std::string(AHex.substr(i, 2)), nullptr, 16)));
    return r;
}

} // namespace

TEST(ChiffreurNumeroArticle, AllerRetourLieALaClasseEtAuComplement) {
    TRef<IChiffreurNumeroArticle> c = Creer<TChiffreurNumeroArticle_>();
    TClasseEleves eleves;
    TClasseSalles salles;
    for (uint32_t numero : {0u, 7u, 255u, 65536u, 0xFFFFFFFFu}) {
        const std::string texte = c->Chiffrer(numero, eleves);
        ASSERT_EQ(texte.size(), 43u);
        EXPECT_EQ(texte.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        EXPECT_EQ(c->Dechiffrer(texte, eleves), numero);
        // Same session, same number and binding: the same text.
        EXPECT_EQ(c->Chiffrer(numero, eleves), texte);
        AttendreRefus(*c, texte, salles);
        AttendreRefus(*c, texte, eleves, "x");
    }
    const std::string a = c->Chiffrer(7, eleves, "groupe");
    const std::string b = c->Chiffrer(7, eleves, "classe");
    EXPECT_NE(a, b);
    EXPECT_EQ(c->Dechiffrer(a, eleves, "groupe"), 7u);
    AttendreRefus(*c, a, eleves, "classe");
    AttendreRefus(*c, b, eleves, "groupe");
    // The complement is joined to the class name without separator, so moving characters between
    // the number and the complement changes the challenge only through the number's digits.
    AttendreRefus(*c, c->Chiffrer(1, eleves, "2"), eleves, "21");
}

TEST(ChiffreurNumeroArticle, TextesAlteresOuEtrangersRefuses) {
    TRef<IChiffreurNumeroArticle> c = Creer<TChiffreurNumeroArticle_>();
    TRef<IChiffreurNumeroArticle> autreSession = Creer<TChiffreurNumeroArticle_>();
    TClasseEleves eleves;
    const std::string texte = c->Chiffrer(12345, eleves);
    EXPECT_NE(autreSession->Chiffrer(12345, eleves), texte);
    AttendreRefus(*autreSession, texte, eleves);
    for (size_t i = 0; i < 42; ++i) {
        std::string altere = texte;
        altere[i] = altere[i] == 'A' ? 'B' : 'A';
        AttendreRefus(*c, altere, eleves);
    }
    for (std::string_view mauvais : {std::string_view(""), std::string_view("A"), std::string_view(texte).substr(0, 42),
                                     std::string_view(texte).substr(0, 22), std::string_view("!!!!")})
        AttendreRefus(*c, mauvais, eleves);
    AttendreRefus(*c, texte + "AA", eleves);
    AttendreRefus(*c, texte.substr(0, 40) + "=", eleves);
}

// Pinned against `openssl enc -aes-128-cbc` of the plain block: number 7 little-endian, then the
// SHA-1 of "TClasseEleves7".
TEST(ChiffreurNumeroArticle, BlocClairConnu) {
    const std::vector<uint8_t> cle = Hex("000102030405060708090a0b0c0d0e0f");
    const std::vector<uint8_t> iv = Hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    TRef<IChiffreurNumeroArticle> c =
        Creer<TChiffreurNumeroArticle_>(Creer<TFournisseurCleExplicite>(cle, iv));
    TClasseEleves eleves;
    const std::string texte = c->Chiffrer(7, eleves);
    std::vector<uint8_t> chiffre;
    ASSERT_TRUE(TryDecoderBase64Url(texte, chiffre));
    std::vector<uint8_t> clair;
    ASSERT_TRUE(CreerChiffreurAES(cle, iv)->TryDechiffrer(chiffre, clair));
    ASSERT_EQ(clair.size(), 24u);
    EXPECT_EQ(std::vector<uint8_t>(clair.begin(), clair.begin() + 4), (std::vector<uint8_t>{7, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(clair.begin() + 4, clair.end()), HacherChaineSHA1("TClasseEleves7"));
    EXPECT_EQ(texte, "SoNuHuQaZoYhqiD_cAXB8juHnpMM1qD2O55xI0bUaqY");
}

TEST(ChiffreurNumeroArticle, TableParIdentifiant) {
    TRef<IChiffreurNumeroArticle> c = Creer<TChiffreurNumeroArticle_>();
    TTableIdentifiee table;
    table.Idents = {{3, 1003}, {4, 1004}};
    const std::string texte = c->ChiffrerTable(3, table);
    // The text holds the identifier, bound to the table's class.
    EXPECT_EQ(c->Dechiffrer(texte, table), 1003u);
    EXPECT_EQ(c->DechiffrerTable(texte, table), 3u);
    // The article now carrying that identifier is the one given back.
    table.Idents = {{9, 1003}};
    EXPECT_EQ(c->DechiffrerTable(texte, table), 9u);
    table.Idents.clear();
    EXPECT_EQ(c->DechiffrerTable(texte, table), 0u);
    // An article without identifier gives the text of 0.
    EXPECT_EQ(c->ChiffrerTable(42, table), c->Chiffrer(0, table));
    // A table without identifiers is an object like any other.
    TClasseSalles salles;
    EXPECT_EQ(c->DechiffrerTable(c->ChiffrerTable(5, salles), salles), 5u);
}
