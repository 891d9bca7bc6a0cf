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
#include <type_traits>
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

// ---- Notifications with arguments ----

// A procedure bound to an object, taking the notification's arguments. Two are the same subscriber
// when code and object are the same.
template <class... Args> struct TCallbackObjet {
    void (*Code)(void* AObjet, Args...) = nullptr;
    void* Objet = nullptr;
    friend bool operator==(const TCallbackObjet&, const TCallbackObjet&) = default;
};

class TInvocateurMultipleArgumentsBase {
public:
    virtual ~TInvocateurMultipleArgumentsBase() = default;
};

// Calls each subscriber of one notification type with arguments, in subscription order, directly
// (no queue). Under geiPoursuivre every subscriber is called and the first exception is raised again
// after the last one; under geiAbandonner the first exception stops the call.
template <class... Args> class TInvocateurMultiple : public TInvocateurMultipleArgumentsBase {
public:
    using TCallback = TCallbackObjet<Args...>;

    explicit TInvocateurMultiple(TypeGestionExceptionInvocationMultiple AGestion = geiPoursuivre) noexcept
        : FGestion(AGestion) {}

    // False when it was subscribed already.
    bool Abonner(const TCallback& ACallback) {
        for (const TCallback& c : FAbonnes)
            if (c == ACallback)
                return false;
        FAbonnes.push_back(ACallback);
        return true;
    }
    bool Desabonner(const TCallback& ACallback) {
        for (size_t i = 0; i < FAbonnes.size(); ++i)
            if (FAbonnes[i] == ACallback) {
                FAbonnes.erase(FAbonnes.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        return false;
    }
    size_t NombreAbonnes() const noexcept { return FAbonnes.size(); }

    // A subscriber that (un)subscribes while called changes the list from the next position on.
    void Invoquer(Args... AArgs) {
        std::exception_ptr premiere;
        for (size_t i = 0; i < FAbonnes.size(); ++i) {
            const TCallback c = FAbonnes[i];
            if (FGestion == geiAbandonner) {
                c.Code(c.Objet, AArgs...);
                continue;
            }
            try {
                c.Code(c.Objet, AArgs...);
            } catch (...) {
                if (!premiere)
                    premiere = std::current_exception();
            }
        }
        if (premiere)
            std::rethrow_exception(premiere);
    }

private:
    TypeGestionExceptionInvocationMultiple FGestion;
    std::vector<TCallback> FAbonnes;
};

// One invoker per notification type, created on first request with the manager's policy. A
// parameterless type derives from TypePtrMethode; a type with arguments is a tag type whose member
// type Invocateur is the TInvocateurMultiple<...> of its arguments.
class TGestionnaireInvocateursMultiples {
public:
    explicit TGestionnaireInvocateursMultiples(
        TypeGestionExceptionInvocationMultiple AGestionException = geiPoursuivre)
        : FGestionException(AGestionException) {}
    TGestionnaireInvocateursMultiples(const TGestionnaireInvocateursMultiples&) = delete;
    TGestionnaireInvocateursMultiples& operator=(const TGestionnaireInvocateursMultiples&) = delete;

    template <class T>
    requires requires { typename T::Invocateur; }
    typename T::Invocateur& GetInvocateur() {
        std::unique_ptr<TInvocateurMultipleArgumentsBase>& i = FAvecArguments[std::type_index(typeid(T))];
        if (!i)
            i = std::make_unique<typename T::Invocateur>(FGestionException);
        return static_cast<typename T::Invocateur&>(*i);
    }
    // Null when nobody asked for it yet: raising a notification nobody listens to allocates nothing.
    template <class T>
    requires requires { typename T::Invocateur; }
    typename T::Invocateur* InvocateurExistant() const noexcept {
        auto it = FAvecArguments.find(std::type_index(typeid(T)));
        return it == FAvecArguments.end() ? nullptr : static_cast<typename T::Invocateur*>(it->second.get());
    }

    template <class T>
    requires std::is_base_of_v<TypePtrMethode, T> TRef<IInvocateurMultiple<T>> GetInvocateur() {
        auto& r = FDictParType[std::type_index(typeid(T))];
        if (!r) {
            auto inv = Creer<detail::TObjInvocateurMultiplePtrMethode<T>>(FGestionException);
            r = TRef<IInterface>(inv->CommeInterface());
        }
        return TRef<IInvocateurMultiple<T>>(dynamic_cast<IInvocateurMultiple<T>*>(r.Get()));
    }

    TypeGestionExceptionInvocationMultiple GetGestionException() const noexcept { return FGestionException; }
    // The invokers of interface types, by interface GUID; made by the remote-invocation layer,
    // which knows how to implement an interface at run time.
    TRef<IInterface> InvocateurDeGuid(const TGuid& AGuid) const {
        auto it = FDictParGuid.find(AGuid);
        return it == FDictParGuid.end() ? TRef<IInterface>() : it->second;
    }
    // A null GUID is not recorded.
    void EnregistrerInvocateurDeGuid(const TGuid& AGuid, IInterface* AInvocateur) {
        if (!AGuid.EstNul())
            FDictParGuid[AGuid] = TRef<IInterface>(AInvocateur);
    }

private:
    TypeGestionExceptionInvocationMultiple FGestionException;
    std::unordered_map<std::type_index, TRef<IInterface>> FDictParType;
    std::unordered_map<TGuid, TRef<IInterface>, TGuidHash> FDictParGuid;
    std::unordered_map<std::type_index, std::unique_ptr<TInvocateurMultipleArgumentsBase>> FAvecArguments;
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
