#include "CommunProduits/data/CollectionsTransactionnelles.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace qv;

namespace {

class TCollectionCardinaux : public TCollection_Transactionnelle_Cardinal {
public:
    bool Remove(uint32_t AValeur) override {
        for (int32_t i = 0; i < Count(); ++i)
            if (Items(i) == AValeur) {
                Delete(i);
                return true;
            }
        return false;
    }
};

// The pointer instance, as the tables keep their article slots.
class TCollectionPointeurs : public TCollection_Transactionnelle<const int*> {
protected:
    void ApplyOp(TypeGenreRollback AGenre, void* APayload) override { AppliquerOpElement(AGenre, APayload); }
};

template <class C> auto Contenu(const C& ACollection) {
    using T = std::remove_cvref_t<decltype(ACollection.Items(0))>;
    return std::vector<T>(ACollection.begin(), ACollection.end());
}

} // namespace

TEST(CollectionTransactionnelle, PremiereInsertionEtCroissance) {
    TCollectionCardinaux c;
    c.Insert(5, 42); // no array yet: position 0 whatever was asked
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(c.Capacity(), 20);
    EXPECT_EQ(c.Items(0), 42u);
    for (uint32_t v = 1; v < 20; ++v)
        c.Add(v);
    EXPECT_EQ(c.Capacity(), 20);
    c.Add(20);
    EXPECT_EQ(c.Capacity(), 31); // half plus one
    // Enumeration from position -1.
    auto e = c.GetEnumerator();
    std::vector<uint32_t> vus;
    while (e.MoveNext())
        vus.push_back(e.Current());
    EXPECT_EQ(vus, Contenu(c));
}

TEST(CollectionTransactionnelle, PremiereInsertionJournaliseeSAnnule) {
    TCollectionCardinaux c;
    c.InitTrans();
    c.Insert(3, 7); // stored at 0: the undo must delete position 0
    c.Rollback();
    EXPECT_EQ(c.Count(), 0);
}

TEST(CollectionTransactionnelle, ChaqueChangementSAnnuleExactement) {
    struct TCas {
        const char* Nom;
        void (*Changer)(TCollectionCardinaux&);
    };
    const TCas cas[] = {
        {"Insert", [](TCollectionCardinaux& c) { c.Insert(2, 99); }},
        {"Delete", [](TCollectionCardinaux& c) { c.Delete(1); }},
        {"MoveAvant", [](TCollectionCardinaux& c) { c.Move(4, 0); }},
        {"MoveApres", [](TCollectionCardinaux& c) { c.Move(0, 4); }},
        {"Set", [](TCollectionCardinaux& c) { c.SetItems(3, 77); }},
        {"Exchange", [](TCollectionCardinaux& c) { EXPECT_EQ(c.Exchange(2, 5), 30u); }},
        {"AddClearAdd",
         [](TCollectionCardinaux& c) {
             c.Add(8);
             c.Clear();
             c.Add(9);
         }},
    };
    for (const TCas& k : cas) {
        SCOPED_TRACE(k.Nom);
        TCollectionCardinaux c;
        for (uint32_t v : {10u, 20u, 30u, 40u, 50u})
            c.Add(v);
        const auto avant = Contenu(c);
        c.InitTrans();
        k.Changer(c);
        EXPECT_NE(Contenu(c), avant);
        c.Rollback();
        EXPECT_EQ(Contenu(c), avant);
        EXPECT_FALSE(c.EnTransaction());
    }
}

