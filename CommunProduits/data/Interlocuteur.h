#pragma once
// What the data layer uses of a peer: its list of service proxies (how a base finds the services
// registered for it), its multicast invoker manager, and the multicast invokers of plain events
// (transaction events). The remote-invocation layer itself lives elsewhere; this is the part the
// bases and their transactions call.
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

QV_DECLARER_EXCEPTION(EProxyNonRecense_GraveNePasIgnorer, Exception);
inline constexpr const char* SServiceNonRecense = "Service non recensé %s";

// The proxies of the services a peer offers, by service GUID. A proxy may carry a service object
// distinct from itself; the service is what the callers get.
class TListeProxiesServicesInvocables {
public:
    TListeProxiesServicesInvocables() = default;
    TListeProxiesServicesInvocables(const TListeProxiesServicesInvocables&) = delete;
    TListeProxiesServicesInvocables& operator=(const TListeProxiesServicesInvocables&) = delete;

    // Replaces a proxy registered before under the same GUID. AService null: the proxy serves.
    void Recenser(const TGuid& AGuidService, IInterface* AProxy, IInterface* AService = nullptr);
    void Retirer(const TGuid& AGuidService);
    bool ProxyRecense(const TGuid& AGuidService) const;
    // False and none when no proxy is registered or the service does not implement AGuidService;
    // else a counted reference to the AGuidService interface in *AService.
    bool TryGetServiceDeGuid(const TGuid& AGuidService, void** AService) const;
    template <class I> bool TryGetService(TRef<I>& AService) const {
        void* p = nullptr;
        const bool ok = TryGetServiceDeGuid(GuidDeTypeInterface<I>(), &p);
        AService = TRef<I>::Attacher(static_cast<I*>(p));
        return ok;
    }

private:
    struct TProxy {
        TRef<IInterface> Proxy;
        TRef<IInterface> Service;
    };
    std::map<TGuid, TProxy> FProxies;
};

// The remote-invocation side of a peer's invokers; the data layer only carries it.
class TGestionnaireInvocateursMultiplesCS;

// A peer: the data layer asks it for its service proxies and its invoker manager.
// A subscriber of a peer: told of its connection, its image identifiers and each notification it is
// about to send (AEnvoyer False keeps it from being sent).
struct IAbonneInterlocuteur : virtual IInterface {
    QV_INTERFACE("{9D8E5B3D-6769-4A69-BC01-70C675506F93}");
    virtual void SurConnexion() = 0;
    virtual void SurDeconnexion() = 0;
    virtual void SurVerificationContraintesApplicatives() = 0;
    virtual void SurAjoutIdentifiantImage(const TGuid& AIdentifiant) = 0;
    virtual void SurSuppressionIdentifiantImage(const TGuid& AIdentifiant) = 0;
    virtual void SurEnvoiNotification(const TGuid& ACible, uint32_t ADrapeaux, bool& AEnvoyer) = 0;
    virtual void SurTrace(const std::string& ATexte) = 0;
    virtual void SurErreur(const std::string& ATexte) = 0;
    virtual void SurActivationConnecteur() = 0;
    virtual void SurDesactivationConnecteur() = 0;
};

struct IInterlocuteur : virtual IInterface {
    QV_INTERFACE("{C9C09F2B-DEB1-4224-B008-D7852952F4A4}");
    virtual TListeProxiesServicesInvocables& GetListeProxies() = 0;
    virtual TGestionnaireInvocateursMultiplesCS* GetGestionnaireInvocateursMultiples() = 0;
    // What the stored bases use of the remote-invocation side; the peers of that layer give them,
    // the defaults do nothing.
    virtual void Activer(bool AActif) { (void)AActif; }
    virtual void AjouterAbonne(IAbonneInterlocuteur* AAbonne) { (void)AAbonne; }
    virtual void RetirerAbonne(IAbonneInterlocuteur* AAbonne) { (void)AAbonne; }
};

// ---- Multicast invokers of plain events ----

// A procedure bound to an object: F is the code's type, void (*)(void* AObjet, Args...). Two
// callbacks are the same when code and object are the same.
template <class... Args> struct TCallbackObjet {
    void (*Code)(void* AObjet, Args...) = nullptr;
    void* Objet = nullptr;
    friend bool operator==(const TCallbackObjet&, const TCallbackObjet&) = default;
};

enum TypeGestionExceptionInvocation : uint8_t {
    // Every subscriber is called; the first exception raised is raised again after the last one.
    geiPoursuivre,
    // The first exception stops the call.
    geiArreter,
};

class TInvocateurMultipleBase {
public:
    virtual ~TInvocateurMultipleBase() = default;
};

// Calls each subscriber of one event type, in subscription order.
template <class... Args> class TInvocateurMultiple : public TInvocateurMultipleBase {
public:
    using TCallback = TCallbackObjet<Args...>;

    explicit TInvocateurMultiple(TypeGestionExceptionInvocation AGestion = geiPoursuivre) noexcept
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
            if (FGestion == geiArreter) {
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
    TypeGestionExceptionInvocation FGestion;
    std::vector<TCallback> FAbonnes;
};

// One invoker per event type, made on first request. The event type is a tag type T whose member
// type Invocateur is the TInvocateurMultiple<...> of its arguments.
class TGestionnaireInvocateursMultiples {
public:
    explicit TGestionnaireInvocateursMultiples(
        TypeGestionExceptionInvocation AGestion = geiPoursuivre) noexcept
        : FGestion(AGestion) {}
    TGestionnaireInvocateursMultiples(const TGestionnaireInvocateursMultiples&) = delete;
    TGestionnaireInvocateursMultiples& operator=(const TGestionnaireInvocateursMultiples&) = delete;

    template <class T> typename T::Invocateur& GetInvocateur() {
        std::unique_ptr<TInvocateurMultipleBase>& i = FInvocateurs[std::type_index(typeid(T))];
        if (!i)
            i = std::make_unique<typename T::Invocateur>(FGestion);
        return static_cast<typename T::Invocateur&>(*i);
    }
    // Null when nobody asked for it yet: firing an event nobody listens to costs no allocation.
    template <class T> typename T::Invocateur* InvocateurExistant() const noexcept {
        auto it = FInvocateurs.find(std::type_index(typeid(T)));
        return it == FInvocateurs.end() ? nullptr : static_cast<typename T::Invocateur*>(it->second.get());
    }

private:
    TypeGestionExceptionInvocation FGestion;
    std::unordered_map<std::type_index, std::unique_ptr<TInvocateurMultipleBase>> FInvocateurs;
};

// Base of every service: it knows the proxy list of its peer.
class TServiceInvocable : public TObjetInterfacable {
public:
    explicit TServiceInvocable(TListeProxiesServicesInvocables* AListeProxies) noexcept
        : FListeProxies(AListeProxies) {}
    TListeProxiesServicesInvocables* ListeProxies() const noexcept { return FListeProxies; }

protected:
    ~TServiceInvocable() override = default;

private:
    TListeProxiesServicesInvocables* FListeProxies;
};

} // namespace qv
