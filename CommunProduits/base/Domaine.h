#pragma once
// Week sets: the cycles (weeks 1 to 62 of the school year) on which something happens, held in
// one 64-bit word, bit n for cycle n. Every set operation is one bitwise operation; only the
// text form and the conversions to arrays allocate.
#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/ComparateursGlobaux.h"

#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A cycle number, 1 to 62.
using TypeNumeroCycle = uint8_t;

inline constexpr int32_t CPremierCycle = 1;
inline constexpr int32_t CDernierCycle = 62;
// Bits 1 to 62: bit 0 and bit 63 never stand for a cycle.
inline constexpr uint64_t CMasqueCycles = 0x7FFFFFFFFFFFFFFEull;

// The bits of the cycles ADebut to AFin (each clamped to 1..62); 0 when the range is empty.
constexpr uint64_t MasqueIntervalleCycles(int32_t ADebut, int32_t AFin) noexcept {
    if (ADebut < CPremierCycle)
        ADebut = CPremierCycle;
    if (AFin > CDernierCycle)
        AFin = CDernierCycle;
    if (AFin < ADebut)
        return 0;
    return ((uint64_t{2} << AFin) - 1) & ~((uint64_t{1} << ADebut) - 1);
}

// A set of cycle numbers in 8 bytes, bit n for cycle n (the layout of TypeDomaine).
struct TypeNumerosCycles {
    uint64_t Bits = 0;

    constexpr TypeNumerosCycles() noexcept = default;
    // Numbers outside 1..62 are left out.
    constexpr TypeNumerosCycles(std::initializer_list<int32_t> ACycles) noexcept {
        for (int32_t c : ACycles)
            Bits |= MasqueIntervalleCycles(c, c);
    }
    static constexpr TypeNumerosCycles Intervalle(int32_t ADebut, int32_t AFin) noexcept {
        TypeNumerosCycles r;
        r.Bits = MasqueIntervalleCycles(ADebut, AFin);
        return r;
    }
    constexpr bool Contient(int32_t ACycle) const noexcept {
        return ACycle >= 0 && ACycle < 64 && ((Bits >> ACycle) & 1) != 0;
    }
};

struct TypeDomaine {
    uint64_t Valeur = 0;

    constexpr TypeDomaine() noexcept = default;
    constexpr TypeDomaine(TypeNumerosCycles ACycles) noexcept : Valeur(ACycles.Bits) {}
    // The 8 bytes as they are, unmasked.
    constexpr explicit TypeDomaine(uint64_t AValeur) noexcept : Valeur(AValeur) {}
    constexpr operator TypeNumerosCycles() const noexcept { return Cycles(); }
    constexpr explicit operator uint64_t() const noexcept { return Valeur; }
    constexpr TypeNumerosCycles Cycles() const noexcept {
        TypeNumerosCycles r;
        r.Bits = Valeur;
        return r;
    }

    // AjouterCycle of each element in order, from the empty set.
    static TypeDomaine FromArray(std::span<const int32_t> ACycles) noexcept;
    static TypeDomaine FromArray(std::initializer_list<int32_t> ACycles) noexcept {
        return FromArray(std::span<const int32_t>(ACycles.begin(), ACycles.size()));
    }

    int32_t NombreCycles() const noexcept { return std::popcount(Valeur); }
    // Lowest / highest cycle present, 0 when empty.
    int32_t PremierCycle() const noexcept {
        uint64_t v = Valeur & CMasqueCycles;
        return v == 0 ? 0 : std::countr_zero(v);
    }
    int32_t DernierCycle() const noexcept {
        uint64_t v = Valeur & CMasqueCycles;
        return v == 0 ? 0 : 63 - std::countl_zero(v);
    }

    void Vider() noexcept { Valeur = 0; }
    bool EstVide() const noexcept { return Valeur == 0; }

    // Only cycles 1..62 are ever added: another number would set a bit that is no cycle.
    void AjouterCycle(int32_t ACycle) noexcept { Valeur |= MasqueIntervalleCycles(ACycle, ACycle); }
    // Numbers of 64 and more are ignored.
    void EnleverCycle(int32_t ACycle) noexcept {
        if (ACycle >= 0 && ACycle < 64)
            Valeur &= ~(uint64_t{1} << ACycle);
    }
    // Every cycle of ACycleDebut..ACycleFin within 1..62; nothing for a reversed range.
    void AjouterIntervalle(int32_t ACycleDebut, int32_t ACycleFin) noexcept {
        Valeur |= MasqueIntervalleCycles(ACycleDebut, ACycleFin);
    }
    bool Contient(int32_t ACycle) const noexcept { return Cycles().Contient(ACycle); }

