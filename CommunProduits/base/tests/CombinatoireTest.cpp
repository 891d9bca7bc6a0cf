#include "CommunProduits/base/Combinatoire.h"

#include "CommunProduits/base/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

using namespace qv;

namespace {

using TTableaux = std::vector<std::vector<int32_t>>;

TTableaux Permutations(int32_t AN) {
    TTableaux r;
    ParcourirPermutations(AN, [&](const std::vector<int32_t>& t) { r.push_back(t); });
    return r;
}

TTableaux Combinaisons(int32_t AK, int32_t AN) {
    TTableaux r;
    ParcourirCombinaisons(AK, AN, [&](const std::vector<int32_t>& t) { r.push_back(t); });
    return r;
}

TEST(Combinatoire, Factorielle) {
    const std::pair<int32_t, int32_t> cas[] = {{0, 1}, {1, 1}, {2, 2}, {5, 120}, {12, 479001600}};
    for (auto [n, attendu] : cas)
        EXPECT_EQ(Factorielle(n), attendu) << n;
    // 13! does not fit in 32 bits.
    EXPECT_THROW(Factorielle(13), ERangeError);
    EXPECT_THROW(Factorielle(-1), ERangeError);
}

TEST(Combinatoire, NombreCombinaisons) {
    struct TCas {
        int32_t K, N, Attendu;
    };
    const TCas cas[] = {
        {2, 4, 6},
        {0, 4, 0},
        {1, 4, 4},
        {4, 4, 1},
        {3, 4, 4},
        {5, 4, 0},
        {0, 0, 0},
        // Products of the numerator far past 32 bits, results within.
        {15, 30, 155117520},
        {16, 33, 1166803110},
        {2, 65536, 2147450880},
        {30, 31, 31},
    };
    for (const auto& c : cas)
        EXPECT_EQ(NombreCombinaisons(c.K, c.N), c.Attendu) << c.K << " parmi " << c.N;
    EXPECT_THROW(NombreCombinaisons(17, 34), ERangeError); // 2 333 606 220
    EXPECT_THROW(NombreCombinaisons(-1, 4), ERangeError);
    EXPECT_THROW(NombreCombinaisons(1, -4), ERangeError);
}

TEST(Combinatoire, OrdreDesPermutations) {
    EXPECT_EQ(Permutations(3), (TTableaux{{2, 1, 0}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {0, 1, 2}}));
    EXPECT_EQ(Permutations(0), (TTableaux{{}}));
    EXPECT_EQ(Permutations(1), (TTableaux{{0}}));
    EXPECT_THROW(Permutations(-1), ERangeError);
}

TEST(Combinatoire, PermutationsToutesDistinctes) {
    for (int32_t n = 1; n <= 7; ++n) {
        const auto p = Permutations(n);
        ASSERT_EQ(static_cast<int32_t>(p.size()), Factorielle(n)) << n;
        const std::set<std::vector<int32_t>> distinctes(p.begin(), p.end());
        EXPECT_EQ(distinctes.size(), p.size()) << n;
        for (auto t : p) {
            std::sort(t.begin(), t.end());
            for (int32_t i = 0; i < n; ++i)
                ASSERT_EQ(t[static_cast<size_t>(i)], i);
        }
    }
}

TEST(Combinatoire, OrdreDesCombinaisons) {
    EXPECT_EQ(Combinaisons(2, 3), (TTableaux{{0, 1}, {0, 2}, {1, 2}}));
    EXPECT_EQ(Combinaisons(2, 4), (TTableaux{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(Combinaisons(3, 3), (TTableaux{{0, 1, 2}}));
    EXPECT_TRUE(Combinaisons(0, 4).empty());
    EXPECT_TRUE(Combinaisons(5, 4).empty());
    EXPECT_THROW(Combinaisons(-1, 4), ERangeError);
}

TEST(Combinatoire, CombinaisonsCompteesEtCroissantes) {
    for (int32_t n = 0; n <= 9; ++n)
        for (int32_t k = 1; k <= n; ++k) {
            const auto c = Combinaisons(k, n);
            ASSERT_EQ(static_cast<int32_t>(c.size()), NombreCombinaisons(k, n)) << k << " parmi " << n;
            EXPECT_TRUE(std::is_sorted(c.begin(), c.end())) << k << " parmi " << n;
            for (const auto& t : c) {
                ASSERT_EQ(static_cast<int32_t>(t.size()), k);
                EXPECT_TRUE(std::adjacent_find(t.begin(), t.end(), std::greater_equal<>()) == t.end());
                EXPECT_LT(t.back(), n);
            }
        }
}

} // namespace
