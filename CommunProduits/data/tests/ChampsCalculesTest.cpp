#include "CommunProduits/data/ChampsCalcules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace qv;

namespace essai {

struct TNoeud {
    std::string Nom;
    int32_t Cle = 0;
    uint32_t Parent = 0;
    int32_t Rang = 0;
    bool Marque = false;
};
QV_CHAMPS(TNoeud, QV_CHAMP(Nom), QV_CHAMP(Cle), QV_CHAMP(Parent), QV_CHAMP(Rang), QV_CHAMP(Marque));

} // namespace essai

using essai::TNoeud;

namespace {

TRef<TCustomXi> NouvelleTable() {
    return Creer<TCustomXi>(DescripteurArticle<TNoeud>());
}

uint32_t Ajouter(TCustomXi& AXi, const std::string& ANom, int32_t ACle = 0, uint32_t AParent = 0) {
    TNoeud n{ANom, ACle, AParent};
    return AXi.AjouterArticle(&n);
}

TNoeud Lire(const TCustomXi& AXi, uint32_t ANumero) {
    TNoeud n;
    EXPECT_TRUE(AXi.LireArticle(ANumero, &n)) << ANumero;
    return n;
}

void Modifier(TCustomXi& AXi, uint32_t ANumero, auto AChangement) {
    TNoeud n = Lire(AXi, ANumero);
    AChangement(n);
    ASSERT_TRUE(AXi.ModifierArticle(ANumero, &n));
}

const TInfoChamp* Champ(const TCustomXi& AXi, const char* ANom) {
    return AXi.GetInfosChamps().GetInfoChamp(ANom);
}

const TNoeud& Noeud(const void* AContenu) {
    return *static_cast<const TNoeud*>(AContenu);
}

int32_t ParCle(const void* A, const void* B) {
    return Noeud(A).Cle < Noeud(B).Cle ? -1 : Noeud(A).Cle > Noeud(B).Cle;
}
int32_t ParNom(const void* A, const void* B) {
    return Noeud(A).Nom.compare(Noeud(B).Nom);
}

TRef<IChampTri> TriParCle(TCustomXi& AXi) {
    return TChampTri::Creer(&AXi, Champ(AXi, "Rang"), ParCle);
}
TRef<IChampTri> TriArbre(TCustomXi& AXi) {
    return TChampTriAvecParente::Creer(&AXi, Champ(AXi, "Rang"), Champ(AXi, "Parent"), ParNom);
}

// Rang of each article, by name.
std::map<std::string, int32_t> Rangs(const TCustomXi& AXi) {
    std::map<std::string, int32_t> r;
    for (uint32_t n : AXi.Numeros())
        r[Lire(AXi, n).Nom] = Lire(AXi, n).Rang;
    return r;
}

std::map<std::string, bool> Marques(const TCustomXi& AXi) {
    std::map<std::string, bool> r;
    for (uint32_t n : AXi.Numeros())
        r[Lire(AXi, n).Nom] = Lire(AXi, n).Marque;
    return r;
}

// Counts the writes the table accepts, and refuses those of one article.
class THookCompteur : public THookXi {
public:
    using THookXi::THookXi;

    bool AccepteModification(uint32_t ANumero, const void*, const void*) override {
        return ANumero != Refuse;
    }
    void ApresModification(uint32_t ANumero) override { ++Ecritures[ANumero]; }
    std::unique_ptr<TEtatHook> DebutTransaction() override { return nullptr; }
    void AnnulationTransaction(TEtatHook*) override {}
    void ValidationTransaction(TEtatHook*) override {}

    int Total() const {
        int t = 0;
        for (const auto& [n, c] : Ecritures)
            t += c;
        return t;
    }

    uint32_t Refuse = 0;
    std::map<uint32_t, int> Ecritures;
};

THookCompteur& Compteur(TCustomXi& AXi) {
    TRef<THookCompteur> h = Creer<THookCompteur>(&AXi);
    AXi.AjouterHook(h.Get());
    return *h;
}

std::vector<uint32_t> Contenu(const TEnsembleNumerosArticles& AEnsemble) {
    return AEnsemble.ToArray();
}

} // namespace

