#include "CommunProduits/base/TriFusion.h"

#include "CommunProduits/base/Comparaisons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace qv;

namespace {

template <class F> std::string MessageLeve(F&& AAppel) {
    try {
        AAppel();
    } catch (const EArgumentException& e) {
        return e.what();
    }
    return "<rien levé>";
}

// A key with its original position, to see stability.
struct TEnreg {
    int32_t Cle;
    int32_t Origine;
};
bool operator==(const TEnreg& A, const TEnreg& B) {
    return A.Cle == B.Cle && A.Origine == B.Origine;
}

int32_t ParCle(const TEnreg& A, const TEnreg& B) {
    return (A.Cle > B.Cle) - (A.Cle < B.Cle);
}

std::vector<TEnreg> Enregs(const std::vector<int32_t>& ACles) {
    std::vector<TEnreg> r;
    for (size_t i = 0; i < ACles.size(); ++i)
        r.push_back({ACles[i], static_cast<int32_t>(i)});
    return r;
}

// The reference: the standard library's stable sort of the same slice.
std::vector<TEnreg> TriAttendu(std::vector<TEnreg> A, int32_t ADebut, int32_t AFin) {
    std::stable_sort(A.begin() + ADebut, A.begin() + AFin,
                     [](const TEnreg& a, const TEnreg& b) { return a.Cle < b.Cle; });
    return A;
}

} // namespace

TEST(TriFusion, LongueurMinimaleRun) {
    const std::vector<std::pair<int32_t, int32_t>> cas = {{0, 0},    {1, 1},     {31, 31},       {32, 16},
                                                          {33, 17},  {64, 16},   {65, 17},       {127, 32},
                                                          {128, 16}, {1000, 32}, {INT32_MAX, 32}};
    for (auto [n, attendu] : cas)
        EXPECT_EQ(LongueurMinimaleRun(n), attendu) << n;
}

