#include "CommunProduits/data/XiType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;

namespace essai_xitype {

struct TCours {
    std::string Matiere;
    int32_t Duree = 0;
    int32_t Rang = 0;
    uint32_t Parent = 0;
};
QV_CHAMPS(TCours, QV_CHAMP(Matiere), QV_CHAMP(Duree), QV_CHAMP(Rang), QV_CHAMP(Parent));

} // namespace essai_xitype

using essai_xitype::TCours;

namespace {

// A table whose empty record is not all zeros.
class TXiCours : public TXi<TCours> {
public:
    TCours ArticleVide() const override { return {"(aucune)", -1, 0, 0}; }
};

int32_t ParMatiere(const TCours& A, const TCours& B) {
    return A.Matiere.compare(B.Matiere);
}

} // namespace

TEST(XiType, LectureEtArticleInexistant) {
    TRef<TXi<TCours>> xi = Creer<TXi<TCours>>();
    const uint32_t n = xi->Ajouter({"Chimie", 2});
    TCours c{"sale", 9};
    EXPECT_TRUE(xi->Lire(n, c));
    EXPECT_EQ(c.Matiere, "Chimie");
    EXPECT_FALSE(xi->Lire(7, c));
    EXPECT_EQ(c.Matiere, "");
    EXPECT_EQ(c.Duree, 0);
    EXPECT_EQ(xi->GetArticle(n).Duree, 2);
    try {
        xi->GetArticle(7);
        FAIL();
    } catch (const EExceptionArticleInexistant& e) {
        EXPECT_EQ(e.Xi(), xi.Get());
        EXPECT_EQ(e.Numero(), 7u);
    }
    EXPECT_TRUE(xi->Modifier(n, {"Physique", 3}));
    EXPECT_EQ(xi->GetArticleXiType(n)->Contenu.Matiere, "Physique");
    EXPECT_EQ(xi->GetArticleXiType(9), nullptr);
    EXPECT_EQ(xi->GetArticleXiType(9, 2)->Contenu.Matiere, "");
}

TEST(XiType, ArticleVideDUneTableDerivee) {
    TRef<TXiCours> xi = Creer<TXiCours>();
    TCours c;
    xi->InitialiserContenu(&c);
    EXPECT_EQ(c.Matiere, "(aucune)");
    EXPECT_EQ(c.Duree, -1);
}

TEST(XiType, EnumerateurSauteLesTrous) {
    TRef<TXi<TCours>> xi = Creer<TXi<TCours>>();
    for (const char* m : {"a", "b", "c", "d", "e"})
        xi->Ajouter({m});
    xi->SupprimerArticles(std::vector<uint32_t>{2, 4});
    std::vector<uint32_t> numeros;
    std::string matieres;
    for (auto c = xi->GetEnumerator(); c.MoveNext();) {
        numeros.push_back(c.Numero());
        matieres += c.ContenuArticle().Matiere;
    }
    EXPECT_EQ(numeros, (std::vector<uint32_t>{1, 3, 5}));
    EXPECT_EQ(matieres, "ace");
    auto vide = Creer<TXi<TCours>>()->GetEnumerator();
    EXPECT_FALSE(vide.MoveNext());
}

TEST(XiType, IndexTypeEtCurseurSurCle) {
    TRef<TXi<TCours>> xi = Creer<TXi<TCours>>();
    TIndexComparaison<TCours>* index = xi->CreerIndex(false, ParMatiere);
    for (auto [m, d] :
         std::vector<std::pair<const char*, int32_t>>{{"Maths", 1}, {"Chimie", 2}, {"Maths", 3}, {"Art", 4}})
        xi->Ajouter({m, d});
    EXPECT_EQ(index->GetNumeros(), (std::vector<uint32_t>{4, 2, 1, 3}));
    EXPECT_EQ(index->ChercherNumeros({"Maths"}), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(index->ChercherNumero({"Chimie"}), 2u);
    EXPECT_EQ(index->ChercherNumero({"Zoologie"}), 0u);

    auto c = index->InitialiserCurseur({"Maths"});
    TCours cours;
    std::vector<int32_t> durees;
    while (c.Suivant(cours) && c.CourantEgalCle(&cours))
        durees.push_back(cours.Duree);
    EXPECT_EQ(durees, (std::vector<int32_t>{1, 3}));

    // A unique index refuses a duplicate and names itself.
    TIndexComparaison<TCours>* unique =
        xi->CreerIndex(true, [](const TCours& A, const TCours& B) { return A.Duree - B.Duree; });
    EXPECT_EQ(xi->Ajouter({"Danse", 2}), 0u);
    EXPECT_EQ(xi->HookEnErreur(), unique);
    EXPECT_EQ(xi->DerniereErreur(), cResultatAjoutRefuse);
}

TEST(XiType, PetitsArticlesParAdaptateur) {
    // Records of at most 4 bytes get their comparison through an adapter the index owns.
    TRef<TXi<uint32_t>> xi = Creer<TXi<uint32_t>>();
    TIndexComparaison<uint32_t>* index = xi->CreerIndex(
        true, [](const uint32_t& A, const uint32_t& B) { return A < B ? 1 : (A > B ? -1 : 0); });
    EXPECT_NE(index->ToString().find("TWrapperCompare"), std::string::npos);
    for (uint32_t v : {30u, 10u, 20u})
        xi->Ajouter(v);
    EXPECT_EQ(index->GetNumeros(), (std::vector<uint32_t>{1, 3, 2})); // descending values
    EXPECT_EQ(xi->Ajouter(20u), 0u);
    EXPECT_EQ(index->ChercherNumero(10u), 2u);
}

TEST(XiType, ChampsDeTriParNom) {
    TRef<TXi<TCours>> xi = Creer<TXi<TCours>>();
    for (const char* m : {"c", "a", "b"})
        xi->Ajouter({m});
    TRef<IChampTri> tri = xi->CreerChampTri("Rang", ParMatiere);
    tri->MettreAJour();
    EXPECT_EQ(xi->GetArticle(1).Rang, 3);
    EXPECT_EQ(xi->GetArticle(2).Rang, 1);
    EXPECT_EQ(xi->GetArticle(3).Rang, 2);
    EXPECT_THROW(xi->CreerChampTri("Inconnu", ParMatiere), EArgumentException);

    // A tree: 1 is the root of 2 and 3, 3 before 2 by subject.
    TRef<TXi<TCours>> arbre = Creer<TXi<TCours>>();
    arbre->Ajouter({"racine", 0, 0, 0});
    arbre->Ajouter({"z", 0, 0, 1});
    arbre->Ajouter({"a", 0, 0, 1});
    arbre->CreerChampTriAvecParente("Rang", "Parent", ParMatiere)->MettreAJour();
    EXPECT_EQ(arbre->GetArticle(1).Rang, 1);
    EXPECT_EQ(arbre->GetArticle(3).Rang, 2);
    EXPECT_EQ(arbre->GetArticle(2).Rang, 3);
}