// ---- Sort fields ----

TEST(ChampTri, UnSeulArticleNEstPasEcrit) {
    TRef<TCustomXi> xi = NouvelleTable();
    Ajouter(*xi, "seul", 5);
    THookCompteur& compteur = Compteur(*xi);
    TriParCle(*xi)->MettreAJour();
    EXPECT_EQ(compteur.Total(), 0);
    EXPECT_EQ(Lire(*xi, 1).Rang, 0);
}

TEST(ChampTri, RangsSelonLaComparaisonEtChaqueArticleEcrit) {
    TRef<TCustomXi> xi = NouvelleTable();
    Ajouter(*xi, "c", 30);
    Ajouter(*xi, "a", 10);
    Ajouter(*xi, "b", 20);
    // "a" already holds its right value: it is written all the same.
    Modifier(*xi, 2, [](TNoeud& n) { n.Rang = 1; });
    THookCompteur& compteur = Compteur(*xi);
    TriParCle(*xi)->MettreAJour();
    EXPECT_EQ(Rangs(*xi), (std::map<std::string, int32_t>{{"a", 1}, {"b", 2}, {"c", 3}}));
    EXPECT_EQ(compteur.Ecritures, (std::map<uint32_t, int>{{1, 1}, {2, 1}, {3, 1}}));
}

TEST(ChampTri, EgalitesParNumeroCroissantPuisPlusRienAEcrire) {
    TRef<TCustomXi> xi = NouvelleTable();
    // Numbers 1..4, then 2 freed and reused by the last one: creation order is not number order.
    Ajouter(*xi, "n1", 7);
    Ajouter(*xi, "x", 7);
    Ajouter(*xi, "n3", 7);
    ASSERT_TRUE(xi->SupprimerArticle(2));
    ASSERT_EQ(Ajouter(*xi, "n2", 7), 2u);
    THookCompteur& compteur = Compteur(*xi);
    TRef<IChampTri> tri = TriParCle(*xi);
    tri->MettreAJour();
    EXPECT_EQ(Rangs(*xi), (std::map<std::string, int32_t>{{"n1", 1}, {"n2", 2}, {"n3", 3}}));
    const int apresPremiere = compteur.Total();
    EXPECT_EQ(apresPremiere, 3);
    tri->MettreAJour();
    EXPECT_EQ(compteur.Total(), apresPremiere);

    // A tie that a change brings between articles stored in descending number order.
    Modifier(*xi, 1, [](TNoeud& n) { n.Cle = 9; });
    tri->MettreAJour();
    EXPECT_EQ(Rangs(*xi), (std::map<std::string, int32_t>{{"n1", 3}, {"n2", 1}, {"n3", 2}}));
    Modifier(*xi, 1, [](TNoeud& n) { n.Cle = 7; });
    tri->MettreAJour();
    EXPECT_EQ(Rangs(*xi), (std::map<std::string, int32_t>{{"n1", 1}, {"n2", 2}, {"n3", 3}}));
}

TEST(ChampTri, RetrieApresModificationsSuppressionsEtAjouts) {
    TRef<TCustomXi> xi = NouvelleTable();
    Ajouter(*xi, "a", 10);
    Ajouter(*xi, "b", 20);
    Ajouter(*xi, "c", 30);
    TRef<IChampTri> tri = TriParCle(*xi);
    tri->MettreAJour();

    Modifier(*xi, 1, [](TNoeud& n) { n.Cle = 40; });
    tri->MettreAJour();
    EXPECT_EQ(Rangs(*xi), (std::map<std::string, int32_t>{{"a", 3}, {"b", 1}, {"c", 2}}));

    // Same count, another article: the stored list no longer matches the table.
    ASSERT_TRUE(xi->SupprimerArticle(2));
    Ajouter(*xi, "d", 5);
    Ajouter(*xi, "e", 35);
    tri->MettreAJour();
    EXPECT_EQ(Rangs(*xi), (std::map<std::string, int32_t>{{"a", 4}, {"c", 2}, {"d", 1}, {"e", 3}}));

    // A rank changed by hand is put right although the order of the list still holds.
    Modifier(*xi, 1, [](TNoeud& n) { n.Rang = 0; });
    tri->MettreAJour();
    EXPECT_EQ(Lire(*xi, 1).Rang, 4);
}

