#pragma once
// Resources of the program and the resource module.
//
// Resources are packed by the build into one block of bytes: a sorted index of entries, each
// named by a kind ("RCDATA", "VERSION"), a name ("DRC", "CHAINES") and a 16-bit language, followed
// by the data. A module of the program carries its own block, linked into the executable; the
// resource module is a data file next to the executable holding the translated texts. It is read
// as data only: nothing in it is ever run.
//
// Layout (little-endian): "QVRS", format 1 (u32), entry count (u32), then per entry 20 bytes:
// offset of the kind and name (u32), kind length (u16), name length (u16), language (u16), 0 (u16),
// offset of the data (u32), data size (u32); then the names and the data. Entries are sorted by
// kind, name (bytes) and language, and unique.
#include "CommunProduits/base/Traductions.h"
#include "CommunProduits/base/Version.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

QV_CHAINE_RESSOURCE(ModulesRessources, SPaquetRessourcesInvalide, "Paquet de ressources invalide : %s");
QV_CHAINE_RESSOURCE(ModulesRessources, SInfosVersionIllisibles,
                    "Impossible de lire les informations de version du fichier %s\r\n%s (%d)");

inline constexpr const char* CGenreRcData = "RCDATA";
inline constexpr const char* CGenreVersion = "VERSION";
// The name of the version entry: its data is the version as text ("5.2.1.7").
inline constexpr const char* CNomVersion = "1";

class TPaquetRessources;
// A module's handle on a block of resources: each holder keeps the block alive.
using TRefPaquet = std::shared_ptr<const TPaquetRessources>;

class TPaquetRessources {
public:
    struct TEntree {
        std::string Genre;
        std::string Nom;
        uint16_t Langue = 0;
        std::vector<uint8_t> Donnees;
    };

    // A view over bytes that outlive every holder (linked into the program).
    static TRefPaquet DepuisMemoire(std::span<const uint8_t> AOctets);
    static TRefPaquet DepuisOctets(std::vector<uint8_t> AOctets);
    // The system-error exception when the file cannot be read.
    static TRefPaquet DepuisFichier(const std::string& ANomFichier);
    // No resource at all.
    static TRefPaquet Vide();
    // The packed form; EConvertError for a duplicate entry or a block past 4 GiB.
    static std::vector<uint8_t> Empaqueter(std::vector<TEntree> AEntrees);

    std::optional<std::span<const uint8_t>> Chercher(std::string_view AGenre, std::string_view ANom,
                                                     uint16_t ALangue) const;
    // The entry of that name in its lowest language.
    std::optional<std::span<const uint8_t>> Chercher(std::string_view AGenre, std::string_view ANom) const;
    // The languages of that name, in increasing order.
    std::vector<uint16_t> Langues(std::string_view AGenre, std::string_view ANom) const;
    size_t Nombre() const noexcept { return FEntrees.size(); }

private:
    struct TIndex {
        std::string_view Genre;
        std::string_view Nom;
        uint16_t Langue;
        std::span<const uint8_t> Donnees;
    };
    // Every entry is checked against the block: EConvertError SPaquetRessourcesInvalide.
    explicit TPaquetRessources(std::span<const uint8_t> AOctets, std::vector<uint8_t> APropres = {});
    std::vector<TIndex>::const_iterator Premier(std::string_view AGenre, std::string_view ANom) const;

    std::vector<uint8_t> FPropres;
    std::vector<TIndex> FEntrees;
};

// The version a resource module is marked with (its "VERSION" entry, at most four numbers, trailing
// zeros removed): Exception SInfosVersionIllisibles when the file cannot be read or has none.
TypeVersion VersionModuleDeRessources(const std::string& ANomFichier);

// A module of the program (in a program of a single executable, the executable): its own
// resources and the resource handle it reads its resources through.
class TModuleProgramme {
public:
    TModuleProgramme(std::string ANomFichier, TRefPaquet ARessources)
        : FNomFichier(std::move(ANomFichier)),
          FRessources(ARessources ? std::move(ARessources) : TPaquetRessources::Vide()) {}
    // The module's file name as the system reports it.
    const std::string& NomFichier() const noexcept { return FNomFichier; }
    // The module's own resources: its own handle.
    const TRefPaquet& Ressources() const noexcept { return FRessources; }

private:
    friend class TModulesProgramme;
    std::string FNomFichier;
    TRefPaquet FRessources;
    TRefPaquet FHandleRessources;    // null: the module's own
    bool FChargementDemande = false; // the loader was asked once
};

