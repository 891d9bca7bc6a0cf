#pragma once
// A space of the web client: the part of a project that one kind of user loads in one kind of
// browser. Its page loads script groups and style groups in a fixed order; a group is served either
// as one file concatenating its members (grouping) or as its member files, and every URL of the page
// carries a version folder ("E_<espace>_C_<étiquette>_L_<langue>/") so that the browser may cache it
// as long as the tag does not change.
//
// URLs given to the spaces are paths relative to the published root with "\" separators; the
// texts they serve are UTF-8 with the byte-order mark.
#include "CommunProduits/base/Ensembles.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/ModulesRessources.h"
#include "web-server/project/FichiersVirtuelsProjetHttp.h"
#include "web-server/project/OptionsFichiersInternet.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// One URL that a page loads.
struct TypeUrlFichier {
    std::string Url;    // relative to the published root, "/" separators
    std::string CRC32;  // version tag; empty when the URL carries none
    std::string CheminComplet; // the file on disk (development form) or the virtual file's identifier
    bool EstModule = false;

    static TypeUrlFichier Create(std::string AUrl, std::string ACRC32, std::string ACheminComplet, bool AEstModule) {
        return {std::move(AUrl), std::move(ACRC32), std::move(ACheminComplet), AEstModule};
    }
};

// The minifier settings of a space: the options' six switches, then its own.
struct TypeParametresOffuscation : TypeOptionsOffuscateurFichiersInternet {
    bool SupprimerRequireRessource = false;
};

// The main module's own resources, where the client's files are packed; none before a module is
// known.
TRefPaquet RessourcesProgramme();

// A UTF-8 text stream: the byte-order mark then the text; an empty text gives an empty stream.
std::unique_ptr<TFlux> FluxTexteUtf8(const std::string& ATexte);

class TEspaceHttp {
public:
    // The name is lower-cased; grouping switches and minifier settings come from the web-file
    // options.
    TEspaceHttp(const std::string& ANom, uint32_t ANumero, bool AEspaceMobile,
                TFichiersVirtuelsProjetHttp AFichiersVirtuelsProjetHttp);
    virtual ~TEspaceHttp() = default;
    TEspaceHttp(const TEspaceHttp&) = delete;
    TEspaceHttp& operator=(const TEspaceHttp&) = delete;

    const std::string& Nom() const noexcept { return FNom; }
    uint32_t Numero() const noexcept { return FNumero; }
    bool EspaceMobile() const noexcept { return FEspaceMobile; }
    const TypeListe<std::string>& ListeGroupesCss() const noexcept { return FListeGroupesCss; }
    const TypeListe<std::string>& ListeGroupesJs() const noexcept { return FListeGroupesJS; }
    const TypeListe<std::string>& ListeGroupesDeferJs() const noexcept { return FListeGroupesDeferJs; }
    const TypeEnsemble<std::string>& ListeFichiersJS() const noexcept { return FListeFichiersJS; }
    bool AvecRegroupementJS() const noexcept { return FAvecRegroupementJS; }
    void SetAvecRegroupementJS(bool A) noexcept { FAvecRegroupementJS = A; }
    bool AvecRegroupementCss() const noexcept { return FAvecRegroupementCss; }
    void SetAvecRegroupementCss(bool A) noexcept { FAvecRegroupementCss = A; }
    const TypeParametresOffuscation& ParametresOffuscation() const noexcept { return FParametresOffuscation; }
    void SetParametresOffuscation(const TypeParametresOffuscation& A) noexcept { FParametresOffuscation = A; }

    virtual bool ExisteGroupeDeNom(const std::string& ANom, bool AEstJS) = 0;
    virtual bool ExisteFichierDIdentifiant(const std::string& AIdentifiant) = 0;
    virtual bool ExisteFichierDIdentifiant(const std::string& AIdentifiant, std::string& ACRC32) = 0;
    // A new stream, or null when the space does not serve that URL.
    virtual std::unique_ptr<TFlux> GetStreamDUrl(const std::string& AUrl) = 0;
    virtual void RemplirListeUrlsJS(std::vector<TypeUrlFichier>* AListe, const std::string& ANomGroupe,
                                    const std::string& ALangue) = 0;
    virtual void RemplirListeUrlsCss(std::vector<TypeUrlFichier>* AListe, const std::string& ANomGroupe) = 0;

    // The link tags of the space's page, for its number as the container found it.
    std::string ConstruireHtmlCss(uint32_t ANumeroEspace);
    // The script tags, then (when asked and there are deferred groups) the deferred-loading script.
    std::string ConstruireHtmlJs(uint32_t ANumeroEspace, bool AAvecJSDeferSepares, const std::string& ALangue,
                                 const std::string& ASCPNonce);

    // Trimmed of spaces and control characters, "default" when empty, lower-cased.
    static std::string NomGroupeNormalise(const std::string& ANomGroupe);
    // "\" made "/", lower-cased.
    static std::string UrlDeChemin(const std::string& AChemin);

