#pragma once
// Comparers and serialisers of values given by address, as the in-memory tables ask them per field
// type, and the declaration classes through which a value type names its own comparer, serialiser
// and string representation.
//
// A declaration class groups class-level routines only; the "virtual class function" of the
// original design is a static member that every declaration class must provide:
//
//   class TComparerExemple : public TComparerDecl {
//   public:
//       static int32_t ComparerExemples(const void* a, const void* b);
//       static TRef<IComparateurNonType> GetComparateur();
//   };
//   template <> struct DefaultComparer<TypeExemple> { using Classe = TComparerExemple; };
//
// The three process-wide catalogues answer, for a type described by its TInfoTypeChamp, the
// comparer, the serialiser and the string representation of its values; they are what the
// in-memory tables ask when they describe a field:
//
//   TRef<IComparateurNonType> c = TInfosGlobalesComparateurs::GetComparateur(&InfoTypeChamp<T>(), sizeof(T));
//   TSerialiseur_ s = TInfosGlobalesSerialiseurs::GetSerialiseur(&InfoTypeChamp<T>(), sizeof(T));
//
// A type's own declaration (the attributes above) comes first; otherwise the answer is derived
// from the type's kind and size. Every answer, none included, is kept per type until the program
// ends. Date-times are doubles in C++, so their fields use InfoTypeChampDateTime().
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/InfoType.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace qv {

// Compares two values given by address: -1, 0 or 1.
struct IComparateurNonType : virtual IInterface {
    QV_INTERFACE("{1EB112D2-0307-4DA0-83A4-08D86B787C8E}");
    virtual int32_t Comparer(const void* A, const void* B) = 0;
};

using TypeFoncComparaisonNonType = int32_t (*)(const void* A, const void* B);

// A comparer around a plain comparison function.
class TComparateurNonTypeFoncComparaison : public TImplemente<TObjetInterfacable, IComparateurNonType> {
public:
    explicit TComparateurNonTypeFoncComparaison(TypeFoncComparaisonNonType AFonction) noexcept
        : FFonction(AFonction) {}
    int32_t Comparer(const void* A, const void* B) override;
    TypeFoncComparaisonNonType Fonction() const noexcept { return FFonction; }

private:
    TypeFoncComparaisonNonType FFonction;
};

// Compares the first ASize bytes of both values, unsigned, from the lowest address on (sets of
// sizes that have no function of their own).
class TComparateurEnsemble : public TImplemente<TObjetInterfacable, IComparateurNonType> {
public:
    explicit TComparateurEnsemble(int32_t ASize) noexcept : FSize(ASize < 0 ? 0 : ASize) {}
    int32_t Comparer(const void* A, const void* B) override;
    int32_t Taille() const noexcept { return FSize; }

private:
    int32_t FSize;
};

// The comparison functions of the common types: -1 when A < B, 1 when A > B, else 0.
class TBaseComparer : public TClasseNonInstanciable {
public:
    static int32_t ComparerAnsiChar(const void* A, const void* B) noexcept;
    static int32_t ComparerBoolean(const void* A, const void* B) noexcept;
    static int32_t ComparerByte(const void* A, const void* B) noexcept;
    static int32_t ComparerWord(const void* A, const void* B) noexcept;
    static int32_t ComparerChar(const void* A, const void* B) noexcept;
    static int32_t ComparerCardinal(const void* A, const void* B) noexcept;
    static int32_t ComparerInteger(const void* A, const void* B) noexcept;
    static int32_t ComparerInt64(const void* A, const void* B) noexcept;
    // Numeric order; values that are not ordered (a NaN) compare equal.
    static int32_t ComparerDate(const void* A, const void* B) noexcept;
    // Total order: equal bit patterns are equal, then negative NaNs < -inf < finite values < +inf <
    // positive NaNs.
    static int32_t ComparerDouble(const void* A, const void* B) noexcept;
    // std::string, case ignored, by the user's language (the collation interceptor when installed).
    static int32_t ComparerTexte(const void* A, const void* B);
    // Object references by address.
    static int32_t ComparerTObject(const void* A, const void* B) noexcept;
    static int32_t ComparerTGUID(const void* A, const void* B) noexcept;
    // std::vector<uint8_t>: the shorter is smaller whatever the contents, equal lengths by bytes.
    static int32_t ComparerBlob(const void* A, const void* B) noexcept;
    // Sets stored on 2, 4, 5, 6, 7, 8 or 9 bytes.
    static int32_t ComparerEnsembleDeuxOctets(const void* A, const void* B) noexcept;
    static int32_t ComparerEnsembleQuatreOctets(const void* A, const void* B) noexcept;
    static int32_t ComparerEnsembleCinqOctets(const void* A, const void* B) noexcept;
    static int32_t ComparerEnsembleSixOctets(const void* A, const void* B) noexcept;
    static int32_t ComparerEnsembleSeptOctets(const void* A, const void* B) noexcept;
    static int32_t ComparerEnsembleHuitOctets(const void* A, const void* B) noexcept;
    static int32_t ComparerEnsembleNeufOctets(const void* A, const void* B) noexcept;
};

// Base of the comparer declaration classes: each provides static GetComparateur().
class TComparerDecl : public TBaseComparer {};

template <class C>
concept ClasseComparerDecl = std::derived_from<C, TComparerDecl> && requires {
    { C::GetComparateur() } -> std::same_as<TRef<IComparateurNonType>>;
};

// Attribute of a value type naming its comparer declaration class (member type Classe).
template <class T> struct DefaultComparer {};

struct IFormatter;

enum TypeModeSerialisation : uint8_t {
    mSerialise = 0,
    mDeserialise = 1,
};

// Writes the value at AContenu in mode mSerialise, reads it back into AContenu in mode mDeserialise.
using TSerialiseur_ = void (*)(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur);

// The serialisers of the common types, each through the formatter operation of its type.
class TBaseSerialiseur : public TClasseNonInstanciable {
public:
    static void SerialiserBool(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur);
    // One UTF-16 code unit (char16_t).
    static void SerialiserChar(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur);
    static void SerialiserInteger(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur);
    static void SerialiserWord(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur);
    static void SerialiserCardinal(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur);
    static void SerialiserDouble(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur);
    // A local date-time: written as not UTC, read without conversion.
    static void SerialiserTDateTime(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur);
    static void SerialiserString(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur);
};

// Base of the serialiser declaration classes: each provides static TSerialiseur_ GetSerialiseur().
class TSerializerDecl : public TBaseSerialiseur {};

template <class C>
concept ClasseSerializerDecl = std::derived_from<C, TSerializerDecl> && requires {
    { C::GetSerialiseur() } -> std::same_as<TSerialiseur_>;
};

// Attribute of a value type naming its serialiser declaration class (member type Classe).
template <class T> struct DefaultSerializer {};

// Base of the string representation declaration classes: each provides
// static std::string ToStringRepr(const void* AContenu); reading back is refused unless the class
// provides its own FromStrinRepr.
class TStringReprDecl : public TClasseNonInstanciable {
public:
    static bool FromStrinRepr(void* /*AContenu*/, const std::string& /*ARepr*/) { return false; }
};

template <class C>
concept ClasseStringReprDecl = std::derived_from<C, TStringReprDecl> && requires(const void* p) {
    { C::ToStringRepr(p) } -> std::same_as<std::string>;
};

// Attribute of a value type naming its string representation declaration class (member type Classe).
template <class T> struct DefaultStringRepr {};

// A string representation declaration class at run time: its two class routines.
struct TClasseStringRepr {
    std::string (*ToStringRepr)(const void* AContenu);
    bool (*FromStrinRepr)(void* AContenu, const std::string& ARepr);
};

template <ClasseStringReprDecl C> const TClasseStringRepr& ClasseStringRepr() noexcept {
    static constexpr TClasseStringRepr classe{&C::ToStringRepr, &C::FromStrinRepr};
    return classe;
}

// ---- Type information of the catalogues ----

enum class TypeGenreTypeChamp : uint8_t {
    Entier,         // integers of 1, 2 or 4 bytes
    Caractere,      // one-byte character
    CaractereLarge, // UTF-16 code unit
    Enumeration,    // enumerations, Boolean included
    Reel,           // float, double
    Ensemble,       // TEnsemble
    Classe,         // pointer to an object
    Int64,          // 64-bit integers
    ChaineUnicode,  // std::string
    Autre,          // records, arrays, interfaces, class references...
};

// What the catalogues know of a type: its kind and storage, and the attributes it declares. One
// descriptor per type (its address is the catalogues' key).
struct TInfoTypeChamp {
    TypeGenreTypeChamp Genre = TypeGenreTypeChamp::Autre;
    // Entier: signed or not.
    bool Signe = false;
    size_t Taille = 0;
    // The attributes: GetComparateur of the DefaultComparer class, GetSerialiseur of the
    // DefaultSerializer class, the DefaultStringRepr class; null when not declared.
    TRef<IComparateurNonType> (*Comparateur_)() = nullptr;
    TSerialiseur_ (*Serialiseur_)() = nullptr;
    const TClasseStringRepr* StringRepr_ = nullptr;
};

namespace detail {
template <class T> struct EstTEnsemble : std::false_type {};
template <class E, int AMin, int AMax> struct EstTEnsemble<TEnsemble<E, AMin, AMax>> : std::true_type {};

template <class T> constexpr TypeGenreTypeChamp GenreTypeChamp() noexcept {
    using G = TypeGenreTypeChamp;
    if constexpr (std::is_same_v<T, bool> || std::is_enum_v<T>)
        return G::Enumeration;
    else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, char8_t>)
        return G::Caractere;
    else if constexpr (std::is_same_v<T, char16_t>)
        return G::CaractereLarge;
    else if constexpr (std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4) &&
                       !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char32_t>)
        return G::Entier;
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 8)
        return G::Int64;
    else if constexpr (std::is_floating_point_v<T>)
        return G::Reel;
    else if constexpr (EstTEnsemble<T>::value)
        return G::Ensemble;
    else if constexpr (std::is_same_v<T, std::string>)
        return G::ChaineUnicode;
    else if constexpr (std::is_pointer_v<T> && std::is_class_v<std::remove_pointer_t<T>> &&
                       !std::is_same_v<T, TClasse>)
        return G::Classe;
    else
        return G::Autre;
}

