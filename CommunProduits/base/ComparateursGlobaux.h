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
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <concepts>
#include <cstdint>
#include <string>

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

private:
    TypeFoncComparaisonNonType FFonction;
};

// Base of the classes of comparison functions.
class TBaseComparer : public TClasseNonInstanciable {};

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

// Base of the classes of serialisation procedures.
class TBaseSerialiseur : public TClasseNonInstanciable {};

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

} // namespace qv
