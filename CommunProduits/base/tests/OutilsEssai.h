#pragma once
// Small tools shared by the tests of the base library.
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Flux.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace qv::essai {

// Bytes written out by hand: hexadecimal pairs, spaces ignored ("0102 FF").
inline std::vector<uint8_t> Hex(std::string_view AHex) {
    std::vector<uint8_t> r;
    auto chiffre = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t k = 0; k + 1 < AHex.size(); ++k) {
        if (AHex[k] == ' ')
            continue;
        r.push_back(static_cast<uint8_t>(chiffre(AHex[k]) * 16 + chiffre(AHex[k + 1])));
        ++k;
    }
    return r;
}
// Pieces of bytes one after the other.
inline std::vector<uint8_t> Concatener(std::initializer_list<std::vector<uint8_t>> AMorceaux) {
    std::vector<uint8_t> r;
    for (const auto& m : AMorceaux)
        r.insert(r.end(), m.begin(), m.end());
    return r;
}

// The message of the exception E that AAppel raises, "<rien levé>" when it raises nothing; any
// other exception goes through.
template <class E = Exception, class F> std::string MessageLeve(F&& AAppel) {
    try {
        AAppel();
    } catch (const E& e) {
        if constexpr (std::is_base_of_v<Exception, E>)
            return e.Message();
        else
            return e.what();
    }
    return "<rien levé>";
}

// A stream that is not in memory for the code that reads it, and records the reads asked of it.
// With ALectureMax, a read hands out no more than that, as a pipe or a socket may.
class TFluxEspion : public TFlux {
public:
    explicit TFluxEspion(std::vector<uint8_t> AOctets, size_t ALectureMax = SIZE_MAX)
        : FFlux(std::move(AOctets)), FLectureMax(ALectureMax) {}
    size_t Lire(void* ABuffer, size_t ACompte) override {
        PlusGrandeDemande = std::max(PlusGrandeDemande, ACompte);
        ++Lectures;
        return FFlux.Lire(ABuffer, std::min(ACompte, FLectureMax));
    }
    size_t Ecrire(const void* ABuffer, size_t ACompte) override { return FFlux.Ecrire(ABuffer, ACompte); }
    int64_t GetPosition() const override { return FFlux.GetPosition(); }
    void SetPosition(int64_t APosition) override { FFlux.SetPosition(APosition); }
    int64_t GetTaille() const override { return FFlux.GetTaille(); }
    void SetTaille(int64_t ATaille) override { FFlux.SetTaille(ATaille); }
    size_t PlusGrandeDemande = 0;
    int Lectures = 0;

private:
    TFluxMemoire FFlux;
    size_t FLectureMax;
};

} // namespace qv::essai