TEST(ChampTri, EcritureRefuseeGardeLAncienneValeurSansErreur) {
    TRef<TCustomXi> xi = NouvelleTable();
    Ajouter(*xi, "b", 20);
    Ajouter(*xi, "a", 10);
    Ajouter(*xi, "c", 30);
    THookCompteur& compteur = Compteur(*xi);
    compteur.Refuse = 2;
    EXPECT_NO_THROW(TriParCle(*xi)->MettreAJour());
    EXPECT_EQ(Rangs(*xi), (std::map<std::string, int32_t>{{"a", 0}, {"b", 2}, {"c", 3}}));
    EXPECT_EQ(compteur.Ecritures.count(2), 0u);
}

TEST(ChampTri, EcrituresSuiventLesTransactions) {
    TRef<TCustomXi> xi = NouvelleTable();
    Ajouter(*xi, "b", 20);
    Ajouter(*xi, "a", 10);
    TRef<IChampTri> tri = TriParCle(*xi);
    TypeTransactionXi t = xi->DebuterTransaction();
    tri->MettreAJour();
    EXPECT_EQ(Rangs(*xi), (std::map<std::string, int32_t>{{"a", 1}, {"b", 2}}));
    t.Annuler();
    EXPECT_EQ(Rangs(*xi), (std::map<std::string, int32_t>{{"a", 0}, {"b", 0}}));
    // The stored order is right but the values are not: they are written again.
    tri->MettreAJour();
    EXPECT_EQ(Rangs(*xi), (std::map<std::string, int32_t>{{"a", 1}, {"b", 2}}));
}

TEST(ChampTri, ChampsNonValidesRefusesALaCreation) {
    TRef<TCustomXi> xi = NouvelleTable();
    const TInfoChamp* rang = Champ(*xi, "Rang");
    const TInfoChamp* parent = Champ(*xi, "Parent");
    struct TCas {
        const char* Nom;
        TCustomXi* Xi;
        const TInfoChamp* Tri;
        const TInfoChamp* Parent; // for the tree form
    };
    const TCas cas[] = {
        {"sans table", nullptr, rang, parent},
        {"sans champ", xi.Get(), nullptr, parent},
        {"texte", xi.Get(), Champ(*xi, "Nom"), parent},
        {"booléen", xi.Get(), Champ(*xi, "Marque"), parent},
        {"parent signé", xi.Get(), rang, Champ(*xi, "Cle")},
        {"sans parent", xi.Get(), rang, nullptr},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        if (c.Parent == parent) {
            EXPECT_THROW(TChampTri::Creer(c.Xi, c.Tri, ParCle), EArgumentException);
        }
        EXPECT_THROW(TChampTriAvecParente::Creer(c.Xi, c.Tri, c.Parent, ParNom), EArgumentException);
    }
    EXPECT_THROW(TChampTri::Creer(xi.Get(), rang, nullptr), EArgumentException);
    EXPECT_THROW(TChampTriAvecParente::Creer(xi.Get(), rang, parent, nullptr), EArgumentException);
    // The parent field is a valid sort field too: a 32-bit unsigned integer.
    EXPECT_NO_THROW(TChampTri::Creer(xi.Get(), parent, ParCle));
}

TEST(ChampTriAvecParente, ArbreEnProfondeurFreresParComparaison) {
    TRef<TCustomXi> xi = NouvelleTable();
    // Numbers against the tree's order: D 1, C 2, A 3, B 4.
    const uint32_t d = Ajouter(*xi, "D");
    const uint32_t c = Ajouter(*xi, "C");
    const uint32_t a = Ajouter(*xi, "A");
    const uint32_t b = Ajouter(*xi, "B", 0, a);
    Modifier(*xi, c, [&](TNoeud& n) { n.Parent = a; });
    Modifier(*xi, d, [&](TNoeud& n) { n.Parent = c; });
    (void)b;
    TriArbre(*xi)->MettreAJour();
    EXPECT_EQ(Rangs(*xi), (std::map<std::string, int32_t>{{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}}));
}

