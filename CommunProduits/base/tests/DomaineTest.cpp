#include "CommunProduits/base/Domaine.h"
#include "CommunProduits/base/Ensembles.h"
#include "CommunProduits/base/FormateurBinaire.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstring>
#include <type_traits>
#include <utility>

using namespace qv;

namespace {

TypeDomaine Cycles(std::initializer_list<int32_t> ACycles) {
    return TypeDomaine::FromArray(ACycles);
}

TypeDomaine Intervalle(int32_t ADebut, int32_t AFin) {
    TypeDomaine d;
    d.AjouterIntervalle(ADebut, AFin);
    return d;
}

} // namespace

// The text form and the 8 bytes are what other programs and stored files read: pinned here.
TEST(Domaine, TexteEtOctets) {
    struct Cas {
        TypeDomaine domaine;
        const char* texte;
        uint64_t valeur;
        uint8_t octets[8];
    } cas[] = {
        {TypeDomaine(), "[]", 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {Intervalle(1, 5) + Cycles({7}), "[1..5,7]", 0xBE, {0xBE, 0, 0, 0, 0, 0, 0, 0}},
        {Cycles({62}), "[62]", 0x4000000000000000, {0, 0, 0, 0, 0, 0, 0, 0x40}},
        {Intervalle(1, 62), "[1..62]", 0x7FFFFFFFFFFFFFFE, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
        {Cycles({3, 4}), "[3..4]", 0x18, {0x18, 0, 0, 0, 0, 0, 0, 0}},
        {Cycles({1, 3, 5}), "[1,3,5]", 0x2A, {0x2A, 0, 0, 0, 0, 0, 0, 0}},
        {Cycles({1, 62}), "[1,62]", 0x4000000000000002, {0x02, 0, 0, 0, 0, 0, 0, 0x40}},
        {Cycles({8, 9, 10, 20, 61, 62}),
         "[8..10,20,61..62]",
         0x6000000000100700,
         {0x00, 0x07, 0x10, 0, 0, 0, 0, 0x60}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(c.domaine.Valeur, c.valeur);
        EXPECT_EQ(c.domaine.ToString(), c.texte);
        TypeDomaine lu = Cycles({30});
        EXPECT_TRUE(lu.FromString(c.texte));
        EXPECT_EQ(lu, c.domaine);
        uint8_t octets[8];
        c.domaine.VersOctets(octets);
        EXPECT_EQ(0, std::memcmp(octets, c.octets, 8));
        EXPECT_EQ(TypeDomaine::DepuisOctets(c.octets), c.domaine);
    }
}

TEST(Domaine, LectureDuTexte) {
    struct Cas {
        const char* texte;
        bool reussi;
        TypeDomaine attendu; // also what a failure leaves in the set
    } cas[] = {
        {"[]", true, {}},
        {"[3,4]", true, Cycles({3, 4})},
        {"[5..3]", true, {}},
        {"[1,]", true, Cycles({1})},
        {"[1..2,2..4]", true, Intervalle(1, 4)},
        {"[ 1 , 3..4 ]", true, Cycles({1, 3, 4})},
        {"[0]", false, {}},
        {"[63]", false, {}},
        {"[-1]", false, {}},
        {"[a]", false, {}},
        {"1,2", false, {}},
        {"[", false, {}},
        {"]", false, {}},
        {"", false, {}},
        {"[1..]", false, {}},
        {"[..4]", false, {}},
        {"[1..63]", false, {}},
        {"[0..5]", false, {}},
        {"[1..3..5]", false, {}},
        {"[,1]", false, {}},
        {"[1,,2]", false, Cycles({1})},
        {"[2,x]", false, Cycles({2})},
        {"[4294967297]", false, {}},
        {"[0x3]", false, {}},
        {"[1]2]", false, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        TypeDomaine d = Intervalle(40, 50);
        EXPECT_EQ(d.FromString(c.texte), c.reussi);
        EXPECT_EQ(d, c.attendu) << d.ToString();
    }
}

// A number outside 1..62 must never reach bit 0, bit 63 or wrap onto a real cycle.
TEST(Domaine, CyclesHorsBornesIgnores) {
    TypeDomaine d;
    for (int32_t c : {0, 63, 64, 65, -1, -63, 255, 256, 257, 1000})
        d.AjouterCycle(c);
    EXPECT_TRUE(d.EstVide());
    EXPECT_TRUE(TypeDomaine::FromArray({0, 63, 64, -1, 257, 321}).EstVide());
    EXPECT_TRUE(TypeDomaine(TypeNumerosCycles{0, 63, 64, 66}).EstVide());

    EXPECT_EQ(Intervalle(0, 63).Valeur, CMasqueCycles);
    EXPECT_EQ(Intervalle(-100, 1000).Valeur, CMasqueCycles);
    EXPECT_EQ(Intervalle(62, 100), Cycles({62}));
    EXPECT_EQ(Intervalle(-5, 1), Cycles({1}));
    EXPECT_TRUE(Intervalle(-5, 0).EstVide());
    EXPECT_TRUE(Intervalle(63, 70).EstVide());
    EXPECT_EQ(TypeNumerosCycles::Intervalle(0, 3).Bits, Cycles({1, 2, 3}).Valeur);

    // Every valid set reads as a non-negative signed value.
    EXPECT_GE(static_cast<int64_t>(Intervalle(0, 64).Valeur), 0);
}

TEST(Domaine, EnsembleVideEtComplet) {
    TypeDomaine vide;
    int32_t debut = -1, fin = -1;
    bool estUnIntervalle = true;
    vide.PremierIntervalle(debut, fin, estUnIntervalle);
    EXPECT_EQ(debut, 0);
    EXPECT_EQ(fin, 0);
    EXPECT_FALSE(estUnIntervalle);
    EXPECT_EQ(vide.PremierCycle(), 0);
    EXPECT_EQ(vide.DernierCycle(), 0);
    EXPECT_EQ(vide.NombreCycles(), 0);
    EXPECT_TRUE(vide.EnIntervalles().empty());
    EXPECT_TRUE(vide.ToDynArray().empty());

    TypeDomaine tout = Intervalle(1, 62);
    tout.PremierIntervalle(debut, fin, estUnIntervalle);
    EXPECT_EQ(debut, 1);
    EXPECT_EQ(fin, 62);
    EXPECT_TRUE(estUnIntervalle);
    EXPECT_EQ(tout.NombreCycles(), 62);
    EXPECT_EQ(tout.PremierCycle(), 1);
    EXPECT_EQ(tout.DernierCycle(), 62);
    ASSERT_EQ(tout.EnIntervalles().size(), 1u);
    EXPECT_EQ(tout.EnIntervalles()[0], tout);
}

TEST(Domaine, IntervallesEtCycles) {
    struct Cas {
        TypeDomaine domaine;
        int32_t debut, fin;
        bool estUnIntervalle;
        int32_t premier, dernier, nombre;
    } cas[] = {
        {Intervalle(3, 5) + Cycles({9}), 3, 5, false, 3, 9, 4},
        {Intervalle(3, 5), 3, 5, true, 3, 5, 3},
        {Cycles({62}), 62, 62, true, 62, 62, 1},
        {Cycles({1, 62}), 1, 1, false, 1, 62, 2},
        {Intervalle(20, 62), 20, 62, true, 20, 62, 43},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.domaine.ToString());
        int32_t debut, fin;
        bool estUnIntervalle;
        c.domaine.PremierIntervalle(debut, fin, estUnIntervalle);
        EXPECT_EQ(debut, c.debut);
        EXPECT_EQ(fin, c.fin);
        EXPECT_EQ(estUnIntervalle, c.estUnIntervalle);
        c.domaine.PremierIntervalle(debut, fin);
        EXPECT_EQ(fin, c.fin);
        EXPECT_EQ(c.domaine.PremierCycle(), c.premier);
        EXPECT_EQ(c.domaine.DernierCycle(), c.dernier);
        EXPECT_EQ(c.domaine.NombreCycles(), c.nombre);
    }

    std::vector<TypeDomaine> runs =
        (Intervalle(1, 5) + Cycles({7}) + Intervalle(9, 10) + Cycles({62})).EnIntervalles();
    std::vector<TypeDomaine> attendus = {Intervalle(1, 5), Cycles({7}), Intervalle(9, 10), Cycles({62})};
    EXPECT_EQ(runs, attendus);

    // The most runs 62 weeks can form.
    TypeDomaine impairs;
    for (int32_t c = 1; c <= 62; c += 2)
        impairs.AjouterCycle(c);
    runs = impairs.EnIntervalles();
    ASSERT_EQ(runs.size(), 31u);
    EXPECT_EQ(runs.front(), Cycles({1}));
    EXPECT_EQ(runs.back(), Cycles({61}));

    EXPECT_EQ((Intervalle(1, 3) + Cycles({62})).ToDynArray(), (std::vector<int32_t>{1, 2, 3, 62}));
}

// Bits 0 and 63 arrive only through the unmasked 64-bit conversion; no cycle stands for them.
TEST(Domaine, BitsHorsCyclesNonLus) {
    TypeDomaine d(0x8000000000000001ull | (uint64_t{1} << 5) | (uint64_t{1} << 62));
    EXPECT_EQ(static_cast<uint64_t>(d), 0xC000000000000021ull);
    EXPECT_EQ(d.ToString(), "[5,62]");
    EXPECT_EQ(d.PremierCycle(), 5);
    EXPECT_EQ(d.DernierCycle(), 62);
    const std::vector<int32_t> tableau = {5, 62};
    EXPECT_EQ(d.ToDynArray(), tableau);
    const std::vector<TypeDomaine> runs = {Cycles({5}), Cycles({62})};
    EXPECT_EQ(d.EnIntervalles(), runs);
    int32_t debut, fin;
    bool estUnIntervalle;
    TypeDomaine(Cycles({5}).Valeur | 1).PremierIntervalle(debut, fin, estUnIntervalle);
    EXPECT_EQ(debut, 5);
    EXPECT_FALSE(estUnIntervalle);
    EXPECT_TRUE(d.Contient(0));
    EXPECT_TRUE(d.Contient(63));
    EXPECT_FALSE(d.Contient(64));
    d.EnleverCycle(0);
    d.EnleverCycle(63);
    EXPECT_EQ(d, Cycles({5, 62}));
}

TEST(Domaine, Operations) {
    const TypeDomaine a = Intervalle(1, 4), b = Intervalle(3, 6), vide;
    EXPECT_EQ(a + b, Intervalle(1, 6));
    EXPECT_EQ(a - b, Cycles({1, 2}));
    EXPECT_EQ(a * b, Cycles({3, 4}));
    EXPECT_EQ(a + TypeNumerosCycles({10}), Intervalle(1, 4) + Cycles({10}));
    EXPECT_EQ(a - TypeNumerosCycles({1, 2}), Cycles({3, 4}));
    EXPECT_EQ(TypeNumerosCycles({2, 9}) * a, Cycles({2}));
    EXPECT_EQ(a * TypeNumerosCycles({2, 9}), Cycles({2}));
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a == TypeNumerosCycles::Intervalle(1, 4));

    EXPECT_TRUE(vide <= a);
    EXPECT_TRUE(vide <= vide);
    EXPECT_TRUE(a >= vide);
    EXPECT_TRUE(Cycles({2, 3}) <= a);
    EXPECT_FALSE(Cycles({2, 5}) <= a);
    EXPECT_TRUE(a >= Cycles({2, 3}));
    EXPECT_FALSE(a >= b);
    EXPECT_FALSE(a <= b);

    TypeDomaine d = a;
    d.AjouterDomaine(Cycles({20}));
    EXPECT_EQ(d, a + Cycles({20}));
    d.EnleverDomaine(b);
    EXPECT_EQ(d, Cycles({1, 2, 20}));
    d.Intersecter(Intervalle(2, 30));
    EXPECT_EQ(d, Cycles({2, 20}));
    d.EnleverCycle(2);
    d.EnleverCycle(64);
    d.EnleverCycle(-3);
    EXPECT_EQ(d, Cycles({20}));
    EXPECT_TRUE(d.Contient(20));
    EXPECT_FALSE(d.Contient(21));
    EXPECT_FALSE(d.Contient(-1));
    EXPECT_FALSE(d.Contient(84)); // 84 mod 64 is 20: no wrap
    d.Vider();
    EXPECT_TRUE(d.EstVide());

    EXPECT_TRUE(a.EstDisjoint(Intervalle(5, 9)));
    EXPECT_FALSE(a.EstDisjoint(b));
    EXPECT_TRUE(vide.EstDisjoint(vide));

    TypeNumerosCycles n = a;
    EXPECT_TRUE(n.Contient(4));
    EXPECT_FALSE(n.Contient(5));
}

TEST(Domaine, Ordres) {
    int32_t relation = 7;
    // By value: {62} is the largest number, though its week is the latest.
    EXPECT_EQ(TypeDomaine::Comparer(Cycles({62}), Intervalle(1, 61)), 1);
    EXPECT_EQ(TypeDomaine::Comparer(Intervalle(1, 61), Cycles({62})), -1);
    EXPECT_EQ(TypeDomaine::Comparer(Cycles({4}), Cycles({4})), 0);
    // Unsigned: bit 63 makes the largest value, not a negative one.
    EXPECT_EQ(TypeDomaine::Comparer(TypeDomaine(0x8000000000000000ull), Cycles({1})), 1);
    EXPECT_TRUE(Cycles({62}).ComparerParValeur(Intervalle(1, 61), relation));
    EXPECT_EQ(relation, 1);
    EXPECT_FALSE(Cycles({3}).ComparerParValeur(Cycles({3}), relation));
    EXPECT_EQ(relation, 0);

    // Chronological: the set with the earliest differing week first.
    EXPECT_TRUE(Cycles({1}).ComparerParCycles(Intervalle(2, 62), relation));
    EXPECT_EQ(relation, -1);
    EXPECT_TRUE(Intervalle(2, 62).ComparerParCycles(Cycles({1}), relation));
    EXPECT_EQ(relation, 1);
    EXPECT_TRUE(Cycles({1, 5}).ComparerParCycles(Cycles({1, 4}), relation));
    EXPECT_EQ(relation, 1);
    EXPECT_TRUE(Cycles({1, 4}).ComparerParCycles(Cycles({1}), relation));
    EXPECT_EQ(relation, -1);
    relation = 7;
    EXPECT_FALSE(Intervalle(3, 9).ComparerParCycles(Intervalle(3, 9), relation));
    EXPECT_EQ(relation, 0);
}

TEST(Domaine, Declarations) {
    static_assert(std::is_same_v<DefaultComparer<TypeDomaine>::Classe, TComparerDomaine>);
    static_assert(std::is_same_v<DefaultStringRepr<TypeDomaine>::Classe, TStringReprDomaine>);
    static_assert(ClasseComparerDecl<TComparerDomaine>);
    static_assert(ClasseStringReprDecl<TStringReprDomaine>);

    TRef<IComparateurNonType> comparateur = DefaultComparer<TypeDomaine>::Classe::GetComparateur();
    ASSERT_TRUE(comparateur);
    TypeDomaine a = Cycles({62}), b = Intervalle(1, 61);
    EXPECT_EQ(comparateur->Comparer(&a, &b), 1);
    EXPECT_EQ(comparateur->Comparer(&b, &a), -1);
    EXPECT_EQ(comparateur->Comparer(&a, &a), 0);

    TypeDomaine d = Intervalle(1, 5) + Cycles({7});
    EXPECT_EQ(TStringReprDomaine::ToStringRepr(&d), "[1..5,7]");
    EXPECT_FALSE(TStringReprDomaine::FromStrinRepr(&d, "[2]"));
    EXPECT_EQ(d, Intervalle(1, 5) + Cycles({7}));
}

// In the binary format a week set is exactly its 8 bytes.
TEST(Domaine, Serialiseur) {
    static_assert(std::is_same_v<DefaultSerializer<TypeDomaine>::Classe, TSerializerDomaine>);
    static_assert(ClasseSerializerDecl<TSerializerDomaine>);
    TSerialiseur_ serialiseur = TSerializerDomaine::GetSerialiseur();

    TFluxMemoire flux;
    {
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        TypeDomaine a = Intervalle(1, 5) + Cycles({7}), b = Cycles({62});
        serialiseur(mSerialise, &a, f);
        serialiseur(mSerialise, &b, f);
    }
    const std::vector<uint8_t> attendu = {0xBE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40};
    EXPECT_EQ(flux.Copier(), attendu);

    flux.SetPosition(0);
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    TypeDomaine lu = Cycles({30});
    serialiseur(mDeserialise, &lu, f);
    EXPECT_EQ(lu, Intervalle(1, 5) + Cycles({7}));
    serialiseur(mDeserialise, &lu, f);
    EXPECT_EQ(lu, Cycles({62}));
    EXPECT_THROW(serialiseur(mDeserialise, &lu, f), EReadError);
}

TEST(Domaine, EntiersParCycle) {
    TypeIntegerParCycle compteurs;
    compteurs[1] = -4;
    compteurs[62] = 9;
    EXPECT_EQ(compteurs.Valeurs.front(), -4);
    EXPECT_EQ(compteurs.Valeurs.back(), 9);
    EXPECT_EQ(std::as_const(compteurs)[30], 0);
    EXPECT_THROW(compteurs[0], ERangeError);
    EXPECT_THROW(compteurs[63], ERangeError);
}

TEST(VecteurCycleCardinal, Valeurs) {
    TVecteurCycleCardinal v;
    for (int c = 1; c <= 62; ++c)
        ASSERT_EQ(v.GetValeur(c), 0u);
    uint32_t val = 99;
    EXPECT_TRUE(v.ValeurHomogene(TypeNumerosCycles{}, val));
    EXPECT_EQ(val, 0u);

    v.SetValeurs(TypeNumerosCycles{2, 5, 62}, 7);
    EXPECT_EQ(v.GetValeur(2), 7u);
    EXPECT_EQ(v.GetValeur(62), 7u);
    EXPECT_EQ(v.GetValeur(3), 0u);
    EXPECT_TRUE(v.ValeurHomogene(TypeNumerosCycles{2, 5}, val));
    EXPECT_EQ(val, 7u);
    EXPECT_FALSE(v.ValeurHomogene(TypeNumerosCycles{3, 5}, val));
    EXPECT_EQ(val, 0u); // the first cycle's value
    EXPECT_FALSE(v.ValeurHomogene(TypeNumerosCycles{5, 6}, val));
    EXPECT_EQ(val, 7u);

    v.SetValeurs(TypeNumerosCycles{9}, 0xFFFFFFFFu);
    EXPECT_EQ(TypeDomaine(v.OuEstPlusGrand(0)), Cycles({2, 5, 9, 62}));
    EXPECT_EQ(TypeDomaine(v.OuEstPlusGrand(7)), Cycles({9})); // compared unsigned
    EXPECT_TRUE(TypeDomaine(v.OuEstPlusGrand(0xFFFFFFFFu)).EstVide());

    v.Vider();
    EXPECT_TRUE(TypeDomaine(v.OuEstPlusGrand(0)).EstVide());
    EXPECT_THROW(v.GetValeur(0), ERangeError);
    EXPECT_THROW(v.GetValeur(63), ERangeError);
}

TEST(CardinalDomaine, Ordre) {
    struct Cas {
        TypeCardinalDomaine a, b;
        int32_t attendu;
    } cas[] = {
        {{1, Cycles({5})}, {2, Cycles({1})}, -1},
        {{0xFFFFFFFFu, {}}, {1, Intervalle(1, 62)}, 1},
        {{3, Cycles({62})}, {3, Intervalle(1, 61)}, 1},
        {{3, Cycles({2})}, {3, Cycles({2})}, 0},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(TypeCardinalDomaine::Comparer(c.a, c.b), c.attendu);
        EXPECT_EQ(TypeCardinalDomaine::Comparer(c.b, c.a), -c.attendu);
    }
    // The sets and lists of pairs keep this order, and it cannot be replaced.
    auto ensemble = TypeEnsemble<TypeCardinalDomaine>::CreerDepuisValeurs(
        {{3, Cycles({62})}, {1, Cycles({9})}, {3, Intervalle(1, 61)}, {1, Cycles({9})}});
    ASSERT_EQ(ensemble.Count(), 3);
    EXPECT_EQ(ensemble[0], TypeCardinalDomaine(1, Cycles({9})));
    EXPECT_EQ(ensemble[1], TypeCardinalDomaine(3, Intervalle(1, 61)));
    EXPECT_EQ(ensemble[2], TypeCardinalDomaine(3, Cycles({62})));
    EXPECT_EQ(TypeListe<TypeCardinalDomaine>::Comparer({3, Cycles({62})}, {3, Intervalle(1, 61)}), 1);
    EXPECT_THROW(TypeEnsemble<TypeCardinalDomaine>::DefinirComparateur(nullptr), ENotSupportedException);
    EXPECT_THROW(TypeListe<TypeCardinalDomaine>::DefinirComparateur(nullptr), ENotSupportedException);

    TypeCardinalDomaine p(4, Cycles({1}));
    p.ReInit(8, Cycles({2}));
    EXPECT_EQ(p, TypeCardinalDomaine(8, Cycles({2})));
}

TEST(ListeNumerosEtDomainesCycle, Croissance) {
    TypeListeNumerosEtDomainesCycle liste;
    TypeNumeroEtDomaineCycle& premier = liste.Ajouter(100, Cycles({4}), 3);
    EXPECT_EQ(liste.FNbItems, 1);
    EXPECT_EQ(liste.FItems.size(), 10u);
    premier.NbOccurrences = 8; // the stored item itself
    EXPECT_EQ(liste.FItems[0].NbOccurrences, 8);
    EXPECT_EQ(liste.FItems[0].Numero, 100u);
    EXPECT_EQ(liste.FItems[0].Domaine, Cycles({4}));

    size_t tailles[231] = {};
    for (int i = 2; i <= 231; ++i) {
        liste.Ajouter(i, Cycles({i % 62 + 1}), i);
        tailles[i - 1] = liste.FItems.size();
    }
    EXPECT_EQ(tailles[10], 20u);  // 11th item
    EXPECT_EQ(tailles[29], 30u);  // 30th
    EXPECT_EQ(tailles[30], 130u); // 31st: count 30 reached with a full array
    EXPECT_EQ(tailles[129], 130u);
    EXPECT_EQ(tailles[130], 230u);
    EXPECT_EQ(tailles[230], 330u);
    EXPECT_EQ(liste.FNbItems, 231);
    EXPECT_EQ(liste.FItems[230].Numero, 231u);
    EXPECT_EQ(liste.FItems[230].Domaine, Cycles({231 % 62 + 1}));
    EXPECT_EQ(liste.FItems[230].NbOccurrences, 231);
}

// Month m is the month of rank m from the month of the first date (rank 1); its weeks are counted
// from that date, 2 September 2024 (day 45537) here.
TEST(Domaine, DomaineDesMois) {
    const double rentree = 45537;
    auto mois = [](std::initializer_list<int> AMois) {
        std::bitset<256> r;
        for (int m : AMois)
            r.set(static_cast<size_t>(m));
        return r;
    };
    struct Cas {
        std::bitset<256> mois;
        TypeDomaine attendu;
    } cas[] = {
        {mois({}), TypeDomaine()},
        {mois({1}), Intervalle(1, 5)},    // September 2024
        {mois({1, 2}), Intervalle(1, 9)}, // and October
        {mois({1, 5}), Intervalle(1, 5) + Intervalle(18, 22)},
        {mois({12}), Intervalle(48, 52)}, // August 2025
        {mois({13}), Intervalle(53, 57)}, // September 2025: beyond 52, not clamped there
        {mois({15}), Intervalle(61, 62)}, // November 2025 runs to week 65: capped at 62
        {mois({16, 255}), TypeDomaine()}, // beyond week 62
        {mois({0}), Intervalle(1, 1)},    // August 2024 truncates into week 1
    };
    for (const Cas& c : cas)
        EXPECT_EQ(DomaineDesMois(c.mois, rentree), c.attendu) << c.mois.to_string().substr(240);
}
