#include "CommunProduits/security/ChaineChiffree.h"
#include "CommunProduits/security/tests/RefusChiffrementEssai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace qv;

namespace {

std::vector<uint8_t> Suite(uint8_t ADebut, size_t ANombre) {
    std::vector<uint8_t> r(ANombre);
    for (size_t i = 0; i < ANombre; ++i)
        r[i] = static_cast<uint8_t>(ADebut + i * 7);
    return r;
}

// Two distinct ciphers, and a third one for the reading direction of cipher 0.
class TFournisseurEssai : public TImplemente<TObjetInterfacable, IFournisseurChiffreurs> {
public:
    TRef<IChiffreur> Normal = CreerChiffreurAES(Suite(1, 16), Suite(2, 16));
    TRef<IChiffreur> Sensible = CreerChiffreurAES(Suite(3, 32), Suite(4, 16));
    TRef<IChiffreur> NormalLecture = CreerChiffreurAES(Suite(5, 16), Suite(6, 16));

    TRef<IChiffreur> GetChiffreurNormal(bool ALecture) override { return ALecture ? NormalLecture : Normal; }
    TRef<IChiffreur> GetChiffreurSensible(bool) override { return Sensible; }
};

// Decrypts with one cipher and gives the text after the 4-byte prefix.
std::string TexteDechiffre(IChiffreur& AChiffreur, const TTableauPartage<uint8_t>& AValeur) {
    const std::vector<uint8_t> clair = AChiffreur.Dechiffrer(AValeur.Vue());
    EXPECT_GE(clair.size(), 4u);
    return std::string(clair.begin() + 4, clair.end());
}

} // namespace

// Each kind goes through its own cipher, trimmed, with a random prefix.
TEST(ChaineChiffree, AllerRetourParLeBonChiffreur) {
    TRef<TFournisseurEssai> f = Creer<TFournisseurEssai>();
    const std::string texte = "Élève Noël – 2ᵉ";

    const TypeChaineChiffree normale = TypeChaineChiffree::Create(" \t" + texte + "  \r\n", *f);
    EXPECT_EQ(TexteDechiffre(*f->Normal, normale.FValeurChiffree), texte);
    EXPECT_FALSE(f->Sensible->VerifierChiffrement({}, normale.FValeurChiffree.Vue()));
    EXPECT_EQ(normale.EnClair(*f), texte);

    const TypeChaineChiffreeSensible sensible = TypeChaineChiffreeSensible::Create(texte, *f);
    EXPECT_EQ(TexteDechiffre(*f->Sensible, sensible.FValeurChiffree), texte);
    EXPECT_EQ(sensible.EnClair(*f), texte);

    // The direction reaches the provider.
    const TypeChaineChiffree lue = TypeChaineChiffree::Create(texte, *f, true);
    EXPECT_EQ(TexteDechiffre(*f->NormalLecture, lue.FValeurChiffree), texte);
    EXPECT_EQ(lue.EnClair(*f, true), texte);
    // The other direction's cipher never reads it. Each value has a prefix of its own.
    EXPECT_GE(essai::NombreRefus([&](int) {
                  const TypeChaineChiffree v = TypeChaineChiffree::Create(texte, *f, true);
                  const auto r = essai::ResultatOuRefus([&] { return v.EnClair(*f); });
                  EXPECT_NE(r, texte);
                  return !r;
              }),
              essai::CEssaisRefus / 2);
}

TEST(ChaineChiffree, DeuxChiffrementsDUnTexteDifferent) {
    TRef<TFournisseurEssai> f = Creer<TFournisseurEssai>();
    const TypeChaineChiffree a = TypeChaineChiffree::Create("Dupont", *f);
    const TypeChaineChiffree b = TypeChaineChiffree::Create("Dupont", *f);
    ASSERT_EQ(a.FValeurChiffree.Longueur(), b.FValeurChiffree.Longueur());
    EXPECT_FALSE(std::equal(a.FValeurChiffree.begin(), a.FValeurChiffree.end(), b.FValeurChiffree.begin()));
    EXPECT_EQ(a.EnClair(*f), b.EnClair(*f));
    const std::vector<uint8_t> clairA = f->Normal->Dechiffrer(a.FValeurChiffree.Vue());
    const std::vector<uint8_t> clairB = f->Normal->Dechiffrer(b.FValeurChiffree.Vue());
    EXPECT_NE(std::vector<uint8_t>(clairA.begin(), clairA.begin() + 4),
              std::vector<uint8_t>(clairB.begin(), clairB.begin() + 4));
}

