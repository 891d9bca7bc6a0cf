#pragma once
// Serialisable objects, serialisation formats and the serialisation context.
//
// A serialisable class declares its name and parent once, and its fields once:
//
//   class TPoint : public TObjetSerialisable {
//       QV_CLASSE_SERIALISABLE(TPoint, TObjetSerialisable)
//   public:
//       using TObjetSerialisable::TObjetSerialisable;   // the constructor (bool self-freeing)
//       int32_t X = 0;
//       std::string Nom;
//       TRef<TPoint> Suivant;                            // nested object, written in the same format
//       QV_CHAMPS_SERIALISES(TObjetSerialisable, X, Nom, Suivant)
//   };
//
// and is declared to the registry at start-up (DeclarerMetaInfoClasse, called from its library's
// declaration function). The name is written into streams: renaming a class breaks every stream
// and every peer. A class with a layout of its own overrides SerialiserTout / DeserialiserTout
// instead of using QV_CHAMPS_SERIALISES; a field type of its own gets an EcrireChamp / LireChamp
// pair in its namespace.
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Formateur.h"
#include "CommunProduits/base/MetaInfo.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace qv {

// ---- Format interfaces: what an object offers for each purpose ----

struct IFSTout : virtual IInterface {
    QV_INTERFACE("{F6766612-2D48-4121-A057-46E58AF0585A}");
    virtual void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
    virtual void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
};
// A format that hands the operations to the object's interface I when it offers it, else to the
// format Base; a null operation always goes to Base.
template <class Base, class I, void (I::*AEcrire)(IFormatter&, TypeClasseFormatSerialisation),
          void (I::*ALire)(IFormatter&, TypeClasseFormatSerialisation)>
class TFormatParInterface : public Base {
public:
    void Ecrire(IInterface* AInstance, IFormatter& AFormateur,
                TypeClasseFormatSerialisation AFormat) const override {
        if constexpr (AEcrire != nullptr)
            if (auto i = Supports<I>(AInstance)) {
                (i.Get()->*AEcrire)(AFormateur, AFormat);
                return;
            }
        Base::Ecrire(AInstance, AFormateur, AFormat);
    }
    void Lire(IInterface* AInstance, IFormatter& AFormateur,
              TypeClasseFormatSerialisation AFormat) const override {
        if constexpr (ALire != nullptr)
            if (auto i = Supports<I>(AInstance)) {
                (i.Get()->*ALire)(AFormateur, AFormat);
                return;
            }
        Base::Lire(AInstance, AFormateur, AFormat);
    }

protected:
    TFormatParInterface() = default;
};

