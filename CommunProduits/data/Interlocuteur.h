#pragma once
// What the data layer uses of a peer: its list of service proxies (how a base finds the services
// registered for it), its multicast invoker manager, and the multicast invokers of plain events
// (transaction events). The remote-invocation layer itself lives elsewhere; this is the part the
// bases and their transactions call.
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Serialisable.h"
#include "CommunProduits/base/GestionGlobaleEvenements.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <exception>
#include <map>
#include <span>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

QV_DECLARER_EXCEPTION(EProxyNonRecense_GraveNePasIgnorer, Exception);
inline constexpr const char* SServiceNonRecense = "Service non recensé %s";

// The journal of served calls (written while it is switched on for a peer).
struct IJournalInvocationsServices : virtual IInterface {
    QV_INTERFACE("{7812A69C-CBA2-4EAC-B44F-EE8B3F307E04}");
    // "Service invoqué : <interface>.<méthode>"
    virtual void TracerInvocation(const std::string& AInterface, const std::string& AMethode) = 0;
    // "[<classe> - <GUID>, <méthode> - <drapeaux en 8 chiffres hexadécimaux>] <message>"
    virtual void TracerException(const std::exception& AException, const TGuid& AGuidService,
                                 int32_t AIndiceMethode, uint32_t AAutorisations) = 0;
    // "Information complémentaire : <texte>"
    virtual void TracerInformation(const std::string& AInformation) = 0;
};

// The transaction wrapped around a served call, opened from its annex data.
struct ITransactionBackendServices : virtual IInterface {
    QV_INTERFACE("{64581BE2-A6FB-4FC4-ADB0-9FC845844877}");
    virtual void Debuter(IJournalInvocationsServices* AJournal) = 0;
    // ASucces False when the call raised.
    virtual void Terminer(bool ASucces) = 0;
};

// Context a peer attaches to every call it sends, and turns into a transaction when it serves one.
struct IGestionDonneesAnnexes : virtual IInterface {
    QV_INTERFACE("{92CBCDB6-8F4A-44B7-BB23-2BEBB36FE65E}");
    virtual void EcrireDonneesAnnexes(IFormatter& AFormateur, uint32_t AAutorisations) = 0;
    // Null when the call needs no transaction.
    virtual TRef<ITransactionBackendServices> CreerTransaction(IFormatter& AFormateur, uint32_t AAutorisations) = 0;
};

struct IAvecGestionDonneesAnnexes : virtual IInterface {
    QV_INTERFACE("{0E7EF08D-1473-495A-B618-CFEE88611C80}");
    virtual TRef<IGestionDonneesAnnexes> GetGestionDonneesAnnexes() = 0;
};

// Carries the calls of a received proxy to the peer that owns the service.
struct IInvocateurService : virtual IInterface {
    QV_INTERFACE("{CE9E0713-0EB7-4B55-BEE5-1635DC1EADD8}");
    // The role bits of the calling side: a server offers its services according to them.
    virtual uint32_t GetTypeDeClient() = 0;
    // True for invokers whose calls never bring data back.
    virtual bool GetSansReponse() = 0;
    virtual IContexteSerialisation* GetContexteSerialisation() = 0;
    // The reply's output bytes; raises what the remote side raised. AAsynchrone: sent without
    // waiting, the result is empty.
    virtual std::vector<uint8_t> Invoquer(const TGuid& AGuidService, int32_t AIndiceMethode,
                                          std::vector<uint8_t> AParametres, uint32_t AAutorisations,
                                          bool AAsynchrone) = 0;
};

// A published interface: the service behind it (serving side) or the invoker that reaches it
// (calling side), the peer roles it is offered to.
struct IProxyServiceInvocable : virtual IInterface {
    QV_INTERFACE("{B670E164-117C-42AD-A167-7BED7ED77EDA}");
    virtual TGuid GetGuidService() = 0;
    virtual TRef<IInterface> GetService() = 0;
    virtual void SetService(IInterface* AService) = 0;
    virtual uint32_t GetTypesDeClients() = 0;
    virtual bool GetAsynchronePossible() = 0;
    virtual TRef<IInvocateurService> GetInvocateur() = 0;
    virtual void SetInvocateur(IInvocateurService* AInvocateur) = 0;
    // Serves one call received from a peer: the output bytes.
    virtual std::vector<uint8_t> Invoquer(int32_t AIndiceMethode, IContexteSerialisation* AContexte,
                                          std::span<const uint8_t> AParametres, uint32_t AAutorisations,
                                          IJournalInvocationsServices* AJournal) = 0;
};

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
    // EProxyNonRecense_GraveNePasIgnorer when TryGetService would fail.
    template <class I> TRef<I> GetService() const {
        TRef<I> s;
        if (!TryGetService(s))
            throw EProxyNonRecense_GraveNePasIgnorer(Formater(SServiceNonRecense, {GuidDeTypeInterface<I>().ToString()}));
        return s;
    }

    // The proxy listed under its GUID, replacing one listed before.
    void AjouterProxy(IProxyServiceInvocable* AProxy);
    // EProxyNonRecense_GraveNePasIgnorer when none is listed or it is no IProxyServiceInvocable.
    TRef<IProxyServiceInvocable> GetProxy(const TGuid& AGuidService) const;
    // Null removes the entry, without error when there is none.
    void SetProxy(const TGuid& AGuidService, IProxyServiceInvocable* AProxy);
    void Vider() { FProxies.clear(); }
    // The proxies offered to a role among ATypeDeClient.
    std::vector<TRef<IProxyServiceInvocable>> TableauProxies(uint32_t ATypeDeClient) const;
    // Serves one call: the proxy's Invoquer inside the transaction that AGestionDonneesAnnexes
    // opens from the annex data (never read under the flag 0x8000), its failures journalled when
    // the journal is on.
    std::vector<uint8_t> InvoquerService(const TGuid& AGuidService, int32_t AIndiceMethode,
                                         std::span<const uint8_t> AParametres, IContexteSerialisation* AContexte,
                                         uint32_t AAutorisations, std::span<const uint8_t> ADonneesAnnexes = {},
                                         IGestionDonneesAnnexes* AGestionDonneesAnnexes = nullptr);
    const TRef<IJournalInvocationsServices>& GetJournalInvocations() const noexcept { return FJournalInvocations; }
    void SetJournalInvocations(IJournalInvocationsServices* AJournal) {
        FJournalInvocations = TRef<IJournalInvocationsServices>(AJournal);
    }

