#include "CommunProduits/base/Aleatoire.h"

#include "CommunProduits/base/Exceptions.h"

#include <array>
#include <mutex>
#include <random>
#include <utility>

namespace qv {

namespace {

struct TGenerateurPartage {
    std::mutex FVerrou;
    std::mt19937_64 FGenerateur{std::random_device{}()};
};

TGenerateurPartage& GenerateurPartage() {
    static auto* g = new TGenerateurPartage; // never destroyed: usable until the very end
    return *g;
}

} // namespace

std::vector<int32_t> PermutationAleatoire(int32_t ANombre) {
    if (ANombre < 0)
        throw ERangeError(SErreurVerificationEtendue);
    std::vector<int32_t> restants(static_cast<size_t>(ANombre));
    for (int32_t i = 0; i < ANombre; ++i)
        restants[static_cast<size_t>(i)] = i;
    std::vector<int32_t> resultat;
    resultat.reserve(restants.size());
    TGenerateurPartage& g = GenerateurPartage();
    std::lock_guard verrou(g.FVerrou);
    while (!restants.empty()) {
        std::uniform_int_distribution<size_t> tirage(0, restants.size() - 1);
        size_t position = tirage(g.FGenerateur);
        resultat.push_back(restants[position]);
        // The order of the values left does not matter to a uniform draw: the last one fills the gap.
        restants[position] = restants.back();
        restants.pop_back();
    }
    return resultat;
}

namespace {

// The generator's starting state; any fixed values do, as long as they never change (scrambled
// secrets of a running program are read back with the same stream).
constexpr uint16_t KW0 = 0x6A09, KW1 = 0xBB67, KW2 = 0x3C6E, KW3 = 0xA54F;
constexpr uint16_t KC0 = 0x510E, KC1 = 0x9B05;
constexpr size_t KTailleTable = 146;

// One step: r = byte-swapped (a + b + c); a := b, b := r, c := c + 1; yields r.
uint16_t Etape(uint16_t& a, uint16_t& b, uint16_t& c) noexcept {
    const uint16_t s = static_cast<uint16_t>(a + b + c);
    const uint16_t r = static_cast<uint16_t>((s >> 8) | (s << 8));
    a = b;
    b = r;
    c = static_cast<uint16_t>(c + 1);
    return r;
}

} // namespace

std::vector<uint8_t> SuiteOctetsDerivee(const void* ASource, size_t ALongueurSource, size_t ALongueur) {
    std::vector<uint8_t> resultat;
    if (ALongueur == 0)
        return resultat;
    uint16_t w0 = KW0, w1 = KW1, w2 = KW2, w3 = KW3, c0 = KC0, c1 = KC1;
    const auto* source = static_cast<const uint8_t*>(ASource);
    for (size_t i = 0; i < ALongueurSource; ++i) {
        const uint16_t x = source[i];
        // Each step runs before its assignment.
        uint16_t r = Etape(w0, w2, c0);
        w0 = static_cast<uint16_t>(x + r);
        r = Etape(w0, w3, c0);
        w1 = static_cast<uint16_t>(x + r);
        r = Etape(w1, w2, c0);
        w2 = static_cast<uint16_t>(x + r);
        r = Etape(w1, w3, c0);
        w3 = static_cast<uint16_t>(x + r);
    }
    std::array<uint16_t, KTailleTable> table;
    for (uint16_t& t : table)
        t = Etape(w0, w2, c0);
    resultat.reserve(ALongueur + 1);
    while (resultat.size() < ALongueur) {
        const size_t j = Etape(w1, w3, c1) % KTailleTable;
        resultat.push_back(static_cast<uint8_t>(table[j]));
        resultat.push_back(static_cast<uint8_t>(table[j] >> 8));
        table[j] = Etape(w0, w2, c0);
    }
    resultat.resize(ALongueur);
    return resultat;
}

} // namespace qv