// Blank texts need no cipher at all: the provider here has none.
TEST(ChaineChiffree, TexteVideOuBlancDonneLeTableauVide) {
    TRef<TFournisseurChiffreurNormale> sansChiffreur = Creer<TFournisseurChiffreurNormale>(nullptr);
    for (const char* texte : {"", " ", " \t\r\n ", "\x01\x1f"}) {
        SCOPED_TRACE(texte);
        const TypeChaineChiffree n = TypeChaineChiffree::Create(texte, *sansChiffreur);
        EXPECT_TRUE(n.EstVide());
        EXPECT_FALSE(n.FValeurChiffree.EstAssigne());
        EXPECT_EQ(n.EnClair(*sansChiffreur), "");
        EXPECT_TRUE(TypeChaineChiffreeSensible::Create(texte, *sansChiffreur).EstVide());
    }
}

TEST(ChaineChiffree, SansChiffreurErreur) {
    TRef<IChiffreur> c = CreerChiffreurAES(Suite(9, 16), Suite(8, 16));
    TRef<TFournisseurChiffreurNormale> f = Creer<TFournisseurChiffreurNormale>(c);
    // Cipher 0 in both directions, no cipher 1.
    EXPECT_EQ(f->GetChiffreurNormal(true), c);
    EXPECT_EQ(f->GetChiffreurNormal(false), c);
    EXPECT_EQ(f->GetChiffreurSensible(false), nullptr);
    EXPECT_EQ(TypeChaineChiffree::Create("abc", *f).EnClair(*f), "abc");
    try {
        TypeChaineChiffreeSensible::Create("abc", *f);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Chiffreur non assigné");
    }
    const TypeChaineChiffreeSensible valeur =
        TypeChaineChiffreeSensible::CreateValChiffree(c->Chiffrer(Suite(0, 9)));
    EXPECT_THROW(valeur.EnClair(*f), Exception);
}

// Decrypted bytes no longer than the prefix, or not UTF-8, give a text without failing.
TEST(ChaineChiffree, ContenuDechiffreInhabituel) {
    TRef<TFournisseurEssai> f = Creer<TFournisseurEssai>();
    EXPECT_EQ(TypeChaineChiffree::CreateValChiffree(f->Normal->Chiffrer(Suite(0, 3))).EnClair(*f), "");
    EXPECT_EQ(TypeChaineChiffree::CreateValChiffree(f->Normal->Chiffrer(std::vector<uint8_t>(4))).EnClair(*f),
              "");
    const std::vector<uint8_t> invalide = {1, 2, 3, 4, 'a', 0xFF, 'b'};
    EXPECT_EQ(TypeChaineChiffree::CreateValChiffree(f->Normal->Chiffrer(invalide)).EnClair(*f), "a\uFFFDb");
}

TEST(ChaineChiffree, CreateValChiffreePartageOuCopie) {
    const std::vector<uint8_t> octets = Suite(0, 32);
    TTableauPartage<uint8_t> tableau{std::span<const uint8_t>(octets)};
    const TypeChaineChiffree partagee = TypeChaineChiffree::CreateValChiffree(tableau);
    EXPECT_EQ(partagee.FValeurChiffree.Donnees(), tableau.Donnees());
    const TypeChaineChiffreeSensible copiee = TypeChaineChiffreeSensible::CreateValChiffree(octets);
    EXPECT_NE(copiee.FValeurChiffree.Donnees(), octets.data());
    EXPECT_TRUE(std::equal(octets.begin(), octets.end(), copiee.FValeurChiffree.begin()));
}

// A record rewritten with its unchanged value keeps its own array; any other value is taken, shared
// on a copy, moved on a move. Empty values count as values.
template <class T> void AffectationGardeLaValeurEgale() {
    struct TCas {
        std::vector<uint8_t> Avant, Apres;
        bool Garde;
    };
    const std::vector<TCas> cas = {
        {Suite(0, 32), Suite(0, 32), true},  // same bytes, another array
        {Suite(0, 32), Suite(1, 32), false}, // same length, other bytes
        {Suite(0, 32), Suite(0, 31), false}, // a prefix
        {Suite(0, 31), Suite(0, 32), false}, {{}, Suite(0, 32), false},
        {Suite(0, 32), {}, false},           {{}, {}, true},
    };
    for (const TCas& c : cas)
        for (const bool deplacer : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.Avant.size() << " -> " << c.Apres.size() << (deplacer ? " move" : " copy"));
            T cible = T::CreateValChiffree(c.Avant);
            T source = T::CreateValChiffree(c.Apres);
            const uint8_t* ancien = cible.FValeurChiffree.Donnees();
            const uint8_t* nouveau = source.FValeurChiffree.Donnees();
            if (deplacer)
                cible = std::move(source);
            else
                cible = source;
            EXPECT_EQ(cible.FValeurChiffree.Donnees(), c.Garde ? ancien : nouveau);
            EXPECT_TRUE(std::ranges::equal(cible.FValeurChiffree.Vue(), c.Apres));
            if (!deplacer && !c.Garde && !c.Apres.empty()) {
                EXPECT_EQ(cible.FValeurChiffree.NombreReferences(), 2); // shared with the source
            }
            if (c.Garde && !c.Avant.empty()) {
                EXPECT_EQ(cible.FValeurChiffree.NombreReferences(), 1);
            }
        }
    T seule = T::CreateValChiffree(Suite(0, 16));
    const T& meme = seule;
    seule = meme;
    EXPECT_TRUE(std::ranges::equal(seule.FValeurChiffree.Vue(), Suite(0, 16)));
    EXPECT_EQ(seule.FValeurChiffree.NombreReferences(), 1);
}

