#pragma once
// Type descriptions for the generic value writers of the formatters (Write / Read). C++ carries no
// run-time description of types, so each type that goes through them has one descriptor, found by
// InfoType<T>(): built in here for the integer, real, string, Boolean, class-reference and vector
// types; declared once per enumeration with QV_INFO_TYPE_ENUMERATION and per set with TEnsemble.
//
//   enum TypeCouleur : uint8_t { cRouge, cVert, cBleu };
//   QV_INFO_TYPE_ENUMERATION(TypeCouleur, "TypeCouleur", "cRouge", "cVert", "cBleu");
//   using TypeCouleurs = TEnsemble<TypeCouleur, cRouge, cBleu>;
#include "CommunProduits/base/Classe.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qv {

enum class TypeGenreType : uint8_t {
    Entier,        // ordinal of 1, 2 or 4 bytes
    Enumeration,   // named ordinals, Boolean included
    Reel,          // single or double precision (other precisions are described but not carried)
    Ensemble,      // set of ordinals 0..255
    Classe,        // class reference (TClasse)
    Int64,         // 64-bit integer, unsigned when its minimum is 0
    ChaineUnicode, // std::string (UTF-8)
    Tableau,       // std::vector
    Autre,         // anything else: refused by the formatters
};
// Name of a kind in the formatters' messages.
std::string_view NomGenreType(TypeGenreType AGenre) noexcept;

enum class TypeOrdinal : uint8_t { S8, U8, S16, U16, S32, U32 };
enum class TypePrecisionReel : uint8_t { Single, Double, Extended, Comp, Currency };

struct TInfoType {
    std::string_view Nom;
    TypeGenreType Genre = TypeGenreType::Autre;
    // Entier, Enumeration: storage of the value.
    TypeOrdinal Ordinal = TypeOrdinal::S32;
    TypePrecisionReel Precision = TypePrecisionReel::Double;
    // Entier, Enumeration, Int64: declared range; Ensemble: range of its members (0..255).
    int64_t Min = 0;
    int64_t Max = 0;
    // Enumeration: identifiers of the ordinals 0..Identifiants.size()-1 (covers Min..Max).
    const std::string_view* Identifiants = nullptr;
    size_t NombreIdentifiants = 0;
    // Ensemble: type of the members; Tableau: type of the elements (null: no type information).
    const TInfoType* Element = nullptr;
    // Tableau: operations on the vector.
    size_t (*TailleTableau)(const void* ATableau) = nullptr;
    void (*RedimensionnerTableau)(void* ATableau, size_t ATaille) = nullptr;
    void* (*ElementTableau)(void* ATableau, size_t AIndice) = nullptr;

    // The identifier of an ordinal, empty when it has none.
    std::string_view Identifiant(int64_t AOrdinal) const noexcept {
        return AOrdinal >= 0 && static_cast<uint64_t>(AOrdinal) < NombreIdentifiants ? Identifiants[AOrdinal]
                                                                                     : std::string_view();
    }
};

// Size in bytes of an ordinal's storage.
constexpr size_t TailleOrdinal(TypeOrdinal AOrdinal) noexcept {
    switch (AOrdinal) {
    case TypeOrdinal::S8:
    case TypeOrdinal::U8:
        return 1;
    case TypeOrdinal::S16:
    case TypeOrdinal::U16:
        return 2;
    default:
        return 4;
    }
}

// The ordinal held by a storage of that kind (the signed kinds sign-extended), and the storage set
// to an ordinal (cut to its width). The storage need not be aligned.
inline int64_t LireOrdinal(const void* AValeur, TypeOrdinal AOrdinal) noexcept {
    switch (AOrdinal) {
    case TypeOrdinal::S8:
        return *static_cast<const int8_t*>(AValeur);
    case TypeOrdinal::U8:
        return *static_cast<const uint8_t*>(AValeur);
    case TypeOrdinal::S16: {
        int16_t v;
        std::memcpy(&v, AValeur, sizeof v);
        return v;
    }
    case TypeOrdinal::U16: {
        uint16_t v;
        std::memcpy(&v, AValeur, sizeof v);
        return v;
    }
    case TypeOrdinal::S32: {
        int32_t v;
        std::memcpy(&v, AValeur, sizeof v);
        return v;
    }
    case TypeOrdinal::U32: {
        uint32_t v;
        std::memcpy(&v, AValeur, sizeof v);
        return v;
    }
    }
    return 0;
}
inline void EcrireOrdinal(void* AValeur, TypeOrdinal AOrdinal, int64_t AOrdinalValeur) noexcept {
    // Two's complement: the low bytes are the same for the signed and the unsigned kinds.
    const auto v = static_cast<uint32_t>(AOrdinalValeur);
    switch (TailleOrdinal(AOrdinal)) {
    case 1:
        *static_cast<uint8_t*>(AValeur) = static_cast<uint8_t>(v);
        break;
    case 2: {
        const auto v16 = static_cast<uint16_t>(v);
        std::memcpy(AValeur, &v16, sizeof v16);
        break;
    }
    default:
        std::memcpy(AValeur, &v, sizeof v);
        break;
    }
}