TEST(CollectionTransactionnelle, SauvegardeInterieureRemonteAuNiveauEnglobant) {
    TCollectionCardinaux c;
    for (uint32_t v : {1u, 2u, 3u})
        c.Add(v);
    c.InitTrans();
    c.Add(4); // the outer level's own change
    c.InitTrans();
    c.Delete(0);
    c.Clear();
    c.Add(100);
    c.Commit();
    EXPECT_EQ(Contenu(c), std::vector<uint32_t>{100});
    EXPECT_EQ(c.NbTransactions(), 1);
    c.Rollback();
    EXPECT_EQ(Contenu(c), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_FALSE(c.EnTransaction());
    c.InitTrans(); // a new journal
    EXPECT_EQ(c.NbTransactions(), 1);
    c.Commit();
}

TEST(CollectionTransactionnelle, PointeursRestaures) {
    const int a = 1, b = 2, d = 3;
    TCollectionPointeurs c;
    c.Add(&a);
    c.Add(&b);
    c.InitTrans();
    c.Delete(0);
    c.Insert(1, &d);
    c.Move(0, 1);
    c.Rollback();
    EXPECT_EQ(Contenu(c), (std::vector<const int*>{&a, &b}));
}

// Random changes and nested levels against a model.
TEST(CollectionTransactionnelle, ModeleAleatoireImbrique) {
    std::mt19937 gen(7);
    TCollectionCardinaux c;
    std::vector<uint32_t> m;
    std::vector<std::vector<uint32_t>> niveaux;
    for (int32_t op = 0; op < 20000; ++op) {
        const uint32_t t = gen() % 100;
        const int32_t n = static_cast<int32_t>(m.size());
        if (t < 6 && niveaux.size() < 8) {
            c.InitTrans();
            niveaux.push_back(m);
        } else if (t < 10 && !niveaux.empty()) {
            c.Commit();
            niveaux.pop_back();
        } else if (t < 14 && !niveaux.empty()) {
            c.Rollback();
            m = niveaux.back();
            niveaux.pop_back();
            ASSERT_EQ(Contenu(c), m) << "op " << op;
        } else if (t < 16) {
            c.Clear();
            m.clear();
        } else if (t < 50 || n == 0) {
            const int32_t p = c.Count() == 0 ? 0 : static_cast<int32_t>(gen() % (n + 1));
            const uint32_t v = gen();
            c.Insert(p, v);
            m.insert(m.begin() + p, v);
        } else if (t < 70) {
            const int32_t p = static_cast<int32_t>(gen() % n);
            ASSERT_EQ(c.Delete(p), m[p]);
            m.erase(m.begin() + p);
        } else if (t < 85) {
            const int32_t a = static_cast<int32_t>(gen() % n), b = static_cast<int32_t>(gen() % n);
            c.Move(a, b);
            const uint32_t v = m[a];
            m.erase(m.begin() + a);
            m.insert(m.begin() + b, v);
        } else {
            const int32_t p = static_cast<int32_t>(gen() % n);
            const uint32_t v = gen();
            ASSERT_EQ(c.Exchange(p, v), m[p]);
            m[p] = v;
        }
        ASSERT_EQ(c.Count(), static_cast<int32_t>(m.size()));
    }
    while (!niveaux.empty()) {
        c.Rollback();
        m = niveaux.back();
        niveaux.pop_back();
    }
    EXPECT_EQ(Contenu(c), m);
    EXPECT_FALSE(c.EnTransaction());
}

TEST(EnsembleTransactionnel, OrdreNonSigneEtRefus) {
    TEnsemble_Transactionnel e;
    for (uint32_t v : {0x80000001u, 3u, 0xFFFFFFFFu, 0x7FFFFFFFu, 1u})
        EXPECT_TRUE(e.Add(v));
    EXPECT_EQ(e.ToArray(), (std::vector<uint32_t>{1u, 3u, 0x7FFFFFFFu, 0x80000001u, 0xFFFFFFFFu}));
    int32_t p = -1;
    EXPECT_FALSE(e.Find(2, p));
    EXPECT_EQ(p, 1);
    EXPECT_TRUE(e.Find(0xFFFFFFFFu, p));
    EXPECT_EQ(p, 4);
    e.InitTrans();
    EXPECT_FALSE(e.Add(3));    // present: nothing journaled
    EXPECT_FALSE(e.Remove(2)); // absent
    EXPECT_TRUE(e.Remove(0x7FFFFFFFu));
    e.Rollback();
    EXPECT_EQ(e.Count(), 5);
    TEnsemble_Transactionnel vide;
    EXPECT_FALSE(vide.Find(5, p));
    EXPECT_EQ(p, 0);
    EXPECT_FALSE(vide.Remove(5));
}

namespace {
struct TEtatCompteur {
    int32_t Valeur = 0;
    std::string Nom;
};
int32_t GSauvegardesLiberees = 0;
class TCompteur : public TObjetTransactionnelEtat<TCompteur, TEtatCompteur> {
public:
    void Ecrire(int32_t AValeur) {
        AvantModification();
        FEtat.Valeur = AValeur;
        FEtat.Nom = "v" + std::to_string(AValeur);
    }
    int32_t Valeur() const { return FEtat.Valeur; }
    const std::string& Nom() const { return FEtat.Nom; }
    void LibererSauvegarde() override { ++GSauvegardesLiberees; }
};
} // namespace

TEST(ObjetTransactionnel, NiveauxSansChangementNeCopientRien) {
    TRef<TCompteur> o = Creer<TCompteur>();
    o->DebuterTransaction();
    o->DebuterTransaction();
    o->DebuterTransaction();
    o->ValiderTransaction();
    EXPECT_EQ(o->NbNiveauxEnAttente(), 2);
    EXPECT_EQ(o->Sauvegarde(), nullptr);
    o->AnnulerTransaction();
    EXPECT_EQ(o->NbNiveauxEnAttente(), 1);
    o->AnnulerTransaction();
    EXPECT_FALSE(o->EnTransaction());
}

// Random writes in nested levels against a model of the value at each level's start.
TEST(ObjetTransactionnel, ModeleAleatoireImbrique) {
    std::mt19937 gen(3);
    TRef<TCompteur> o = Creer<TCompteur>();
    std::vector<int32_t> niveaux;
    int32_t m = 0;
    for (int32_t op = 0; op < 5000; ++op) {
        const uint32_t t = gen() % 10;
        if (t < 3 && niveaux.size() < 6) {
            o->DebuterTransaction();
            niveaux.push_back(m);
        } else if (t < 5 && !niveaux.empty()) {
            o->ValiderTransaction();
            niveaux.pop_back();
        } else if (t < 7 && !niveaux.empty()) {
            o->AnnulerTransaction();
            m = niveaux.back();
            niveaux.pop_back();
            ASSERT_EQ(o->Valeur(), m);
            ASSERT_EQ(o->Nom(), m == 0 ? "" : "v" + std::to_string(m));
        } else {
            m = static_cast<int32_t>(gen() % 1000) + 1;
            o->Ecrire(m);
        }
        ASSERT_EQ(o->EnTransaction(), !niveaux.empty());
    }
    const int32_t liberees = GSauvegardesLiberees;
    o->DebuterTransaction();
    o->Ecrire(5);
    o->DebuterTransaction();
    o->Ecrire(6);
    o = nullptr; // destroyed with two levels open: both snapshots released
    EXPECT_GE(GSauvegardesLiberees, liberees + 2);
}

TEST(ObjetTransactionnel, ListePiloteChaqueObjet) {
    TRef<TCompteur> a = Creer<TCompteur>(), b = Creer<TCompteur>();
    TListeObjetsTransactionnels l;
    l.Ajouter(a.Get());
    l.Ajouter(nullptr);
    l.Ajouter(b.Get());
    a->Ecrire(1);
    l.DebuterTransaction();
    a->Ecrire(2);
    b->Ecrire(3);
    l.AnnulerTransaction();
    EXPECT_EQ(a->Valeur(), 1);
    EXPECT_EQ(b->Valeur(), 0);
    EXPECT_FALSE(a->EnTransaction());
}
