#include "CommunProduits/base/IntervallesDates.h"

#include "CommunProduits/base/Chaines.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace qv;

namespace qv {
void PrintTo(const TypeIntervalDateTime& I, std::ostream* os) {
    *os << "[" << I.DateDebut << ", " << I.DateFin << "]";
}
} // namespace qv

namespace {

using TI = TypeIntervalDateTime;
using Tab = TIntervalDatetimeDynArray;

constexpr double CUneMs = 1.0 / CMillisecondesParJour;

} // namespace

TEST(IntervallesDates, TestsDUnIntervalle) {
    EXPECT_TRUE(TI::Create(1, 2).EstIntersecte(TI::Create(2, 3))) << "touching bounds intersect";
    EXPECT_FALSE(TI::Create(1, 2).EstIntersecte(TI::Create(2.001, 3)));
    const TI vide = TI::Create(1, 2).GetIntersection(TI::Create(3, 4));
    EXPECT_EQ(vide, TI::Create(3, 2));
    EXPECT_FALSE(vide.EstValide());
    EXPECT_TRUE(TI::Create(1, 5).Contient(1));
    EXPECT_TRUE(TI::Create(1, 5).Contient(5));
    EXPECT_FALSE(TI::Create(1, 5).Contient(5.0001));
    EXPECT_TRUE(DateDansIntervalle(3, 1, 5));
    EXPECT_TRUE(TI().EstVide());
    EXPECT_FALSE(TI::Create(0, 1).EstVide());
    TI i = TI::Create(4, 9);
    EXPECT_DOUBLE_EQ(i.Duree(), 5);
    i.Vider();
    EXPECT_TRUE(i.EstVide());
}