// Short form for traces; write-only.
struct IFSPourTrace : virtual IInterface {
    QV_INTERFACE("{D4A6F564-CD4E-408B-98B6-96CCB6025934}");
    virtual void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
};
// Generic form of remote calls.
struct IFSSerialisationGeneriqueV1 : virtual IInterface {
    QV_INTERFACE("{A6E66493-A0F3-40A1-B608-D3DE6A9E895D}");
    virtual void SerialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
    virtual void DeserialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
};
struct IFSSerialisationGeneriqueV1SousParametre : virtual IInterface {
    QV_INTERFACE("{F18F7CF8-43DF-40B9-A7EB-CBDA817A9AE6}");
    virtual void SerialiserSousParametre(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
    virtual void DeserialiserSousParametre(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
};
// The object's elements only.
struct IFSElements : virtual IInterface {
    QV_INTERFACE("{AAFF827C-3801-422D-9B48-C8EE525F3E50}");
    virtual void SerialiserElements(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
    virtual void DeserialiserElements(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
};

// ---- Format classes ----
// Stateless singletons used through TypeClasseFormatSerialisation: each looks for its interface in
// the instance and falls back to its parent's behaviour, passing on the format the caller chose.

class TCustomFormatSerialisation {
public:
    TCustomFormatSerialisation(const TCustomFormatSerialisation&) = delete;
    TCustomFormatSerialisation& operator=(const TCustomFormatSerialisation&) = delete;

    virtual std::string_view Nom() const noexcept = 0;
    void Serialiser(IInterface* AInstance, IFormatter& AFormateur) const {
        Ecrire(AInstance, AFormateur, this);
    }
    void Deserialiser(IInterface* AInstance, IFormatter& AFormateur) const {
        Lire(AInstance, AFormateur, this);
    }
    // Nothing for an empty object.
    void SerialiserObjet(TObjetInterfacable* AObjet, IFormatter& AFormateur) const;
    void DeserialiserObjet(TObjetInterfacable* AObjet, IFormatter& AFormateur) const;

    // The format's behaviour with AFormat handed down to the object's operations.
    virtual void Ecrire(IInterface* AInstance, IFormatter& AFormateur,
                        TypeClasseFormatSerialisation AFormat) const = 0;
    virtual void Lire(IInterface* AInstance, IFormatter& AFormateur,
                      TypeClasseFormatSerialisation AFormat) const = 0;

protected:
    TCustomFormatSerialisation() = default;
    ~TCustomFormatSerialisation() = default;
};

// The one instance of a format class F, for its Classe(); F's constructor may be protected.
template <class F> TypeClasseFormatSerialisation InstanceFormat() {
    struct TInstance final : F {};
    static const TInstance f;
    return &f;
}

// The whole state (IFSTout); an object without it writes and reads nothing.
class TFSTout : public TCustomFormatSerialisation {
public:
    static TypeClasseFormatSerialisation Classe() noexcept;
    std::string_view Nom() const noexcept override { return "TFSTout"; }
    void Ecrire(IInterface* AInstance, IFormatter& AFormateur,
                TypeClasseFormatSerialisation AFormat) const override;
    void Lire(IInterface* AInstance, IFormatter& AFormateur,
              TypeClasseFormatSerialisation AFormat) const override;

protected:
    TFSTout() = default;
};

// Short form for traces; falls back to the whole state on writing, reads nothing.
class TFSPourTrace : public TFSTout {
public:
    static TypeClasseFormatSerialisation Classe() noexcept;
    std::string_view Nom() const noexcept override { return "TFSPourTrace"; }
    void Ecrire(IInterface* AInstance, IFormatter& AFormateur,
                TypeClasseFormatSerialisation AFormat) const override;
    void Lire(IInterface* AInstance, IFormatter& AFormateur,
              TypeClasseFormatSerialisation AFormat) const override;

protected:
    TFSPourTrace() = default;
};

class TFSSerialisationGeneriqueV1
    : public TFormatParInterface<TFSTout, IFSSerialisationGeneriqueV1,
                                 &IFSSerialisationGeneriqueV1::SerialiserGeneriqueV1,
                                 &IFSSerialisationGeneriqueV1::DeserialiserGeneriqueV1> {
public:
    static TypeClasseFormatSerialisation Classe() noexcept;
    std::string_view Nom() const noexcept override { return "TFSSerialisationGeneriqueV1"; }

protected:
    TFSSerialisationGeneriqueV1() = default;
};

class TFSSerialisationGeneriqueV1SousParametre
    : public TFormatParInterface<TFSSerialisationGeneriqueV1, IFSSerialisationGeneriqueV1SousParametre,
                                 &IFSSerialisationGeneriqueV1SousParametre::SerialiserSousParametre,
                                 &IFSSerialisationGeneriqueV1SousParametre::DeserialiserSousParametre> {
public:
    static TypeClasseFormatSerialisation Classe() noexcept;
    std::string_view Nom() const noexcept override { return "TFSSerialisationGeneriqueV1SousParametre"; }

protected:
    TFSSerialisationGeneriqueV1SousParametre() = default;
};

class TFSElements : public TFormatParInterface<TFSTout, IFSElements, &IFSElements::SerialiserElements,
                                               &IFSElements::DeserialiserElements> {
public:
    static TypeClasseFormatSerialisation Classe() noexcept;
    std::string_view Nom() const noexcept override { return "TFSElements"; }

protected:
    TFSElements() = default;
};

// ---- Serialisable objects ----

class TObjetSerialisable;

// Descriptor of a serialisable class: adds its virtual constructor (null for an abstract class).
struct TInfoClasseSerialisable : TInfoClasse {
    TObjetSerialisable* (*Creer)(bool ALiberationAutomatique) = nullptr;
};

// Creates serialisable objects of one class.
struct IInstanciateurObjetSerialisable : virtual IInterface {
    QV_INTERFACE("{A664AAF8-770B-407F-A93F-BDA33DEF5137}");
    // A new object, not yet referenced: self-freeing once referenced when ALiberationAutomatique,
    // otherwise owned by the caller (Liberer).
    virtual TObjetSerialisable* InstancierObjetSerialisable(bool ALiberationAutomatique) = 0;
};

class TObjetSerialisable : public TImplemente<TObjetInterfacable, IFSTout, IAvecMetaInfoClasse> {
public:
    explicit TObjetSerialisable(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}

    static const TInfoClasseSerialisable& InfoClasse() noexcept;
    static TRef<IMetaInfoClasse> DeclarerMetaInfoClasse();
    // The object's actual class.
    virtual TClasse ClasseObjet() const noexcept { return &InfoClasse(); }
    const char* NomClasse() const noexcept override;

    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override {
        (void)AFormateur, (void)AFormat;
    }
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override {
        (void)AFormateur, (void)AFormat;
    }
    // The entry of the object's actual class, declared with its instantiators on first use. Final:
    // formatters take the entry from the class (ClasseObjet) without asking the object.
    TRef<IMetaInfoClasse> GetMetaInfoClasse() final;
    TObjetSerialisable* CommeObjetSerialisable() noexcept final { return this; }

    // Attaches a TInstanciateurObjetSerialisable under IInstanciateur and another one under
    // IInstanciateurObjetSerialisable (nothing for an abstract class).
    static void DeclarerInstanciateurs(const TInfoClasse& AClasse, IMetaInfo& AEntree);

protected:
    ~TObjetSerialisable() override = default;
};

// The entry of a class, declared with its parents on first request; its instantiators are attached
// when it has none yet (a second declaration attaches nothing).
TRef<IMetaInfoClasse> DeclarerMetaInfoClasse(const TInfoClasse& AClasse);

class TInstanciateurObjetSerialisable
    : public TImplemente<TCustomInstanciateur, IInstanciateurObjetSerialisable> {
public:
    explicit TInstanciateurObjetSerialisable(const TInfoClasseSerialisable& AClasse) noexcept
        : TImplemente(&AClasse), FClasseSerialisable(AClasse) {}

    TRef<IInterface> Instancier() override;
    TObjetSerialisable* InstancierObjetSerialisable(bool ALiberationAutomatique) override;
    const TInfoClasseSerialisable& ClasseSerialisable() const noexcept { return FClasseSerialisable; }

protected:
    ~TInstanciateurObjetSerialisable() override = default;

private:
    const TInfoClasseSerialisable& FClasseSerialisable;
};

namespace detail {
// The class's virtual constructor, when the class can be created (abstract classes cannot). Classes
// with a protected destructor count: they are created on the heap only.
template <class C> constexpr auto FabriqueSerialisable() {
    if constexpr (!std::is_abstract_v<C> && requires { new C(true); })
        return +[](bool ALiberationAutomatique) -> TObjetSerialisable* {
            return CreerObjet<C>(ALiberationAutomatique);
        };
    else
        return static_cast<TObjetSerialisable* (*)(bool)>(nullptr);
}
} // namespace detail

} // namespace qv

// Declares a serialisable class C derived from PARENT under the name NOM (written into streams,
// upper-cased). Leaves the class body in its public section.
#define QV_CLASSE_SERIALISABLE_NOMMEE(C, PARENT, NOM)                                                        \
public:                                                                                                      \
    static const ::qv::TInfoClasseSerialisable& InfoClasse() noexcept {                                      \
        static const ::qv::TInfoClasseSerialisable info{                                                     \
            {NOM, &PARENT::InfoClasse(), &C::DeclarerInstanciateurs},                                        \
            ::qv::detail::FabriqueSerialisable<C>()};                                                        \
        return info;                                                                                         \
    }                                                                                                        \
    static ::qv::TRef<::qv::IMetaInfoClasse> DeclarerMetaInfoClasse() {                                      \
        return ::qv::DeclarerMetaInfoClasse(InfoClasse());                                                   \
    }                                                                                                        \
    ::qv::TClasse ClasseObjet() const noexcept override {                                                    \
        return &InfoClasse();                                                                                \
    }

// The same with the C++ class name as the stream name.
#define QV_CLASSE_SERIALISABLE(C, PARENT) QV_CLASSE_SERIALISABLE_NOMMEE(C, PARENT, #C)

// Writes and reads PARENT's fields, then the given members in order (EcrireChamp / LireChamp).
#define QV_CHAMPS_SERIALISES(PARENT, ...)                                                                    \
    void SerialiserTout(::qv::IFormatter& AFormateur, ::qv::TypeClasseFormatSerialisation AFormat)           \
        override {                                                                                           \
        PARENT::SerialiserTout(AFormateur, AFormat);                                                         \
        ::qv::EcrireChamps(AFormateur, AFormat, __VA_ARGS__);                                                \
    }                                                                                                        \
    void DeserialiserTout(::qv::IFormatter& AFormateur, ::qv::TypeClasseFormatSerialisation AFormat)         \
        override {                                                                                           \
        PARENT::DeserialiserTout(AFormateur, AFormat);                                                       \
        ::qv::LireChamps(AFormateur, AFormat, __VA_ARGS__);                                                  \
    }

namespace qv {

// ---- Reading objects of an expected type ----

template <class T> constexpr bool EstInterface() {
    return requires {
        T::IID;
    }
    &&!std::is_base_of_v<TObjetInterfacable, T>;
}

namespace detail {
// The T an object's interface belongs to. Streams mostly hold exactly the class expected: for an
// object whose actual class is T, the one IInterface (a virtual base) lies at a distance fixed by
// T's layout, learnt from the first dynamic_cast; other objects take the dynamic_cast.
template <class T> T* VersClasse(IInterface* AObjet) {
    static std::atomic<ptrdiff_t> decalage{PTRDIFF_MIN};
    if (typeid(*AObjet) != typeid(T))
        return dynamic_cast<T*>(AObjet);
    if (const ptrdiff_t d = decalage.load(std::memory_order_relaxed); d != PTRDIFF_MIN)
        return reinterpret_cast<T*>(reinterpret_cast<char*>(AObjet) - d);
    T* p = dynamic_cast<T*>(AObjet);
    if (p)
        decalage.store(reinterpret_cast<char*>(AObjet) - reinterpret_cast<char*>(p), std::memory_order_relaxed);
    return p;
}
} // namespace detail

// Reads an object that must be a T (a class with InfoClasse(), or an interface): any other class
// named in the stream is refused before it is created. Empty for "NIL".
template <class T> TRef<T> LireObjet(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TTypeObjetAttendu attendu;
    if constexpr (EstInterface<T>())
        attendu.Interface = &T::IID;
    else
        attendu.Classe = &T::InfoClasse();
    TRef<IInterface> o = AFormateur.LireObjet(AFormat, attendu);
    if (!o)
        return {};
    if constexpr (EstInterface<T>())
        return Supports<T>(o);
    else {
        // The reader's reference moves to the result: the same object, the same count.
        T* p = detail::VersClasse<T>(o.Get());
        if (!p)
            return {};
        o.Detacher();
        return TRef<T>::Attacher(p);
    }
}

// ---- Field transfer: one EcrireChamp / LireChamp pair per field type ----

// clang-format off
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, bool v) { F.EcrireBoolean(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, bool& v) { v = F.LireBoolean(); }
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, int8_t v) { F.EcrireShortInt(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, int8_t& v) { v = F.LireShortInt(); }
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, uint8_t v) { F.EcrireByte(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, uint8_t& v) { v = F.LireByte(); }
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, int16_t v) { F.EcrireSmallInt(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, int16_t& v) { v = F.LireSmallInt(); }
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, uint16_t v) { F.EcrireWord(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, uint16_t& v) { v = F.LireWord(); }
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, int32_t v) { F.EcrireInteger(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, int32_t& v) { v = F.LireInteger(); }
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, uint32_t v) { F.EcrireCardinal(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, uint32_t& v) { v = F.LireCardinal(); }
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, int64_t v) { F.EcrireInt64(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, int64_t& v) { v = F.LireInt64(); }
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, uint64_t v) { F.EcrireUInt64(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, uint64_t& v) { v = F.LireUInt64(); }
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, float v) { F.EcrireSingle(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, float& v) { v = F.LireSingle(); }
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, double v) { F.EcrireDouble(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, double& v) { v = F.LireDouble(); }
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, const std::string& v) { F.EcrireString(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, std::string& v) { v = F.LireString(); }
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, const TGuid& v) { F.EcrireGUID(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, TGuid& v) { v = F.LireGUID(); }
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, TClasse v) { F.EcrireClasse(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, TClasse& v) { v = F.LireClasse(); }
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, const std::vector<uint8_t>& v) { F.EcrireBytes(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, std::vector<uint8_t>& v) { v = F.LireBytes(); }
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, const std::vector<int32_t>& v) { F.EcrireIntegers(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, std::vector<int32_t>& v) { v = F.LireIntegers(); }
inline void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, const std::vector<uint32_t>& v) { F.EcrireCardinals(v); }
inline void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, std::vector<uint32_t>& v) { v = F.LireCardinals(); }
// clang-format on

// Enumerations, sets and other vectors: through their type descriptor (the formatter's Write / Read).
template <class T>
requires(std::is_enum_v<T> || requires {
    T::Disposition;
}) void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, const T& v) {
    F.GetMethodesParametrees().Ecrire(v);
}
template <class T>
requires(std::is_enum_v<T> ||
         requires { T::Disposition; }) void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, T& v) {
    F.GetMethodesParametrees().Lire(v);
}
template <class T> void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation, const std::vector<T>& v) {
    F.GetMethodesParametrees().Ecrire(v);
}
template <class T> void LireChamp(IFormatter& F, TypeClasseFormatSerialisation, std::vector<T>& v) {
    F.GetMethodesParametrees().Lire(v);
}

