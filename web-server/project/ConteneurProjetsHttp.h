#pragma once
// The web projects of one HTTP server and the answers the page and static-file treatments ask of
// them: a space's script and link tags, whether a URL names one of their files, its version tag and
// its contents.
//
// A project exists in a production form (files and JSON declaration are resources of the program)
// and a development form (source folders); one identifier may have both, and the production switch
// decides which answers. Loading never raises: each problem becomes a French line, gathered into
// blocks of pending load errors that the owner reports. Main thread only; nothing is locked.
#include "CommunProduits/base/Ensembles.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/ModulesRessources.h"
#include "web-server/project/EspaceHttp.h"
#include "web-server/project/FichiersVirtuelsProjetHttp.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// The resource kinds of the pictures that style sheets take from the program under
// "FichiersRessource/", each under its base name in upper case.
inline constexpr const char* CGenreRessourcePng = "PNG";
inline constexpr const char* CGenreRessourceJpeg = "JPEG";
inline constexpr const char* CGenreRessourceBitmap = "BITMAP";
inline constexpr const char* CGenreRessourceCurseur = "CURSOR";

// A title and a message text.
using TCallbackMessage = std::function<void(const std::string& ATitre, const std::string& AMessage)>;

class TProjetHttp {
public:
    explicit TProjetHttp(TFichiersVirtuelsProjetHttp AFichiersVirtuelsProjetHttp, TRefPaquet ARessources = {});
    virtual ~TProjetHttp() = default;
    TProjetHttp(const TProjetHttp&) = delete;
    TProjetHttp& operator=(const TProjetHttp&) = delete;

    bool EstProjetProd() const noexcept { return FEstProjetProd; }
    bool AvecFichiersProd() const noexcept { return FAvecFichiersProd; }
    void SetAvecFichiersProd(bool A) noexcept { FAvecFichiersProd = A; }
    bool Actif() const noexcept { return FActif; }
    void SetActif(bool A) noexcept { FActif = A; }
    const TFichiersVirtuelsProjetHttp& FichiersVirtuels() const noexcept { return FFichiersVirtuelsProjetHttp; }

    // Loads the project; problems are appended to AErreurs (which may be null).
    virtual void Construire(TypeListe<std::string>* AErreurs) = 0;
    // Rebuilds one space (development form only).
    virtual void ActualiserEspace(const std::string& ANomEspace, TypeListe<std::string>* AErreurs);
    // Whether a URL names a file of the project that no space serves, with its version tag.
    virtual bool ExisteRessourceDUrl(const std::string& AUrl, std::string& ACRC32) = 0;
    virtual std::unique_ptr<TFlux> GetRessourceDUrl(const std::string& AUrl) = 0;
    virtual bool ProjetValide() = 0;

    // In the order of their names.
    std::vector<TEspaceHttp*> Espaces() const;
    bool ExisteRessourceDll(const std::string& ANom) const;
    bool ExisteEspaceDeNumero(uint32_t ANumeroEspace) const { return EspaceDeNumero(ANumeroEspace) != nullptr; }
    TEspaceHttp* EspaceDeNumero(uint32_t ANumeroEspace) const;
    TEspaceHttp* EspaceDeNom(const std::string& ANomEspace) const;
    // A picture of the program's own resources ("FichiersRessource\<nom>.<ext>"), in its file
    // format; null when it is not listed or cannot be read.
    std::unique_ptr<TFlux> GetStreamRessourceDll(const std::string& AUrl) const;

protected:
    bool FActif = true;
    std::map<std::string, std::unique_ptr<TEspaceHttp>> FRequiresParEspace;
    std::map<uint32_t, std::string> FNomParNumero;
    bool FEstProjetProd = true;
    bool FAvecFichiersProd = true;
    TypeEnsemble<std::string> FListeRessourcesDll;
    TFichiersVirtuelsProjetHttp FFichiersVirtuelsProjetHttp;
    TRefPaquet FRessources;
};

// The production form: the declaration "declarationProjets_<instance>.json" and every file are
// resources of the program.
class TProjetHttpProd : public TProjetHttp {
public:
    // ARessources: the program's resources (null: the main module's own).
    TProjetHttpProd(const std::string& ANomInstance, bool AAvecRegroupements,
                    TFichiersVirtuelsProjetHttp AFichiersVirtuelsProjetHttp, TRefPaquet ARessources = {});

