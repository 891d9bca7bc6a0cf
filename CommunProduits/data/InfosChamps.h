#pragma once
// Field descriptions of a record type and orderings over named fields.
//
// C++ has no run-time description of records, so each record type declares its fields once,
// beside itself, with member pointers; nested records and arrays are described from their own
// declarations:
//
//   struct TAdresse { std::string Ville; uint32_t CodePostal; };
//   QV_CHAMPS(TAdresse, QV_CHAMP(Ville), QV_CHAMP(CodePostal));
//   struct TEleve { uint32_t Num; std::string Nom; TAdresse Adresse; std::array<double, 3> Notes; };
//   QV_CHAMPS(TEleve, QV_CHAMP(Num), QV_CHAMP(Nom), QV_CHAMP(Adresse),
//             QV_CHAMP_INDEXE(Notes, TypeTrimestre));  // places named after the enumeration
//
//   std::unique_ptr<TInfosChamps> infos = CreerInfosChamps<TEleve>();
//   TComparateurChamps c;
//   c.CreerDepuisChamps({"!Nom^", "Num"}, infos.get());    // Nom descending, case and accents ignored
//   c.ComparerArticles(&e1, &e2);
//
// The comparers, serialisers and text renderers of the field types come from the process-wide
// catalogues (TInfosGlobalesComparateurs...). Reals compare in their total order (NaNs included),
// so an ordering over fields is always consistent.
#include "CommunProduits/base/ComparateursGlobaux.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/InfoType.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace qv {

// Encrypted strings (security/ChaineChiffree.h): described as records without parts; a table
// gives their fields the comparer that decrypts with its base's cipher.
struct TypeChaineChiffree;
struct TypeChaineChiffreeSensible;

QV_DECLARER_EXCEPTION(EExceptionErreurCreationIndex, Exception);

enum class TypeKindChamp : uint8_t {
    tkUnknown, // no type information
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkSet,
    tkClass,
    tkInt64,
    tkUString,
    tkRecord,
    tkArray,
    tkDynArray,
    tkOther,
};
std::string_view NomTypeKind(TypeKindChamp AKind) noexcept;

enum TypeModeFiltreChamps : uint8_t {
    mfRaw = 0, // every field
    mfStd = 1, // the fields a person reads
};

struct TDescriptionType;

// A field as declared: its name, its place in the record and its type (null: no type information).
struct TDescriptionChamp {
    std::string Nom;
    int32_t Offset;
    const TDescriptionType* Type;
    // Static arrays indexed by an enumeration: that enumeration's descriptor.
    const TInfoType* Indice = nullptr;
};

// What the descriptions need of a type.
struct TDescriptionType {
    TypeKindChamp Kind = TypeKindChamp::tkOther;
    int32_t Taille = 0;
    const TInfoTypeChamp* InfoChamp = nullptr; // the catalogues' key
    const TInfoType* Info = nullptr;           // ordinals: range and value names (may be null)
    bool EstChaine = false;                    // the records' text type (std::string)
    bool EstOctet = false;                     // one-byte integer
    // Records.
    std::vector<TDescriptionChamp> Champs;
    // Arrays: the element type; static arrays: places and dimensions.
    const TDescriptionType* Element = nullptr;
    int32_t NbPlaces = 0;
    int32_t NbDimensions = 0;
    size_t (*TailleDynamique)(const void* AValeur) = nullptr;
    const void* (*ElementDynamique)(const void* AValeur, size_t AIndice) = nullptr;
    // The standard text of a scalar value.
    std::string (*Texte)(const void* AValeur) = nullptr;
    // The ordinal of an integer or enumeration value.
    int64_t (*Ordinal)(const void* AValeur) = nullptr;
};

namespace detail {
template <class T> struct EstStdArray : std::false_type {};
template <class T, size_t N> struct EstStdArray<std::array<T, N>> : std::true_type {};
template <class T> struct EstStdVector : std::false_type {};
template <class T, class A> struct EstStdVector<std::vector<T, A>> : std::true_type {};
template <class T>
inline constexpr bool EstChaineChiffree =
    std::is_same_v<T, TypeChaineChiffree> || std::is_same_v<T, TypeChaineChiffreeSensible>;

std::string TexteEntier(int64_t AValeur);
std::string TexteReel(double AValeur);
std::string TexteOrdinalNomme(const TInfoType& AInfo, int64_t AOrdinal);

template <class T>
concept AvecInfoType = requires {
    InfoTypeDe(static_cast<const T*>(nullptr));
};
template <class T>
concept AvecChamps = requires {
    DecrireChamps(static_cast<const T*>(nullptr));
};

template <class T> int32_t OffsetMembre(auto T::*AMembre) noexcept {
    alignas(T) static unsigned char modele[sizeof(T)];
    auto* t = reinterpret_cast<T*>(modele);
    return static_cast<int32_t>(reinterpret_cast<const unsigned char*>(&(t->*AMembre)) - modele);
}
} // namespace detail

