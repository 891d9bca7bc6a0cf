#include "CommunProduits/data/EmpreinteBase.h"

#include "BaseXiEssai.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;
using namespace essai_base;

namespace {

std::string Hexa(const std::vector<uint8_t>& AOctets) {
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string r;
    for (uint8_t o : AOctets) {
        r += chiffres[o >> 4];
        r += chiffres[o & 15];
    }
    return r;
}

// Adds a class with a given Ident, as a stored table does when it loads the base.
uint32_t AjouterClasse(TXiClientServeur_& AXi, uint32_t AIdent, const std::string& ANom = "c") {
    TClasseEleves c{AIdent, ANom};
    return AXi.AjouterArticle(&c);
}

TEST(EmpreinteBase, EmptyTablesGiveTheDigestOfTheMarkers) {
    std::unique_ptr<TBaseEssai> base = CreerBaseXi<TBaseEssai>(1);
    EXPECT_EQ(DonneesEmpreinteBaseXi(*base), (std::vector<uint8_t>{'S', 'T', 'B', 'X', 'S', 'T', 'B', 'X'}));
    // SHA-256("STBXSTBX").
    EXPECT_EQ(Hexa(CalculerEmpreinteBaseXiMinimale(*base)),
              "5f20223a77d440c0eda5475ce5f5a74e456e1be37ad6e965b2384612f602eeed");
}

TEST(EmpreinteBase, SameIdentsSameFingerprintWhateverTheNumbers) {
    std::unique_ptr<TBaseEssai> a = CreerBaseXi<TBaseEssai>(1);
    std::unique_ptr<TBaseEssai> b = CreerBaseXi<TBaseEssai>(1);
    AjouterClasse(*a->Classes, 10);
    AjouterClasse(*a->Classes, 20);
    // Other order, other numbers, other names.
    const uint32_t n20 = AjouterClasse(*b->Classes, 20, "x");
    const uint32_t n10 = AjouterClasse(*b->Classes, 10, "y");
    ASSERT_EQ(n20, 1u);
    ASSERT_EQ(n10, 2u);
    const std::vector<uint8_t> empreinte = CalculerEmpreinteBaseXiMinimale(*a);
    EXPECT_EQ(empreinte.size(), 32u);
    EXPECT_EQ(empreinte, CalculerEmpreinteBaseXiMinimale(*b));
    // SHA-256(LE32(10) LE32(20) "STBX" "STBX").
    EXPECT_EQ(Hexa(empreinte), "61f865bc6a48916783bc7ddd239e6d3a54131574fbc17263d13536693469c053");

    // Different content, different fingerprints: another Ident, or the same Idents in another table.
    struct TCas {
        const char* Nom;
        void (*Changer)(TBaseEssai&);
    };
    const TCas cas[] = {
        {"autre ident", [](TBaseEssai& B) { AjouterClasse(*B.Classes, 30); }},
        {"ident supprimé",
         [](TBaseEssai& B) { B.Classes->SupprimerArticle(B.Classes->ChercherNumeroParIdent(20)); }},
        {"autre table",
         [](TBaseEssai& B) {
             B.Classes->Vider();
             TEleve e{10, "e", 0};
             B.Eleves->AjouterArticle(&e);
             TEleve f{20, "f", 0};
             B.Eleves->AjouterArticle(&f);
         }},
    };
    for (const TCas& c : cas) {
        std::unique_ptr<TBaseEssai> d = CreerBaseXi<TBaseEssai>(1);
        AjouterClasse(*d->Classes, 10);
        AjouterClasse(*d->Classes, 20);
        c.Changer(*d);
        EXPECT_NE(CalculerEmpreinteBaseXiMinimale(*d), empreinte) << c.Nom;
    }
}

TEST(EmpreinteBase, LocalIdentsAreLeftOutButListed) {
    std::unique_ptr<TBaseEssai> base = CreerBaseXi<TBaseEssai>(1);
    AjouterClasse(*base->Classes, 10);
    const std::vector<uint8_t> avant = DonneesEmpreinteBaseXi(*base);
    AjouterClasse(*base->Classes, CPremierIdentLocal);
    AjouterClasse(*base->Classes, CDernierIdentLocal);
    EXPECT_EQ(DonneesEmpreinteBaseXi(*base), avant);
    // The last non-local Ident counts.
    AjouterClasse(*base->Classes, CPremierIdentLocal - 1);
    EXPECT_EQ(DonneesEmpreinteBaseXi(*base).size(), avant.size() + 4);

    EXPECT_EQ(CalculerEmpreinteBaseXiDetaillee(*base),
              "TXiClasses\r\n10\r\n4294767295\r\n4294767296\r\n4294967295\r\nFin de TXiClassesTXiClasses\r\n"
              "TXiEleves\r\n");
}

TEST(EmpreinteBase, ListingFramesAnIdentZero) {
    std::unique_ptr<TBaseEssai> base = CreerBaseXi<TBaseEssai>(1);
    TEleve e{0, "sans ident", 0};
    const uint32_t n = base->Eleves->AjouterArticle(&e);
    const std::string texte = CalculerEmpreinteBaseXiDetaillee(*base);
    const std::string etoiles = "************************\r\n";
    const std::string attendu = "TXiClasses\r\nTXiEleves\r\n0\r\n" + etoiles +
                                base->Eleves->DebugNumeroEnIdent(n) + "\r\n" + etoiles +
                                "Fin de TXiElevesTXiEleves\r\n";
    EXPECT_EQ(texte, attendu);
    EXPECT_NE(texte.find("numero=1"), std::string::npos);
}

} // namespace
