#pragma once
// Comparison steps for building record comparers field by field. A step writes -1, 0 or 1 (or a
// signed difference where stated) into AResultat and returns true when the values differ, so a
// record comparer is a chain that stops at the first step answering true:
//
//   int32_t r;
//   ComparerCardinaux(a.Numero, b.Numero, r) || ComparerChaines(a.Nom, b.Nom, r);
//   return r;
//
// Locale comparisons never use the host's locale: they go through an interceptor that the
// collation manager installs, and fall back to the root collation rules of ICU.
#include "CommunProduits/base/Exceptions.h"

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qv {

// Comparison options of the locale-aware comparisons, bit n for the n-th option.
enum TCompareOption : uint8_t {
    coLingIgnoreCase,
    coLingIgnoreDiacritic,
    coIgnoreCase,
    coIgnoreKanatype,
    coIgnoreNonSpace,
    coIgnoreSymbols,
    coIgnoreWidth,
    coLingCasing,
    coDigitAsNumbers,
    coStringSort,
};

class TCompareOptions {
public:
    constexpr TCompareOptions() noexcept = default;
    constexpr TCompareOptions(std::initializer_list<TCompareOption> AOptions) noexcept {
        for (TCompareOption o : AOptions)
            FBits = static_cast<uint16_t>(FBits | (1u << o));
    }
    static constexpr TCompareOptions DepuisValeur(uint16_t AValeur) noexcept {
        TCompareOptions r;
        r.FBits = AValeur;
        return r;
    }
    constexpr uint16_t Valeur() const noexcept { return FBits; }
    constexpr bool Contient(TCompareOption AOption) const noexcept { return (FBits >> AOption) & 1u; }
    constexpr bool EstVide() const noexcept { return FBits == 0; }
    friend constexpr bool operator==(TCompareOptions, TCompareOptions) noexcept = default;

private:
    uint16_t FBits = 0;
};

// The usual search setting: case and accents ignored (value 20).
inline constexpr TCompareOptions COptionsRecherche{coIgnoreCase, coIgnoreNonSpace};

// ---- Locale comparison ----

// Compares two UTF-8 texts by the rules of the user's language: negative, zero or positive.
// Only coIgnoreCase and coIgnoreNonSpace are acted on.
using TFonctionComparaisonLocale = int32_t (*)(std::string_view A, std::string_view B,
                                               TCompareOptions AOptions);

// Installs the interceptor of every locale comparison (nullptr gives back the built-in rules).
// Meant for the start-up of the collation manager, before other threads compare.
void DefinirInterceptionComparaisonLocale(TFonctionComparaisonLocale AFonction) noexcept;
// -1, 0 or 1 through the interceptor, else through the built-in root collation rules.
int32_t ComparerChainesLocale(std::string_view A, std::string_view B, TCompareOptions AOptions);

// ---- Comparison steps ----

inline bool ComparerEntiers(int32_t A, int32_t B, int32_t& AResultat) noexcept {
    AResultat = (A > B) - (A < B);
    return AResultat != 0;
}
inline bool ComparerCardinaux(uint32_t A, uint32_t B, int32_t& AResultat) noexcept {
    AResultat = (A > B) - (A < B);
    return AResultat != 0;
}
inline bool ComparerEntiers64(int64_t A, int64_t B, int32_t& AResultat) noexcept {
    AResultat = (A > B) - (A < B);
    return AResultat != 0;
}
// The difference A - B, from -255 to 255.
inline bool ComparerOctets(uint8_t A, uint8_t B, int32_t& AResultat) noexcept {
    AResultat = int32_t{A} - int32_t{B};
    return AResultat != 0;
}
// One-byte ordinals (booleans, small enumerations), unsigned.
template <class T>
requires(sizeof(T) == 1 && (std::is_integral_v<T> ||
                            std::is_enum_v<T>)) inline bool ComparerBooleens(T A, T B,
                                                                             int32_t& AResultat) noexcept {
    uint8_t a, b;
    std::memcpy(&a, &A, 1);
    std::memcpy(&b, &B, 1);
    AResultat = (a > b) - (a < b);
    return AResultat != 0;
}
// 16-bit unsigned values.
inline bool ComparerMots(uint16_t A, uint16_t B, int32_t& AResultat) noexcept {
    AResultat = (A > B) - (A < B);
    return AResultat != 0;
}
// -1 or 1 at the first differing byte (unsigned), 0 when the blocks are equal.
bool ComparerBlocs(const void* A, const void* B, size_t ALongueur, int32_t& AResultat) noexcept;
// By the user's language, case-sensitive.
bool ComparerChaines(std::string_view A, std::string_view B, int32_t& AResultat);
// By the user's language, case ignored (accents still count).
bool ComparerChainesSansCasse(std::string_view A, std::string_view B, int32_t& AResultat);
// -1 when A < B, 0 when A = B, 1 otherwise: 1 whenever a NaN is involved.
inline bool ComparerReels(double A, double B, int32_t& AResultat) noexcept {
    AResultat = A < B ? -1 : (A == B ? 0 : 1);
    return AResultat != 0;
}
// The total order of the bit patterns: negative NaNs < -inf < finite values (-0 = +0) < +inf <
// positive NaNs.
bool ComparerReelsOrdreTotal(double A, double B, int32_t& AResultat) noexcept;
// Element by element up to the shorter length, then the lengths.
bool ComparerTableauxCardinaux(std::span<const uint32_t> A, std::span<const uint32_t> B,
                               int32_t& AResultat) noexcept;

// 0 for the same array (or two empty ones), else the length difference, else ComparerBlocs.
int32_t ComparerTableauxOctets(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) noexcept;
// By the user's language with case and accents ignored (index fields whose name ends with "^").
int32_t ComparerChainesSansCasseNiAccents(std::string_view A, std::string_view B);

// ---- The comparer of the generic string sets and lists ----

using TFonctionComparaisonChaines = int32_t (*)(const std::string& A, const std::string& B);

inline constexpr const char* SReaffectationDoubleNonAutorisee = "Réaffectation double non autorisée";

// The current comparer. The library installs at start-up the comparison of ComparerChaines (user's
// language, case-sensitive), which counts as the one replacement allowed.
TFonctionComparaisonChaines ComparateurChainesListes() noexcept;
// ENotSupportedException "Réaffectation double non autorisée" once a comparer has been installed.
void DefinirComparateurChainesListes(TFonctionComparaisonChaines AComparateur);
// Compares through the current comparer: -1, 0 or 1.
int32_t ComparerChainesListes(const std::string& A, const std::string& B);

// ---- Default comparers of the generic collections ----

template <class T> class TRef;

namespace detail {
template <class T>
concept AvecComparerStatique = requires(const T& a) {
    { T::Comparer(a, a) } -> std::convertible_to<int32_t>;
};
template <class T>
concept AvecInferieur = requires(const T& a) {
    { a < a } -> std::convertible_to<bool>;
};
template <class> inline constexpr bool CToujoursFaux = false;
} // namespace detail

// The order a collection of T uses until a comparer is installed: T's own static Comparer, else
// three-way comparison, else operator<, else the bytes of types without padding. Reals use the
// total order of their bit patterns. Specialise it for any other type. CInstalleAuDemarrage says
// that the library installs this comparer at start-up, which uses up the one replacement allowed.
template <class T> struct TComparateurParDefaut {
    static constexpr bool CInstalleAuDemarrage = false;
    static int32_t Comparer(const T& A, const T& B) {
        if constexpr (std::is_floating_point_v<T>) {
            int32_t r;
            ComparerReelsOrdreTotal(static_cast<double>(A), static_cast<double>(B), r);
            return r;
        } else if constexpr (detail::AvecComparerStatique<T>) {
            const int32_t r = static_cast<int32_t>(T::Comparer(A, B));
            return (r > 0) - (r < 0);
        } else if constexpr (std::three_way_comparable<T, std::strong_ordering> ||
                             std::three_way_comparable<T, std::weak_ordering>) {
            const auto c = A <=> B;
            return (c > 0) - (c < 0);
        } else if constexpr (detail::AvecInferieur<T>) {
            return A < B ? -1 : (B < A ? 1 : 0);
        } else if constexpr (std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T>) {
            int32_t r;
            ComparerBlocs(&A, &B, sizeof(T), r);
            return r;
        } else {
            static_assert(detail::CToujoursFaux<T>,
                          "no default order for this type: specialise TComparateurParDefaut");
            return 0;
        }
    }
};

// Strings: the process-wide comparer of the string sets and lists.
template <> struct TComparateurParDefaut<std::string> {
    static constexpr bool CInstalleAuDemarrage = true;
    static int32_t Comparer(const std::string& A, const std::string& B) {
        return ComparerChainesListes(A, B);
    }
};

// Interface references: by address.
template <class U> struct TComparateurParDefaut<TRef<U>> {
    static constexpr bool CInstalleAuDemarrage = false;
    static int32_t Comparer(const TRef<U>& A, const TRef<U>& B) {
        const auto c = std::compare_three_way{}(A.Get(), B.Get());
        return (c > 0) - (c < 0);
    }
};

} // namespace qv