template <class T> TInfoTypeChamp DecrireTypeChamp() noexcept {
    TInfoTypeChamp info;
    info.Genre = GenreTypeChamp<T>();
    if constexpr (std::is_integral_v<T>)
        info.Signe = std::is_signed_v<T>;
    info.Taille = sizeof(T);
    if constexpr (requires { typename DefaultComparer<T>::Classe; }) {
        static_assert(ClasseComparerDecl<typename DefaultComparer<T>::Classe>);
        info.Comparateur_ = &DefaultComparer<T>::Classe::GetComparateur;
    }
    if constexpr (requires { typename DefaultSerializer<T>::Classe; }) {
        static_assert(ClasseSerializerDecl<typename DefaultSerializer<T>::Classe>);
        info.Serialiseur_ = &DefaultSerializer<T>::Classe::GetSerialiseur;
    }
    if constexpr (requires { typename DefaultStringRepr<T>::Classe; })
        info.StringRepr_ = &ClasseStringRepr<typename DefaultStringRepr<T>::Classe>();
    return info;
}
} // namespace detail

// The descriptor of T, with the attributes declared for T.
template <class T> const TInfoTypeChamp& InfoTypeChamp() noexcept {
    static const TInfoTypeChamp info = detail::DecrireTypeChamp<T>();
    return info;
}
// Date-time fields (days since 30 December 1899): a double that the catalogues tell apart.
const TInfoTypeChamp& InfoTypeChampDateTime() noexcept;

