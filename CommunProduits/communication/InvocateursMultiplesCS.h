#pragma once
// Notifications that cross peers. A peer's manager keeps the notification proxies and binds each
// one to the multicast invoker of its interface, in one of two directions: a notification
// received from the other peer through the proxy is fanned out to the local subscribers (the
// proxy serves through the invoker's diffuser), or a notification raised locally on the invoker is
// forwarded to the other peer (the proxy's interface object is one of the invoker's subscribers).
#include "CommunProduits/communication/InvocateursMultiples.h"

#include <map>

namespace qv {

enum TypeAssocProxyInvocateurMultiple : uint8_t {
    apiProxyDelencheInvocateur = 0,
    apiInvocateurDelencheProxy = 1,
};

class TGestionnaireInvocateursMultiplesCS : public TGestionnaireInvocateursMultiples {
public:
    TGestionnaireInvocateursMultiplesCS() : TGestionnaireInvocateursMultiples(geiAbandonner) {}
    ~TGestionnaireInvocateursMultiplesCS();

    // Listed (replacing one of the same GUID, which is dissociated first), then associated.
    void AjouterProxy(IProxyServiceInvocable* AProxy, TypeAssocProxyInvocateurMultiple AAssoc);
    std::vector<TRef<IProxyServiceInvocable>> TableauProxies(uint32_t ATypeDeClient) const {
        return FListeProxies.TableauProxies(ATypeDeClient);
    }
    TListeProxiesServicesInvocables& GetListeProxies() noexcept { return FListeProxies; }
    // A notification received from the peer, run on its proxy's implementation.
    std::vector<uint8_t> InvoquerService(const TGuid& AGuidService, int32_t AIndiceMethode,
                                         std::span<const uint8_t> AParametres, std::span<const uint8_t> ADonneesAnnexes,
                                         IGestionDonneesAnnexes* AGestionDonneesAnnexes,
                                         IContexteSerialisation* AContexte, uint32_t AAutorisations);
    // Dissociates every proxy of the list, then empties it.
    void ViderListeProxies();
    // Associates or dissociates the proxies of AAutre's list with this manager's invokers, without
    // listing them here.
    void AbonnerProxies(TGestionnaireInvocateursMultiplesCS& AAutre, TypeAssocProxyInvocateurMultiple AAssoc);
    void DesabonnerProxies(TGestionnaireInvocateursMultiplesCS& AAutre);
    // The invoker of a proxy's interface, made on first use.
    TRef<IInvocateurMultipleInterface> InvocateurDe(IProxyServiceInvocable& AProxy);

private:
    void Associer(IProxyServiceInvocable* AProxy, TypeAssocProxyInvocateurMultiple AAssoc);
    void Dissocier(IProxyServiceInvocable* AProxy);

    TListeProxiesServicesInvocables FListeProxies;
    // The interface object each forwarding proxy subscribed with: a proxy makes a new one at each
    // query, and unsubscribing goes by identity.
    struct TAbonnement {
        TRef<IProxyServiceInvocable> Proxy; // held: it may belong to another manager's list
        TRef<IInterface> Objet;
    };
    std::map<IProxyServiceInvocable*, TAbonnement> FAbonnes;
};

// Declares the notifications a peer sends: a descendant's DefinirProxies describes each interface
// and hands a proxy to AjouterProxy, which binds it to the remote peer's invoker and lists it as
// forwarding. Used only through Declarer, which leaves no object behind.
class TDeclProxyNotification {
public:
    TDeclProxyNotification(TGestionnaireInvocateursMultiplesCS& AGestInvocateursCS, IInvocateurService* AInvocateurService)
        : FGestInvocateursCS(AGestInvocateursCS), FInvocateurService(AInvocateurService) {}
    virtual ~TDeclProxyNotification() = default;
    TDeclProxyNotification(const TDeclProxyNotification&) = delete;
    TDeclProxyNotification& operator=(const TDeclProxyNotification&) = delete;

    template <class T>
    static void Declarer(TGestionnaireInvocateursMultiplesCS& AGestInvocateursCS, IInvocateurService* AInvocateurService) {
        T declaration(AGestInvocateursCS, AInvocateurService);
        static_cast<TDeclProxyNotification&>(declaration).DefinirProxies();
    }

protected:
    virtual void DefinirProxies() = 0;
    void AjouterProxy(IProxyServiceInvocable* AProxy);

private:
    TGestionnaireInvocateursMultiplesCS& FGestInvocateursCS;
    TRef<IInvocateurService> FInvocateurService;
};

} // namespace qv
