#include "CommunProduits/base/AllocateurBlocs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace qv;

namespace {

// The cell counts of the blocks, oldest first.
std::vector<int32_t> Blocs(const TAllocateurParBloc& A) {
    std::vector<int32_t> r;
    for (const TypeBlocMemoire* b = A.DernierBloc(); b; b = b->BlocPrecedent)
        r.insert(r.begin(), b->NbElems);
    return r;
}

// Counts its lives; holds a string so that it has a field to finalise.
struct TVivant {
    static inline int Vivants = 0;
    std::string Nom = "vivant";
    int64_t Valeur = 0;
    TVivant() { ++Vivants; }
    ~TVivant() { --Vivants; }
};

struct TSimple {
    int32_t A = 5;
    int32_t B = 6;
};

} // namespace

TEST(AllocateurBlocs, CellulesArrondiesEtBlocsCroissants) {
    TAllocateurParBloc a(12, 10);
    EXPECT_EQ(a.TailleBloc(), 16);
    std::vector<char*> cellules;
    for (int i = 0; i < 10 + 16 + 25 + 1; ++i)
        cellules.push_back(static_cast<char*>(a.Allouer()));
    EXPECT_EQ(Blocs(a), (std::vector<int32_t>{10, 16, 25, 38}));
    EXPECT_EQ(a.NbElemsAlloues(), 52);
    // Within a block the cells follow each other, 16 bytes apart, right after the header.
    const TypeBlocMemoire* premier = a.DernierBloc();
    while (premier->BlocPrecedent)
        premier = premier->BlocPrecedent;
    EXPECT_EQ(cellules[0], static_cast<char*>(premier->Adresse));
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(cellules[static_cast<size_t>(i)] - cellules[static_cast<size_t>(i - 1)], 16);
    const TypeBlocMemoire* dernier = a.DernierBloc();
    EXPECT_EQ(static_cast<char*>(dernier->Adresse), reinterpret_cast<const char*>(dernier) + 24);
    EXPECT_EQ(cellules.back(), static_cast<char*>(dernier->Adresse));
}

// Cells never move: what was written in the first cells survives the growth of many blocks.
TEST(AllocateurBlocs, AdressesStablesPendantLaCroissance) {
    TAllocateurParBloc a(sizeof(int64_t) * 2, 4);
    std::vector<int64_t*> cellules;
    for (int64_t i = 0; i < 5000; ++i) {
        auto* c = static_cast<int64_t*>(a.Allouer());
        c[0] = i;
        c[1] = -i;
        cellules.push_back(c);
    }
    EXPECT_GT(Blocs(a).size(), 10u);
    std::set<int64_t*> distinctes(cellules.begin(), cellules.end());
    EXPECT_EQ(distinctes.size(), cellules.size());
    for (int64_t i = 0; i < 5000; ++i) {
        ASSERT_EQ(cellules[static_cast<size_t>(i)][0], i);
        ASSERT_EQ(cellules[static_cast<size_t>(i)][1], -i);
    }
}