    void AjouterDomaine(TypeDomaine ADomaine) noexcept { Valeur |= ADomaine.Valeur; }
    void EnleverDomaine(TypeDomaine ADomaine) noexcept { Valeur &= ~ADomaine.Valeur; }
    void Intersecter(TypeDomaine ADomaine) noexcept { Valeur &= ADomaine.Valeur; }
    bool EstDisjoint(TypeDomaine ADomaine) const noexcept { return (Valeur & ADomaine.Valeur) == 0; }

    // Order of the 64-bit values, unsigned: -1, 0 or 1.
    static int32_t Comparer(TypeDomaine A, TypeDomaine B) noexcept {
        return A.Valeur < B.Valeur ? -1 : (A.Valeur > B.Valeur ? 1 : 0);
    }
    // These comparisons answer True when the sets differ, so that multi-key sorts fall through
    // to their next key on equal sets.
    bool ComparerParValeur(TypeDomaine ADomaine, int32_t& ARelation) const noexcept {
        ARelation = Comparer(*this, ADomaine);
        return ARelation != 0;
    }
    // Chronological: the set owning the earliest differing cycle comes first. Sets that differ
    // only outside the cycles are different but not ordered.
    bool ComparerParCycles(TypeDomaine ADomaine, int32_t& ARelation) const noexcept {
        ARelation = 0;
        uint64_t difference = Valeur ^ ADomaine.Valeur;
        if (difference == 0)
            return false;
        if (uint64_t cycles = difference & CMasqueCycles; cycles != 0)
            ARelation = (Valeur >> std::countr_zero(cycles)) & 1 ? -1 : 1;
        return true;
    }

    // "[1..5,7]": runs of two or more cycles as first..last, single cycles alone.
    std::string ToString() const;
    // Empties the set, then reads the text form; on failure the cycles read before the faulty
    // element stay in the set.
    bool FromString(std::string_view AChaine) noexcept;

    // The cycles present, ascending.
    std::vector<int32_t> ToDynArray() const;

    // The first run of consecutive cycles; AEstUnIntervalle when it is the whole set. An empty
    // set gives 0, 0 and false.
    void PremierIntervalle(int32_t& ADebut, int32_t& AFin, bool& AEstUnIntervalle) const noexcept {
        ADebut = 0;
        AFin = 0;
        AEstUnIntervalle = false;
        uint64_t v = Valeur & CMasqueCycles;
        if (v == 0)
            return;
        ADebut = std::countr_zero(v);
        AFin = ADebut + std::countr_one(v >> ADebut) - 1;
        AEstUnIntervalle = Valeur == (((uint64_t{2} << AFin) - 1) ^ ((uint64_t{1} << ADebut) - 1));
    }
    void PremierIntervalle(int32_t& ADebut, int32_t& AFin) const noexcept {
        bool estUnIntervalle;
        PremierIntervalle(ADebut, AFin, estUnIntervalle);
    }
    // One set per maximal run of consecutive cycles, ascending.
    std::vector<TypeDomaine> EnIntervalles() const;

    // The 8 bytes in storage order (little-endian).
    void VersOctets(uint8_t AOctets[8]) const noexcept;
    static TypeDomaine DepuisOctets(const uint8_t AOctets[8]) noexcept;

    friend constexpr bool operator==(TypeDomaine A, TypeDomaine B) noexcept = default;
    // Inclusion: A <= B when A holds no cycle outside B.
    friend constexpr bool operator<=(TypeDomaine A, TypeDomaine B) noexcept {
        return (A.Valeur & ~B.Valeur) == 0;
    }
    friend constexpr bool operator>=(TypeDomaine A, TypeDomaine B) noexcept {
        return (B.Valeur & ~A.Valeur) == 0;
    }
    friend constexpr TypeDomaine operator+(TypeDomaine A, TypeDomaine B) noexcept {
        return TypeDomaine(A.Valeur | B.Valeur);
    }
    friend constexpr TypeDomaine operator-(TypeDomaine A, TypeDomaine B) noexcept {
        return TypeDomaine(A.Valeur & ~B.Valeur);
    }
    friend constexpr TypeDomaine operator*(TypeDomaine A, TypeDomaine B) noexcept {
        return TypeDomaine(A.Valeur & B.Valeur);
    }
};
static_assert(sizeof(TypeDomaine) == 8 && sizeof(TypeNumerosCycles) == 8);

