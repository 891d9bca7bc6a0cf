#pragma once
// Version numbers: a list of unsigned numbers, most significant first, compared number by
// number; a list equal to the start of a longer one is the smaller (5.2 < 5.2.0).
#include "CommunProduits/base/ComparateursGlobaux.h"

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::plateforme {
class TNoeudXml;
}

namespace qv {

inline constexpr const char* SNumerosVersionInvalides = "Numéros de version invalides.";

enum TypePlateforme : uint8_t {
    win32 = 0,
    win64 = 1,
    osx64 = 2,
};

struct TypeVersion {
    std::vector<uint32_t> Numeros;

    TypeVersion() = default;
    TypeVersion(std::initializer_list<uint32_t> ANumeros) : Numeros(ANumeros) {}
    explicit TypeVersion(std::vector<uint32_t> ANumeros) noexcept : Numeros(std::move(ANumeros)) {}
    // AVersion cut to ANombreNumeros numbers; with AAgrandireSiNecessaire a shorter version is
    // filled up with zeros to exactly that many.
    TypeVersion(const TypeVersion& AVersion, int32_t ANombreNumeros, bool AAgrandireSiNecessaire);

    // Byte form. Compact: one byte per number, the first below 255. Long: 255, then each number
    // in 4 big-endian bytes. The empty version is no byte at all.
    std::vector<uint8_t> EnOctets() const;
    // Exception SNumerosVersionInvalides on a long form whose length is not 1 + a multiple of 4.
    static TypeVersion DepuisOctets(std::span<const uint8_t> AVersion);

    // The numbers from position ACommencerA on, in decimal, joined by ASeparateur.
    std::string EnChaine(std::string_view ASeparateur, int32_t ACommencerA) const;
    // Every run of non-digits separates two numbers; a number has at most 9 digits. On failure
    // AVersion is empty.
    static bool TryDepuisChaine(std::string_view AChaine, TypeVersion& AVersion);
    // Exception SNumerosVersionInvalides on a text that TryDepuisChaine rejects.
    static TypeVersion DepuisChaine(std::string_view AChaine);

    static int32_t Comparer(const TypeVersion& AGauche, const TypeVersion& ADroite) noexcept;
    friend bool operator==(const TypeVersion& AGauche, const TypeVersion& ADroite) noexcept {
        return Comparer(AGauche, ADroite) == 0;
    }
    friend std::strong_ordering operator<=>(const TypeVersion& AGauche, const TypeVersion& ADroite) noexcept {
        return Comparer(AGauche, ADroite) <=> 0;
    }

    // The first number, 0 for the empty version.
    uint32_t VersionMajeure() const noexcept { return GetNumeroOuZero(0); }
    uint32_t GetNumeroOuZero(int32_t AIndice) const noexcept {
        return AIndice >= 0 && static_cast<size_t>(AIndice) < Numeros.size() ? Numeros[AIndice] : 0;
    }
    // 5.2.0.0 becomes 5.2, 0.0 the empty version.
    void EnleverZerosALaFin();

    // The count (Integer), then each number (Cardinal).
    void Serialiser(IFormatter& AFormateur) const;
    // Exception SNumerosVersionInvalides on a negative count.
    void Deserialiser(IFormatter& AFormateur);

    // <TypeVersion><Numero>5</Numero><Numero>2</Numero></TypeVersion> under ANoeud, replacing the
    // first "TypeVersion" already there; returns the new element.
    plateforme::TNoeudXml SerialiserDansXml(plateforme::TNoeudXml ANoeud) const;
    // The first "TypeVersion" under ANoeud (none: the empty version), one number per text of its
    // "Numero" children. EConvertError SEntierInvalide on a text that is not an unsigned 32-bit
    // integer; the version is then left as it was.
    void DeserialiserDepuisXml(plateforme::TNoeudXml ANoeud);
};

// The first number and the second without its low byte: the version that names per-version
// data folders and tells an older main version apart.
TypeVersion VersionPrincipale(const TypeVersion& AVersion);
// Exactly four numbers with the fourth above 127.
bool EstQuatriemeNumeroEleve(const TypeVersion& AVersion);

class TComparerVersion : public TComparerDecl {
public:
    static int32_t ComparerVersion(const void* a, const void* b) noexcept;
    static TRef<IComparateurNonType> GetComparateur();
};

// The running program's version (from the build's version constants, trailing zeros removed)
// and platforms. Read once, on first call.
TypeVersion VersionExecutable();
TypePlateforme PlateformeExecutable();
TypePlateforme PlateformeMiseAJour();

} // namespace qv
