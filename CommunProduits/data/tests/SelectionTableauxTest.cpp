#include "CommunProduits/data/SelectionTableaux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

using namespace qv;

namespace {

// Records of 12 bytes: a key, a filler and the external number at offset 8.
struct TEnregistrement {
    uint32_t Cle = 0;
    uint16_t Bourrage = 0;
    uint16_t Autre = 0;
    uint32_t NumeroExterne = 0;
};
QV_CHAMPS(TEnregistrement, QV_CHAMP(Cle), QV_CHAMP(Autre), QV_CHAMP(NumeroExterne));

// The table holds articles 1 to 6; deleting one leaves a hole.
class TTableEssai : public TCustomXi {
public:
    TTableEssai() : TCustomXi(DescripteurArticle<TEnregistrement>()) {}
};

// An index in an explicit order of article numbers; absent articles are not in it.
class TIndexEssai : public TVueIndexTri {
public:
    explicit TIndexEssai(TTableEssai* ATable) : FTable(ATable) {}
    TCustomXi* GetXi() override { return FTable; }
    uint32_t ArticleALaPosition(int32_t APosition) override {
        return APosition >= 1 && APosition <= static_cast<int32_t>(Ordre.size()) ? Ordre[APosition - 1] : 0;
    }
    std::vector<uint32_t> ArticlesDansLOrdre() override { return Ordre; }
    int32_t PositionDeLArticle(uint32_t ANumero) override {
        const auto it = std::find(Ordre.begin(), Ordre.end(), ANumero);
        return it == Ordre.end() ? 0 : static_cast<int32_t>(it - Ordre.begin()) + 1;
    }
    std::vector<uint32_t> TrierNumeros(std::span<const uint32_t> ANumeros, bool) override {
        std::vector<uint32_t> r;
        for (uint32_t a : ANumeros)
            if (PositionDeLArticle(a) != 0)
                r.push_back(a);
        std::sort(r.begin(), r.end(),
                  [this](uint32_t a, uint32_t b) { return PositionDeLArticle(a) < PositionDeLArticle(b); });
        return r;
    }

    std::vector<uint32_t> Ordre;

private:
    TTableEssai* FTable;
};

struct TFixture {
    TRef<TTableEssai> Table = Creer<TTableEssai>();
    TIndexEssai Index{Table.Get()};
    TEnsemble_Transactionnel Selection;

    // Articles 1 to 6 with their external numbers; the index lists them in a sort order that is not
    // the numbers' one.
    TFixture() {
        const uint32_t externes[] = {0, 40, 0, 10, 40, 20};
        for (uint32_t n = 1; n <= 6; ++n) {
            const TEnregistrement e{n * 100, 0, 0, externes[n - 1]};
            EXPECT_EQ(Table->AjouterArticle(&e), n);
        }
        Index.Ordre = {3, 1, 6, 2, 5, 4};
    }
};

} // namespace

