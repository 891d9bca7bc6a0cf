#pragma once
// The HTTP server's configuration of external-file kinds: the product's kinds, of which the ones the
// web spaces show are published and, unless the administrator switched the cache off, kept in step
// in the server's own "CacheFichiersExternes" folder; with the cache off, a published kind lies in
// the folder the settings give for its code, else where the product puts it.
#include "CommunProduits/base/PersistanceParametres.h"
#include "product-data/tables/ConfigurationFichierExterneZK.h"

#include <cstdint>

namespace qv {

inline constexpr const char* CDossierCacheFichiersExternes = "CacheFichiersExternes";

// The code of a published kind in the settings ("" for kinds 10 and 42); False for a kind the web
// server does not publish.
bool CodeGenrePublie(uint32_t AGenre, const char*& ACode);

class TConfigurationFichierExterneServeurHttp : public TConfigurationFichierExterneZK {
public:
    // ASettings: the application's settings stores; may be none (cache on, no configured folder).
    TConfigurationFichierExterneServeurHttp(TRef<IFournisseurInformationsBase> AFournisseur,
                                            TRef<IFournisseurRepertoiresConfigures> AStockRepertoires,
                                            TRef<IDossierSpecial> ADossierSpecial, TypePaysDistribution APays,
                                            TRef<IListePersistanceParametresApplicatif> AParametres);

protected:
    ~TConfigurationFichierExterneServeurHttp() override = default;
    void AdapterInfosGenre(TInfosGenreFichierExterne& AInfos) override;

private:
    // The root element of the application's settings document; empty without one.
    TNoeudXml RacineParametres();

    TRef<IDossierSpecial> FDossierSpecialServeur;
    TRef<IListePersistanceParametresApplicatif> FParametres;
};

class TInstanciateurConfigurationFichierExterneServeurHttp : public TInstanciateurConfigurationFichierExterneZK {
public:
    TInstanciateurConfigurationFichierExterneServeurHttp(TRef<IFournisseurRepertoiresConfigures> AStockRepertoires,
                                                         TRef<IDossierSpecial> ADossierSpecial,
                                                         TRef<IListePersistanceParametresApplicatif> AParametres,
                                                         TypePaysDistribution APays, TBaseXi* ABaseXi);
    TRef<IConfigurationFichierExterne> Instancier() override;

protected:
    ~TInstanciateurConfigurationFichierExterneServeurHttp() override = default;

private:
    TRef<IListePersistanceParametresApplicatif> FParametres;
};

} // namespace qv
