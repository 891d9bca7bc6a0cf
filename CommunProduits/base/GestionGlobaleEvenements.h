#pragma once
// Multicast notifications: for a notification type T (a procedure bound to an object), one
// invoker holds the subscribers and calls each of them in turn when the notification is raised.
// The global event manager, registered in the application's extension dictionary, keeps one
// invoker per notification type of the process.
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <deque>
#include <exception>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace qv {

// What a raise does when a subscriber raises a qv::Exception.
enum TypeGestionExceptionInvocationMultiple : uint8_t {
    // The first exception stops the delivery to the remaining subscribers and reaches the caller.
    geiAbandonner = 0,
    // Exceptions are discarded and every subscriber is called.
    geiPoursuivre = 1,
};

// A parameterless procedure bound to an object; two are the same subscriber when both the object
// and the procedure are the same. Build one with De<&TClasse::Methode>(objet).
struct TypePtrMethode {
    void (*Code)(void*) = nullptr;
    void* Donnees = nullptr;

    template <auto AMethode, class T> static TypePtrMethode De(T* AObjet) {
        return {[](void* o) { (static_cast<T*>(o)->*AMethode)(); }, AObjet};
    }
    void operator()() const { Code(Donnees); }
    explicit operator bool() const noexcept { return Code != nullptr; }
    friend bool operator==(const TypePtrMethode&, const TypePtrMethode&) = default;
};

// The invoker of one parameterless notification type T (a distinct type derived from
// TypePtrMethode, which tells the notifications apart).
template <class T> struct IInvocateurMultiple : virtual IInterface {
    // False (and nothing changes) when AAbonne is already subscribed; first or last otherwise.
    virtual bool Abonner(const TypePtrMethode& AAbonne, bool AEnPremier = false) = 0;
    // True when AAbonne was subscribed.
    virtual bool Desabonner(const TypePtrMethode& AAbonne) = 0;
    virtual int NbAbonnes() = 0;
    // Raises the notification: every subscriber is called in order, as the policy allows.
    virtual void Invoquer() = 0;
};

namespace detail {

// Shared by every invoker of parameterless notifications. Calls go through a first-in first-out
// queue: a notification raised by a subscriber is delivered after the calls already queued.
class TInvocateurMultipleBase : public TObjetInterfacable {
public:
    explicit TInvocateurMultipleBase(TypeGestionExceptionInvocationMultiple AGestionException)
        : FGestionException(AGestionException) {}

protected:
    bool AbonnerBase(const TypePtrMethode& AAbonne, bool AEnPremier);
    bool DesabonnerBase(const TypePtrMethode& AAbonne);
    int NbAbonnesBase() const { return static_cast<int>(FAbonnes.size()); }
    void InvoquerBase();

private:
    struct TInvocation {
        TypePtrMethode Abonne;
        std::shared_ptr<std::exception_ptr> Exception; // empty under geiPoursuivre
    };
    TypeGestionExceptionInvocationMultiple FGestionException;
    std::vector<TypePtrMethode> FAbonnes;
    std::deque<TInvocation> FFile;
};

template <class T>
class TObjInvocateurMultiplePtrMethode final : public TInvocateurMultipleBase, public IInvocateurMultiple<T> {
public:
    using TInvocateurMultipleBase::TInvocateurMultipleBase;

    int32_t QueryInterface(const TGuid& AIID, void** AObj) override {
        return TInvocateurMultipleBase::QueryInterface(AIID, AObj);
    }
    int32_t _AddRef() override { return TInvocateurMultipleBase::_AddRef(); }
    int32_t _Release() override { return TInvocateurMultipleBase::_Release(); }

    bool Abonner(const TypePtrMethode& AAbonne, bool AEnPremier = false) override {
        return AbonnerBase(AAbonne, AEnPremier);
    }
    bool Desabonner(const TypePtrMethode& AAbonne) override { return DesabonnerBase(AAbonne); }
    int NbAbonnes() override { return NbAbonnesBase(); }
    void Invoquer() override { InvoquerBase(); }
};

} // namespace detail

// One invoker per notification type, created on first request with the manager's policy.
class TGestionnaireInvocateursMultiples {
public:
    explicit TGestionnaireInvocateursMultiples(TypeGestionExceptionInvocationMultiple AGestionException)
        : FGestionException(AGestionException) {}
    TGestionnaireInvocateursMultiples(const TGestionnaireInvocateursMultiples&) = delete;
    TGestionnaireInvocateursMultiples& operator=(const TGestionnaireInvocateursMultiples&) = delete;

    template <class T> TRef<IInvocateurMultiple<T>> GetInvocateur() {
        static_assert(std::is_base_of_v<TypePtrMethode, T>, "a parameterless notification type");
        auto& r = FDictParType[std::type_index(typeid(T))];
        if (!r) {
            auto inv = Creer<detail::TObjInvocateurMultiplePtrMethode<T>>(FGestionException);
            r = TRef<IInterface>(inv->CommeInterface());
        }
        return TRef<IInvocateurMultiple<T>>(dynamic_cast<IInvocateurMultiple<T>*>(r.Get()));
    }

private:
    TypeGestionExceptionInvocationMultiple FGestionException;
    std::unordered_map<std::type_index, TRef<IInterface>> FDictParType;
};

struct IGestionGlobaleEvenements : virtual IInterface {
    QV_INTERFACE("{B687BBC8-AF2D-44AE-BD9F-EB8D62C33AF0}");
    virtual TGestionnaireInvocateursMultiples& GetGestionnaireInvocateurs() = 0;
};

class TGestionGlobaleEvenements : public TImplemente<TObjetInterfacable, IGestionGlobaleEvenements> {
public:
    TGestionGlobaleEvenements() : FGestionnaire(geiAbandonner) {}
    TGestionnaireInvocateursMultiples& GetGestionnaireInvocateurs() override { return FGestionnaire; }

private:
    TGestionnaireInvocateursMultiples FGestionnaire;
};

} // namespace qv
