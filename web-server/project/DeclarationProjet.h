#pragma once
// The embedded web client: resource names of its files, the module wrapping of its scripts, the
// image names its style sheets take from the program, and the reading and checking of its JSON
// declaration.
//
// The declaration is a UTF-8 JSON text (with its byte-order mark) packed as the RCDATA resource
// named GetNomRC("declarationProjets_" + instance + ".json", "Web"); every file it lists is packed
// beside it under its own GetNomRC name. Reading never raises: each problem becomes one French line
// of the caller's error list and the reading goes on.
#include "CommunProduits/base/Ensembles.h"
#include "CommunProduits/base/ModulesRessources.h"
#include "web-server/core/PartieProtegeeHttp.h"
#include "web-server/project/RequiresProjet.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Told of every image reference found, with the name as written (not decoded) and the extension.
using TypeFonctionControleRessourceDll = std::function<void(const std::string& ANom, const std::string& AExtension)>;

// The development declaration: an XML file (root "declarations") naming the source folders, the
// exclusions and the spaces with their entry files. Start catalogues every file of the folders under
// a short identifier: its lower-cased name, or its path relative to its root once the name is met
// twice. Problems are lines of the caller's error list; nothing is raised but a space number that is
// no integer. The class methods serve the production form too.
class TDeclarationProjetHttp {
public:
    TDeclarationProjetHttp(std::string AFichierXml, TypeListe<std::string>* AErreurs,
                           TRef<IPartieProtegeeHttp> APartieProtegeeHttp,
                           TRef<ITraitementGenerationRequire> ATraitementGenerationRequire,
                           TRef<ITraitementGenerationTraduction> ATraitementGenerationTraduction);
    virtual ~TDeclarationProjetHttp();
    TDeclarationProjetHttp(const TDeclarationProjetHttp&) = delete;
    TDeclarationProjetHttp& operator=(const TDeclarationProjetHttp&) = delete;

    // False when the file is missing or is not XML.
    bool Start();
    // The same from the declaration's bytes.
    bool Start(std::span<const uint8_t> AOctets);
    // With AAvecRechercheExtension a name without a script extension is first tried with ".js"
    // (AExtensionModifiee tells it was); a relative path of a catalogued file finds it too.
    bool RechercheIdentifiant(const std::string& AIdentifiant, bool AAvecRechercheExtension,
                              TDescriptionFichierEtRequire*& ADescription, bool& AExtensionModifiee);
    // A record of empty fields when no space has that name.
    TypeDescriptifEspace GetDescriptifEspace(const std::string& ANom) const;
    std::string GetNomDeNumero(int32_t ANumeroEspace) const;
    // The require generator's dependencies in place of the file's own, when there is one.
    void TraitementGenerationRequire(const std::string& AIdentifiant, TDescriptionFichierEtRequire* ADescription,
                                     std::vector<TypeRequire>& AListeRequire);

    const std::string& Identifiant() const noexcept { return FIdentifiant; }
    const std::string& CheminCss() const noexcept { return FCheminCss; }
    const std::string& CompilateurTSXml() const noexcept { return FCompilateurTSXml; }
    const TypeListe<std::string>& TSConfigsXml() const noexcept { return FTSConfigsXml; }
    const TypeListe<std::string>& ListeChemins() const noexcept { return FListeChemins; }
    const std::vector<TypeDescriptifEspace>& ListeEspaces() const noexcept { return FListeEspaces; }
    const std::map<std::string, std::unique_ptr<TDescriptionFichierEtRequire>>& ListeFichiers() const noexcept {
        return FListeFichiers;
    }
    const TypeEnsemble<std::string>& IdentifiantsVirtuels() const noexcept { return FIdentifiantsVirtuels; }
    const TypeEnsemble<std::string>& ListeDoublons() const noexcept { return FListeDoublons; }
    TypeListe<std::string>* Erreurs() const noexcept { return FErreurs; }