TEST(ChaineChiffree, AffectationGardeLaValeurEgale) {
    AffectationGardeLaValeurEgale<TypeChaineChiffree>();
    AffectationGardeLaValeurEgale<TypeChaineChiffreeSensible>();
}

namespace {

class TComparateurEssai : public TComparateurChaineChiffree_ {
public:
    TRef<IChiffreur> Chiffreur;
    int Appels = 0;

protected:
    TRef<IChiffreur> GetChiffreur() override {
        ++Appels;
        return Chiffreur;
    }
};

} // namespace

TEST(ChaineChiffree, ComparateurSansCasse) {
    TRef<TFournisseurEssai> f = Creer<TFournisseurEssai>();
    TRef<TComparateurEssai> comparateur = Creer<TComparateurEssai>();
    comparateur->Chiffreur = f->Normal;
    auto c = [&](const char* A, const char* B) {
        const TypeChaineChiffree a = TypeChaineChiffree::Create(A, *f), b = TypeChaineChiffree::Create(B, *f);
        return comparateur->Comparer(&a, &b);
    };
    EXPECT_EQ(c("Dupont", "DUPONT"), 0);
    // Case ignored: a byte order would put "Beta" first.
    EXPECT_LT(c("alpha", "Beta"), 0);
    EXPECT_GT(c("Beta", "alpha"), 0);
    EXPECT_LT(c("", "a"), 0);
    EXPECT_NE(c("été", "ete"), 0);

    // The same bytes are equal without asking for a cipher (this one has none).
    comparateur->Chiffreur = nullptr;
    comparateur->Appels = 0;
    const TypeChaineChiffree a = TypeChaineChiffree::Create("x", *f);
    const TypeChaineChiffree copie = TypeChaineChiffree::CreateValChiffree(a.FValeurChiffree.Vue());
    EXPECT_EQ(comparateur->Comparer(&a, &copie), 0);
    EXPECT_EQ(comparateur->Appels, 0);
    const TypeChaineChiffree b = TypeChaineChiffree::Create("x", *f);
    EXPECT_THROW(comparateur->Comparer(&a, &b), Exception);
}

TEST(ChaineChiffree, ComparaisonsSurLesTextesEnClair) {
    TRef<TFournisseurEssai> f = Creer<TFournisseurEssai>();
    IChiffreur* c = f->Normal.Get();
    auto n = [&](const char* t) { return TypeChaineChiffree::Create(t, *f); };
    const TypeChaineChiffree abc1 = n("abc"), abc2 = n("abc");
    EXPECT_TRUE(TypeChaineChiffree::Egal(abc1, abc2, c));
    EXPECT_LT(TypeChaineChiffree::Comparer(n("abc"), n("abd"), c), 0);
    EXPECT_GT(TypeChaineChiffree::Comparer(n("abd"), n("abc"), c), 0);
    EXPECT_FALSE(TypeChaineChiffree::Egal(n("Abc"), abc1, c));
    EXPECT_TRUE(TypeChaineChiffree::EgalSansCasse(n("ÉCOLE"), n("école"), c));
    EXPECT_EQ(TypeChaineChiffree::ComparerSansCasse(n("ÉCOLE"), n("école"), c), 0);
    EXPECT_TRUE(TypeChaineChiffree::EgalAvecFournisseur(abc1, abc2, *f));
    EXPECT_TRUE(TypeChaineChiffree::EgalSansCasseAvecFournisseur(n("ABC"), abc2, *f));
    EXPECT_TRUE(TypeChaineChiffree::EgalTexte(n("Alpha"), " alpha ", *f));
    EXPECT_FALSE(TypeChaineChiffree::EgalTexte(n("Alpha"), "alphas", *f));
    EXPECT_TRUE(TypeChaineChiffree::EgalTexte(TypeChaineChiffree{}, "  ", *f));
    // The same stored value needs no cipher at all.
    EXPECT_EQ(TypeChaineChiffree::Comparer(abc1, abc1, nullptr), 0);
    // A value of another cipher does not decrypt (judged over several values: a wrong key passes
    // the padding check once in about 256).
    EXPECT_GE(essai::NombreRefus([&](int i) {
                  const TypeChaineChiffree autre = TypeChaineChiffree::Create("abc" + std::to_string(i), *f, true);
                  try {
                      TypeChaineChiffree::Egal(abc1, autre, c);
                      return false;
                  } catch (const EExceptionChiffrement&) {
                      return true;
                  }
              }),
              essai::CEssaisRefus / 2);

    auto s = [&](const char* t) { return TypeChaineChiffreeSensible::Create(t, *f); };
    int32_t comparaison = 99;
    EXPECT_FALSE(TypeChaineChiffreeSensible::DifferentSansCasseSensible(s("Noël"), s("NOËL"), *f, comparaison));
    EXPECT_EQ(comparaison, 0);
    EXPECT_TRUE(TypeChaineChiffreeSensible::DifferentSansCasseSensible(s("b"), s("A"), *f, comparaison));
    EXPECT_GT(comparaison, 0);
    EXPECT_TRUE(TypeChaineChiffreeSensible::EgalSansCasseSensible(s("x"), s("X"), *f));
    EXPECT_LT(TypeChaineChiffreeSensible::ComparerSansCasseSensible(s("a"), s("B"), *f), 0);
}