    // The text of a file (UTF-8 unless a byte-order mark says otherwise); "NamespaceQV.js" also
    // learns which kind of space loaded it.
    std::string LireTexteFichier(TFlux* AStream, const std::string& AIdentifiant);
    // The first active virtual file of that name (any case).
    bool GetFichierVirtuel(const std::string& AIdentifiant, TRef<IFichierVirtuelProjetHttp>& AFichier);
    std::string GetCRC32FichierVirtuel(const std::string& AIdentifiant);
    // A script is wrapped as a module ("// empty" when the text is empty); a style sheet is served
    // as produced.
    std::unique_ptr<TFlux> GetStreamFichierVirtuel(const std::string& AIdentifiant, bool AEstJS);

    const std::string& CheminCssRegroupement() const noexcept { return FCheminCssRegroupement; }
    void SetCheminCssRegroupement(const std::string& A) { FCheminCssRegroupement = A; }

protected:
    std::string FNom;
    uint32_t FNumero;
    bool FEspaceMobile;
    bool FEstDebug = false;
    std::string FCheminCssRegroupement;
    TypeEnsemble<std::string> FListeFichiersJS;
    TypeListe<std::string> FListeGroupesJS;
    TypeListe<std::string> FListeGroupesDeferJs;
    TypeListe<std::string> FListeGroupesCss;
    TFichiersVirtuelsProjetHttp FFichiersVirtuelsProjetHttp;
    bool FAvecRegroupementJS;
    bool FAvecRegroupementCss;
    TypeParametresOffuscation FParametresOffuscation;
};

class TProjetHttpProd;

// A space of the production form: its files are resources of the program.
class TEspaceHttpProd : public TEspaceHttp {
public:
    // ARessources: the program's resources the files are read from (null: the main module's own).
    TEspaceHttpProd(const std::string& ANom, uint32_t ANumero, bool AEspaceMobile, bool AAvecRegroupements,
                    TFichiersVirtuelsProjetHttp AFichiersVirtuelsProjetHttp, TRefPaquet ARessources = {});

    // The RCDATA resource named GetNomRC(ANomFichier, "Web") as a read-only stream; null when absent.
    static std::unique_ptr<TFlux> LireRessource(const TPaquetRessources& ARessources, const std::string& ANomFichier);
    std::unique_ptr<TFlux> LireRessource(const std::string& ANomFichier) const {
        return LireRessource(*FRessources, ANomFichier);
    }

    // Appends a file's text to a group's text, then ";" for a script and CR LF; a missing or empty
    // resource adds nothing.
    void AjouterContenuFichier(const std::string& AIdentifiant, bool AEstJS, std::string& ARegroupement);
    // The version tag of a script group, computed on first use from the text its grouped URL serves.
    std::string GetCRC32_JS(const std::string& ANomGroupe);
    std::unique_ptr<TFlux> GetStreamContenus(const TypeListe<std::string>& AListe, bool AEstJS);
    // The texts of the grouped URLs, built once per group and kind: the resources never change
    // while the project lives.
    size_t NombreGroupesEnCache() const noexcept { return FTextesGroupes.size(); }
    void ViderCacheGroupes() { FTextesGroupes.clear(); }

    bool ExisteGroupeDeNom(const std::string& ANom, bool AEstJS) override;
    bool ExisteFichierDIdentifiant(const std::string& AIdentifiant) override;
    bool ExisteFichierDIdentifiant(const std::string& AIdentifiant, std::string& ACRC32) override;
    std::unique_ptr<TFlux> GetStreamDUrl(const std::string& AUrl) override;
    void RemplirListeUrlsJS(std::vector<TypeUrlFichier>* AListe, const std::string& ANomGroupe,
                            const std::string& ALangue) override;
    void RemplirListeUrlsCss(std::vector<TypeUrlFichier>* AListe, const std::string& ANomGroupe) override;

    std::map<std::string, TypeListe<std::string>>& ContenusJS() noexcept { return FContenusJS; }
    std::map<std::string, TypeListe<std::string>>& ContenusCss() noexcept { return FContenusCss; }
    std::map<std::string, std::string>& ContenusCss_CRC32() noexcept { return FContenusCss_CRC32; }

private:
    std::map<std::string, std::string> FTextesGroupes; // "js:" or "css:" + group
    friend class TProjetHttpProd;

    bool FAvecRegroupements;
    TRefPaquet FRessources;
    std::map<std::string, std::string> FAttachementGroupeEtPreDefer;
    TypeEnsemble<std::string> FListeGroupesPreDefer;
    std::map<std::string, TypeListe<std::string>> FContenusJS;
    std::map<std::string, TypeListe<std::string>> FContenusJSVirtuel;
    std::map<std::string, std::string> FContenusJS_CRC32;
    std::map<std::string, TypeListe<std::string>> FContenusCss;
    std::map<std::string, TypeListe<std::string>> FContenusCssVirtuel;
    std::map<std::string, std::string> FContenusCss_CRC32;
};

} // namespace qv