TEST(ChampTriAvecParente, RacinesSousArbresEtEgalitesParNumero) {
    TRef<TCustomXi> xi = NouvelleTable();
    const uint32_t r1 = Ajouter(*xi, "r");       // 1
    const uint32_t r2 = Ajouter(*xi, "q");       // 2: the first root by name
    const uint32_t x2 = Ajouter(*xi, "x");       // 3
    const uint32_t y = Ajouter(*xi, "y", 0, r2); // 4
    const uint32_t x1 = Ajouter(*xi, "x");       // 5
    Modifier(*xi, x2, [&](TNoeud& n) { n.Parent = r1; });
    Modifier(*xi, x1, [&](TNoeud& n) { n.Parent = r1; });
    // Deeper than its uncle, lower name than its parent: still right after its parent.
    const uint32_t z = Ajouter(*xi, "a", 0, x1); // 6
    // A parent that designates no article: a root.
    const uint32_t p = Ajouter(*xi, "p", 0, 99); // 7
    TriArbre(*xi)->MettreAJour();
    // p (root), q, y, r, x#3, x#5, a (child of x#5).
    const std::map<uint32_t, int32_t> attendu{{p, 1}, {r2, 2}, {y, 3}, {r1, 4}, {x2, 5}, {x1, 6}, {z, 7}};
    for (const auto& [numero, rang] : attendu)
        EXPECT_EQ(Lire(*xi, numero).Rang, rang) << numero;
}

TEST(ChampTriAvecParente, ArticleSonPropreParentEstUneRacine) {
    TRef<TCustomXi> xi = NouvelleTable();
    const uint32_t s = Ajouter(*xi, "s");
    Modifier(*xi, s, [&](TNoeud& n) { n.Parent = s; });
    Ajouter(*xi, "t");
    // Child of s, named before it: comes after it all the same.
    Ajouter(*xi, "a", 0, s);
    TriArbre(*xi)->MettreAJour();
    EXPECT_EQ(Rangs(*xi), (std::map<std::string, int32_t>{{"s", 1}, {"a", 2}, {"t", 3}}));
}

TEST(ChampTriAvecParente, CycleDeParentsNeBouclePas) {
    for (int longueur : {2, 3}) {
        SCOPED_TRACE(longueur);
        TRef<TCustomXi> xi = NouvelleTable();
        for (int i = 1; i <= longueur; ++i)
            Ajouter(*xi, "c" + std::to_string(i), 0, static_cast<uint32_t>(i % longueur + 1));
        Ajouter(*xi, "racine");
        Ajouter(*xi, "feuille", 0, 1);
        TRef<IChampTri> tri = TriArbre(*xi);
        tri->MettreAJour();
        tri->MettreAJour();
        std::vector<int32_t> rangs;
        for (const auto& [nom, rang] : Rangs(*xi))
            rangs.push_back(rang);
        std::sort(rangs.begin(), rangs.end());
        std::vector<int32_t> attendu(rangs.size());
        for (size_t i = 0; i < attendu.size(); ++i)
            attendu[i] = static_cast<int32_t>(i + 1);
        EXPECT_EQ(rangs, attendu);
    }
}

// ---- Computed Boolean fields ----

