#pragma once
// The object model: reference-counted objects that implement interfaces identified by GUID.
//
//   struct IExemple : virtual IInterface {
//       QV_INTERFACE("{........-....-....-....-............}");
//       virtual int Valeur() = 0;
//   };
//   class TExemple : public TImplemente<TObjetInterfacable, IExemple> {
//   public:
//       int Valeur() override { return 42; }
//   };
//   TRef<IExemple> e = Creer<TExemple>();          // counted; freed with its last reference
//   TRef<IAutre> a = Supports<IAutre>(e);          // interface query, empty when unsupported
//
// Interfaces derive virtually from IInterface so that one object answers the three basic
// operations once. Objects are built through Creer (or CreerObjet for owned objects), which runs
// the after-construction step: until then a count falling to zero never frees the object.
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Guid.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

namespace qv {

inline constexpr int32_t S_OK = 0;
inline constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002u);

#define QV_INTERFACE(guid) static constexpr ::qv::TGuid IID = ::qv::TGuid::Parse(guid)

struct IInterface {
    QV_INTERFACE("{00000000-0000-0000-C000-000000000046}");
    // Stores a counted reference in *AObj and returns S_OK, or E_NOINTERFACE.
    virtual int32_t QueryInterface(const TGuid& AIID, void** AObj) = 0;
    virtual int32_t _AddRef() = 0;
    virtual int32_t _Release() = 0;

protected:
    virtual ~IInterface() = default;
};

// The GUID of an interface type.
template <class I> constexpr const TGuid& GuidDeTypeInterface() {
    return I::IID;
}