// Inclusion ignores what lies within one millisecond, even across midnight.
TEST(IntervallesDates, InclusionAuMillieme) {
    const TI jour = TI::Create(10, 11);
    struct Cas {
        TI autre;
        bool inclus;
    } cas[] = {
        {TI::Create(10, 11), true},
        {TI::Create(10.25, 10.75), true},
        {TI::Create(10 - 0.2 * CUneMs, 11 + 0.2 * CUneMs), true},
        {TI::Create(10 - 2 * CUneMs, 11), false},
        {TI::Create(10, 11 + 2 * CUneMs), false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(jour.Inclut(c.autre), c.inclus) << testing::PrintToString(c.autre);
    EXPECT_TRUE(TI::Create(11 - 0.2 * CUneMs, 12).Inclut(TI::Create(11, 12)))
        << "23:59:59.9998 is the next midnight";
}

TEST(IntervallesDates, DatesDUnIntervalle) {
    EXPECT_EQ(TI::Create(10.5, 12.25).Dates(), (std::vector<double>{10.5, 11.5}));
    EXPECT_EQ(TI::Create(10, 12).Dates(), (std::vector<double>{10, 11, 12}));
    EXPECT_EQ(TI::Create(10, 10).Dates(), (std::vector<double>{10}));
    EXPECT_TRUE(TI::Create(12, 10).Dates().empty());
    EXPECT_THROW(TI::Create(10, CDateFinOuverte).Dates(), ERangeError);
    EXPECT_EQ(TArrayIntervalDateTimeHelper::Dates(Tab{TI::Create(1, 2), TI::Create(2, 3), TI::Create(5, 4)}),
              (std::vector<double>{1, 2, 2, 3}));
}

TEST(IntervallesDates, Ordre) {
    struct Cas {
        TI a, b;
        int32_t relation;
    } cas[] = {
        {TI::Create(1, 5), TI::Create(2, 3), -1}, {TI::Create(2, 3), TI::Create(1, 5), 1},
        {TI::Create(1, 3), TI::Create(1, 5), -1}, {TI::Create(1, 5), TI::Create(1, 3), 1},
        {TI::Create(1, 5), TI::Create(1, 5), 0},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(c.a.Comparer(c.b), c.relation);
        EXPECT_EQ(c.a < c.b, c.relation < 0);
        EXPECT_EQ(c.a == c.b, c.relation == 0);
    }
}

TEST(IntervallesDates, TrierEtCumuler) {
    struct Cas {
        const char* nom;
        Tab entree, attendu;
    } cas[] = {
        {"vide", {}, {}},
        {"chevauchants et contigus",
         {TI::Create(5, 6), TI::Create(1, 3), TI::Create(4, 4.5)},
         {TI::Create(1, 6)}},
        {"écart d'un jour au plus", {TI::Create(4, 6), TI::Create(1, 3)}, {TI::Create(1, 6)}},
        {"écart de plus d'un jour",
         {TI::Create(4.5, 6), TI::Create(1, 3)},
         {TI::Create(1, 3), TI::Create(4.5, 6)}},
        {"heures séparées", {TI::Create(1, 2), TI::Create(3.5, 4)}, {TI::Create(1, 2), TI::Create(3.5, 4)}},
        {"inclus puis suivant",
         {TI::Create(1, 10), TI::Create(2, 3), TI::Create(11, 12)},
         {TI::Create(1, 12)}},
        {"un seul, même invalide", {TI::Create(5, 2)}, {TI::Create(5, 2)}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(TArrayIntervalDateTimeHelper::TrierEtCumuler(c.entree), c.attendu);
        EXPECT_EQ(FusionnerIntervalles(c.entree), c.attendu);
    }
    const Tab avecInvalide{TI::Create(4, 5), TI::Create(20, 2), TI::Create(1, 3)};
    EXPECT_EQ(FusionnerIntervalles(avecInvalide), (Tab{TI::Create(1, 5), TI::Create(20, 2)}));
    EXPECT_EQ(FusionnerIntervallesValides(avecInvalide), (Tab{TI::Create(1, 5)}));
    EXPECT_EQ(
        TArrayIntervalDateTimeHelper::Ajouter(Tab{TI::Create(8, 9)}, Tab{TI::Create(1, 3), TI::Create(4, 7)}),
        (Tab{TI::Create(1, 9)}));
}

TEST(IntervallesDates, BornesDUnTableau) {
    const Tab t{TI::Create(5, 6), TI::Create(40, 41), TI::Create(2, 30), TI::Create(4, 10)};
    EXPECT_EQ(TArrayIntervalDateTimeHelper::DateDebut(t), 2);
    EXPECT_EQ(TArrayIntervalDateTimeHelper::DateFin(t), 41);
    EXPECT_EQ(TArrayIntervalDateTimeHelper::DateFin(Tab{TI::Create(1, 30), TI::Create(4, 10)}), 30)
        << "the latest end, not the end of the latest start";
    EXPECT_EQ(TArrayIntervalDateTimeHelper::DateDebut(Tab{}), 0);
    EXPECT_EQ(TArrayIntervalDateTimeHelper::DateFin(Tab{}), 0);
    double debut = -1, fin = -1;
    BornesTableauIntervalles(Tab{TI::Create(5, 6), TI::Create(1, 3), TI::Create(4, 10)}, debut, fin);
    EXPECT_EQ(debut, 1);
    EXPECT_EQ(fin, 10);
    BornesTableauIntervalles(Tab{TI(), TI::Create(5, 6)}, debut, fin);
    EXPECT_EQ(debut, 5) << "the empty interval does not count";
    EXPECT_EQ(fin, 6);
    BornesTableauIntervalles(Tab{}, debut, fin);
    EXPECT_EQ(debut, 0);
    EXPECT_EQ(fin, 0);
}

TEST(IntervallesDates, Union) {
    // [4, 5] joins [1, 3] (one day apart) and is appended last; [10, 12] stays where it was.
    EXPECT_EQ(UnionTableauxIntervalles(Tab{TI::Create(1, 3)}, Tab{TI::Create(10, 12), TI::Create(4, 5)}),
              (Tab{TI::Create(10, 12), TI::Create(1, 5)}));
    // An interval that bridges two others absorbs both.
    EXPECT_EQ(UnionTableauxIntervalles(Tab{TI::Create(1, 3), TI::Create(6, 8)}, Tab{TI::Create(4, 5)}),
              (Tab{TI::Create(1, 8)}));
    EXPECT_EQ(UnionTableauxIntervalles(Tab{TI::Create(1, 3)}, Tab{TI::Create(4.5, 5)}),
              (Tab{TI::Create(1, 3), TI::Create(4.5, 5)}));
    // A start of 0 is an open start: it is not widened by a day.
    EXPECT_EQ(UnionTableauxIntervalles(Tab{TI::Create(0, 5)}, Tab{TI::Create(-0.5, -0.2)}),
              (Tab{TI::Create(0, 5), TI::Create(-0.5, -0.2)}));
    EXPECT_EQ(UnionTableauxIntervalles(Tab{TI::Create(0.5, 5)}, Tab{TI::Create(-0.5, -0.2)}),
              (Tab{TI::Create(-0.5, 5)}));
    EXPECT_TRUE(UnionTableauxIntervalles(Tab{}, Tab{}).empty());
}

TEST(IntervallesDates, UnionParJours) {
    struct Cas {
        const char* nom;
        Tab a, b, attendu;
    } cas[] = {
        {"jours entiers",
         {TI::Create(10.5, 12.25)},
         {TI::Create(14, 14)},
         {TI::Create(10, 12), TI::Create(14, 14)}},
        {"jours consécutifs", {TI::Create(10, 11)}, {TI::Create(12, 13)}, {TI::Create(10, 13)}},
        {"désordre et recouvrement",
         {TI::Create(20, 22), TI::Create(1, 3)},
         {TI::Create(2, 5), TI::Create(23.9, 23.95)},
         {TI::Create(1, 5), TI::Create(20, 23)}},
        {"invalide ignoré", {TI::Create(12, 10)}, {TI::Create(1, 1)}, {TI::Create(1, 1)}},
        {"rien", {}, {}, {}},
        // Days on or before 30 December 1899 form runs like any other.
        {"jours négatifs", {TI::Create(-5, -5)}, {TI::Create(3, 3)}, {TI::Create(-5, -5), TI::Create(3, 3)}},
        {"jour zéro", {TI::Create(0, 0)}, {TI::Create(2, 2)}, {TI::Create(0, 0), TI::Create(2, 2)}},
        {"fin ouverte",
         {TI::Create(5, CDateFinOuverte)},
         {TI::Create(3, 3)},
         {TI::Create(3, 3), TI::Create(5, CDateFinOuverte)}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(UnionTableauxIntervallesParJours(c.a, c.b), c.attendu) << c.nom;
}

TEST(IntervallesDates, Soustraction) {
    struct Cas {
        const char* nom;
        Tab entree;
        TI s;
        Tab attendu;
    } cas[] = {
        {"au milieu", {TI::Create(1, 10)}, TI::Create(4, 5), {TI::Create(1, 3), TI::Create(6, 10)}},
        {"tout", {TI::Create(1, 10)}, TI::Create(1, 10), {}},
        {"au début", {TI::Create(1, 10)}, TI::Create(0, 1), {TI::Create(2, 10)}},
        {"ordre gardé",
         {TI::Create(20, 30), TI::Create(1, 10)},
         TI::Create(4, 5),
         {TI::Create(20, 30), TI::Create(1, 3), TI::Create(6, 10)}},
        {"moins d'un jour de reste", {TI::Create(1, 5)}, TI::Create(1.5, 4.5), {}},
        {"fin ouverte", {TI::Create(1, CDateFinOuverte)}, TI::Create(5, CDateFinOuverte), {TI::Create(1, 4)}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(SoustraireIntervalle(c.entree, c.s), c.attendu) << c.nom;
}

TEST(IntervallesDates, Intersections) {
    // Every intersecting pair, in A's order, then B's.
    EXPECT_EQ(IntersecterTableauxIntervalles(Tab{TI::Create(1, 5), TI::Create(10, 15)},
                                             Tab{TI::Create(4, 11), TI::Create(20, 21)}),
              (Tab{TI::Create(4, 5), TI::Create(10, 11)}));
    EXPECT_EQ(
        IntersecterTableauxIntervalles(Tab{TI::Create(1, 20)}, Tab{TI::Create(15, 16), TI::Create(2, 3)}),
        (Tab{TI::Create(15, 16), TI::Create(2, 3)}));
    // The sweep works on sorted, merged copies.
    struct Cas {
        Tab a, b, attendu;
    } cas[] = {
        {{TI::Create(10, 15), TI::Create(1, 5)}, {TI::Create(4, 11)}, {TI::Create(4, 5), TI::Create(10, 11)}},
        {{TI::Create(1, 3), TI::Create(4, 6)}, {TI::Create(2, 5)}, {TI::Create(2, 5)}},
        {{TI::Create(1, 30)}, {TI::Create(20, 25), TI::Create(2, 5)}, {TI::Create(2, 5), TI::Create(20, 25)}},
        {{TI::Create(1, 2)}, {TI::Create(5, 6)}, {}},
        {{TI::Create(1, 2)}, {}, {}},
        {{}, {TI::Create(1, 2)}, {}},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(TArrayIntervalDateTimeHelper::Intersection(c.a, c.b), c.attendu);
        EXPECT_EQ(TArrayIntervalDateTimeHelper::Intersection(c.b, c.a), c.attendu);
    }
}

TEST(IntervallesDates, RecherchesDansDesTableaux) {
    const Tab t{TI::Create(1, 3), TI::Create(10, 12)};
    EXPECT_TRUE(TableauIntervallesContient(t, 12));
    EXPECT_FALSE(TableauIntervallesContient(t, 5));
    EXPECT_TRUE(TypeListeIntervalDatetime::Intersecte(t, TI::Create(3, 4)));
    EXPECT_FALSE(TypeListeIntervalDatetime::Intersecte(t, TI::Create(4, 9)));
    EXPECT_TRUE(TableauxIntervallesSeChevauchent(t, Tab{TI::Create(5, 6), TI::Create(12, 20)}));
    EXPECT_FALSE(TableauxIntervallesSeChevauchent(t, Tab{TI::Create(5, 6)}));
    EXPECT_FALSE(TableauxIntervallesSeChevauchent(t, Tab{}));

    const Tab inverse{TI::Create(10, 12), TI::Create(1, 3)};
    EXPECT_TRUE(TableauxIntervallesEgaux(t, Tab{TI::Create(1, 3), TI::Create(10, 12)}));
    EXPECT_FALSE(TableauxIntervallesEgaux(t, inverse));
    EXPECT_FALSE(TableauxIntervallesEgaux(t, Tab{TI::Create(1, 3)}));
    EXPECT_TRUE(TableauxIntervallesEgauxSansOrdre(t, inverse));
    EXPECT_FALSE(TableauxIntervallesEgauxSansOrdre(t, Tab{TI::Create(10, 12), TI::Create(1, 4)}));
    EXPECT_FALSE(TableauxIntervallesEgauxSansOrdre(t, Tab{TI::Create(10, 12)}));
    EXPECT_EQ(TableauDUnIntervalle(5, 2), (Tab{TI::Create(5, 2)}));
}

TEST(IntervallesDates, NombreDeJours) {
    EXPECT_EQ(NombreJoursTableauIntervalles(Tab{TI::Create(1, 3.5), TI::Create(10, 10)}), 4);
    EXPECT_EQ(NombreJoursTableauIntervalles(Tab{TI::Create(3, 1)}), 3) << "the difference is taken absolute";
    EXPECT_EQ(NombreJoursTableauIntervalles(Tab{}), 0);
}

TEST(IntervallesDates, IntervallesDepuisDates) {
    const std::vector<double> dates{12, 10, 11, 11, 14, 15.5, 16.5, 18.5, 19};
    EXPECT_EQ(TArrayIntervalDateTimeHelper::IntervallesDepuisDates(dates),
              (Tab{TI::Create(10, 12), TI::Create(14, 14), TI::Create(15.5, 16.5), TI::Create(18.5, 18.5),
                   TI::Create(19, 19)}));
    EXPECT_TRUE(TArrayIntervalDateTimeHelper::IntervallesDepuisDates({}).empty());
}

TEST(IntervallesDates, EnTexte) {
    const double debut = 45719, fin = 45721; // 3 and 5 March 2025
    EXPECT_EQ(IntervalDateTimeEnChaine(TI::Create(debut, fin), true), "du 03/03/25 au 05/03/25");
    EXPECT_EQ(IntervalDateTimeEnChaine(TI::Create(debut, fin), false), "du 03/03 au 05/03");
    EXPECT_EQ(IntervalDateTimeEnChaine(TI::Create(debut + 0.5, debut + 0.5), true), "le 03/03/25");
}

TEST(IntervallesDates, ListeDIntervalles) {
    TypeListeIntervalDatetime l =
        TypeListeIntervalDatetime::Create(Tab{TI::Create(5, 6), TI::Create(1, 2), TI::Create(3, 4)});
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Capacite(), 8);
    EXPECT_EQ(l.GetItem(-1), TI::Create(3, 4));
    EXPECT_EQ(l.GetItem(0), TI::Create(5, 6));
    EXPECT_THROW(l.GetItem(3), ERangeError);
    EXPECT_THROW(l.GetItem(-4), ERangeError);

    // A copy shares the array until one of them changes.
    TypeListeIntervalDatetime copie = l;
    copie.Append(TI::Create(7, 8));
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(copie.Count(), 4);
    EXPECT_FALSE(l == copie);
    copie.SortInPlace();
    EXPECT_EQ(copie.Items(), (Tab{TI::Create(1, 2), TI::Create(3, 4), TI::Create(5, 6), TI::Create(7, 8)}));
    EXPECT_EQ(l.Items(), (Tab{TI::Create(5, 6), TI::Create(1, 2), TI::Create(3, 4)}));
    copie.SortInPlace([](const TI& a, const TI& b) { return TI::Comparer(b, a); });
    EXPECT_EQ(copie.GetItem(0), TI::Create(7, 8));

    for (int i = 0; i < 6; ++i)
        copie.Append(TI::Create(i, i));
    EXPECT_EQ(copie.Count(), 10);
    EXPECT_EQ(copie.Capacite(), 12) << "grows by half the count beyond 8";

    copie.Clear();
    EXPECT_EQ(copie.Count(), 0);
    EXPECT_EQ(copie.Capacite(), 12);
    copie.Append(Tab{TI::Create(5, 6), TI::Create(1, 2), TI::Create(3, 4)});
    EXPECT_TRUE(copie == l);

    TTableauPartage<TI> interne = copie._ItemsByRef();
    EXPECT_EQ(interne.Longueur(), 3);
    EXPECT_EQ(interne.NombreReferences(), 2) << "shared, not copied";
    copie.Assign(Tab{TI::Create(9, 9)});
    EXPECT_EQ(copie.Items(), (Tab{TI::Create(9, 9)}));
    EXPECT_EQ(interne[0], TI::Create(5, 6)) << "the array handed out is left alone";
}

TEST(IntervallesDates, ListeDeNumeros) {
    const std::vector<TypeCardinalArrayOfTInterval> valeurs{
        TypeCardinalArrayOfTInterval::Create(5, Tab{TI::Create(1, 2)}),
        TypeCardinalArrayOfTInterval::Create(2, Tab{}),
        TypeCardinalArrayOfTInterval::Create(5, Tab{TI::Create(3, 4)}),
    };
    EXPECT_EQ(NumerosCardinalArrayOfTInterval(valeurs), (std::vector<uint32_t>{2, 5}));
    auto l = TypeListeCardinalArrayOfInterval::Create(valeurs);
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.GetItem(-1).Intervals, (Tab{TI::Create(3, 4)}));
    l.Append(TypeCardinalArrayOfTInterval::Create(7, Tab{}));
    EXPECT_EQ(l.Items().back().Numero, 7u);
}

TEST(IntervallesDates, OrdreDesTableaux) {
    const TCompareIntervalDateTimeDynArray croissant(false), decroissant(true);
    const Tab vide, a{TI::Create(1, 2)}, b{TI::Create(3, 4)};
    for (const auto* c : {&croissant, &decroissant}) {
        EXPECT_EQ(c->Compare(vide, a), 1);
        EXPECT_EQ(c->Compare(a, vide), -1);
        EXPECT_EQ(c->Compare(vide, vide), 0);
        EXPECT_EQ(
            c->Compare(Tab{TI::Create(1, 2), TI::Create(3, 4)}, Tab{TI::Create(3, 4), TI::Create(1, 2)}), 0)
            << "the order of the elements does not count";
        EXPECT_EQ(c->Compare(Tab{TI::Create(1, 2), TI::Create(3, 4)}, Tab{TI::Create(3, 4)}), 0)
            << "only the common part is compared, in descending order";
    }
    EXPECT_EQ(croissant.Compare(a, b), -1);
    EXPECT_EQ(decroissant.Compare(a, b), 1);
    EXPECT_EQ(croissant.Compare(Tab{TI::Create(1, 2), TI::Create(3, 4)}, Tab{TI::Create(1, 2)}), 1);

    // The sets of interval arrays use it from the start, for good.
    TypeEnsemble<Tab> ensemble;
    EXPECT_TRUE(ensemble.Ajouter(Tab{TI::Create(1, 2), TI::Create(3, 4)}));
    EXPECT_FALSE(ensemble.Ajouter(Tab{TI::Create(3, 4), TI::Create(1, 2)}));
    EXPECT_TRUE(ensemble.Ajouter(Tab{}));
    EXPECT_EQ(ensemble.Count(), 2);
    EXPECT_TRUE(ensemble[1].empty()) << "the empty array sorts last";
    EXPECT_THROW(TypeEnsemble<Tab>::DefinirComparateur(nullptr), ENotSupportedException);
}
