#pragma once
// Published proxies. A generic proxy carries the description of its interface: on the serving side
// it replays calls on the service; received from a peer and given an invoker, it answers queries
// for its interface with a proxy class of that interface (declared once with DeclarerProxyAppelant)
// whose calls travel through the invoker.
#include "CommunProduits/communication/ProxyGenerique.h"
#include "CommunProduits/data/Interlocuteur.h"

#include <map>

namespace qv {

class TProxyServiceInvocable
    : public TImplemente<TObjetSerialisable, IProxyServiceInvocable, IFSPourTrace> {
    QV_CLASSE_SERIALISABLE(TProxyServiceInvocable, TObjetSerialisable)
    // Read from a stream: offered to every role.
    explicit TProxyServiceInvocable(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}
    TProxyServiceInvocable(const TGuid& AGuidService, uint32_t ATypesDeClients, bool AAsynchronePossible)
        : TImplemente(true), FGuidService(AGuidService), FTypesDeClients(ATypesDeClients),
          FAsynchronePossible(AAsynchronePossible) {}

    TGuid GetGuidService() override { return FGuidService; }
    TRef<IInterface> GetService() override { return FService; }
    void SetService(IInterface* AService) override { FService = TRef<IInterface>(AService); }
    uint32_t GetTypesDeClients() override { return FTypesDeClients; }
    bool GetAsynchronePossible() override { return FAsynchronePossible; }
    TRef<IInvocateurService> GetInvocateur() override { return FInvocateur; }
    void SetInvocateur(IInvocateurService* AInvocateur) override { FInvocateur = TRef<IInvocateurService>(AInvocateur); }
    // True when no method returns anything.
    virtual bool EstSansSortie() = 0;

    // The outgoing call through the invoker; exception when there is none yet.
    std::vector<uint8_t> EnvoyerAppel(int32_t AIndiceMethode, std::vector<uint8_t> AParametres, uint32_t AAutorisations);

    // GuidService (16 bytes), AsynchronePossible (1 byte).
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TProxyServiceInvocable() override = default;
    void Initialiser(const TGuid& AGuidService, uint32_t ATypesDeClients, bool AAsynchronePossible) noexcept {
        FGuidService = AGuidService;
        FTypesDeClients = ATypesDeClients;
        FAsynchronePossible = AAsynchronePossible;
    }

private:
    TGuid FGuidService;
    TRef<IInterface> FService;
    uint32_t FTypesDeClients = 0xFFFFFFFF;
    bool FAsynchronePossible = false;
    TRef<IInvocateurService> FInvocateur;
};

class TProxyGeneriqueServiceInvocable;

// Makes the proxy class of an interface over a generic proxy.
using TFabriqueProxyAppelant = TRef<IInterface> (*)(TProxyGeneriqueServiceInvocable& AProxy);
void DeclarerFabriqueProxyAppelant(const TGuid& AGuid, TFabriqueProxyAppelant AFabrique);
TFabriqueProxyAppelant FabriqueProxyAppelant(const TGuid& AGuid);

class TProxyGeneriqueServiceInvocable final
    : public TImplemente<TProxyServiceInvocable, IAvecInfoServiceInvocable> {
    QV_CLASSE_SERIALISABLE(TProxyGeneriqueServiceInvocable, TProxyServiceInvocable)
    explicit TProxyGeneriqueServiceInvocable(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}
    // AFormat: the format of objects passed as parameters, TFSTout when null.
    TProxyGeneriqueServiceInvocable(TRef<IInfoServiceInvocable> ADescription, uint32_t ATypesDeClients,
                                    bool AAsynchronePossible, TypeClasseFormatSerialisation AFormat = nullptr);

    TRef<IInfoServiceInvocable> GetInfoServiceInvocable() override { return FDescription; }
    TypeClasseFormatSerialisation GetFormat() const noexcept { return FFormat; }
    bool EstSansSortie() override { return FDescription && FDescription->EstSansSortie(true); }
    // The serving path on the service behind the proxy.
    std::vector<uint8_t> Invoquer(int32_t AIndiceMethode, IContexteSerialisation* AContexte,
                                  std::span<const uint8_t> AParametres, uint32_t AAutorisations,
                                  IJournalInvocationsServices* AJournal) override;
    // Its own interfaces; for GuidService, a proxy class of the interface calling through the invoker.
    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;
    // A new object of that proxy class; null when none is declared for the interface.
    TRef<IInterface> CreerObjetAppelant();

    // The base's items, then the description without class; reading takes the format it is read with.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
    TRef<IInfoServiceInvocable> FDescription;
    TypeClasseFormatSerialisation FFormat = nullptr;
};

// Published for lookups inside the process only.
class TProxyServiceLocal final : public TProxyServiceInvocable {
    QV_CLASSE_SERIALISABLE(TProxyServiceLocal, TProxyServiceInvocable)
    explicit TProxyServiceLocal(bool ALiberationAutomatique = true) noexcept
        : TProxyServiceInvocable(ALiberationAutomatique) {}
    explicit TProxyServiceLocal(const TGuid& AGuidService) : TProxyServiceInvocable(AGuidService, 0x80000000, false) {}
    bool EstSansSortie() override { return false; }
    // Always "L'invocation à distance n'est pas autorisée pour ce type de service".
    std::vector<uint8_t> Invoquer(int32_t AIndiceMethode, IContexteSerialisation* AContexte,
                                  std::span<const uint8_t> AParametres, uint32_t AAutorisations,
                                  IJournalInvocationsServices* AJournal) override;
};

// Makes the proxy class of an interface over a relay of calls (a multicast invoker's diffuser).
using TFabriqueDiffuseur = TRef<IInterface> (*)(TRef<IInfoServiceInvocable> ADescription, TRelaisAppel ARelais);
void DeclarerFabriqueDiffuseur(const TGuid& AGuid, TFabriqueDiffuseur AFabrique);
TFabriqueDiffuseur FabriqueDiffuseur(const TGuid& AGuid);

// The description of an interface as this process declares it, so that its calls can be replayed
// on an implementation, carrying the service and method flags of ARecue (a description received
// from a peer, which replays nothing); null when the interface is not declared here or its
// methods differ in number.
using TFabriqueDescriptionLocale = TRef<IInfoServiceInvocable> (*)(int32_t AAutorisationsSpeciales);
void DeclarerFabriqueDescriptionLocale(const TGuid& AGuid, TFabriqueDescriptionLocale AFabrique);
TRef<IInfoServiceInvocable> DescriptionLocale(IInfoServiceInvocable& ARecue);

// Declares TProxy (a TProxyAppelant<I>) as the proxy class of I over generic proxies and over
// relays of calls, and I's own description.
template <class I, class TProxy> void DeclarerProxyAppelant() {
    DeclarerFabriqueDescriptionLocale(I::IID, [](int32_t AAutorisations) { return CreerInfoServiceInvocableAuto<I>(AAutorisations); });
    DeclarerFabriqueDiffuseur(I::IID, [](TRef<IInfoServiceInvocable> ADescription, TRelaisAppel ARelais) {
        TRef<TProxy> p = Creer<TProxy>(std::move(ADescription), std::move(ARelais));
        return TRef<IInterface>(static_cast<IInterface*>(static_cast<I*>(p.Get())));
    });
    DeclarerFabriqueProxyAppelant(I::IID, [](TProxyGeneriqueServiceInvocable& AProxy) -> TRef<IInterface> {
        TRef<TProxyGeneriqueServiceInvocable> proxy(&AProxy);
        TEnvoiAppel envoi = [proxy](int32_t AIndice, std::vector<uint8_t> AParametres, uint32_t AAutorisations) {
            return proxy->EnvoyerAppel(AIndice, std::move(AParametres), AAutorisations);
        };
        // The invoker's context (its peer): call-back parameters are published with that peer.
        TRef<IContexteSerialisation> contexte;
        if (TRef<IInvocateurService> invocateur = AProxy.GetInvocateur())
            contexte = TRef<IContexteSerialisation>(invocateur->GetContexteSerialisation());
        TRef<TProxy> p = Creer<TProxy>(AProxy.GetInfoServiceInvocable(), std::move(envoi), std::move(contexte),
                                       AProxy.GetFormat());
        return TRef<IInterface>(static_cast<IInterface*>(static_cast<I*>(p.Get())));
    });
}

void DeclarerClassesProxies();

} // namespace qv
