#include "CommunProduits/communication/InvocateursMultiplesCS.h"

namespace qv {

TGestionnaireInvocateursMultiplesCS::~TGestionnaireInvocateursMultiplesCS() {
    try {
        ViderListeProxies();
    } catch (...) {
    }
}

TRef<IInvocateurMultipleInterface> TGestionnaireInvocateursMultiplesCS::InvocateurDe(IProxyServiceInvocable& AProxy) {
    TRef<IAvecInfoServiceInvocable> avecInfo = Supports<IAvecInfoServiceInvocable>(&AProxy);
    if (!avecInfo || !avecInfo->GetInfoServiceInvocable())
        throw EInvalidCast("Le proxy de notification n'a pas de description.");
    return GetInvocateurDeDescription(*this, avecInfo->GetInfoServiceInvocable());
}

void TGestionnaireInvocateursMultiplesCS::Associer(IProxyServiceInvocable* AProxy,
                                                   TypeAssocProxyInvocateurMultiple AAssoc) {
    TRef<IInvocateurMultipleInterface> invocateur = InvocateurDe(*AProxy);
    if (AAssoc == apiProxyDelencheInvocateur) {
        AProxy->SetService(invocateur->GetDiffuseur().Get());
        return;
    }
    auto* generique = dynamic_cast<TProxyGeneriqueServiceInvocable*>(AProxy);
    TRef<IInterface> objet = generique ? generique->CreerObjetAppelant() : TRef<IInterface>();
    if (!objet)
        throw EInvalidCast("Le proxy de notification ne répond pas pour son interface.");
    invocateur->Abonner(objet.Get());
    FAbonnes[AProxy] = {TRef<IProxyServiceInvocable>(AProxy), objet};
}

void TGestionnaireInvocateursMultiplesCS::Dissocier(IProxyServiceInvocable* AProxy) {
    if (AProxy->GetService()) {
        AProxy->SetService(nullptr);
        return;
    }
    auto it = FAbonnes.find(AProxy);
    if (it == FAbonnes.end())
        return;
    TAbonnement abonnement = std::move(it->second);
    FAbonnes.erase(it);
    InvocateurDe(*AProxy)->Desabonner(abonnement.Objet.Get());
}

namespace {

// A proxy received from a peer carries a description that replays nothing: the one this process
// declares for the interface serves the notifications it receives, under the received flags.
TRef<IProxyServiceInvocable> ProxyServant(IProxyServiceInvocable* AProxy) {
    auto* generique = dynamic_cast<TProxyGeneriqueServiceInvocable*>(AProxy);
    TRef<IInfoServiceInvocable> d = generique ? generique->GetInfoServiceInvocable() : TRef<IInfoServiceInvocable>();
    if (!d || d->GetNombreMethodes() <= 3 || d->GetMethode(3).GetRejeu())
        return TRef<IProxyServiceInvocable>(AProxy);
    TRef<IInfoServiceInvocable> locale = DescriptionLocale(*d);
    if (!locale)
        return TRef<IProxyServiceInvocable>(AProxy);
    auto p = Creer<TProxyGeneriqueServiceInvocable>(locale, AProxy->GetTypesDeClients(), AProxy->GetAsynchronePossible(),
                                                    generique->GetFormat());
    p->SetInvocateur(AProxy->GetInvocateur().Get());
    return TRef<IProxyServiceInvocable>(p.Get());
}

} // namespace

void TGestionnaireInvocateursMultiplesCS::AjouterProxy(IProxyServiceInvocable* AProxy,
                                                       TypeAssocProxyInvocateurMultiple AAssoc) {
    TRef<IProxyServiceInvocable> servant =
        AAssoc == apiProxyDelencheInvocateur ? ProxyServant(AProxy) : TRef<IProxyServiceInvocable>(AProxy);
    IProxyServiceInvocable* proxy = servant.Get();
    const TGuid guid = proxy->GetGuidService();
    if (FListeProxies.ProxyRecense(guid)) {
        TRef<IProxyServiceInvocable> ancien = FListeProxies.GetProxy(guid);
        if (ancien.Get() != proxy)
            Dissocier(ancien.Get());
    }
    FListeProxies.AjouterProxy(proxy);
    Associer(proxy, AAssoc);
}

std::vector<uint8_t> TGestionnaireInvocateursMultiplesCS::InvoquerService(
    const TGuid& AGuidService, int32_t AIndiceMethode, std::span<const uint8_t> AParametres,
    std::span<const uint8_t> ADonneesAnnexes, IGestionDonneesAnnexes* AGestionDonneesAnnexes,
    IContexteSerialisation* AContexte, uint32_t AAutorisations) {
    return FListeProxies.InvoquerService(AGuidService, AIndiceMethode, AParametres, AContexte, AAutorisations,
                                         ADonneesAnnexes, AGestionDonneesAnnexes);
}

void TGestionnaireInvocateursMultiplesCS::ViderListeProxies() {
    for (const TRef<IProxyServiceInvocable>& p : FListeProxies.TableauProxies(0xFFFFFFFFu))
        Dissocier(p.Get());
    FListeProxies.Vider();
    FAbonnes.clear();
}

void TGestionnaireInvocateursMultiplesCS::AbonnerProxies(TGestionnaireInvocateursMultiplesCS& AAutre,
                                                         TypeAssocProxyInvocateurMultiple AAssoc) {
    for (const TRef<IProxyServiceInvocable>& p : AAutre.FListeProxies.TableauProxies(0xFFFFFFFFu))
        Associer(p.Get(), AAssoc);
}

void TGestionnaireInvocateursMultiplesCS::DesabonnerProxies(TGestionnaireInvocateursMultiplesCS& AAutre) {
    for (const TRef<IProxyServiceInvocable>& p : AAutre.FListeProxies.TableauProxies(0xFFFFFFFFu))
        Dissocier(p.Get());
}

void TDeclProxyNotification::AjouterProxy(IProxyServiceInvocable* AProxy) {
    AProxy->SetInvocateur(FInvocateurService.Get());
    FGestInvocateursCS.AjouterProxy(AProxy, apiInvocateurDelencheProxy);
}

} // namespace qv
