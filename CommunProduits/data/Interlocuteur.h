#pragma once
// What the data layer uses of a peer: its list of service proxies (how a base finds the services
// registered for it), its multicast invoker manager, and the multicast invokers of plain events
// (transaction events). The remote-invocation layer itself lives elsewhere; this is the part the
// bases and their transactions call.
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/GestionGlobaleEvenements.h"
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