// Layout of a set of ordinals AMin..AMax (0..255): the first stored ordinal is AMin rounded down to
// a multiple of 8, bit k of byte j stands for Base + 8j + k.
struct TDispositionEnsemble {
    int Base;
    size_t NombreOctets;
    uint8_t MasqueBas;  // bits of the first byte below AMin
    uint8_t MasqueHaut; // bits of the last byte above AMax
};
constexpr TDispositionEnsemble DispositionEnsemble(int AMin, int AMax) noexcept {
    int base = AMin & ~7;
    return {base, static_cast<size_t>((AMax - base) / 8 + 1), static_cast<uint8_t>((1u << (AMin % 8)) - 1),
            static_cast<uint8_t>(~((1u << (AMax % 8 + 1)) - 1))};
}
// Memory taken by a set of ANombreOctets stored bytes: rounded up to 1, 2, 4 or 8 below 8 bytes.
constexpr size_t TailleStockageEnsemble(size_t ANombreOctets) noexcept {
    if (ANombreOctets <= 2)
        return ANombreOctets;
    if (ANombreOctets <= 4)
        return 4;
    if (ANombreOctets <= 8)
        return 8;
    return ANombreOctets;
}

// A set of the ordinals AMin..AMax of E (an enumeration or an integer type), laid out in memory as
// the formatters carry it.
template <class E, int AMin, int AMax> class TEnsemble {
    static_assert(0 <= AMin && AMin <= AMax && AMax <= 255);

public:
    static constexpr TDispositionEnsemble Disposition = DispositionEnsemble(AMin, AMax);

    constexpr TEnsemble() noexcept = default;
    constexpr TEnsemble(std::initializer_list<E> AMembres) noexcept {
        for (E m : AMembres)
            Inclure(m);
    }
    constexpr bool Contient(E AMembre) const noexcept {
        int o = static_cast<int>(AMembre);
        if (o < AMin || o > AMax)
            return false;
        o -= Disposition.Base;
        return (FOctets[o / 8] >> (o % 8)) & 1;
    }
    constexpr void Inclure(E AMembre) noexcept {
        int o = static_cast<int>(AMembre);
        if (o >= AMin && o <= AMax) {
            o -= Disposition.Base;
            FOctets[o / 8] = static_cast<uint8_t>(FOctets[o / 8] | 1u << (o % 8));
        }
    }
    constexpr void Exclure(E AMembre) noexcept {
        int o = static_cast<int>(AMembre);
        if (o >= AMin && o <= AMax) {
            o -= Disposition.Base;
            FOctets[o / 8] = static_cast<uint8_t>(FOctets[o / 8] & ~(1u << (o % 8)));
        }
    }
    constexpr bool EstVide() const noexcept {
        for (uint8_t b : FOctets)
            if (b)
                return false;
        return true;
    }
    friend constexpr bool operator==(const TEnsemble&, const TEnsemble&) noexcept = default;

    // The raw storage, Disposition.NombreOctets significant bytes then zero padding.
    std::array<uint8_t, TailleStockageEnsemble(Disposition.NombreOctets)> FOctets{};
};

namespace detail {
const TInfoType& InfoTypeEntier(TypeOrdinal AOrdinal);
const TInfoType& InfoTypeInt64(bool ASigne);
const TInfoType& InfoTypeReel(TypePrecisionReel APrecision);
const TInfoType& InfoTypeBooleen();
const TInfoType& InfoTypeChaine();
const TInfoType& InfoTypeClasse();
} // namespace detail

