#include "CommunProduits/data/XiType.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace qv;
using namespace std::string_literals;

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

// An index declared by members orders, searches, refuses and rolls back exactly as the same index
// written as a comparison, on texts around the 15 bytes that their prefixes tell apart, texts that
// hold zeros or bytes above 0x7F, and on negative numbers.
TEST(XiType, IndexParMembresCommeParComparaison) {
    TRef<TXi<TCours>> xi = Creer<TXi<TCours>>();
    TIndexComparaison<TCours>* parMembres = xi->CreerIndex(false, &TCours::Matiere, &TCours::Duree);
    TIndexComparaison<TCours>* parComparaison = xi->CreerIndex(false, [](const TCours& A, const TCours& B) {
        const int c = A.Matiere.compare(B.Matiere);
        return c != 0 ? c : (A.Duree < B.Duree ? -1 : (A.Duree > B.Duree ? 1 : 0));
    });
    TIndexComparaison<TCours>* uniqueMembre = xi->CreerIndex(true, &TCours::Rang);
    TIndexComparaison<TCours>* uniqueComparaison = xi->CreerIndex(
        true, [](const TCours& A, const TCours& B) { return A.Rang < B.Rang ? -1 : (A.Rang > B.Rang ? 1 : 0); });
    ASSERT_EQ(parMembres->GetChampsCle().size(), 2u);
    EXPECT_EQ(parMembres->GetChampsCle()[0]->NomChamp(), "Matiere");
    EXPECT_EQ(parMembres->GetChampsCle()[1]->NomChamp(), "Duree");

    const std::vector<std::string> matieres{
        "Histoire-Geo", "Histoire-Ge", "Histoire-Geo\0"s, "Histoire-Geoz", "Histoire\xE9", "Histoire", ""s,
        "\0"s,          "Histoire-Geo\xFF", "Ab",           "Ba",             "B",        "Art", "\xE9t\xE9",
        "Histoire-Geogra", "Histoire-Geogra\0"s, "Histoire-Geograp", "Histoire-Geographie", "Histoire-Geogra\0\0"s,
        "Histoire-Geogr\xFF", "Histoire-Geograq"};
    std::mt19937 gen(5);
    std::vector<TypeTransactionXi> niveaux;
    for (int32_t op = 0; op < 3000; ++op) {
        const uint32_t t = gen() % 100;
        const auto numeros = xi->GetNumerosArticles();
        TCours c{matieres[gen() % matieres.size()], static_cast<int32_t>(gen() % 7) - 3,
                 static_cast<int32_t>(gen() % 400) - 200};
        if (t < 4 && niveaux.size() < 4) {
            niveaux.push_back(xi->DebuterTransaction());
        } else if (t < 7 && !niveaux.empty()) {
            niveaux.back().Annuler();
            niveaux.pop_back();
        } else if (t < 9 && !niveaux.empty()) {
            niveaux.back().Valider();
            niveaux.pop_back();
        } else if (t < 60 || numeros.empty()) {
            const bool libre = uniqueComparaison->ChercherNumero(c) == 0;
            EXPECT_EQ(xi->Ajouter(c) != 0, libre);
        } else if (t < 85) {
            const uint32_t n = numeros[gen() % numeros.size()];
            const uint32_t autre = uniqueComparaison->ChercherNumero(c);
            EXPECT_EQ(xi->Modifier(n, c), autre == 0 || autre == n);
        } else {
            xi->SupprimerArticle(numeros[gen() % numeros.size()]);
        }
        if (op % 50 == 0 || niveaux.empty()) {
            ASSERT_EQ(parMembres->GetNumeros(), parComparaison->GetNumeros()) << op;
            ASSERT_EQ(uniqueMembre->GetNumeros(), uniqueComparaison->GetNumeros()) << op;
        }
        // Searches by whole key and by the first member only.
        std::vector<uint32_t> attendus;
        for (uint32_t n : parComparaison->GetNumeros())
            if (xi->GetArticle(n).Matiere == c.Matiere)
                attendus.push_back(n);
        ASSERT_EQ(parMembres->ChercherNumeros(c, 1), attendus) << op;
        std::vector<uint32_t> parCurseur;
        for (auto curseur = parMembres->InitialiserCurseur(c, 1); curseur.MoveNext() && curseur.CourantEgalCle(&c, 1);)
            parCurseur.push_back(curseur.Numero());
        ASSERT_EQ(parCurseur, attendus) << op;
        ASSERT_EQ(parMembres->ChercherNumeros(c), parComparaison->ChercherNumeros(c)) << op;
        ASSERT_EQ(uniqueMembre->ChercherNumero(c), uniqueComparaison->ChercherNumero(c)) << op;
    }
    while (!niveaux.empty()) {
        niveaux.back().Annuler();
        niveaux.pop_back();
    }
    EXPECT_EQ(parMembres->GetNumeros(), parComparaison->GetNumeros());
    EXPECT_EQ(uniqueMembre->GetNumeros(), uniqueComparaison->GetNumeros());
    parMembres->VerifierTri();
    uniqueMembre->VerifierTri();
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
