#include "CommunProduits/base/PileObjets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;

namespace {

class TElement : public TObjetEmpilable {
public:
    TElement(char ANom, std::string* ADetruits = nullptr) : FNom(ANom), FDetruits(ADetruits) {}
    ~TElement() override {
        if (FDetruits)
            *FDetruits += FNom;
    }
    char FNom;

private:
    std::string* FDetruits;
};

// Takes everything out, in order, and gives the names.
std::string Depiler(TPileObjetsEmpilables& APile, std::vector<TElement*>* ASortis = nullptr) {
    std::string noms;
    TObjetEmpilable* o = nullptr;
    while (APile.TryDepiler(o)) {
        EXPECT_EQ(o->Suivant(), nullptr);
        auto* e = static_cast<TElement*>(o);
        noms += e->FNom;
        if (ASortis)
            ASortis->push_back(e);
    }
    EXPECT_EQ(o, nullptr);
    EXPECT_TRUE(APile.EstVide());
    return noms;
}

} // namespace

TEST(PileObjetsEmpilables, PremierEntrePremierSorti) {
    TElement a('a'), b('b'), c('c');
    TPileObjetsEmpilables p;
    EXPECT_TRUE(p.EstVide());
    p.Empiler(nullptr);
    EXPECT_TRUE(p.EstVide());
    p.Empiler(&a);
    p.Empiler(&b);
    EXPECT_FALSE(p.EstVide());
    TObjetEmpilable* o = nullptr;
    ASSERT_TRUE(p.TryDepiler(o));
    EXPECT_EQ(o, &a);
    p.Empiler(&c);
    p.Empiler(&a);
    EXPECT_EQ(Depiler(p), "bca");
    // The tail was cleared with the last object: the chain works again from empty.
    p.Empiler(&b);
    EXPECT_EQ(Depiler(p), "b");
}

TEST(PileObjetsEmpilables, TryDepilerPasLui) {
    TElement a('a'), b('b'), c('c');
    TPileObjetsEmpilables p;
    TObjetEmpilable* o = &a;
    // Empty chain, with or without APasLui.
    EXPECT_FALSE(p.TryDepiler(o));
    EXPECT_FALSE(p.TryDepiler(o, &a));
    p.Empiler(&a);
    p.Empiler(&b);
    // The head is APasLui: refused, chain unchanged.
    EXPECT_FALSE(p.TryDepiler(o, &a));
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(a.Suivant(), &b);
    // Consumer pass: each object taken once, those put back wait for the next pass.
    p.Empiler(&c);
    TObjetEmpilable* premierRemis = nullptr;
    std::string vus;
    while (p.TryDepiler(o, premierRemis)) {
        vus += static_cast<TElement*>(o)->FNom;
        if (o != &b) {
            p.Empiler(o);
            if (!premierRemis)
                premierRemis = o;
        }
    }
    EXPECT_EQ(vus, "abc");
    EXPECT_EQ(Depiler(p), "ac");
}

TEST(PileObjetsEmpilables, TransfererDepuis) {
    TElement a('a'), b('b'), c('c'), d('d');
    TPileObjetsEmpilables p, q, vide;
    // From an empty chain: nothing changes.
    p.Empiler(&a);
    p.TransfererDepuis(vide);
    EXPECT_TRUE(vide.EstVide());
    // Into an empty chain: head and tail taken over.
    q.Empiler(&b);
    q.Empiler(&c);
    vide.TransfererDepuis(q);
    EXPECT_TRUE(q.EstVide());
    vide.Empiler(&d);
    EXPECT_EQ(Depiler(vide), "bcd");
    // After a tail; onto itself nothing happens.
    q.Empiler(&b);
    q.Empiler(&c);
    p.TransfererDepuis(q);
    p.TransfererDepuis(p);
    EXPECT_TRUE(q.EstVide());
    q.Empiler(&d);
    EXPECT_EQ(Depiler(p), "abc");
    EXPECT_EQ(Depiler(q), "d");
}

TEST(PileObjetsEmpilables, ViderEtDestruction) {
    std::string detruits;
    {
        TPileObjetsEmpilables p;
        p.Empiler(new TElement('a', &detruits));
        p.Empiler(new TElement('b', &detruits));
        p.Vider(true);
        EXPECT_TRUE(p.EstVide());
        EXPECT_EQ(detruits, "ab");

        // Without freeing: the objects stay with the caller, links as they were.
        TElement x('x'), y('y');
        p.Empiler(&x);
        p.Empiler(&y);
        p.Vider(false);
        EXPECT_TRUE(p.EstVide());
        EXPECT_EQ(x.Suivant(), &y);
        // Queued again, x does not drag its old successor along.
        p.Empiler(&x);
        EXPECT_EQ(Depiler(p), "x");

        p.Empiler(new TElement('c', &detruits));
        p.Empiler(new TElement('d', &detruits));
    }
    // The chain frees what it still holds.
    EXPECT_EQ(detruits, "abcd");
}