TEST(AllocateurBlocs, CelluleRendueEstLaProchaineDonnee) {
    TAllocateurParBloc a(24, 3);
    void* c1 = a.Allouer();
    void* c2 = a.Allouer();
    void* c3 = a.Allouer();
    a.Liberer(c2);
    a.Liberer(c1);
    EXPECT_EQ(a.NbElemsAlloues(), 1);
    EXPECT_EQ(a.Allouer(), c1); // last released first
    EXPECT_EQ(a.Allouer(), c2);
    void* c4 = a.Allouer(); // the free list is empty: a new block
    EXPECT_NE(c4, c3);
    EXPECT_EQ(Blocs(a), (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(a.NbElemsAlloues(), 4);
}

TEST(AllocateurBlocs, ClearRepartDeLaTailleInitiale) {
    TAllocateurParBloc a(8, 10);
    for (int i = 0; i < 60; ++i)
        a.Allouer();
    EXPECT_EQ(a.NbElementsProchaineAlloc(), 58);
    a.Clear();
    EXPECT_EQ(a.DernierBloc(), nullptr);
    EXPECT_EQ(a.NbElementsProchaineAlloc(), 10);
    a.Allouer();
    EXPECT_EQ(Blocs(a), (std::vector<int32_t>{10}));
    a.Clear();
    a.Clear(); // nothing left: the initial size stays
    EXPECT_EQ(a.NbElementsProchaineAlloc(), 10);
}

TEST(AllocateurBlocs, AugmenterTailleDonneLeDecalage) {
    TAllocateurParBloc a(20, 4);
    EXPECT_EQ(a.TailleBloc(), 24);
    EXPECT_EQ(a.AugmenterTaille(3), 24);
    EXPECT_EQ(a.TailleBloc(), 32);
}

// Objects whose fields need finalising carry an owner word; Clear destroys those still alive.
TEST(AllocateurBlocs, ObjetsDetruitsParClear) {
    TVivant::Vivants = 0;
    TAllocateurRawObjects a(ClasseBrute<TVivant>(), 4, false);
    EXPECT_TRUE(a.CleanupNecessaire());
    EXPECT_EQ(a.OffsetOwner(), static_cast<int32_t>((sizeof(TVivant) + 7) / 8 * 8));
    EXPECT_EQ(a.TailleBloc(), a.OffsetOwner() + 8);
    std::vector<TVivant*> objets;
    for (int i = 0; i < 11; ++i) {
        auto* o = static_cast<TVivant*>(a.AllouerObjet());
        EXPECT_EQ(o->Nom, "vivant");
        EXPECT_EQ(o->Valeur, 0);
        o->Nom = std::string(40, static_cast<char>('a' + i)); // owns heap memory
        objets.push_back(o);
    }
    a.DetruireObjet(objets[3]);
    a.DetruireObjet(objets[10]); // in the most recent block
    EXPECT_EQ(TVivant::Vivants, 9);
    EXPECT_EQ(a.NbElemsAlloues(), 9);
    a.Clear();
    EXPECT_EQ(TVivant::Vivants, 0);
    EXPECT_EQ(a.NbElemsAlloues(), 0);
    EXPECT_EQ(a.DernierBloc(), nullptr);
}

TEST(AllocateurBlocs, DestructionDeLAllocateurDetruitLesObjets) {
    TVivant::Vivants = 0;
    {
        TAllocateurRawObjects a(ClasseBrute<TVivant>(), 2, true);
        for (int i = 0; i < 7; ++i)
            a.AllouerObjet();
        EXPECT_EQ(TVivant::Vivants, 7);
    }
    EXPECT_EQ(TVivant::Vivants, 0);
}

// Plain objects carry no owner word: cells are cleared, initialised, and simply given back.
TEST(AllocateurBlocs, ObjetsSimples) {
    TAllocateurRawObjects a(ClasseBrute<TSimple>(), 4, false);
    EXPECT_EQ(a.OffsetOwner(), 0);
    EXPECT_EQ(a.TailleBloc(), 8);
    auto* o = static_cast<TSimple*>(a.AllouerObjet());
    EXPECT_EQ(o->A, 5);
    EXPECT_EQ(o->B, 6);
    o->A = 99;
    a.DetruireObjet(o);
    auto* p = static_cast<TSimple*>(a.AllouerObjet());
    EXPECT_EQ(p, o);
    EXPECT_EQ(p->A, 5);
    EXPECT_EQ(a.NbElemsAlloues(), 1);
}

// A reservation in the middle of a block takes one block for the whole run at once; the rest of the
// former block is given up, so that destroying every object meets only the cells handed out, and
// the growth goes on from the reserved size. Enough room already: nothing changes.
TEST(AllocateurBlocs, ReserverPrendUnBlocPourToutLeLot) {
    TAllocateurRawObjects a(ClasseBrute<TVivant>(), 10, true);
    TVivant::Vivants = 0;
    for (int i = 0; i < 3; ++i)
        a.AllouerObjet();
    ASSERT_TRUE(a.Reserver(5));
    EXPECT_EQ(Blocs(a), (std::vector<int32_t>{10})) << "seven cells left";
    ASSERT_TRUE(a.Reserver(1000));
    EXPECT_EQ(Blocs(a), (std::vector<int32_t>{3, 1000}));
    std::vector<void*> lot;
    for (int i = 0; i < 1000; ++i)
        lot.push_back(a.AllouerObjet());
    EXPECT_EQ(Blocs(a), (std::vector<int32_t>{3, 1000}));
    EXPECT_EQ(static_cast<char*>(lot.back()) - static_cast<char*>(lot.front()), 999 * a.TailleBloc());
    a.AllouerObjet();
    EXPECT_EQ(Blocs(a), (std::vector<int32_t>{3, 1000, 1501}));
    EXPECT_EQ(TVivant::Vivants, 1004);
    a.DetruireObjet(lot[10]);
    a.Clear();
    EXPECT_EQ(TVivant::Vivants, 0);

    // Reserved twice before any use: the first block goes back; after a Clear the growth starts
    // again from the reserved size.
    ASSERT_TRUE(a.Reserver(50));
    ASSERT_TRUE(a.Reserver(80));
    EXPECT_EQ(Blocs(a), (std::vector<int32_t>{80}));
    a.AllouerObjet();
    a.Clear();
    a.AllouerObjet();
    EXPECT_EQ(Blocs(a), (std::vector<int32_t>{80}));
    EXPECT_EQ(TVivant::Vivants, 1);
}
