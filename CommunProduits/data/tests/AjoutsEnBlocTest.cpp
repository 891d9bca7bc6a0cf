// Additions in bulk (a reading) against the same additions one by one: same refusals, same tables,
// same indexes and ranks, whatever comes in between.
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/data/XiType.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace qv;

namespace essai_bloc {

struct TFiche {
    std::string Nom;
    int32_t Rang = 0;
    int32_t Groupe = 0;
};
QV_CHAMPS(TFiche, QV_CHAMP(Nom), QV_CHAMP(Rang), QV_CHAMP(Groupe));

} // namespace essai_bloc

using essai_bloc::TFiche;

namespace {

// A table with every kind of index a reading meets: unique with exact prefixes (an integer, a text
// whose prefix is exact up to 15 bytes), unique and non-unique without prefix, non-unique with.
struct TTableEssai {
    TRef<TXi<TFiche>> Xi = Creer<TXi<TFiche>>();
    std::vector<TIndexComparaison<TFiche>*> Index;

    TTableEssai() {
        Index.push_back(Xi->CreerIndex(true, &TFiche::Rang));
        Index.push_back(Xi->CreerIndex(true, &TFiche::Nom));
        Index.push_back(Xi->CreerIndex(false, &TFiche::Groupe));
        Index.push_back(Xi->CreerIndex(false, [](const TFiche& A, const TFiche& B) {
            return A.Groupe != B.Groupe ? (A.Groupe < B.Groupe ? -1 : 1) : A.Nom.compare(B.Nom);
        }));
        Index.push_back(Xi->CreerIndex(true, [](const TFiche& A, const TFiche& B) {
            return A.Rang == B.Rang ? 0 : (A.Rang < B.Rang ? 1 : -1);
        }));
    }

    // The position of the refusing hook in the index list, -1 for none.
    int32_t IndexEnErreur() const {
        for (size_t i = 0; i < Index.size(); ++i)
            if (Xi->HookEnErreur() == Index[i])
                return static_cast<int32_t>(i);
        return Xi->HookEnErreur() ? 99 : -1;
    }
};

// Everything the indexes answer, in one text per index (this builds whatever was gathered).
std::vector<std::string> Etat(TTableEssai& AT) {
    std::vector<std::string> r;
    std::string numeros;
    for (uint32_t n : AT.Xi->GetNumerosArticles()) {
        const TFiche f = AT.Xi->GetArticle(n);
        numeros += std::to_string(n) + "=" + f.Nom + "/" + std::to_string(f.Rang) + " ";
    }
    r.push_back(numeros);
    for (TIndexComparaison<TFiche>* index : AT.Index) {
        std::string t;
        int32_t rang = 0;
        for (uint32_t n : index->GetNumeros()) {
            ++rang;
            t += std::to_string(n) + "@" + std::to_string(index->RangDeNumero(n)) + " ";
            EXPECT_EQ(index->NumeroDeRang(rang), n);
            const TFiche f = AT.Xi->GetArticle(n);
            // The first of its key: itself for a unique index.
            const uint32_t trouve = index->ChercherNumero(f);
            EXPECT_NE(trouve, 0u);
            t += "k" + std::to_string(trouve) + " ";
        }
        EXPECT_EQ(index->NombreEntrees(), rang);
        EXPECT_NO_THROW(index->VerifierTri());
        r.push_back(t);
    }
    return r;
}

// A name short enough for an exact prefix or, now and then, one longer than 15 bytes whose
// prefixes collide.
std::string Nom(std::mt19937& AGen, int32_t ARang) {
    if (AGen() % 8 == 0)
        return "nom-long-commun-" + std::to_string(ARang % 40);
    return "n" + std::to_string(ARang % 300);
}

} // namespace

// Runs of additions in bulk and one by one from the same seed: mostly increasing ranks with
// duplicates, steps back, long names, and now and then a search, a deletion, a modification or a
// transaction in the middle of the run. Every addition answers the same and the tables end equal.
TEST(AjoutsEnBloc, MemeEtatQueLesAjoutsUnParUn) {
    for (uint32_t graine : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(graine);
        TTableEssai bloc, unParUn;
        std::mt19937 genBloc(graine), genUn(graine);
        // The first seeds keep to additions, so that the runs stay gathered to their end.
        const bool interruptions = graine > 3;
        const auto derouler = [interruptions](TTableEssai& AT, std::mt19937& AGen, bool AEnBloc) {
            std::vector<std::string> journal;
            int32_t rang = 0;
            for (int32_t tour = 0; tour < 3; ++tour) {
                if (AEnBloc)
                    AT.Xi->DebuterAjoutsEnBloc(400);
                for (int32_t i = 0; i < 400; ++i) {
                    const uint32_t choix = interruptions ? AGen() % 1000 : 40 + AGen() % 900;
                    if (choix < 40)
                        rang -= static_cast<int32_t>(AGen() % 30); // a step back
                    else if (choix < 120)
                        ; // the same rank again: a duplicate
                    else
                        rang += 1 + static_cast<int32_t>(AGen() % 3);
                    const TFiche f{Nom(AGen, rang), rang, static_cast<int32_t>(AGen() % 7)};
                    const uint32_t n = AT.Xi->Ajouter(f);
                    journal.push_back(std::to_string(n) + " " + std::to_string(AT.Xi->DerniereErreur()) + " " +
                                      std::to_string(AT.IndexEnErreur()));
                    if (choix >= 990) {
                        TFiche cle;
                        cle.Rang = rang;
                        journal.push_back("c" + std::to_string(AT.Index[0]->ChercherNumero(cle)));
                    } else if (choix >= 985 && AT.Xi->NombreArticles() > 0) {
                        const std::vector<uint32_t> numeros = AT.Xi->GetNumerosArticles();
                        journal.push_back("s" + std::to_string(
                                                    AT.Xi->SupprimerArticle(numeros[AGen() % numeros.size()])));
                    } else if (choix >= 980 && n != 0) {
                        TFiche g = f;
                        g.Groupe += 3;
                        journal.push_back("m" + std::to_string(AT.Xi->Modifier(n, g)));
                    } else if (choix >= 975) {
                        TypeTransactionXi t = AT.Xi->DebuterTransaction();
                        AT.Xi->Ajouter({"t" + std::to_string(rang), rang + 1000000, 1});
                        if (AGen() % 2)
                            t.Valider();
                        else
                            t.Annuler();
                    }
                }
                if (AEnBloc)
                    AT.Xi->TerminerAjoutsEnBloc();
            }
            return journal;
        };
        EXPECT_EQ(derouler(bloc, genBloc, true), derouler(unParUn, genUn, false));
        EXPECT_EQ(Etat(bloc), Etat(unParUn));
    }
}

