#include "CommunProduits/base/Associations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;

namespace {

class TObjetCompte : public TObjetInterfacable {
public:
    static inline int Detruits = 0;
    explicit TObjetCompte(int32_t AValeur) : TObjetInterfacable(false), Valeur(AValeur) {}
    int32_t Valeur;

protected:
    ~TObjetCompte() override { ++Detruits; }
};

TObjetCompte* Objet(int32_t AValeur) {
    return CreerObjet<TObjetCompte>(AValeur);
}

template <class A, class K> std::vector<K> ClesDe(A& AAssociation) {
    std::vector<K> r;
    K k{};
    for (bool b = AAssociation.PremiereCle(k); b; b = AAssociation.CleSuivante(k))
        r.push_back(k);
    return r;
}
template <class A, class V> std::vector<V> ValeursDe(A& AAssociation) {
    std::vector<V> r;
    V v{};
    for (bool b = AAssociation.PremiereValeur(v); b; b = AAssociation.ValeurSuivante(v))
        r.push_back(v);
    return r;
}

} // namespace

TEST(Associations, ValeurNulleEtCleAbsente) {
    auto objets = Creer<TAssociationCardinalObjet>(false, false);
    auto cardinaux = Creer<TAssociationStringCardinal>(0xFFFFFFFFu, false);
    auto domaines = Creer<TAssociationCardinalDomaine>();
    objets->SetValue(1, nullptr);
    cardinaux->SetValue("x", 0xFFFFFFFFu);
    domaines->SetValue(1, TypeDomaine());
    EXPECT_EQ(objets->Count(), 0);
    EXPECT_EQ(cardinaux->Count(), 0);
    EXPECT_EQ(domaines->Count(), 0);
    EXPECT_EQ(objets->GetValue(1), nullptr);
    EXPECT_EQ(cardinaux->GetValue("x"), 0xFFFFFFFFu);
    EXPECT_TRUE(domaines->GetValue(1).EstVide());
    // 0 is an ordinary value when another one stands for "none".
    cardinaux->SetValue("zéro", 0);
    EXPECT_EQ(cardinaux->GetValue("zéro"), 0u);
    EXPECT_EQ(cardinaux->Count(), 1);
    uint32_t k;
    EXPECT_FALSE(domaines->PremiereCle(k));
}

TEST(Associations, SetValueRemplaceEtLaValeurNulleRetire) {
    auto a = Creer<TAssociationStringCardinal>(0, true);
    a->SetValue("b", 2);
    a->SetValue("a", 7);
    a->SetValue("c", 2);
    a->SetValue("a", 1);
    EXPECT_EQ(a->Count(), 3);
    EXPECT_EQ(a->GetValue("a"), 1u);
    EXPECT_EQ((ValeursDe<TAssociationStringCardinal, uint32_t>(*a)), (std::vector<uint32_t>{1, 2}));
    a->SetValue("b", 0);
    EXPECT_EQ(a->Count(), 2);
    EXPECT_EQ(a->GetValue("b"), 0u);
    EXPECT_EQ((ClesDe<TAssociationStringCardinal, std::string>(*a)), (std::vector<std::string>{"a", "c"}));
    // The freed slot is the next one used.
    const int32_t slots = a->NbAssocs();
    a->SetValue("d", 4);
    EXPECT_EQ(a->NbAssocs(), slots);
    EXPECT_EQ(a->GetValue("d"), 4u);
    EXPECT_EQ((ValeursDe<TAssociationStringCardinal, uint32_t>(*a)), (std::vector<uint32_t>{1, 2, 4}));
}