private:
    struct TProxy {
        TRef<IInterface> Proxy;
        TRef<IInterface> Service;
    };
    std::map<TGuid, TProxy> FProxies;
    TRef<IJournalInvocationsServices> FJournalInvocations;
};

// The remote-invocation side of a peer's invokers; the data layer only carries it.
class TGestionnaireInvocateursMultiplesCS;

// A peer: the data layer asks it for its service proxies and its invoker manager.
struct IInterlocuteur;

// A subscriber of a peer, told of its neighbourhood, its image identifiers, its connector and each
// notification it is about to send (AAutoriserEnvoi False keeps it from being sent).
struct IAbonneInterlocuteur : virtual IInterface {
    QV_INTERFACE("{9E81C8CE-FD73-4EB6-B124-7D4A04DD4EAD}");
    virtual void SurConnexion(IInterlocuteur* AInterlocuteur) = 0;
    virtual void SurDeconnexion(IInterlocuteur* AInterlocuteur) = 0;
    // AException set by a subscriber is raised by the peer.
    virtual void SurVerificationContraintesApplicatives(const TGuid& AIdInterlocuteurImage,
                                                        std::unique_ptr<Exception>& AException) = 0;
    virtual void SurAjoutIdentifiantImage(const TGuid& AIdentifiant) = 0;
    virtual void SurSuppressionIdentifiantImage(const TGuid& AIdentifiant) = 0;
    virtual void SurTrace(const std::string& AMessage) = 0;
    virtual void SurErreur(IInterlocuteur* AInterlocuteur, const std::string& AMessage, bool AFatale) = 0;
    virtual void SurEnvoiNotification(IInterlocuteur* AInterlocuteur, const TGuid& AIdCible, int32_t AAutorisations,
                                      bool& AAutoriserEnvoi) = 0;
    virtual void SurActivationConnecteur() = 0;
    virtual void SurDesactivationConnecteur() = 0;
};

// Every operation does nothing: subscribers override the ones they react to.
class TAbonneInterlocuteurVide : public TImplemente<TObjetInterfacable, IAbonneInterlocuteur> {
public:
    using TImplemente::TImplemente;
    void SurConnexion(IInterlocuteur*) override {}
    void SurDeconnexion(IInterlocuteur*) override {}
    void SurVerificationContraintesApplicatives(const TGuid&, std::unique_ptr<Exception>&) override {}
    void SurAjoutIdentifiantImage(const TGuid&) override {}
    void SurSuppressionIdentifiantImage(const TGuid&) override {}
    void SurTrace(const std::string&) override {}
    void SurErreur(IInterlocuteur*, const std::string&, bool) override {}
    void SurEnvoiNotification(IInterlocuteur*, const TGuid&, int32_t, bool&) override {}
    void SurActivationConnecteur() override {}
    void SurDesactivationConnecteur() override {}

protected:
    ~TAbonneInterlocuteurVide() override = default;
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

// Base of every service: it knows the proxy list of its peer and, once built, declares its
// proxies (DeclarerProxies calls AjouterProxy for each interface it publishes).
class TServiceInvocable : public TObjetInterfacable {
public:
    explicit TServiceInvocable(TListeProxiesServicesInvocables* AListeProxies) noexcept
        : FListeProxies(AListeProxies) {}
    TListeProxiesServicesInvocables* ListeProxies() const noexcept { return FListeProxies; }
    // Run by Creer once the object is whole, so that DeclarerProxies reaches the final class.
    void AfterConstruction() {
        TObjetInterfacable::AfterConstruction();
        DeclarerProxies();
    }
    // The proxy serves this object and is listed.
    void AjouterProxy(IProxyServiceInvocable* AProxy) {
        AProxy->SetService(CommeInterface());
        FListeProxies->AjouterProxy(AProxy);
    }

protected:
    ~TServiceInvocable() override = default;
    virtual void DeclarerProxies() = 0;

private:
    TListeProxiesServicesInvocables* FListeProxies;
};

} // namespace qv