// A run in increasing order keeps every index with exact prefixes (and the pending set of the
// non-unique ones) out of the trees until its end, where each is built at once; an index reached
// in between is built first and answers as if it had followed every addition.
TEST(AjoutsEnBloc, LesIndexSontConstruitsALaFinOuALeurPremiereConsultation) {
    TTableEssai t;
    TIndexComparaison<TFiche>* parRang = t.Index[0];
    TIndexComparaison<TFiche>* parGroupe = t.Index[2];
    TIndexComparaison<TFiche>* sansPrefixe = t.Index[4];
    const int64_t avantRang = parRang->CompteurModifications();
    const int64_t avantSansPrefixe = sansPrefixe->CompteurModifications();
    t.Xi->DebuterAjoutsEnBloc(1000);
    for (int32_t i = 1; i <= 1000; ++i)
        ASSERT_NE(t.Xi->Ajouter({"n" + std::to_string(i), 2 * i, i % 5}), 0u);
    // A duplicate of the last rank is refused without building anything.
    EXPECT_EQ(t.Xi->Ajouter({"autre", 2000, 1}), 0u);
    EXPECT_EQ(t.Xi->HookEnErreur(), parRang);
    EXPECT_EQ(parRang->CompteurModifications(), avantRang);
    EXPECT_GT(sansPrefixe->CompteurModifications(), avantSansPrefixe + 999) << "followed article by article";
    // Reached in the middle: built, in order, with the ranks of every article.
    TFiche cle;
    cle.Rang = 1000;
    EXPECT_EQ(parRang->ChercherNumero(cle), 500u);
    EXPECT_EQ(parRang->CompteurModifications(), avantRang + 1);
    EXPECT_EQ(parRang->RangDeNumero(700), 700);
    // The run goes on through the tree from there.
    ASSERT_NE(t.Xi->Ajouter({"x", 2001, 1}), 0u);
    EXPECT_EQ(parRang->RangDeNumero(1001), 1001);
    t.Xi->TerminerAjoutsEnBloc();
    EXPECT_EQ(parGroupe->NombreEntrees(), 1001);
    EXPECT_EQ(parGroupe->NumeroDeRang(1), 5u) << "group 0, lowest number";
    for (TIndexComparaison<TFiche>* index : t.Index)
        EXPECT_NO_THROW(index->VerifierTri());
}

// Inside a transaction nothing is gathered: the levels journal the additions one by one, and a
// rollback leaves the indexes empty.
TEST(AjoutsEnBloc, DansUneTransactionLesAjoutsRestentUnParUn) {
    TTableEssai t;
    TypeTransactionXi niveau = t.Xi->DebuterTransaction();
    t.Xi->DebuterAjoutsEnBloc(50);
    for (int32_t i = 1; i <= 50; ++i)
        ASSERT_NE(t.Xi->Ajouter({"n" + std::to_string(i), i, 0}), 0u);
    t.Xi->TerminerAjoutsEnBloc();
    EXPECT_EQ(t.Index[0]->NombreEntrees(), 50);
    niveau.Annuler();
    EXPECT_EQ(t.Xi->NombreArticles(), 0u);
    for (TIndexComparaison<TFiche>* index : t.Index)
        EXPECT_EQ(index->NombreEntrees(), 0);
}

// Emptying the table during a run drops what was gathered; the run then goes on from nothing.
TEST(AjoutsEnBloc, ViderPendantUnBlocOublieCeQuiAttendait) {
    TTableEssai t;
    t.Xi->DebuterAjoutsEnBloc(20);
    for (int32_t i = 1; i <= 10; ++i)
        t.Xi->Ajouter({"n" + std::to_string(i), i, 0});
    t.Xi->Vider();
    t.Xi->DebuterAjoutsEnBloc(20);
    for (int32_t i = 1; i <= 5; ++i)
        t.Xi->Ajouter({"m" + std::to_string(i), i, 0});
    t.Xi->TerminerAjoutsEnBloc();
    for (TIndexComparaison<TFiche>* index : t.Index) {
        EXPECT_EQ(index->NombreEntrees(), 5);
        EXPECT_NO_THROW(index->VerifierTri());
    }
}