// Nested objects, in the format of the enclosing call.
template <class T> void EcrireChamp(IFormatter& F, TypeClasseFormatSerialisation AFormat, const TRef<T>& v) {
    if constexpr (std::is_base_of_v<TObjetInterfacable, T>)
        F.EcrireObjet(static_cast<TObjetInterfacable*>(v.Get()), AFormat);
    else
        F.EcrireObjet(static_cast<IInterface*>(v.Get()), AFormat);
}
template <class T> void LireChamp(IFormatter& F, TypeClasseFormatSerialisation AFormat, TRef<T>& v) {
    v = LireObjet<T>(F, AFormat);
}

template <class... Ts>
void EcrireChamps(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat, const Ts&... AChamps) {
    (EcrireChamp(AFormateur, AFormat, AChamps), ...);
}
template <class... Ts>
void LireChamps(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat, Ts&... AChamps) {
    (LireChamp(AFormateur, AFormat, AChamps), ...);
}

// ---- Serialisation context ----

// Named objects and interfaces of the surroundings (the peer, the base...) handed down to the
// serialisers through IFormatter::GetContexte. Names are case-sensitive; a name missing here is
// looked up in the parent context.
struct IContexteSerialisation : virtual IInterface {
    QV_INTERFACE("{665A926C-FCCC-4A68-93AB-744271BB08A1}");
    // Exception "Élément introuvable" when missing here and in the parents.
    virtual TObjetInterfacable* GetObjet(std::string_view ANom) = 0;
    // Adds or replaces; null removes the name from this context (not from the parent).
    virtual void SetObjet(std::string_view ANom, TObjetInterfacable* AObjet) = 0;
    virtual TRef<IInterface> GetInterfaceParNom(std::string_view ANom) = 0;
    virtual void SetInterfaceParNom(std::string_view ANom, IInterface* AInterface) = 0;
    virtual bool TryGetObjet(std::string_view ANom, TObjetInterfacable*& AObjet) = 0;
    virtual bool TryGetInterfaceParNom(std::string_view ANom, TRef<IInterface>& AInterface) = 0;
};