// The description of T, null when T has none (no type information).
template <class T> const TDescriptionType* DescriptionType();

namespace detail {
template <class T> TDescriptionType Decrire() {
    TDescriptionType d;
    d.Taille = static_cast<int32_t>(sizeof(T));
    d.InfoChamp = &InfoTypeChamp<T>();
    if constexpr (std::is_same_v<T, bool>) {
        d.Kind = TypeKindChamp::tkEnumeration;
        d.Info = &InfoType<bool>();
        d.Ordinal = [](const void* p) -> int64_t { return *static_cast<const uint8_t*>(p); };
        d.Texte = [](const void* p) -> std::string {
            return *static_cast<const uint8_t*>(p) ? "True" : "False";
        };
    } else if constexpr (std::is_enum_v<T>) {
        d.Kind = TypeKindChamp::tkEnumeration;
        if constexpr (AvecInfoType<T>)
            d.Info = &InfoType<T>();
        d.Ordinal = [](const void* p) -> int64_t {
            return static_cast<int64_t>(static_cast<std::underlying_type_t<T>>(*static_cast<const T*>(p)));
        };
        d.Texte = [](const void* p) -> std::string {
            const int64_t o =
                static_cast<int64_t>(static_cast<std::underlying_type_t<T>>(*static_cast<const T*>(p)));
            if constexpr (AvecInfoType<T>)
                return TexteOrdinalNomme(InfoType<T>(), o);
            else
                return TexteEntier(o);
        };
    } else if constexpr (std::is_same_v<T, char>) {
        d.Kind = TypeKindChamp::tkChar;
        d.Texte = [](const void* p) { return std::string(1, *static_cast<const char*>(p)); };
    } else if constexpr (std::is_integral_v<T>) {
        d.Kind = sizeof(T) == 8 ? TypeKindChamp::tkInt64 : TypeKindChamp::tkInteger;
        d.EstOctet = sizeof(T) == 1;
        d.Ordinal = [](const void* p) -> int64_t { return static_cast<int64_t>(*static_cast<const T*>(p)); };
        d.Texte = [](const void* p) -> std::string {
            if constexpr (std::is_same_v<T, uint64_t>)
                return std::to_string(*static_cast<const T*>(p));
            else
                return TexteEntier(static_cast<int64_t>(*static_cast<const T*>(p)));
        };
    } else if constexpr (std::is_floating_point_v<T>) {
        d.Kind = TypeKindChamp::tkFloat;
        d.Texte = [](const void* p) { return TexteReel(static_cast<double>(*static_cast<const T*>(p))); };
    } else if constexpr (std::is_same_v<T, std::string>) {
        d.Kind = TypeKindChamp::tkUString;
        d.EstChaine = true;
        d.Texte = [](const void* p) { return *static_cast<const std::string*>(p); };
    } else if constexpr (EstStdArray<T>::value) {
        using E = typename T::value_type;
        d.Kind = TypeKindChamp::tkArray;
        d.Element = DescriptionType<E>();
        d.NbPlaces = static_cast<int32_t>(std::tuple_size_v<T>);
        d.NbDimensions = EstStdArray<E>::value ? 2 : 1;
    } else if constexpr (EstStdVector<T>::value) {
        using E = typename T::value_type;
        d.Kind = TypeKindChamp::tkDynArray;
        d.Element = DescriptionType<E>();
        d.TailleDynamique = [](const void* p) { return static_cast<const T*>(p)->size(); };
        d.ElementDynamique = [](const void* p, size_t k) -> const void* {
            return &(*static_cast<const T*>(p))[k];
        };
    } else if constexpr (AvecChamps<T>) {
        d.Kind = TypeKindChamp::tkRecord;
        d.Champs = DecrireChamps(static_cast<const T*>(nullptr));
    } else if constexpr (EstChaineChiffree<T>) {
        d.Kind = TypeKindChamp::tkRecord;
    }
    return d;
}
} // namespace detail