// Counted reference to an interface or to an interfaced object.
template <class T> class TRef {
public:
    TRef() noexcept = default;
    TRef(std::nullptr_t) noexcept {}
    TRef(T* p) noexcept : FPtr(p) {
        if (FPtr)
            FPtr->_AddRef();
    }
    TRef(const TRef& o) noexcept : TRef(o.FPtr) {}
    TRef(TRef&& o) noexcept : FPtr(std::exchange(o.FPtr, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    TRef(const TRef<U>& o) noexcept : TRef(static_cast<T*>(o.Get())) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    TRef(TRef<U>&& o) noexcept : FPtr(static_cast<T*>(o.Detacher())) {}
    ~TRef() { Vider(); }

    TRef& operator=(const TRef& o) noexcept {
        TRef(o).Echanger(*this);
        return *this;
    }
    TRef& operator=(TRef&& o) noexcept {
        TRef(std::move(o)).Echanger(*this);
        return *this;
    }
    TRef& operator=(std::nullptr_t) noexcept {
        Vider();
        return *this;
    }

    // Takes over a reference that is already counted (the result of QueryInterface).
    static TRef Attacher(T* p) noexcept {
        TRef r;
        r.FPtr = p;
        return r;
    }
    // Gives up the reference without releasing it.
    T* Detacher() noexcept { return std::exchange(FPtr, nullptr); }

    void Vider() noexcept {
        if (T* p = std::exchange(FPtr, nullptr))
            p->_Release();
    }
    void Echanger(TRef& o) noexcept { std::swap(FPtr, o.FPtr); }

    T* Get() const noexcept { return FPtr; }
    T* operator->() const noexcept { return FPtr; }
    T& operator*() const noexcept { return *FPtr; }
    explicit operator bool() const noexcept { return FPtr != nullptr; }

    friend bool operator==(const TRef& a, const TRef& b) noexcept { return a.FPtr == b.FPtr; }
    friend bool operator==(const TRef& a, std::nullptr_t) noexcept { return a.FPtr == nullptr; }

private:
    T* FPtr = nullptr;
};

// Interface query: an empty reference when the object does not implement I.
template <class I, class T> TRef<I> Supports(T* AObjet) {
    if (!AObjet)
        return {};
    void* p = nullptr;
    if (AObjet->QueryInterface(I::IID, &p) != S_OK || !p)
        return {};
    return TRef<I>::Attacher(static_cast<I*>(p));
}
template <class I, class T> TRef<I> Supports(const TRef<T>& AObjet) {
    return Supports<I>(AObjet.Get());
}

// An object can be aggregated into a container: every reference to it then counts on the container.
struct IAvecConteneur : virtual IInterface {
    QV_INTERFACE("{9F05F894-1D75-4419-9290-49726A62FAA8}");
    virtual TRef<IInterface> GetConteneur() = 0;
    virtual bool DefinirConteneur(IInterface* AConteneur, bool ADelegation) = 0;
};

class TObjetInterfacableExtensible;
class TObjetSerialisable;

class TObjetInterfacable : public IAvecConteneur {
public:
    explicit TObjetInterfacable(bool ALiberationAutomatique = true) noexcept
        : FLiberationAutomatique(ALiberationAutomatique) {}
    TObjetInterfacable(const TObjetInterfacable&) = delete;
    TObjetInterfacable& operator=(const TObjetInterfacable&) = delete;

    int32_t QueryInterface(const TGuid& AIID, void** AObj) override;
    int32_t _AddRef() override;
    int32_t _Release() override;

    // Stores a counted interface pointer in *AObj when this class implements AIID.
    virtual bool ObtenirInterface(const TGuid& AIID, void** AObj);
    // The class name reported in messages ("double destruction d'un objet de classe %s").
    virtual const char* NomClasse() const noexcept;

    void AfterConstruction() noexcept { FConstructionTerminee = true; }
    bool ConstructionTerminee() const noexcept { return FConstructionTerminee; }
    bool DestructionCommencee() const noexcept { return FDestructionCommencee; }
    bool LiberationAutomatique() const noexcept { return FLiberationAutomatique; }
    int32_t CompteurReferences() const noexcept {
        return FCompteurReferences.load(std::memory_order_relaxed);
    }

    // The owner frees the object: raises the double-destruction message, or the
    // "référencé comme interface" message while interface references are alive (the object stays).
    void Liberer();
    // The owner gives the object up: freed now when nothing references it, else by the last release.
    void LibererQuandInutilise();

    TRef<IInterface> GetConteneur() override;
    bool DefinirConteneur(IInterface* AConteneur, bool ADelegation) override;

    // This object's own IInterface.
    IInterface* CommeInterface() noexcept { return static_cast<IAvecConteneur*>(this); }
    // The object as a serialisable object (Serialisable.h), null for others: formatters reach its
    // fields without interface queries.
    virtual TObjetSerialisable* CommeObjetSerialisable() noexcept { return nullptr; }
    // True when the object's interfaces are answered by a container (aggregation with delegation).
    bool DelegueAuConteneur() const noexcept { return FDelegationConteneur && FConteneur; }

protected:
    ~TObjetInterfacable() override;
    // Forgets the container without freeing (used by a container that frees its aggregates itself).
    void OublierConteneur() noexcept {
        FConteneur = nullptr;
        FExtensible = nullptr;
    }
    IInterface* Conteneur() const noexcept { return FConteneur; }

private:
    void Detruire();
    friend class TObjetInterfacableExtensible;

    // Atomic: an object handed to a worker thread may drop its last reference there while another
    // thread still holds one.
    std::atomic<int32_t> FCompteurReferences{0};
    IInterface* FConteneur = nullptr; // not counted
    // Set when the container is an extensible object, so that an extension freed by its owner
    // first leaves the container's map.
    TObjetInterfacableExtensible* FExtensible = nullptr;
    bool FDelegationConteneur = false;
    bool FLiberationAutomatique;
    bool FConstructionTerminee = false;
    bool FDestructionCommencee = false;
};

// Adds interfaces to a base class: TImplemente<TObjetInterfacable, IA, IB>.
template <class Base, class... Is> class TImplemente : public Base, public Is... {
public:
    using Base::Base;

    int32_t QueryInterface(const TGuid& AIID, void** AObj) override {
        return Base::QueryInterface(AIID, AObj);
    }
    int32_t _AddRef() override { return Base::_AddRef(); }
    int32_t _Release() override { return Base::_Release(); }

    bool ObtenirInterface(const TGuid& AIID, void** AObj) override {
        if (((AIID == Is::IID ? (*AObj = static_cast<Is*>(this), true) : false) || ...)) {
            this->_AddRef();
            return true;
        }
        return Base::ObtenirInterface(AIID, AObj);
    }

protected:
    ~TImplemente() override = default;
};

// An object to which other objects are attached under an interface GUID.
struct IInterfaceExtensible : virtual IInterface {
    QV_INTERFACE("{E9500582-8844-43F5-AF12-3923B0E5892D}");
    // False when the extension does not implement AIID, AIID is taken, or the extension already
    // has a container; otherwise the extension is aggregated into this object with delegation.
    virtual bool AjouterExtension(const TGuid& AIID, IAvecConteneur* AExtension) = 0;
};

// Asking the object for an attached extension's interface, or asking an extension for any
// interface, reaches the same composite object. The object frees its self-freeing extensions when
// it is destroyed; the others go back to their owners, unaggregated.
class TObjetInterfacableExtensible : public TImplemente<TObjetInterfacable, IInterfaceExtensible> {
public:
    using TImplemente::TImplemente;

    bool AjouterExtension(const TGuid& AIID, IAvecConteneur* AExtension) override;
    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;

protected:
    ~TObjetInterfacableExtensible() override;

private:
    friend class TObjetInterfacable;
    void RetirerExtension(TObjetInterfacable* AObjet) noexcept;

    struct TEntree {
        void* FInterface;               // the AIID interface of the extension, not counted
        IAvecConteneur* FAvecConteneur; // the extension as given
        TObjetInterfacable* FObjet;     // null for an extension of another kind
    };
    // Created by the first offer of an extension.
    std::unique_ptr<std::unordered_map<TGuid, TEntree, TGuidHash>> FExtensions;
};

// Builds a self-freeing (or owned, per the constructor's argument) object and runs its
// after-construction step.
// The reference is taken first: an after-construction step that raises frees the object.
template <class T, class... A> TRef<T> Creer(A&&... AArgs) {
    TRef<T> r(new T(std::forward<A>(AArgs)...));
    r->AfterConstruction();
    return r;
}
// Builds an object for an owner that frees it with Liberer (construct it with
// ALiberationAutomatique false).
template <class T, class... A> T* CreerObjet(A&&... AArgs) {
    T* p = new T(std::forward<A>(AArgs)...);
    p->AfterConstruction();
    return p;
}

} // namespace qv