class TContexteSerialisation : public TImplemente<TObjetInterfacable, IContexteSerialisation> {
public:
    explicit TContexteSerialisation(TRef<IContexteSerialisation> AParent = {})
        : TImplemente(true), FParent(std::move(AParent)) {}

    TObjetInterfacable* GetObjet(std::string_view ANom) override;
    void SetObjet(std::string_view ANom, TObjetInterfacable* AObjet) override;
    TRef<IInterface> GetInterfaceParNom(std::string_view ANom) override;
    void SetInterfaceParNom(std::string_view ANom, IInterface* AInterface) override;
    bool TryGetObjet(std::string_view ANom, TObjetInterfacable*& AObjet) override;
    bool TryGetInterfaceParNom(std::string_view ANom, TRef<IInterface>& AInterface) override;

    // Changes whenever a name of any context of this class changes or such a context ends: while it
    // stays the same, an object found by name in a context whose parents are all of this class is
    // the answer again (the readers of command streams keep the last one).
    static uint64_t VersionNoms() noexcept { return GVersionNoms.load(std::memory_order_acquire); }
    // This context and every parent are of this class.
    bool VersionneAvecParents() const noexcept;

protected:
    ~TContexteSerialisation() override { NouvelleVersionNoms(); }

private:
    static void NouvelleVersionNoms() noexcept { GVersionNoms.fetch_add(1, std::memory_order_acq_rel); }
    static inline std::atomic<uint64_t> GVersionNoms{1};