// An owning association with the value order frees an object once no key holds it.
TEST(Associations, ProprietaireAvecOrdreDesValeurs) {
    TObjetCompte::Detruits = 0;
    auto a = Creer<TAssociationCardinalObjet>(true, true);
    TObjetCompte* partage = Objet(1);
    TObjetCompte* seul = Objet(2);
    a->SetValue(10, partage);
    a->SetValue(20, partage);
    a->SetValue(30, seul);
    a->SetValue(10, nullptr);
    EXPECT_EQ(TObjetCompte::Detruits, 0);
    EXPECT_EQ(a->GetValue(20), partage);
    a->SetValue(20, nullptr);
    EXPECT_EQ(TObjetCompte::Detruits, 1);
    EXPECT_EQ(a->Count(), 1);
    // The objects left go with the association, each once.
    a->SetValue(40, Objet(3));
    a->SetValue(50, seul);
    a.Vider();
    EXPECT_EQ(TObjetCompte::Detruits, 3);
}

TEST(Associations, ProprietaireSansOrdreDesValeurs) {
    TObjetCompte::Detruits = 0;
    auto a = Creer<TAssociationStringObject>(true, false);
    TObjetCompte* premier = Objet(1);
    a->SetValue("un", premier);
    a->SetValue("deux", Objet(2));
    a->SetValue("trois", Objet(3));
    // A replaced value is not released: its holder keeps it.
    TObjetCompte* remplacant = Objet(4);
    a->SetValue("un", remplacant);
    EXPECT_EQ(TObjetCompte::Detruits, 0);
    EXPECT_EQ(a->GetValue("un"), remplacant);
    a->SetValue("deux", nullptr);
    EXPECT_EQ(TObjetCompte::Detruits, 1);
    a->Vider();
    EXPECT_EQ(TObjetCompte::Detruits, 3);
    EXPECT_EQ(a->Count(), 0);
    premier->Liberer();
    EXPECT_EQ(TObjetCompte::Detruits, 4);

    // Without ownership nothing is released.
    auto b = Creer<TAssociationStringObject>(false, true);
    TObjetCompte* o = Objet(5);
    b->SetValue("x", o);
    b->SetValue("x", nullptr);
    b->SetValue("y", o);
    b.Vider();
    EXPECT_EQ(TObjetCompte::Detruits, 4);
    o->Liberer();
}

TEST(Associations, Parcours) {
    auto a = Creer<TAssociationCardinalObjet>(false, true);
    TObjetCompte* o1 = Objet(1);
    TObjetCompte* o2 = Objet(2);
    a->SetValue(0xFFFFFFFF, o1);
    a->SetValue(5, o2);
    a->SetValue(7, o1);
    EXPECT_EQ((ClesDe<TAssociationCardinalObjet, uint32_t>(*a)), (std::vector<uint32_t>{5, 7, 0xFFFFFFFF}));
    const auto valeurs = ValeursDe<TAssociationCardinalObjet, TObjetInterfacable*>(*a);
    ASSERT_EQ(valeurs.size(), 2u); // distinct values
    EXPECT_NE(valeurs[0], valeurs[1]);

    std::vector<std::pair<uint32_t, TObjetInterfacable*>> assocs;
    uint32_t k;
    TObjetInterfacable* v;
    for (bool b = a->PremiereAssoc(k, v); b; b = a->AssocSuivante(k, v))
        assocs.emplace_back(k, v);
    EXPECT_EQ(assocs,
              (std::vector<std::pair<uint32_t, TObjetInterfacable*>>{{5, o2}, {7, o1}, {0xFFFFFFFF, o1}}));
    // Past the end the cursor is reset: the next step answers False too.
    EXPECT_FALSE(a->CleSuivante(k));
    EXPECT_FALSE(a->AssocSuivante(k, v));

    // Without the value order the value walk has nothing to walk.
    auto sans = Creer<TAssociationCardinalObjet>(false, false);
    sans->SetValue(1, o1);
    EXPECT_FALSE(sans->PremiereValeur(v));
    o1->Liberer();
    o2->Liberer();
}