TEST(TriFusion, VerifierBornesTriSignaleLaPremiereRegleEnfreinte) {
    struct TCas {
        int32_t Longueur, Debut, Fin;
        const char* Message;
    };
    const std::vector<TCas> cas = {
        {10, 5, 3, "fromIndex > toIndex"},  {10, -1, 11, "fromIndex < 0"}, {10, 0, 11, "toIndex > arrayLen"},
        {10, 11, 3, "fromIndex > toIndex"}, {0, -2, -1, "fromIndex < 0"},  {10, 0, 10, "<rien levé>"},
        {10, 5, 5, "<rien levé>"},          {0, 0, 0, "<rien levé>"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(MessageLeve([&] { VerifierBornesTri(c.Longueur, c.Debut, c.Fin); }), c.Message)
            << c.Longueur << " " << c.Debut << " " << c.Fin;
}

TEST(TriFusion, ErreurContratComparaison) {
    EXPECT_EQ(MessageLeve([] { ErreurContratComparaison(); }),
              "Comparison method violates its general contract!");
}

TEST(TriFusion, TamponCroitParPuissancesDeDeux) {
    alignas(8) unsigned char cadre[256 * 8];
    TEtatTriFusion etat(cadre, 256);
    etat.AssurerCapaciteTampon(200, 8); // the frame buffer is enough
    EXPECT_EQ(etat.Tampon(), cadre);
    EXPECT_EQ(etat.BlocTas(), nullptr);

    etat.AssurerCapaciteTampon(300, 8);
    EXPECT_EQ(etat.CapaciteTampon(), 512);
    void* bloc = etat.BlocTas();
    ASSERT_NE(bloc, nullptr);
    EXPECT_EQ(etat.Tampon(), bloc);
    static_cast<unsigned char*>(bloc)[512 * 8 - 1] = 1; // the whole block is usable

    for (int32_t m : {400, 512}) {
        etat.AssurerCapaciteTampon(m, 8);
        EXPECT_EQ(etat.BlocTas(), bloc) << m;
        EXPECT_EQ(etat.CapaciteTampon(), 512) << m;
    }
    etat.AssurerCapaciteTampon(513, 8);
    EXPECT_EQ(etat.CapaciteTampon(), 1024);
    EXPECT_EQ(etat.Tampon(), etat.BlocTas());
    static_cast<unsigned char*>(etat.Tampon())[1024 * 8 - 1] = 1;
}

TEST(TriFusion, PileDesRuns) {
    TEtatTriFusion etat(nullptr, 0);
    etat.EmpilerRun(0, 40);
    etat.EmpilerRun(40, 25);
    ASSERT_EQ(etat.NombreRuns(), 2);
    EXPECT_EQ(etat.DebutRun(1), 40);
    EXPECT_EQ(etat.LongueurRun(1), 25);
    EXPECT_EQ(etat.LongueurRun(0), 40);
    while (etat.NombreRuns() < TEtatTriFusion::CTaillePileRuns)
        etat.EmpilerRun(0, 1);
    EXPECT_THROW(etat.EmpilerRun(0, 1), ERangeError);
    EXPECT_EQ(etat.NombreRuns(), TEtatTriFusion::CTaillePileRuns);
}

// Stable on every shape: random keys with many equal ones, already sorted, strictly descending
// (reversed as one run), descending with equal neighbours (must not be reversed as a whole),
// sizes around the single insertion sort and large enough for many merges and a heap buffer.
TEST(TriFusion, StableSurToutesLesFormes) {
    std::mt19937 gen(42);
    const auto aleatoires = [&](int32_t n, int32_t plage) {
        std::vector<int32_t> r(static_cast<size_t>(n));
        for (auto& v : r)
            v = static_cast<int32_t>(gen() % static_cast<uint32_t>(plage));
        return r;
    };
    const auto montants = [](int32_t n) {
        std::vector<int32_t> r(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            r[static_cast<size_t>(i)] = i / 3;
        return r;
    };
    const auto descendants = [](int32_t n, int32_t pas) {
        std::vector<int32_t> r(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            r[static_cast<size_t>(i)] = (n - i) / pas;
        return r;
    };
    struct TCas {
        const char* Nom;
        std::vector<int32_t> Cles;
    };
    std::vector<TCas> cas = {{"vide", {}}, {"un", {7}}, {"deux égaux", {3, 3}}};
    for (int32_t n : {31, 32, 33, 100, 1000, 5000}) {
        cas.push_back({"aléatoire", aleatoires(n, n / 4 + 1)});
        cas.push_back({"déjà trié", montants(n)});
        cas.push_back({"strictement décroissant", descendants(n, 1)});
        cas.push_back({"décroissant avec égaux", descendants(n, 4)});
    }
    // Sorted blocks of uneven lengths, so that the stack must merge out of order.
    std::vector<int32_t> blocs;
    for (int32_t b : {700, 40, 300, 35, 90, 2000, 33})
        for (int32_t i = 0; i < b; ++i)
            blocs.push_back(i % 97);
    cas.push_back({"blocs triés", blocs});

    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.Nom) + " " + std::to_string(c.Cles.size()));
        auto a = Enregs(c.Cles);
        const auto n = static_cast<int32_t>(a.size());
        TrierFusion(a.data(), n, 0, n, ParCle);
        EXPECT_EQ(a, TriAttendu(Enregs(c.Cles), 0, n));
    }
}

TEST(TriFusion, TrancheSeulement) {
    std::vector<int32_t> cles;
    for (int32_t i = 0; i < 300; ++i)
        cles.push_back((i * 7919) % 50);
    auto a = Enregs(cles);
    TrierFusion(a.data(), 300, 40, 260, ParCle);
    EXPECT_EQ(a, TriAttendu(Enregs(cles), 40, 260));
    // A slice out of the array is refused before anything moves.
    EXPECT_THROW(TrierFusion(a.data(), 300, 10, 301, ParCle), EArgumentException);
    EXPECT_EQ(a, TriAttendu(Enregs(cles), 40, 260));
}

// Reals with NaNs and signed zeros sort in the total order, never hitting the contract check.
TEST(TriFusion, ReelsDansLOrdreTotal) {
    std::mt19937 gen(7);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> v;
    for (int32_t i = 0; i < 2000; ++i) {
        switch (gen() % 6) {
        case 0:
            v.push_back(nan);
            break;
        case 1:
            v.push_back(-0.0);
            break;
        case 2:
            v.push_back(0.0);
            break;
        default:
            v.push_back(static_cast<double>(gen() % 100) - 50.5);
            break;
        }
    }
    TrierFusion(v.data(), 2000, 0, 2000, [](double a, double b) {
        int32_t r;
        ComparerReelsOrdreTotal(a, b, r);
        return r;
    });
    const auto premierNan = std::find_if(v.begin(), v.end(), [](double x) { return std::isnan(x); });
    EXPECT_TRUE(std::all_of(premierNan, v.end(), [](double x) { return std::isnan(x); }));
    EXPECT_TRUE(std::is_sorted(v.begin(), premierNan));
}

// A comparer answering at random: the merge detects the inconsistency at least once over a few
// runs, and whatever happens, error or not, the slice stays a permutation of its elements.
TEST(TriFusion, ComparateurIncoherent) {
    int32_t detectes = 0;
    for (uint32_t graine = 1; graine <= 20; ++graine) {
        std::mt19937 gen(graine);
        std::vector<int32_t> v(3000);
        for (int32_t i = 0; i < 3000; ++i)
            v[static_cast<size_t>(i)] = i;
        try {
            TrierFusion(v.data(), 3000, 0, 3000,
                        [&](int32_t, int32_t) { return static_cast<int32_t>(gen() % 3) - 1; });
        } catch (const EArgumentException& e) {
            EXPECT_STREQ(e.what(), "Comparison method violates its general contract!");
            ++detectes;
        }
        std::vector<int32_t> trie = v;
        std::sort(trie.begin(), trie.end());
        for (int32_t i = 0; i < 3000; ++i)
            ASSERT_EQ(trie[static_cast<size_t>(i)], i);
    }
    EXPECT_GT(detectes, 0);
}
