#pragma once
// The smallest administration service: it tells the administration program the server's
// identifier.
#include "CommunProduits/base/Version.h"
#include "CommunProduits/data/Interlocuteur.h"
#include "web-server/administration/NotifieursAdministration.h"

namespace qv {

QV_INFO_TYPE_ENREGISTREMENT(TypeVersion, Numeros);

struct TypeInfosServeur {
    std::string Nom;
    std::string Descriptif;
    std::string GUID;
    TypeVersion Version;
};
QV_INFO_TYPE_ENREGISTREMENT(TypeInfosServeur, Nom, Descriptif, GUID, Version);

// Where the server's identifier comes from (the remote-administration manager holds it).
struct ISourceIdentifiantServeur : virtual IInterface {
    QV_INTERFACE("{4E0B7C21-9A3D-4F58-B6E2-1D8C5A7F3E90}");
    virtual std::string GetIdentifiantServeur() = 0;
};

struct IServiceASInfoServeur : virtual IInterface {
    QV_INTERFACE("{A3BB5FF4-5780-4E48-A64F-BD3ECF94C40D}");
    virtual TypeInfosServeur GetInformations() = 0;
};
QV_SERVICE_INVOCABLE(IServiceASInfoServeur, QV_METHODE(GetInformations));

class TServiceASInfoServeur : public TImplemente<TServiceInvocable, IServiceASInfoServeur> {
public:
    TServiceASInfoServeur(TListeProxiesServicesInvocables* AListeProxies, TRef<ISourceIdentifiantServeur> ASource)
        : TImplemente(AListeProxies), FSource(std::move(ASource)) {}
    // Only the identifier: name, description and version stay empty.
    TypeInfosServeur GetInformations() override;

protected:
    void DeclarerProxies() override;

private:
    TRef<ISourceIdentifiantServeur> FSource;
};

// The proxy class of IServiceASInfoServeur; once per process.
void DeclarerClassesServiceInfoServeur();

} // namespace qv