// The modules of the program, in the run time's order (the main module first), and the run time's
// answer to "which resources does this module read": the loader is asked on the first request for a
// module; what it returns (or what was attached meanwhile) is that module's resource handle.
class TModulesProgramme {
public:
    // The resource handle for a module file name; null when none is attached.
    using TChargeur = std::function<TRefPaquet(const std::string& ANomFichierModule)>;

    explicit TModulesProgramme(TChargeur AChargeur = {}) : FChargeur(std::move(AChargeur)) {}
    TModulesProgramme(const TModulesProgramme&) = delete;
    TModulesProgramme& operator=(const TModulesProgramme&) = delete;

    // The first module added is the main module.
    TModuleProgramme& Ajouter(std::string ANomFichier, TRefPaquet ARessources = {});
    // The main module's own resources, set by the program's generated code at start-up.
    void DefinirRessourcesPropres(TModuleProgramme& AModule, TRefPaquet ARessources);
    std::vector<TModuleProgramme*> Modules() const;
    // EListError when no module was added.
    TModuleProgramme& ModulePrincipal() const;

    // The resource handle of the module, its own when nothing is attached.
    TRefPaquet HandleRessources(TModuleProgramme& AModule);
    // The handle attached to the module named exactly ANomFichier (null when none or no such module),
    // without asking the loader.
    TRefPaquet HandleRessourcesAttache(const std::string& ANomFichier) const;
    // Replaces the module's resource handle (null: back to its own); the previous one is released.
    void DefinirHandleRessources(TModuleProgramme& AModule, TRefPaquet AHandle);

private:
    mutable std::mutex FVerrou;
    TChargeur FChargeur;
    std::deque<std::unique_ptr<TModuleProgramme>> FModules;
};

// The agent name of the requests that keep the resource module up to date.
inline constexpr const char* CAgentMiseAJourModuleRessources = "MiseAJourModuleDeRessources";

// Fetches a URL with "GET" over HTTPS, the server's certificate checked against the system's
// authorities (credentials in the URL are sent as basic authentication); returns the HTTP status
// and, for 200, the body. Raises on transport and certificate errors. Installed by the outgoing
// HTTP client; without one the resource module is never downloaded.
using TTelechargementModuleRessources =
    std::function<int32_t(const std::string& AAgent, const std::string& AUrl, std::vector<uint8_t>& ACorps)>;
void DefinirTelechargementModuleRessources(TTelechargementModuleRessources ATelechargement);

// One resource module file.
class TModuleDeRessources {
public:
    explicit TModuleDeRessources(std::string ANomFichier) : FNomFichier(std::move(ANomFichier)) {}
    TModuleDeRessources(const TModuleDeRessources&) = delete;
    TModuleDeRessources& operator=(const TModuleDeRessources&) = delete;

    // Reads the file on first call (data only) and returns the handle; null when the file cannot be
    // read as a resource module. With AAppelantProprietaire the caller keeps the handle and this
    // object forgets it: the next call reads the file again and gives a new handle.
    TRefPaquet Handle(bool AAppelantProprietaire);
    // Each module of the program gets its own handle on this file, replacing (and releasing) the
    // one it had.
    void AttacherATousLesModules(TModulesProgramme& AModules);
    // Brings the local file in line with the copy at ACheminMiseAJour (a URL prefix followed by the
    // file's name). The copy is trusted only when its SHA-256 digest equals AEmpreinteSha256 (64
    // hexadecimal digits, from the language file): a local file with that digest is current as it
    // is; otherwise the copy is fetched over HTTPS only, checked, and written over the local file
    // atomically. True when the local file is current or was replaced; a refused or failed download
    // leaves it untouched.
    bool MettreAJourDepuis(const std::string& ACheminMiseAJour, const std::string& AEmpreinteSha256);

    const std::string& NomFichier() const noexcept { return FNomFichier; }

private:
    std::string FNomFichier;
    TRefPaquet FDernierHandle;
};

// The SHA-256 digest of the bytes, 64 upper-case hexadecimal digits.
std::string EmpreinteSha256Hexa(std::span<const uint8_t> AOctets);

} // namespace qv