template <class T> const TDescriptionType* DescriptionType() {
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
                  detail::EstStdArray<T>::value || detail::EstStdVector<T>::value || detail::AvecChamps<T> ||
                  detail::EstChaineChiffree<T>) {
        static const TDescriptionType d = detail::Decrire<T>();
        return &d;
    } else {
        return nullptr;
    }
}

// A field of record R for QV_CHAMPS.
template <class R, class M> TDescriptionChamp Champ(std::string ANom, M R::*AMembre) {
    return {std::move(ANom), detail::OffsetMembre<R>(AMembre), DescriptionType<M>(), nullptr};
}
// A static array field whose places are named after the enumeration E.
template <class E, class R, class M> TDescriptionChamp ChampIndexe(std::string ANom, M R::*AMembre) {
    static_assert(detail::EstStdArray<M>::value);
    return {std::move(ANom), detail::OffsetMembre<R>(AMembre), DescriptionType<M>(), &InfoType<E>()};
}

// Declares the fields of record R (in R's namespace), in declaration order.
#define QV_CHAMPS(R, ...)                                                                                    \
    inline std::vector<::qv::TDescriptionChamp> DecrireChamps(const R*) {                                    \
        using TRecordDecrit_ = R;                                                                            \
        return {__VA_ARGS__};                                                                                \
    }                                                                                                        \
    static_assert(true)
#define QV_CHAMP(M) ::qv::Champ(#M, &TRecordDecrit_::M)
#define QV_CHAMP_INDEXE(M, E) ::qv::ChampIndexe<E>(#M, &TRecordDecrit_::M)

// ---- Descriptions ----

class TInfosChamps;

class TInfoChamp {
public:
    TInfoChamp(TInfoChamp* AParent, std::string ANom, int32_t AOffset, const TDescriptionType* AType);

    const std::string& NomChamp() const noexcept { return FNomChamp; }
    TInfoChamp* Parent() const noexcept { return FParent; }
    int32_t Offset() const noexcept { return FOffset; }
    int32_t Size() const noexcept { return FSize; }
    const TDescriptionType* TypeInfo() const noexcept { return FTypeInfo; }
    TypeKindChamp TypeKind() const noexcept { return FTypeKind; }
    const TRef<IComparateurNonType>& Comparateur() const noexcept { return FComparateur; }
    TSerialiseur_ Serialiseur() const noexcept { return FSerialiseur; }
    const TClasseStringRepr* StringRepr() const noexcept { return FStringRepr; }
    const std::vector<std::string>& ValeursEnum() const noexcept { return FValeursEnum; }
    // For the types whose comparer depends on their owner (encrypted strings and their cipher).
    void SetComparateur(TRef<IComparateurNonType> AComparateur) noexcept {
        FComparateur = std::move(AComparateur);
    }
    // The field's type is exactly that of T.
    template <class T> bool EstDeType() const noexcept {
        return FTypeInfo && FTypeInfo->InfoChamp == &InfoTypeChamp<T>();
    }

    // Boolean fields only: otherwise false, and writing does nothing.
    bool GetBoolean(const void* APourContenu) const noexcept;
    void SetBoolean(void* APourContenu, bool ADeValeur) const noexcept;
    // 32-bit unsigned fields only: otherwise 0, and writing does nothing.
    uint32_t GetCardinal(const void* APourContenu) const noexcept;
    void SetCardinal(void* APourContenu, uint32_t ADeValeur) const noexcept;

    bool Parent_Has_Repr() const noexcept;
    // Enumerations: the stored ordinal lies in the type's range; true for every other kind.
    bool CheckValue(const void* AData) const noexcept;
    // The value in the record at AData as text; never raises.
    std::string StrContenuChamp(const void* AData) const noexcept;
    std::string ToString() const;

private:
    friend class TInfosChamps;
    friend void DecrireType(TInfosChamps&, const TDescriptionType&, const std::string&, int32_t, TInfoChamp*);

    std::string FNomChamp;
    TInfoChamp* FParent;
    int32_t FOffset;
    int32_t FSize;
    const TDescriptionType* FTypeInfo;
    TypeKindChamp FTypeKind;
    TRef<IComparateurNonType> FComparateur;
    TSerialiseur_ FSerialiseur = nullptr;
    const TClasseStringRepr* FStringRepr = nullptr;
    std::vector<std::string> FValeursEnum;
};