// Built-in descriptors (overloads of InfoTypeDe, found by InfoType<T>(); other types declare theirs
// beside themselves, found by argument-dependent lookup).
inline const TInfoType& InfoTypeDe(const int8_t*) {
    return detail::InfoTypeEntier(TypeOrdinal::S8);
}
inline const TInfoType& InfoTypeDe(const uint8_t*) {
    return detail::InfoTypeEntier(TypeOrdinal::U8);
}
inline const TInfoType& InfoTypeDe(const int16_t*) {
    return detail::InfoTypeEntier(TypeOrdinal::S16);
}
inline const TInfoType& InfoTypeDe(const uint16_t*) {
    return detail::InfoTypeEntier(TypeOrdinal::U16);
}
inline const TInfoType& InfoTypeDe(const int32_t*) {
    return detail::InfoTypeEntier(TypeOrdinal::S32);
}
inline const TInfoType& InfoTypeDe(const uint32_t*) {
    return detail::InfoTypeEntier(TypeOrdinal::U32);
}
inline const TInfoType& InfoTypeDe(const int64_t*) {
    return detail::InfoTypeInt64(true);
}
inline const TInfoType& InfoTypeDe(const uint64_t*) {
    return detail::InfoTypeInt64(false);
}
inline const TInfoType& InfoTypeDe(const float*) {
    return detail::InfoTypeReel(TypePrecisionReel::Single);
}
inline const TInfoType& InfoTypeDe(const double*) {
    return detail::InfoTypeReel(TypePrecisionReel::Double);
}
inline const TInfoType& InfoTypeDe(const bool*) {
    return detail::InfoTypeBooleen();
}
inline const TInfoType& InfoTypeDe(const std::string*) {
    return detail::InfoTypeChaine();
}
inline const TInfoType& InfoTypeDe(const TClasse*) {
    return detail::InfoTypeClasse();
}

template <class T> const TInfoType& InfoType();

template <class T> const TInfoType& InfoTypeDe(const std::vector<T>*) {
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no element storage");
    static const TInfoType info = [] {
        TInfoType i;
        i.Nom = "array";
        i.Genre = TypeGenreType::Tableau;
        i.Element = &InfoType<T>();
        i.TailleTableau = [](const void* t) { return static_cast<const std::vector<T>*>(t)->size(); };
        i.RedimensionnerTableau = [](void* t, size_t n) { static_cast<std::vector<T>*>(t)->resize(n); };
        i.ElementTableau = [](void* t, size_t k) -> void* { return &(*static_cast<std::vector<T>*>(t))[k]; };
        return i;
    }();
    return info;
}

template <class E, int AMin, int AMax> const TInfoType& InfoTypeDe(const TEnsemble<E, AMin, AMax>*) {
    static const TInfoType info = [] {
        // The members' type restricted to AMin..AMax (identifiers kept for enumerations).
        static TInfoType element = InfoType<E>();
        element.Min = AMin;
        element.Max = AMax;
        TInfoType i;
        i.Nom = "set";
        i.Genre = TypeGenreType::Ensemble;
        i.Min = AMin;
        i.Max = AMax;
        i.Element = &element;
        return i;
    }();
    return info;
}

template <class T> const TInfoType& InfoType() {
    return InfoTypeDe(static_cast<const T*>(nullptr));
}

// Descriptor of an enumeration whose identifiers name the ordinals 0..N-1.
template <class E, size_t N>
const TInfoType& InfoTypeEnumeration(std::string_view ANom,
                                     const std::array<std::string_view, N>& AIdentifiants) {
    static_assert(std::is_enum_v<E> && (sizeof(E) == 1 || sizeof(E) == 2 || sizeof(E) == 4));
    static const TInfoType info = [&] {
        TInfoType i;
        i.Nom = ANom;
        i.Genre = TypeGenreType::Enumeration;
        i.Ordinal = sizeof(E) == 1 ? TypeOrdinal::U8 : sizeof(E) == 2 ? TypeOrdinal::U16 : TypeOrdinal::U32;
        i.Min = 0;
        i.Max = static_cast<int64_t>(N) - 1;
        i.Identifiants = AIdentifiants.data();
        i.NombreIdentifiants = N;
        return i;
    }();
    return info;
}

} // namespace qv

// Declares the descriptor of enumeration E (use in E's namespace): its name and the identifiers
// of its ordinals, in order.
#define QV_INFO_TYPE_ENUMERATION(E, NOM, ...)                                                                \
    inline const ::qv::TInfoType& InfoTypeDe(const E*) {                                                     \
        static constexpr auto ids = std::to_array<std::string_view>({__VA_ARGS__});                          \
        return ::qv::InfoTypeEnumeration<E>(NOM, ids);                                                       \
    }                                                                                                        \
    static_assert(true)