TEST(GestionSelection, LignesEtArticles) {
    TFixture f;
    auto g = Creer<TGestionSelection>(&f.Selection, &f.Index);
    const int32_t lignes[] = {5, 2, 0, 7, -1, 2};
    g->SetLignesSelectionnees(lignes);
    EXPECT_EQ(g->GetNombreSelectionnes(), 2); // positions outside 1 .. 6 ignored, repeats once
    EXPECT_EQ(f.Selection.ToArray(), (std::vector<uint32_t>{1, 5}));
    EXPECT_EQ(g->GetLignesSelectionnees(), (std::vector<int32_t>{2, 5}));
    EXPECT_TRUE(g->EstLigneSelectionnee(2));
    EXPECT_FALSE(g->EstLigneSelectionnee(3));
    EXPECT_FALSE(g->EstLigneSelectionnee(0));
    EXPECT_FALSE(g->EstLigneSelectionnee(99));
    EXPECT_EQ(g->GetPremiereLigneSelectionnee(), 2);
    EXPECT_EQ(g->GetArticlesSelectionnes(), (std::vector<uint32_t>{1, 5}));

    // Re-sorted: the same articles at their new positions, the first one in the new order.
    f.Index.Ordre = {5, 4, 3, 2, 1, 6};
    EXPECT_EQ(g->GetLignesSelectionnees(), (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(g->GetPremiereLigneSelectionnee(), 1);
    EXPECT_EQ(g->GetArticlesSelectionnes(), (std::vector<uint32_t>{5, 1}));
    EXPECT_TRUE(g->EstLigneSelectionnee(1));
    EXPECT_FALSE(g->EstLigneSelectionnee(2));

    g->SetLignesSelectionnees({});
    EXPECT_EQ(g->GetNombreSelectionnes(), 0);
    EXPECT_EQ(g->GetPremiereLigneSelectionnee(), 0);
    EXPECT_TRUE(g->GetLignesSelectionnees().empty());
}

TEST(GestionSelection, ArticlesHorsIndexEtEpuration) {
    TFixture f;
    auto g = Creer<TGestionSelection>(&f.Selection, &f.Index);
    f.Selection.Add(2);
    f.Selection.Add(6);
    f.Selection.Add(77); // not in the index

    EXPECT_EQ(g->GetNombreSelectionnes(), 3);
    EXPECT_EQ(g->GetLignesSelectionnees(), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(g->GetArticlesSelectionnes(), (std::vector<uint32_t>{6, 2}));

    // The record of article 6 is deleted: the index no longer holds it.
    f.Table->SupprimerArticle(6);
    f.Index.Ordre.erase(std::find(f.Index.Ordre.begin(), f.Index.Ordre.end(), 6u));
    g->EpurerSelection();
    EXPECT_EQ(g->GetNombreSelectionnes(), 1);
    EXPECT_EQ(f.Selection.ToArray(), (std::vector<uint32_t>{2}));
    EXPECT_EQ(g->GetPremiereLigneSelectionnee(), 3);

    // Nothing selected is in the index.
    f.Selection.Clear();
    f.Selection.Add(77);
    EXPECT_EQ(g->GetPremiereLigneSelectionnee(), 0);
    EXPECT_TRUE(g->GetLignesSelectionnees().empty());
    g->EpurerSelection();
    EXPECT_EQ(g->GetNombreSelectionnes(), 0);
}

TEST(GestionSelection, NumerosExternes) {
    TFixture f;
    auto g = CreerGestionSelectionSurChamp("numeroexterne", &f.Selection, &f.Index);
    ASSERT_TRUE(g);
    EXPECT_TRUE(Supports<IGestionSelection>(g));

    // Two records share the number 40: both selected, in index order.
    const uint32_t quarante[] = {40};
    g->SetSelectionParNumerosExternes(quarante);
    EXPECT_EQ(g->GetArticlesSelectionnes(), (std::vector<uint32_t>{2, 5}));
    EXPECT_EQ(g->GetNumerosExternes(), (std::vector<uint32_t>{40}));
    EXPECT_EQ(g->GetNombreNumerosExternes(), 1);

    // The single value 0 changes nothing.
    const uint32_t zero[] = {0};
    g->SetSelectionParNumerosExternes(zero);
    EXPECT_EQ(g->GetNombreSelectionnes(), 2);

    // 0 with other numbers selects the articles without external number too.
    const uint32_t plusieurs[] = {20, 0, 99};
    g->SetSelectionParNumerosExternes(plusieurs);
    EXPECT_EQ(g->GetArticlesSelectionnes(), (std::vector<uint32_t>{3, 1, 6}));

    // In index order 3 (0), 1 (0), 6 (20): the first non-zero one, or 0 once zero is accepted.
    EXPECT_EQ(g->GetPremierNumeroExterne(), 20u);
    EXPECT_EQ(g->GetNumerosExternes(), (std::vector<uint32_t>{20}));
    EXPECT_EQ(g->GetNumerosExternesOrdonnes(), (std::vector<uint32_t>{0, 20}));
    g->SetAccepterNumeroZero(true);
    EXPECT_EQ(g->GetPremierNumeroExterne(), 0u);
    EXPECT_EQ(g->GetNumerosExternes(), (std::vector<uint32_t>{0, 20}));
    EXPECT_EQ(g->GetNombreNumerosExternes(), 2);
    g->SetAccepterNumeroZero(false);

    // The empty array empties the selection.
    g->SetSelectionParNumerosExternes({});
    EXPECT_EQ(g->GetNombreSelectionnes(), 0);
    EXPECT_EQ(g->GetPremierNumeroExterne(), 0u);
    EXPECT_TRUE(g->GetNumerosExternesOrdonnes().empty());
}

TEST(GestionSelection, NumerosExternesOrdonnesEtArticlesAbsents) {
    TFixture f;
    auto g = CreerGestionSelectionSurChamp("NumeroExterne", &f.Selection, &f.Index);
    ASSERT_TRUE(g);
    for (uint32_t a : {1u, 2u, 4u, 5u, 6u})
        f.Selection.Add(a);
    // Index order 1 (0), 6 (20), 2 (40), 5 (40), 4 (10): each number at its first occurrence.
    EXPECT_EQ(g->GetNumerosExternesOrdonnes(), (std::vector<uint32_t>{0, 20, 40, 10}));
    EXPECT_EQ(g->GetNumerosExternes(), (std::vector<uint32_t>{10, 20, 40}));

    // An article the table no longer has counts as external number 0.
    f.Selection.Add(9);
    f.Index.Ordre.insert(f.Index.Ordre.begin(), 9);
    auto* gestion = static_cast<TGestionSelectionAvecNumeroArticleExterne*>(g.Get());
    EXPECT_EQ(gestion->NumeroExterne(9), 0u);
    EXPECT_EQ(g->GetPremierNumeroExterne(), 20u);
}

TEST(GestionSelection, CreationSurUnChampAbsent) {
    TFixture f;
    EXPECT_FALSE(CreerGestionSelectionSurChamp("Inconnu", &f.Selection, &f.Index));
    // A field of 2 bytes cannot hold the 32-bit number.
    EXPECT_FALSE(CreerGestionSelectionSurChamp("Autre", &f.Selection, &f.Index));
    EXPECT_TRUE(CreerGestionSelectionSurChamp("Cle", &f.Selection, &f.Index));
}

TEST(GestionSelection, ChangementsAnnulesAvecLaTransaction) {
    TFixture f;
    auto g = Creer<TGestionSelection>(&f.Selection, &f.Index);
    const int32_t avant[] = {1, 2, 3};
    g->SetLignesSelectionnees(avant);
    f.Selection.InitTrans();
    const int32_t apres[] = {6};
    g->SetLignesSelectionnees(apres);
    f.Table->SupprimerArticle(3);
    f.Index.Ordre.erase(f.Index.Ordre.begin());
    g->EpurerSelection();
    EXPECT_EQ(f.Selection.ToArray(), (std::vector<uint32_t>{4}));
    f.Selection.Rollback();
    EXPECT_EQ(f.Selection.ToArray(), (std::vector<uint32_t>{1, 3, 6}));
}