TEST(CalculChampBool, EcritSeulementLesValeursQuiChangent) {
    TRef<TCustomXi> xi = NouvelleTable();
    Ajouter(*xi, "petit", 5);
    Ajouter(*xi, "grand", 50);
    Ajouter(*xi, "deja", 60);
    Modifier(*xi, 3, [](TNoeud& n) { n.Marque = true; });
    THookCompteur& compteur = Compteur(*xi);
    std::vector<uint32_t> vus;
    TRef<IMajChampBool> calcul =
        TCalculChampBool::Creer(xi.Get(), Champ(*xi, "Marque"), [&](uint32_t AN, const void* AC) {
            vus.push_back(AN);
            EXPECT_EQ(static_cast<const TNoeud*>(AC)->Nom, Lire(*xi, AN).Nom);
            return Noeud(AC).Cle > 10;
        });
    calcul->MettreAJour();
    EXPECT_EQ(Marques(*xi), (std::map<std::string, bool>{{"petit", false}, {"grand", true}, {"deja", true}}));
    EXPECT_EQ(compteur.Ecritures, (std::map<uint32_t, int>{{2, 1}}));
    EXPECT_EQ(vus, (std::vector<uint32_t>{1, 2, 3}));

    Modifier(*xi, 2, [](TNoeud& n) { n.Cle = 1; });
    compteur.Ecritures.clear();
    calcul->MettreAJour();
    EXPECT_FALSE(Lire(*xi, 2).Marque);
    EXPECT_EQ(compteur.Ecritures, (std::map<uint32_t, int>{{2, 1}}));
    calcul->MettreAJour();
    EXPECT_EQ(compteur.Total(), 1);
}

TEST(CalculChampBool, EcritureRefuseeGardeLAncienneValeur) {
    TRef<TCustomXi> xi = NouvelleTable();
    Ajouter(*xi, "a", 50);
    Ajouter(*xi, "b", 50);
    Compteur(*xi).Refuse = 1;
    TRef<IMajChampBool> calcul = TCalculChampBool::Creer(
        xi.Get(), Champ(*xi, "Marque"), [](uint32_t, const void* AC) { return Noeud(AC).Cle > 10; });
    EXPECT_NO_THROW(calcul->MettreAJour());
    EXPECT_EQ(Marques(*xi), (std::map<std::string, bool>{{"a", false}, {"b", true}}));
}

TEST(CalculChampBool, ChampsNonValidesRefusesALaCreation) {
    TRef<TCustomXi> xi = NouvelleTable();
    auto vrai = [](uint32_t, const void*) { return true; };
    const TInfoChamp* marque = Champ(*xi, "Marque");
    EXPECT_THROW(TCalculChampBool::Creer(nullptr, marque, vrai), EArgumentException);
    EXPECT_THROW(TCalculChampBool::Creer(xi.Get(), Champ(*xi, "Rang"), vrai), EArgumentException);
    EXPECT_THROW(TCalculChampBool::Creer(xi.Get(), nullptr, vrai), EArgumentException);
    EXPECT_THROW(TCalculChampBool::Creer(xi.Get(), marque, nullptr), EArgumentException);
    EXPECT_THROW(TCalculChampBoolAvecParente::Creer(xi.Get(), marque, Champ(*xi, "Rang"), vrai),
                 EArgumentException);
}

namespace {

// Marked when its own key is positive or its parent is marked.
TRef<IMajChampBool> MarqueHeritee(TCustomXi& AXi) {
    TCustomXi* xi = &AXi;
    return TCalculChampBoolAvecParente::Creer(
        xi, Champ(AXi, "Marque"), Champ(AXi, "Parent"), [xi](uint32_t, const void* AC) {
            const auto* parent =
                static_cast<const TNoeud*>(TCustomXi::GetPtrContenuArticle(xi, Noeud(AC).Parent));
            return Noeud(AC).Cle > 0 || (parent && parent->Marque);
        });
}

} // namespace