// ---- The catalogues ----
//
// Lookup: the answer kept for the type, else the answer computed now and kept, even when there is
// none (null). The catalogues start with their defaults; Ajouter registers a type's answer before
// anyone asks for it. Finaliser frees them (late finalisation); the next use starts afresh.

class TInfosGlobalesComparateurs : public TClasseNonInstanciable {
public:
    // Null for no type information or no comparer.
    static TRef<IComparateurNonType> GetComparateur(const TInfoTypeChamp* AType, size_t ATaille);
    // EListError "Doublons non autorisés" when the type already has an answer, even none.
    static void Ajouter(const TInfoTypeChamp& AType, TRef<IComparateurNonType> AComparateur);
    static void Finaliser();
};

class TInfosGlobalesSerialiseurs : public TClasseNonInstanciable {
public:
    // ATaille is not used: the descriptor knows the storage of the value.
    static TSerialiseur_ GetSerialiseur(const TInfoTypeChamp* AType, size_t ATaille);
    static void Ajouter(const TInfoTypeChamp& AType, TSerialiseur_ ASerialiseur);
    static void Finaliser();
};

class TInfosGlobalesStringRepr : public TClasseNonInstanciable {
public:
    static const TClasseStringRepr* GetStringRepr(const TInfoTypeChamp* AType, size_t ATaille);
    static void Ajouter(const TInfoTypeChamp& AType, const TClasseStringRepr* AStringRepr);
    static void Finaliser();
};

// Shorthands for a C++ type.
template <class T> TRef<IComparateurNonType> ComparateurGlobal() {
    return TInfosGlobalesComparateurs::GetComparateur(&InfoTypeChamp<T>(), sizeof(T));
}
template <class T> TSerialiseur_ SerialiseurGlobal() {
    return TInfosGlobalesSerialiseurs::GetSerialiseur(&InfoTypeChamp<T>(), sizeof(T));
}
template <class T> const TClasseStringRepr* StringReprGlobale() {
    return TInfosGlobalesStringRepr::GetStringRepr(&InfoTypeChamp<T>(), sizeof(T));
}

} // namespace qv
