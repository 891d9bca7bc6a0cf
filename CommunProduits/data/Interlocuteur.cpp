#include "CommunProduits/data/Interlocuteur.h"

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
    IInterface* service = it->second.Service ? it->second.Service.Get() : it->second.Proxy.Get();
    if (!service)
        return false;
    void* p = nullptr;
    if (service->QueryInterface(AGuidService, &p) != S_OK || !p)
        return false;
    *AService = p;
    return true;
}

} // namespace qv