TEST(CalculChampBoolAvecParente, EnfantDeNumeroInferieurVoitLaNouvelleValeurDuParent) {
    TRef<TCustomXi> xi = NouvelleTable();
    // petit-enfant 1 -> enfant 2 -> racine 3; 4 stands apart.
    Ajouter(*xi, "petit-enfant");
    Ajouter(*xi, "enfant");
    Ajouter(*xi, "racine", 1);
    Ajouter(*xi, "seul");
    Modifier(*xi, 1, [](TNoeud& n) { n.Parent = 2; });
    Modifier(*xi, 2, [](TNoeud& n) { n.Parent = 3; });
    TRef<IMajChampBool> calcul = MarqueHeritee(*xi);
    calcul->MettreAJour();
    EXPECT_EQ(Marques(*xi),
              (std::map<std::string, bool>{
                  {"petit-enfant", true}, {"enfant", true}, {"racine", true}, {"seul", false}}));

    Modifier(*xi, 3, [](TNoeud& n) { n.Cle = 0; });
    calcul->MettreAJour();
    EXPECT_EQ(Marques(*xi),
              (std::map<std::string, bool>{
                  {"petit-enfant", false}, {"enfant", false}, {"racine", false}, {"seul", false}}));
}

TEST(CalculChampBoolAvecParente, ChaqueArticleCalculeUneFoisMemeDansUnCycle) {
    TRef<TCustomXi> xi = NouvelleTable();
    Ajouter(*xi, "a", 0, 2);
    Ajouter(*xi, "b", 0, 1);
    Ajouter(*xi, "soi", 1, 3);
    Ajouter(*xi, "enfant", 0, 3);
    std::vector<uint32_t> vus;
    TRef<IMajChampBool> calcul = TCalculChampBoolAvecParente::Creer(
        xi.Get(), Champ(*xi, "Marque"), Champ(*xi, "Parent"), [&](uint32_t AN, const void* AC) {
            vus.push_back(AN);
            return Noeud(AC).Cle > 0;
        });
    calcul->MettreAJour();
    std::sort(vus.begin(), vus.end());
    EXPECT_EQ(vus, (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(Lire(*xi, 3).Marque);
}

// ---- Number sets ----

TEST(EnsembleNumerosArticles, SuppressionEnleveDeChaqueEnsembleEtAnnulationRemet) {
    TRef<TCustomXi> xi = NouvelleTable();
    for (const char* nom : {"a", "b", "c", "d"})
        Ajouter(*xi, nom);
    TEnsembleNumerosArticles e1(xi.Get());
    TEnsembleNumerosArticles e2(xi.Get());
    for (uint32_t n : {1u, 2u, 3u})
        e1.Add(n);
    for (uint32_t n : {2u, 4u})
        e2.Add(n);

    TypeTransactionXi t = xi->DebuterTransaction();
    const uint32_t supprimes[] = {2, 3};
    ASSERT_TRUE(xi->SupprimerArticles(supprimes));
    EXPECT_EQ(Contenu(e1), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Contenu(e2), (std::vector<uint32_t>{4}));
    t.Annuler();
    EXPECT_EQ(Contenu(e1), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(Contenu(e2), (std::vector<uint32_t>{2, 4}));

    // Additions and modifications are the caller's business.
    const uint32_t n = Ajouter(*xi, "e");
    Modifier(*xi, 1, [](TNoeud& x) { x.Cle = 3; });
    EXPECT_NE(n, 0u);
    EXPECT_EQ(Contenu(e1), (std::vector<uint32_t>{1, 2, 3}));

    ASSERT_TRUE(xi->SupprimerArticle(1));
    EXPECT_EQ(Contenu(e1), (std::vector<uint32_t>{2, 3}));
}

TEST(EnsembleNumerosArticles, SuitViderEtTransactionsImbriquees) {
    TRef<TCustomXi> xi = NouvelleTable();
    for (const char* nom : {"a", "b", "c", "d"})
        Ajouter(*xi, nom);
    TEnsembleNumerosArticles e(xi.Get());
    for (uint32_t n : {1u, 2u, 3u, 4u})
        e.Add(n);

    TypeTransactionXi externe = xi->DebuterTransaction();
    ASSERT_TRUE(xi->SupprimerArticle(1));
    e.Add(9); // the caller's own change, inside the level
    TypeTransactionXi interne = xi->DebuterTransaction();
    xi->Vider();
    EXPECT_EQ(e.Count(), 0);
    interne.Annuler();
    EXPECT_EQ(Contenu(e), (std::vector<uint32_t>{2, 3, 4, 9}));

    interne = xi->DebuterTransaction();
    ASSERT_TRUE(xi->SupprimerArticle(4));
    interne.Valider();
    EXPECT_EQ(Contenu(e), (std::vector<uint32_t>{2, 3, 9}));
    externe.Annuler();
    EXPECT_EQ(Contenu(e), (std::vector<uint32_t>{1, 2, 3, 4}));

    externe = xi->DebuterTransaction();
    xi->Vider();
    externe.Valider();
    EXPECT_EQ(e.Count(), 0);
    EXPECT_FALSE(e.EnTransaction());
}

TEST(EnsembleNumerosArticles, LibererLEnsembleRetireSonGardien) {
    TRef<TCustomXi> xi = NouvelleTable();
    Ajouter(*xi, "a");
    Ajouter(*xi, "b");
    const int32_t hooks = xi->NombreHooks();
    {
        TEnsembleNumerosArticles e(xi.Get());
        EXPECT_EQ(xi->NombreHooks(), hooks + 1);
        EXPECT_EQ(xi->Hook(hooks), e.Gardien());
        EXPECT_EQ(e.Xi(), xi.Get());
    }
    EXPECT_EQ(xi->NombreHooks(), hooks);
    // The table no longer reaches the set.
    TypeTransactionXi t = xi->DebuterTransaction();
    EXPECT_TRUE(xi->SupprimerArticle(1));
    t.Annuler();
    xi->Vider();
}

TEST(EnsembleNumerosArticles, TableDetruiteLaPremiereDetacheLEnsemble) {
    TRef<TCustomXi> xi = NouvelleTable();
    Ajouter(*xi, "a");
    Ajouter(*xi, "b");
    auto e = std::make_unique<TEnsembleNumerosArticles>(xi.Get());
    e->Add(1);
    e->Add(2);
    // Left open: the table rolls it back as it goes, the set with it.
    xi->DebuterTransaction();
    ASSERT_TRUE(xi->SupprimerArticle(2));
    EXPECT_EQ(Contenu(*e), (std::vector<uint32_t>{1}));
    xi = nullptr;
    EXPECT_EQ(e->Xi(), nullptr);
    EXPECT_EQ(e->Gardien(), nullptr);
    EXPECT_EQ(Contenu(*e), (std::vector<uint32_t>{1, 2}));
    EXPECT_FALSE(e->EnTransaction());
    e->Add(5);
    e.reset();
}

TEST(EnsembleNumerosArticles, SansTableRefuse) {
    EXPECT_THROW(TEnsembleNumerosArticles(nullptr), EArgumentException);
}

// ---- Domains by key ----

TEST(DomainePar, UnionParCleEtDomaineVideIgnore) {
    TDomainePar<uint32_t> d(4);
    TypeDomaine s13, s56, s2;
    s13.AjouterIntervalle(1, 3);
    s56.AjouterIntervalle(5, 6);
    s2.AjouterCycle(2);
    d.Ajouter(7, s13);
    d.Ajouter(7, s56);
    d.Ajouter(8, TypeDomaine());
    d.Ajouter(9, s2);
    d.Ajouter(9, TypeDomaine());

    std::vector<uint32_t> cles = d.GetCles();
    std::vector<std::pair<uint32_t, TypeDomaine>> paires;
    for (auto en = d.GetEnumerator(); en.MoveNext();)
        paires.emplace_back(en.Current().first, en.Current().second);
    ASSERT_EQ(paires.size(), cles.size());
    for (size_t i = 0; i < cles.size(); ++i)
        EXPECT_EQ(paires[i].first, cles[i]);

    std::map<uint32_t, TypeDomaine> parCle(paires.begin(), paires.end());
    TypeDomaine attendu7 = s13 + s56;
    EXPECT_EQ(parCle, (std::map<uint32_t, TypeDomaine>{{7, attendu7}, {9, s2}}));
    EXPECT_TRUE(parCle[7].Contient(3) && !parCle[7].Contient(4) && parCle[7].Contient(6));
}