    std::map<std::string, TObjetInterfacable*, std::less<>> FObjets; // not owned
    std::map<std::string, TRef<IInterface>, std::less<>> FInterfaces;
    TRef<IContexteSerialisation> FParent;
};

// ---- One object per class ----

// Bases and sessions keep one object per class (exact class, no inheritance). Owned objects are
// freed by Vider, last registered first.
class TDictionnaireObjetParClasse {
public:
    explicit TDictionnaireObjetParClasse(bool AGetPermissif = false) : FGetPermissif(AGetPermissif) {}
    TDictionnaireObjetParClasse(const TDictionnaireObjetParClasse&) = delete;
    TDictionnaireObjetParClasse& operator=(const TDictionnaireObjetParClasse&) = delete;
    virtual ~TDictionnaireObjetParClasse() { Vider(); }

    // EListError "Doublons non autorisés" when the class is present.
    template <class T> void EnregistrerObjet(T* AObjet, bool ATenirObjet) {
        Enregistrer(typeid(T), AObjet, ATenirObjet ? &Liberer<T> : nullptr);
    }
    // The object of exactly T; null when absent and permissive, else Exception "Classe non recensée %s".
    template <class T> T* Get_(bool AGetPermissif = false) const {
        return static_cast<T*>(GetNonType(typeid(T), AGetPermissif));
    }
    template <class T> bool TryGet_(T*& AObjet) const {
        void* p = nullptr;
        bool ok = TryGetNonType(typeid(T), p);
        AObjet = static_cast<T*>(p);
        return ok;
    }
    template <class T> void DeEnregistrerObjet(bool ALibererSiProprietaire) {
        DeEnregistrer(typeid(T), ALibererSiProprietaire);
    }
    void Vider();

private:
    using TLiberation = void (*)(void*);
    template <class T> static void Liberer(void* p) {
        if constexpr (std::is_base_of_v<TObjetInterfacable, T>)
            static_cast<T*>(p)->LibererQuandInutilise();
        else
            delete static_cast<T*>(p);
    }
    void Enregistrer(std::type_index AClasse, void* AObjet, TLiberation ALiberation);
    void* GetNonType(std::type_index AClasse, bool AGetPermissif) const;
    bool TryGetNonType(std::type_index AClasse, void*& AObjet) const;
    void DeEnregistrer(std::type_index AClasse, bool ALibererSiProprietaire);

    std::unordered_map<std::type_index, void*> FDictionnaire;
    // Owned classes in registration order, with the way to free their object.
    std::vector<std::pair<std::type_index, TLiberation>> FLiberationListeClass;
    bool FGetPermissif;
};

class TDictionnaireObjetParClasseEx : public TDictionnaireObjetParClasse {
public:
    using TDictionnaireObjetParClasse::TDictionnaireObjetParClasse;
};

// ---- Start-up declarations ----

// Declares the format interfaces and the serialisable classes of this library. Called by the
// application's start-up (and by tests) before any stream is read; safe to call again.
void DeclarerClassesSerialisation_Base();

} // namespace qv
