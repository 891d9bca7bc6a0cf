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

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Told of every image reference found, with the name as written (not decoded) and the extension.
using TypeFonctionControleRessourceDll = std::function<void(const std::string& ANom, const std::string& AExtension)>;

class TDeclarationProjetHttp {
public:
    TDeclarationProjetHttp() = delete;

    // "wwwroot\" removed, "\" and "." turned into "_", the instance and "_" in front, upper case,
    // then "+" written "_PLUS_" and "-" written "_MOINS_".
    static std::string GetNomRC(std::string_view ANomFichier, std::string_view ANomInstance);
    // The script wrapped into a module call named by its identifier ("/" separators); outside
    // production the strict directive is put in front unless present, and a line end appended.
    static std::string ConstruireChaineFichier(std::string_view AContenu, std::string_view AIdentifiant,
                                               bool APourProd);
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