    // Reads the declaration once; a fault of its text ends the reading silently.
    void Construire(TypeListe<std::string>* AErreurs) override;
    bool ProjetValide() override { return FEstProjetValide; }
    bool ExisteRessourceDUrl(const std::string& AUrl, std::string& ACRC32) override;
    std::unique_ptr<TFlux> GetRessourceDUrl(const std::string& AUrl) override;

private:
    void ChargerDeclaration(TypeListe<std::string>* AErreurs);

    std::string FNomInstance;
    bool FAvecRegroupements;
    bool FEstProjetValide = false;
    std::map<std::string, std::string> FRessourcesExistantes;
};

class TConteneurProjetsHttp {
public:
    TConteneurProjetsHttp() = default;
    TConteneurProjetsHttp(const TConteneurProjetsHttp&) = delete;
    TConteneurProjetsHttp& operator=(const TConteneurProjetsHttp&) = delete;

    bool EnProduction() const noexcept { return FEnProduction; }
    // Sets the switch and which projects answer: in production a development project answers only
    // for an identifier without a production project; in development only development projects.
    void SetEnProduction(bool Value);
    const TCallbackMessage& CallbackMessage() const noexcept { return FCallbackMessage; }
    void SetCallbackMessage(TCallbackMessage A) { FCallbackMessage = std::move(A); }
    const std::vector<std::string>& ErreursChargement() const noexcept { return FErreursChargement; }

    // Takes the project, replacing one of the same identifier and form, and loads it (a development
    // project only when asked). A null project is ignored.
    void AjouterProjet(const std::string& AIdentifiantProjet, std::unique_ptr<TProjetHttp> AProjet,
                       bool AAvecConstructionProjetDebug);
    bool ExisteProjet(const std::string& AIdentifiantProjet, bool AEnProduction) const;
    // The form the switch selects, else the other; null when neither exists.
    TProjetHttp* GetProjet(const std::string& AIdentifiantProjet) const;
    void ActualiserProjet(const std::string& AIdentifiantProjet, const std::string& ANomEspace, bool AAvecFichiersProd);
    // Applies the web-file options before a page of a space is built.
    static void GererActualisationProjetSelonOptionsDyn(TConteneurProjetsHttp& AConteneurProjetsHttp,
                                                        const std::string& AIdentifiantProjet,
                                                        const std::string& ANomEspace);

    std::string NomEspaceDeNumero(uint32_t ANumeroEspace) const;
    uint32_t NumeroEspaceDeNom(const std::string& ANomEspace) const;
    TEspaceHttp* GetEspace(const std::string& ANomEspace) const;
    TypeListe<std::string> GetListeGroupesJS(const std::string& ANomEspace, bool AInclureGroupesDefer) const;

    bool ExisteFichierDUrl(uint32_t ANumeroEspace, const std::string& AUrl, std::string& ACRC32);
    bool ExisteFichierDUrl(uint32_t ANumeroEspace, const std::string& AUrl);
    // A new stream the caller owns; null when no project serves the URL.
    std::unique_ptr<TFlux> GetStreamDUrl(uint32_t ANumeroEspace, const std::string& AUrl);
    std::unique_ptr<TFlux> GetStreamDUrl(const std::string& ANomEspace, const std::string& AUrl);
    std::unique_ptr<TFlux> GetStreamDUrl(const std::string& AUrl);

    std::string MessageErreursChargement(bool AViderMessages);
    std::string ConstruireHtmlCss(const std::string& ANomEspace);
    std::string ConstruireHtmlJs(const std::string& ANomEspace, bool AAvecJSDeferSepares, const std::string& ALangue,
                                 const std::string& ASCPNonce);
    // In development, "assert(false, \"...\");" showing the pending load errors, which it consumes.
    std::string ConstruireScriptJSErreursProjet();
    // Empties the caches of every project's virtual files.
    void ArreterServeur();

private:
    static std::string CleProjet(const std::string& AIdentifiantProjet, bool AEnProduction);
    TProjetHttp* ProjetDeNumeroEspace(uint32_t ANumeroEspace) const;
    TProjetHttp* ProjetDeNomEspace(const std::string& ANomEspace) const;
    static std::string JoindreErreurs(const TypeListe<std::string>& AErreurs);
    static std::string JoindreErreurs(const std::vector<std::string>& AErreurs);

    // Ordered by key: a fixed enumeration order.
    std::map<std::string, std::unique_ptr<TProjetHttp>> FProjets;
    std::vector<std::string> FErreursChargement;
    TCallbackMessage FCallbackMessage;
    bool FEnProduction = true;
};

} // namespace qv