class TInfosChamps {
public:
    TInfosChamps() = default;
    TInfosChamps(const TInfosChamps&) = delete;
    TInfosChamps& operator=(const TInfosChamps&) = delete;

    // Takes ownership.
    TInfoChamp* AjouterChamp(std::unique_ptr<TInfoChamp> AChamp);
    // Case-insensitive; null when no field has that name.
    TInfoChamp* GetInfoChamp(std::string_view ANomChamp) const;
    // "X[*]": one description per place of the array field X (null where missing); without "[*]"
    // the description of the name (possibly null).
    std::vector<TInfoChamp*> GetChamps(std::string_view ANomChamp) const;
    std::vector<TInfoChamp*> GetListeChamps() const;
    std::vector<std::string> GetNomChamps() const;
    std::vector<std::string> NomsChamps(TypeModeFiltreChamps AFiltre) const;
    std::vector<std::string> StrContenuSimple(const void* AData, TypeModeFiltreChamps AFiltre) const;
    std::vector<std::string> ContenuInexistant(TypeModeFiltreChamps AFiltre) const;
    std::string ToString() const;

private:
    bool Garde(const TInfoChamp& AChamp, TypeModeFiltreChamps AFiltre) const noexcept;

    std::unordered_map<std::string, TInfoChamp*> FChampsParNom;
    std::vector<std::unique_ptr<TInfoChamp>> FChamps;
};

// Describes the fields of AType (a record) into AInfos, detailed mode.
void DecrireType(TInfosChamps& AInfos, const TDescriptionType& AType, const std::string& APrefixe,
                 int32_t AOffsetBase, TInfoChamp* AParent);

template <class R> std::unique_ptr<TInfosChamps> CreerInfosChamps() {
    static_assert(detail::AvecChamps<R>, "declare the record's fields with QV_CHAMPS");
    auto infos = std::make_unique<TInfosChamps>();
    DecrireType(*infos, *DescriptionType<R>(), "", 0, nullptr);
    return infos;
}

// ---- Orderings ----

struct TypeComparateur {
    TInfoChamp* FField = nullptr;
    int32_t FOffset = 0;
    TRef<IComparateurNonType> FComparateur;
    bool FInverse = false;

    int32_t AppliquerComparateur(const void* ARecord1, const void* ARecord2) const {
        const int32_t r = FComparateur->Comparer(static_cast<const char*>(ARecord1) + FOffset,
                                                 static_cast<const char*>(ARecord2) + FOffset);
        return FInverse ? -r : r;
    }
};

class TComparateurChamps {
public:
    // Names with markers: a leading "!" sorts descending, a trailing "^" compares text ignoring
    // case and accents. EExceptionErreurCreationIndex on an unknown field or one without comparer
    // (and NbChamps is 0).
    void CreerDepuisChamps(const std::vector<std::string>& AChamps, const TInfosChamps* AInfosChamps);
    void CreerDepuisInfosChamps(const std::vector<TInfoChamp*>& ATableauChamps);
    // On the first ALevel keys (all when ALevel <= 0).
    int32_t ComparerArticles(const void* ARecord1, const void* ARecord2, int32_t ALevel = 0) const;
    // The key fields on which the records differ (parts of a record that has its own comparer
    // are compared through it).
    std::vector<TInfoChamp*> CompareContenusGaranti_(const void* AContenu1, const void* AContenu2) const;
    std::vector<TInfoChamp*> GetChamps() const;
    std::string ToString() const;
    int32_t NbChamps() const noexcept { return FNbChamps; }
    const std::vector<TypeComparateur>& Comparateurs() const noexcept { return FComparateurs; }

private:
    std::vector<TypeComparateur> FComparateurs;
    int32_t FNbChamps = 0;
};

// True when a description of the first array is also in the second (by identity).
bool ContientUnChampDe(const std::vector<TInfoChamp*>& AChamps1, const std::vector<TInfoChamp*>& AChamps2);

// "_dupl" before the last "." (or at the end): makes a duplicated text key unique.
std::string AjouterSuffixeDoublon(const std::string& ATexte);
// Removes "_dupl" from before the last "." (or from the end); false and unchanged when absent.
bool EnleverSuffixeDoublon(std::string& ATexte);

} // namespace qv