// The weeks covered by the months of AMois, month m being the one of rank m from the month of
// APremiereDate (rank 1), whose day starts week 1 (a date-time: days since 30 December 1899).
TypeDomaine DomaineDesMois(const std::bitset<256>& AMois, double APremiereDate);

// One signed counter per cycle 1..62.
struct TypeIntegerParCycle {
    std::array<int32_t, CDernierCycle> Valeurs{};

    // ERangeError outside 1..62.
    int32_t& operator[](int32_t ACycle);
    int32_t operator[](int32_t ACycle) const;
};

class TComparerDomaine : public TComparerDecl {
public:
    static int32_t ComparerDomaines(const void* A, const void* B) noexcept;
    static TRef<IComparateurNonType> GetComparateur();
};

// A week set is written as its 64-bit value (8 bytes in the binary format).
class TSerializerDomaine : public TSerializerDecl {
public:
    static void SerialiserDomaine(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur);
    static TSerialiseur_ GetSerialiseur() noexcept { return &SerialiserDomaine; }
};

class TStringReprDomaine : public TStringReprDecl {
public:
    static std::string ToStringRepr(const void* AContenu);
};

template <> struct DefaultComparer<TypeDomaine> { using Classe = TComparerDomaine; };
template <> struct DefaultSerializer<TypeDomaine> { using Classe = TSerializerDomaine; };
template <> struct DefaultStringRepr<TypeDomaine> { using Classe = TStringReprDomaine; };

// One unsigned value per cycle 1..62.
class TTemplateVecteur {
public:
    TTemplateVecteur() = default;
    virtual ~TTemplateVecteur() = default;

    void Vider() noexcept { FTab.fill(0); }
    // ERangeError outside 1..62.
    uint32_t GetValeur(TypeNumeroCycle AIndice) const;
    void SetValeurs(TypeNumerosCycles AIndices, uint32_t AValeur) noexcept;
    // True when every cycle of AIndices holds the same value (0 for an empty set), given in AVal;
    // on False AVal holds the value of the first cycle.
    bool ValeurHomogene(TypeNumerosCycles AIndices, uint32_t& AVal) const noexcept;
    // The cycles whose value is strictly above ASeuil.
    TypeNumerosCycles OuEstPlusGrand(uint32_t ASeuil) const noexcept;

protected:
    std::array<uint32_t, CDernierCycle> FTab{};
};

class TVecteurCycleCardinal : public TTemplateVecteur {};

// An article number with a week set, ordered by number, then by week set.
struct TypeCardinalDomaine {
    uint32_t Numero = 0;
    TypeDomaine Domaine;

    constexpr TypeCardinalDomaine() noexcept = default;
    constexpr TypeCardinalDomaine(uint32_t ANumero, TypeDomaine ADomaine) noexcept
        : Numero(ANumero), Domaine(ADomaine) {}
    void ReInit(uint32_t ANumero, TypeDomaine ADomaine) noexcept {
        Numero = ANumero;
        Domaine = ADomaine;
    }
    static int32_t Comparer(const TypeCardinalDomaine& A, const TypeCardinalDomaine& B) noexcept {
        if (A.Numero != B.Numero)
            return A.Numero < B.Numero ? -1 : 1;
        return TypeDomaine::Comparer(A.Domaine, B.Domaine);
    }
    friend constexpr bool operator==(const TypeCardinalDomaine&,
                                     const TypeCardinalDomaine&) noexcept = default;
};

// The class-wide order of the sets and lists of these pairs, installed from the start: it cannot be
// replaced afterwards.
template <> struct TComparateurParDefaut<TypeCardinalDomaine> {
    static constexpr bool CInstalleAuDemarrage = true;
    static int32_t Comparer(const TypeCardinalDomaine& A, const TypeCardinalDomaine& B) noexcept {
        return TypeCardinalDomaine::Comparer(A, B);
    }
};

struct TypeNumeroEtDomaineCycle {
    uint32_t Numero = 0;
    TypeDomaine Domaine;
    int32_t NbOccurrences = 0;
};

// A list that grows by 10 items while short, then by 100; FItems may be longer than FNbItems.
struct TypeListeNumerosEtDomainesCycle {
    std::vector<TypeNumeroEtDomaineCycle> FItems;
    int32_t FNbItems = 0;

    // The reference stays valid until the next Ajouter.
    TypeNumeroEtDomaineCycle& Ajouter(uint32_t ANumero, TypeDomaine ADomaine, int32_t ANbOccurrences);
};

} // namespace qv
