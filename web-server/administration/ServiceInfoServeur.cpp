#include "web-server/administration/ServiceInfoServeur.h"

#include "CommunProduits/communication/ProxyGenerique.h"

namespace qv {

TypeInfosServeur TServiceASInfoServeur::GetInformations() {
    TypeInfosServeur r;
    if (FSource)
        r.GUID = FSource->GetIdentifiantServeur();
    return r;
}

void TServiceASInfoServeur::DeclarerProxies() {
    AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(
                     DescriptionAdministration(CreerInfoServiceInvocableAuto<IServiceASInfoServeur>(), true),
                     CTypesClientsAdministration, false)
                     .Get());
}

namespace {
class TProxyInfoServeur : public TProxyAppelant<IServiceASInfoServeur> {
public:
    using TProxyAppelant::TProxyAppelant;
    TypeInfosServeur GetInformations() override { return Appeler<&IServiceASInfoServeur::GetInformations>(); }
};
} // namespace

void DeclarerClassesServiceInfoServeur() {
    DeclarerProxyAppelant<IServiceASInfoServeur, TProxyInfoServeur>();
}

} // namespace qv
