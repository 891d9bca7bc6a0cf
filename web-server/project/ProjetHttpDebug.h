#pragma once
// The development form of a web project: the client is served from its source folders, named by
// an XML development declaration. Each space is rebuilt from the sources when its page is reloaded
// (the folders are scanned again and its entry scripts' require lines followed); scripts are served
// one by one or concatenated per group, and may be minified as they are served. File contents are
// read at each request. Main thread only.
#include "web-server/core/PartieProtegeeHttp.h"
#include "web-server/project/ArbreDependancesJS.h"
#include "web-server/project/ConteneurProjetsHttp.h"
#include "web-server/project/EspaceHttp.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// One script or style group of a development space.
class TRegroupementFichiersHttp {
public:
    TRegroupementFichiersHttp(std::string ANom, bool AEstJS) : FEstJS(AEstJS), FNom(std::move(ANom)) {}

    const std::string& Nom() const noexcept { return FNom; }
    bool EstJS() const noexcept { return FEstJS; }

    // Every file of the group, virtual files included: scripts under their lower-cased relative path
    // with "\" made "_", style sheets under their lower-cased identifier.
    std::map<std::string, TypeDecriptionFichier> FFichiers;
    // The real files in load order.
    std::vector<TypeDecriptionFichier> FListeOrdonnee;
    // The virtual files' identifiers, in load order.
    TypeListe<std::string> FIdentifiantsVirtuels;
    bool Defer = false;
    std::string NomPreDefer;
    bool EstPreDefer = false;

private:
    bool FEstJS;
    std::string FNom;
};

class TEspaceHttpDebug : public TEspaceHttp {
public:
    TEspaceHttpDebug(const std::string& ANom, uint32_t ANumero, bool AEspaceMobile,
                     TFichiersVirtuelsProjetHttp AFichiersVirtuelsProjetHttp);

    // The group of that name (normalised) and kind; a missing group is created empty.
    TRegroupementFichiersHttp& GetGroupeDeNom(const std::string& ANom, bool AEstJS);
    const TRessourcesDescriptionsFichier* Ressources() const noexcept { return FRessources; }
    void SetRessources(const TRessourcesDescriptionsFichier* A) noexcept { FRessources = A; }
    int32_t NombreChemins() const noexcept { return FNombreChemins; }
    void SetNombreChemins(int32_t A) noexcept { FNombreChemins = A; }
    TypeListe<std::string>& ListeGroupesJsModifiable() noexcept { return FListeGroupesJS; }
    TypeListe<std::string>& ListeGroupesDeferJsModifiable() noexcept { return FListeGroupesDeferJs; }
    TypeListe<std::string>& ListeGroupesCssModifiable() noexcept { return FListeGroupesCss; }
    TypeEnsemble<std::string>& ListeFichiersJSModifiable() noexcept { return FListeFichiersJS; }

    bool ExisteGroupeDeNom(const std::string& ANom, bool AEstJS) override;
    bool ExisteFichierDIdentifiant(const std::string& AIdentifiant) override;
    bool ExisteFichierDIdentifiant(const std::string& AIdentifiant, std::string& ACRC32) override;
    std::unique_ptr<TFlux> GetStreamDUrl(const std::string& AUrl) override;
    void RemplirListeUrlsJS(std::vector<TypeUrlFichier>* AListe, const std::string& ANomGroupe,
                            const std::string& ALangue) override;
    void RemplirListeUrlsCss(std::vector<TypeUrlFichier>* AListe, const std::string& ANomGroupe) override;

    // A file of the groups by its URL; a style sheet asked under extra leading folders is found by
    // its shorter forms (ACle then names the form found).
    bool RechercherFichier(const std::string& AIdentifiant, TypeDecriptionFichier& ADescription, std::string& ACle);
    // The file's text, minified and wrapped as a module as the settings ask.
    std::string LireFichier(const TypeDecriptionFichier& ADescription);
    std::unique_ptr<TFlux> GetStreamFichier(const std::string& AUrl);
    // The concatenated files of the group a grouped URL names.
    std::unique_ptr<TFlux> GetStreamGroupe(const std::string& AUrl);
    // The file's relative path with "/", preceded by the number of its root when the options ask.
    std::string UrlFichierDev(const TypeDecriptionFichier& ADescription) const;

private:
    std::map<std::string, std::unique_ptr<TRegroupementFichiersHttp>> FGroupesJS;
    std::map<std::string, std::unique_ptr<TRegroupementFichiersHttp>> FGroupesCss;
    const TRessourcesDescriptionsFichier* FRessources = nullptr;
    int32_t FNombreChemins = 0;
};

class TProjetHttpDebug : public TProjetHttp {
public:
    // ARessources: the program's resources the style sheets' images are checked against (null:
    // the main module's own).
    TProjetHttpDebug(std::string AFichierSourceProjet, TFichiersVirtuelsProjetHttp AFichiersVirtuelsProjetHttp,
                     TRef<IPartieProtegeeHttp> APartieProtegeeHttp, bool AAvecFichiersProd,
                     bool AAvecControleExistenceRessourceDll, TRefPaquet ARessources = {});

    bool Initialise() const noexcept { return FInitialise; }
    void Construire(TypeListe<std::string>* AErreurs) override;
    void ActualiserEspace(const std::string& ANomEspace, TypeListe<std::string>* AErreurs) override;
    bool ProjetValide() override { return FInitialise; }
    bool ExisteRessourceDUrl(const std::string& AUrl, std::string& ACRC32) override;
    std::unique_ptr<TFlux> GetRessourceDUrl(const std::string& AUrl) override;

    // The real script files of a space, group by group (ordinary groups, then deferred ones).
    std::vector<TypeDecriptionFichier> GetListeDescriptionsJs(uint32_t ANumeroEspace) const;
    // Their full paths, case kept.
    TypeListe<std::string> GetListeNomCompletJs(uint32_t ANumeroEspace) const;
    // Collects the program images a style sheet names and checks that the program has them.
    void RechercheRessourcesDllDuFichierCss(const std::string& ACheminFichier, bool AEstActualisation,
                                            TypeListe<std::string>* AErreurs, TypeEnsemble<std::string>& AFichiersTraites);
    void AjouterEspace(TDeclarationProjetHttp& ADeclaration, const TypeDescriptifEspace& ADescriptifEspace,
                       bool AEstActualisation, TypeListe<std::string>* AErreurs,
                       TypeEnsemble<std::string>& AFichiersCssTraites);
    const TRessourcesDescriptionsFichier& RessourcesDev() const noexcept { return FRessourcesDev; }

private:
    std::unique_ptr<TFlux> FluxRessource(const std::string& ACle) const;

    std::string FFichierSourceProjet;
    TRef<IPartieProtegeeHttp> FPartieProtegeeHttp;
    bool FInitialise = false;
    bool FAvecControleExistenceRessourceDll;
    // The files the spaces' trees reach outside the groups, shared by every space.
    TRessourcesDescriptionsFichier FRessourcesDev;
};

} // namespace qv