    // "wwwroot\" removed, "\" and "." turned into "_", the instance and "_" in front, upper case,
    // then "+" written "_PLUS_" and "-" written "_MOINS_".
    static std::string GetNomRC(std::string_view ANomFichier, std::string_view ANomInstance);
    // The script wrapped into a module call named by its identifier ("/" separators); outside
    // production the strict directive is put in front unless present, and a line end appended.
    static std::string ConstruireChaineFichier(std::string_view AContenu, std::string_view AIdentifiant,
                                               bool APourProd);

protected:
    // Catalogues the files of a folder and of its subfolders.
    virtual void AjouterRepertoire(const std::string& ARepertoire, int32_t AIndiceRepertoire);

private:
    void Signaler(std::string ALigne);
    bool EstExclu(const std::string& ANom, const std::string& AChemin) const;
    bool EstNoMinification(const std::string& ARepertoire) const;

    std::string FIdentifiant;
    std::string FFichierXml;
    TypeListe<std::string> FListeChemins;
    TypeListe<std::string> FListeExclusionsRep;
    TypeListe<std::string> FListeExclusionsFichiers;
    TypeListe<std::string> FListeNoMinificationRep;
    TypeEnsemble<std::string> FListeDejaTraites;
    std::string FCheminCss;
    std::string FCompilateurTSXml;
    TypeListe<std::string> FTSConfigsXml;
    std::vector<TypeDescriptifEspace> FListeEspaces;
    std::map<std::string, std::unique_ptr<TDescriptionFichierEtRequire>> FListeFichiers;
    std::map<std::string, std::string> FListeAvecCheminVersIdentifiant;
    TypeEnsemble<std::string> FIdentifiantsVirtuels;
    TypeEnsemble<std::string> FListeDoublons;
    TypeListe<std::string>* FErreurs;
    TRef<IPartieProtegeeHttp> FPartieProtegeeHttp;
    TRef<ITraitementGenerationRequire> FTraitementGenerationRequire;
    TRef<ITraitementGenerationTraduction> FTraitementGenerationTraduction;
};

class TOutilsRechercheProjetHttp {
public:
    TOutilsRechercheProjetHttp() = delete;

    // The "FichiersRessource/<nom>.png" and ".cur" references of a style text: lower-cased,
    // URL-decoded names with their extension.
    static TypeEnsemble<std::string> RechercheRessourcesDll(std::string_view AChaine,
                                                            const TypeFonctionControleRessourceDll& AControle = {});
};

// The resource kind of the client's files.
inline constexpr const char* CInstanceRessourcesWeb = "Web";

// One file of the declaration's "requires" or "ressources" list.
struct TypeFichierDeclare {
    std::string Nom;
    uint32_t CRC32 = 0;
};

struct TypeGroupeDeclare {
    std::string Nom; // lower-cased
    bool Defer = false;
    bool EstPreDefer = false;
    std::string NomPreDefer;
    // The files in load order, positions already resolved (for scripts, those without a resource
    // left out).
    std::vector<std::string> Fichiers;
    std::vector<std::string> FichiersVirtuels; // "requireV"
};

struct TypeEspaceDeclare {
    std::string Nom;
    uint32_t Numero = 0;
    bool EspaceMobile = false;
    std::vector<TypeGroupeDeclare> GroupesJS;
    std::vector<TypeGroupeDeclare> GroupesCSS;
    // Base names of every script file its groups list (before ".js", after the last "\").
    TypeEnsemble<std::string> ListeFichiersJS;
};

struct TDeclarationEmbarquee {
    bool Lue = false; // the declaration resource was found and is JSON
    std::string CheminCssRegroupement;
    std::vector<TypeFichierDeclare> Requires;
    TypeEnsemble<std::string> RequiresManquants;
    // Name as written -> version tag.
    std::map<std::string, std::string> RessourcesExistantes;
    TypeEnsemble<std::string> RessourcesDll;
    std::vector<TypeEspaceDeclare> Espaces;

    // Reads and checks the declaration of an instance ("WebEspaces") from the program's resources.
    // AErreurs may be null: nothing is reported then.
    static TDeclarationEmbarquee Lire(const TPaquetRessources& ARessources, std::string_view ANomInstance,
                                      TypeListe<std::string>* AErreurs);
};

// The declaration's file name for an instance.
std::string NomFichierDeclarationProjets(std::string_view ANomInstance);
// A client file's bytes, found by its name without copying; empty when absent.
std::optional<std::span<const uint8_t>> LireRessourceWeb(const TPaquetRessources& ARessources,
                                                         std::string_view ANomFichier);
// The checksum the declaration records for a file: zlib's crc32 continued from 0xFFFFFFFF.
uint32_t Crc32FichierWeb(std::span<const uint8_t> AOctets);

} // namespace qv