TEST(ChaineChiffree, ModifierChiffrement) {
    TRef<TFournisseurEssai> f = Creer<TFournisseurEssai>();
    const TypeChaineChiffree a = TypeChaineChiffree::Create("Rue des Lilas", *f);
    const TypeChaineChiffree b = a.ModifierChiffrement(f->Normal.Get(), f->NormalLecture.Get());
    EXPECT_EQ(TexteDechiffre(*f->NormalLecture, b.FValeurChiffree), "Rue des Lilas");
    EXPECT_TRUE(TypeChaineChiffree{}.ModifierChiffrement(nullptr, nullptr).EstVide());
    const TypeChaineChiffreeSensible s = TypeChaineChiffreeSensible::Create("secret", *f);
    EXPECT_EQ(TexteDechiffre(*f->Normal, s.ModifierChiffrement(f->Sensible.Get(), f->Normal.Get()).FValeurChiffree),
              "secret");
    // The old cipher no longer reads the re-enciphered value, and re-enciphering with the wrong
    // old cipher is refused; a wrong key passes the padding check once in about 256, so both are
    // judged over several values.
    EXPECT_GE(essai::NombreRefus([&](int i) {
                  const TypeChaineChiffree v = TypeChaineChiffree::Create("Rue " + std::to_string(i), *f)
                                                   .ModifierChiffrement(f->Normal.Get(), f->NormalLecture.Get());
                  std::vector<uint8_t> clair;
                  const bool lu = f->Normal->TryDechiffrer(v.FValeurChiffree.Vue(), clair);
                  EXPECT_NE(std::string(clair.begin(), clair.end()), "Rue " + std::to_string(i));
                  return !lu;
              }),
              essai::CEssaisRefus / 2);
    EXPECT_GE(essai::NombreRefus([&](int i) {
                  const TypeChaineChiffree v = TypeChaineChiffree::Create("Rue " + std::to_string(i), *f);
                  try {
                      v.ModifierChiffrement(f->Sensible.Get(), f->Normal.Get());
                      return false;
                  } catch (const EExceptionChiffrement&) {
                      return true;
                  }
              }),
              essai::CEssaisRefus / 2);
}

TEST(ChaineChiffree, TelephoneChiffreParLeChiffreurSensible) {
    TRef<TFournisseurEssai> f = Creer<TFournisseurEssai>();
    TypeTelephoneChiffre t;
    t.SetNumero("06 12.34 56.78", *f);
    t.SetIndicatif("+33", *f);
    EXPECT_EQ(t.GetNumero(*f), "0612345678");
    EXPECT_EQ(t.GetIndicatif(*f), "33");
    EXPECT_EQ(TexteDechiffre(*f->Sensible, t.FNumero.FValeurChiffree), "0612345678");
    EXPECT_EQ(t.EnTypeTelephone(*f), TypeTelephone("33", "0612345678"));
    EXPECT_EQ(t.NumeroFormate(*f), TypeTelephone("33", "0612345678").NumeroFormate());
    EXPECT_EQ(t.IndicatifFormate(*f), TypeTelephone("33", "0612345678").IndicatifFormate());
    const TypeTelephoneChiffre u = TypeTelephoneChiffre::CreateDepuisTypeTelephone(TypeTelephone("41", "79 123 45 67"), *f);
    EXPECT_EQ(TexteDechiffre(*f->Sensible, u.FIndicatif.FValeurChiffree), "41");
    EXPECT_EQ(u.GetNumero(*f), "791234567");
}