// Several values per key: the key index is in (key, value) order, a pair is held once.
TEST(Associations, ClesMultiples) {
    auto a = Creer<TAssociationStringCardinal_BASE>(0u, false, false, true);
    a->SetValue("k", 30);
    a->SetValue("k", 10);
    a->SetValue("j", 20);
    a->SetValue("k", 30);
    a->SetValue("l", 10);
    EXPECT_EQ(a->NbAssocsIndexees(), 4);
    EXPECT_EQ(a->Count(), 3);
    EXPECT_EQ(a->GetValue("k"), 10u);
    EXPECT_EQ((ClesDe<TAssociationStringCardinal_BASE, std::string>(*a)),
              (std::vector<std::string>{"j", "k", "l"}));
    EXPECT_EQ((ValeursDe<TAssociationStringCardinal_BASE, uint32_t>(*a)),
              (std::vector<uint32_t>{10, 20, 30}));
    EXPECT_EQ(a->SupprimerCle("k"), 2);
    EXPECT_EQ(a->SupprimerCle("k"), 0);
    EXPECT_EQ(a->Count(), 2);
    EXPECT_EQ((ValeursDe<TAssociationStringCardinal_BASE, uint32_t>(*a)), (std::vector<uint32_t>{10, 20}));
}

TEST(Associations, Domaines) {
    auto a = Creer<TAssociationCardinalDomaine>();
    a->AjouterDomaine(3, TypeNumerosCycles{1, 2});
    a->AjouterDomaine(1, TypeNumerosCycles{5});
    a->AjouterDomaine(3, TypeNumerosCycles{9});
    a->AjouterDomaine(2, TypeNumerosCycles{2, 5});
    EXPECT_EQ(a->GetValue(3), TypeDomaine(TypeNumerosCycles{1, 2, 9}));

    // Only the associations left empty go.
    EXPECT_EQ(a->EnleverDomaine(TypeNumerosCycles{5}), 1);
    const auto t = a->EnTableau();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].Numero, 2u);
    EXPECT_EQ(t[0].Domaine, TypeDomaine(TypeNumerosCycles{2}));
    EXPECT_EQ(t[1].Numero, 3u);
    EXPECT_EQ(t[1].Domaine, TypeDomaine(TypeNumerosCycles{1, 2, 9}));

    // Queued removals: an exact pair, a pair that does not match, a whole key.
    a->AjouterDomaine(4, TypeNumerosCycles{4});
    a->DiffererSuppression(3, TypeNumerosCycles{1, 2, 9});
    a->DiffererSuppression(2, TypeNumerosCycles{7});
    a->DiffererSuppression(4, TypeDomaine());
    EXPECT_EQ(a->Count(), 3);
    EXPECT_EQ(a->AppliquerSuppressions(), 2);
    EXPECT_EQ(a->NbDifferes(), 0);
    EXPECT_EQ((ClesDe<TAssociationCardinalDomaine, uint32_t>(*a)), (std::vector<uint32_t>{2}));

    // The whole year takes every association.
    for (uint32_t k = 10; k < 40; ++k)
        a->AjouterDomaine(k, TypeNumerosCycles{static_cast<int32_t>(k % 60 + 1)});
    EXPECT_EQ(a->EnleverDomaine(TypeNumerosCycles::Intervalle(1, 62)), 31);
    EXPECT_EQ(a->Count(), 0);
    EXPECT_TRUE(a->EnTableau().empty());
}

// Chronological value order: the set holding the earliest differing cycle first.
TEST(Associations, OrdreChronologiqueDesDomaines) {
    auto a = Creer<TAssociationCardinalDomaine_BASE>(TypeDomaine(), true, false, true);
    a->SetValue(1, TypeNumerosCycles{3});
    a->SetValue(2, TypeNumerosCycles{1, 40});
    a->SetValue(3, TypeNumerosCycles{1, 2});
    a->SetValue(4, TypeNumerosCycles{3});
    const auto v = ValeursDe<TAssociationCardinalDomaine_BASE, TypeDomaine>(*a);
    EXPECT_EQ(v, (std::vector<TypeDomaine>{TypeNumerosCycles{1, 2}, TypeNumerosCycles{1, 40},
                                           TypeNumerosCycles{3}}));
}
