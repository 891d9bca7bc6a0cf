#pragma once
// The page "index.html" of the remote administration's HTTP server: an HTML document that loads
// the style sheets and scripts of one web project's space and calls the client's entry point with
// a small JSON object of options.
#include "CommunProduits/base/ObjetJSON.h"
#include "web-server/core/TraitementRequeteHttp.h"

#include <memory>
#include <string>

namespace qv {

class TConteneurProjetsHttp;

class TTraitementRequeteAdministrationADistance : public TTraitementRequeteHttp {
public:
    // The container is not owned.
    TTraitementRequeteAdministrationADistance(std::string ATitre, std::string AProjet, std::string AEspace,
                                              TConteneurProjetsHttp& AConteneur, bool AGestionUpload,
                                              bool ADesactiverDelegationsAuthentification);

    // The page for a "profil" value (possibly empty).
    std::string ConstruirePage(const std::string& AProfil);

protected:
    // "modeOptimise" only in debug mode, "gestionUpload" always, "desactiverDelegationsAuthentification"
    // only when set.
    virtual std::unique_ptr<TJSONObject> Options();
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    std::string FTitre, FProjet, FEspace;
    TConteneurProjetsHttp& FConteneur;
    bool FGestionUpload;
    bool FDesactiverDelegationsAuthentification;
};

} // namespace qv
