#include "CommunProduits/data/Interlocuteur.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/FormateurBinaire.h"

namespace qv {

void TListeProxiesServicesInvocables::Recenser(const TGuid& AGuidService, IInterface* AProxy,
                                               IInterface* AService) {
    FProxies[AGuidService] = TProxy{TRef<IInterface>(AProxy), TRef<IInterface>(AService)};
}

void TListeProxiesServicesInvocables::Retirer(const TGuid& AGuidService) {
    FProxies.erase(AGuidService);
}

bool TListeProxiesServicesInvocables::ProxyRecense(const TGuid& AGuidService) const {
    return FProxies.count(AGuidService) != 0;
}

bool TListeProxiesServicesInvocables::TryGetServiceDeGuid(const TGuid& AGuidService, void** AService) const {
    *AService = nullptr;
    auto it = FProxies.find(AGuidService);
    if (it == FProxies.end())
        return false;
    TRef<IInterface> service = it->second.Service;
    if (!service) {
        // A published proxy serves its implementation; a received one answers for itself.
        auto proxy = Supports<IProxyServiceInvocable>(it->second.Proxy.Get());
        service = proxy && proxy->GetService() ? proxy->GetService() : it->second.Proxy;
    }
    if (!service)
        return false;
    void* p = nullptr;
    if (service->QueryInterface(AGuidService, &p) != S_OK || !p)
        return false;
    *AService = p;
    return true;
}

void TListeProxiesServicesInvocables::AjouterProxy(IProxyServiceInvocable* AProxy) {
    SetProxy(AProxy->GetGuidService(), AProxy);
}

TRef<IProxyServiceInvocable> TListeProxiesServicesInvocables::GetProxy(const TGuid& AGuidService) const {
    auto it = FProxies.find(AGuidService);
    TRef<IProxyServiceInvocable> p;
    if (it != FProxies.end())
        p = Supports<IProxyServiceInvocable>(it->second.Proxy.Get());
    if (!p)
        throw EProxyNonRecense_GraveNePasIgnorer(Formater(SServiceNonRecense, {AGuidService.ToString()}));
    return p;
}

void TListeProxiesServicesInvocables::SetProxy(const TGuid& AGuidService, IProxyServiceInvocable* AProxy) {
    if (!AProxy)
        FProxies.erase(AGuidService);
    else
        FProxies[AGuidService] = TProxy{TRef<IInterface>(static_cast<IInterface*>(AProxy)), {}};
}

std::vector<TRef<IProxyServiceInvocable>> TListeProxiesServicesInvocables::TableauProxies(uint32_t ATypeDeClient) const {
    std::vector<TRef<IProxyServiceInvocable>> r;
    for (const auto& [guid, p] : FProxies)
        if (auto proxy = Supports<IProxyServiceInvocable>(p.Proxy.Get()))
            if (proxy->GetTypesDeClients() & ATypeDeClient)
                r.push_back(proxy);
    return r;
}

std::vector<uint8_t> TListeProxiesServicesInvocables::InvoquerService(const TGuid& AGuidService, int32_t AIndiceMethode,
                                                                      std::span<const uint8_t> AParametres,
                                                                      IContexteSerialisation* AContexte,
                                                                      uint32_t AAutorisations,
                                                                      std::span<const uint8_t> ADonneesAnnexes,
                                                                      IGestionDonneesAnnexes* AGestionDonneesAnnexes) {
    TRef<IProxyServiceInvocable> proxy = GetProxy(AGuidService);
    // Held for the call: the journal may be switched off meanwhile.
    TRef<IJournalInvocationsServices> journal = FJournalInvocations;
    auto journaliser = [&](const std::exception& AException) {
        if (journal && dynamic_cast<const Exception*>(&AException))
            journal->TracerException(AException, AGuidService, AIndiceMethode, AAutorisations);
    };
    TRef<ITransactionBackendServices> transaction;
    if (AGestionDonneesAnnexes && !(AAutorisations & 0x8000)) {
        TFluxMemoire flux(ADonneesAnnexes);
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        transaction = AGestionDonneesAnnexes->CreerTransaction(f, AAutorisations);
    }
    if (transaction) {
        try {
            transaction->Debuter(journal.Get());
        } catch (const std::exception& e) {
            journaliser(e);
            throw;
        }
    }
    std::vector<uint8_t> resultat;
    try {
        resultat = proxy->Invoquer(AIndiceMethode, AContexte, AParametres, AAutorisations, journal.Get());
    } catch (const std::exception& e) {
        journaliser(e);
        if (transaction)
            transaction->Terminer(false);
        throw;
    }
    if (transaction)
        transaction->Terminer(true);
    return resultat;
}

} // namespace qv
