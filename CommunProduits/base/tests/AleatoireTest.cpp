#include "CommunProduits/base/Aleatoire.h"

#include "CommunProduits/base/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace qv;

namespace {
bool EstPermutation(std::vector<int32_t> v, int32_t n) {
    if (v.size() != static_cast<size_t>(n))
        return false;
    std::sort(v.begin(), v.end());
    for (int32_t i = 0; i < n; ++i)
        if (v[static_cast<size_t>(i)] != i)
            return false;
    return true;
}
} // namespace

TEST(PermutationAleatoire, DonneUnePermutation) {
    for (int32_t n : {0, 1, 2, 7, 1000})
        EXPECT_TRUE(EstPermutation(PermutationAleatoire(n), n)) << n;
    EXPECT_THROW(PermutationAleatoire(-1), ERangeError);
}

TEST(PermutationAleatoire, ToutesLesPermutationsSortent) {
    // 6 orders of 3 values over 3000 draws: missing one by chance is beyond belief.
    std::set<std::vector<int32_t>> vues;
    for (int i = 0; i < 3000; ++i)
        vues.insert(PermutationAleatoire(3));
    EXPECT_EQ(vues.size(), 6u);
}

TEST(PermutationAleatoire, GenerateurPartageEntreThreads) {
    std::vector<std::thread> threads;
    std::vector<int> mauvaises(6, 0);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&mauvaises, t] {
            for (int i = 0; i < 300; ++i)
                if (!EstPermutation(PermutationAleatoire(40), 40))
                    ++mauvaises[static_cast<size_t>(t)];
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(std::accumulate(mauvaises.begin(), mauvaises.end(), 0), 0);
}

TEST(SuiteOctetsDerivee, ValeursConnues) {
    const std::string abc = "abc";
    EXPECT_EQ(SuiteOctetsDerivee(abc.data(), abc.size(), 9),
              (std::vector<uint8_t>{0xB6, 0x9E, 0x54, 0x47, 0xAD, 0x31, 0x4C, 0xDC, 0x52}));
    EXPECT_EQ(SuiteOctetsDerivee(nullptr, 0, 4), (std::vector<uint8_t>{0x50, 0x3E, 0xF7, 0x85}));
    // Long enough for the table's words to be replaced and drawn again.
    std::vector<uint8_t> source(20);
    std::iota(source.begin(), source.end(), uint8_t{0});
    std::vector<uint8_t> longue = SuiteOctetsDerivee(source.data(), source.size(), 601);
    uint32_t h = 0x811C9DC5u;
    for (uint8_t b : longue)
        h = (h ^ b) * 0x01000193u;
    EXPECT_EQ(h, 0x5004AB44u);
    EXPECT_EQ(std::vector<uint8_t>(longue.end() - 5, longue.end()),
              (std::vector<uint8_t>{51, 37, 244, 152, 195}));
}

TEST(SuiteOctetsDerivee, LongueursEtDeterminisme) {
    const uint8_t source[] = {0xDE, 0xAD, 0xBE, 0xEF};
    EXPECT_TRUE(SuiteOctetsDerivee(source, 4, 0).empty());
    const std::vector<uint8_t> paire = SuiteOctetsDerivee(source, 4, 16);
    for (size_t n : {1u, 7u, 15u, 16u}) {
        std::vector<uint8_t> s = SuiteOctetsDerivee(source, 4, n);
        ASSERT_EQ(s.size(), n);
        // An odd length is the even one without its last byte.
        EXPECT_TRUE(std::equal(s.begin(), s.end(), paire.begin())) << n;
    }
    EXPECT_EQ(SuiteOctetsDerivee(source, 4, 16), paire);
    const uint8_t autre[] = {0xDE, 0xAD, 0xBE, 0xEE};
    EXPECT_NE(SuiteOctetsDerivee(autre, 4, 16), paire);
    EXPECT_NE(SuiteOctetsDerivee(source, 3, 16), paire);
}
