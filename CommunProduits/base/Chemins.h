#pragma once
// Paths of the file system: joining, expanding, existence and name patterns, the folder of the
// executable and the system's temporary folder. Paths are POSIX: "/" separates, a name that starts
// with "/" is absolute (the counterpart of a name with a drive), and there are no drives.
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Finalisable.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr const char* SCaracteresInterdits = "%0:s contient des caractères interdits.";
inline constexpr const char* SCheminHorsDossier = "%0:s désigne un chemin hors du dossier %1:s.";

class TPath : public TClasseNonInstanciable {
public:
    // AFileName alone when ADirectory is empty or AFileName is absolute; otherwise ADirectory, one
    // "/" when it lacks a final one, then AFileName. With AExpand the result is made absolute
    // against the current folder and "." and ".." are resolved in the text (links are not read).
    static std::string Make(const std::string& ADirectory, const std::string& AFileName,
                            bool AExpand = false);

    // Make for a name that comes from outside: raises EArgumentException (SCheminHorsDossier) when
    // AFileName is absolute or its ".." parts climb out of ADirectory. The check is on the text.
    static std::string MakeDansDossier(const std::string& ADirectory, const std::string& AFileName);

    // Joins the non-empty parts with one "/" between them; an absolute part restarts the path.
    // A part holding '"', '<', '>' or '|' raises EArgumentException (SCaracteresInterdits).
    static std::string Combine(std::initializer_list<std::string_view> AChemins);
    static std::string Combine(const std::vector<std::string>& AChemins);

    // Linux has no extended-length prefix and no 260-character limit: the name is returned as is.
    static std::string AjouterExtendedPrefix(const std::string& AFileName) { return AFileName; }

    // A file or folder exists there (links followed).
    static bool Exists(const std::string& APath);

    // APath2 is a list of patterns separated by ";" (empty items skipped); True when APath1 matches
    // one of them, ignoring case. Both are compared as full paths when both hold a folder part, else
    // by their file names. "*" matches any run of characters and "?" one character, in the pattern
    // only: Linux names may hold both. A final ".*" also matches a name without extension, so
    // "*.*" matches every name.
    static bool Correspondent(const std::string& APath1, const std::string& APath2);
};

// The extension of the last name of APath with its dot; "" when that name has no ".".
std::string ExtensionFichier(std::string_view APath);
// APath with the extension of its last name replaced by AExtension (appended when it has none).
std::string ChangerExtension(std::string_view APath, std::string_view AExtension);
// APath made absolute against the current folder, "." and ".." resolved in the text (links are not
// read); APath itself when empty or when the current folder cannot be read.
std::string NomComplet(const std::string& APath);

// The system temporary folder with a final "/" (TMPDIR, else "/tmp/").
std::string DossierTemporaireSysteme();

// Which module's folder: the code's own module or the main executable (the same file here).
enum TypeModuleDossierBin : uint8_t { mdbModuleCode = 0, mdbExecutablePrincipal = 1 };

// Name of the platform folder of the development layout "bin/<configuration>/<platform>/".
inline constexpr const char* CPlateformeDossierBin = "linux64";

struct TypeNomEtPlateformeDossierBin {
    std::string Nom; // folder of the module, with a final "/"
    std::string Plateforme;
    std::string Configuration;

    // Fills the record from the module's file name when Nom is empty. In the development layout
    // ".../bin/<configuration>/linux64/module" Nom is the "bin/" folder, Plateforme "linux64" and
    // Configuration the folder between them (names compared without regard to case).
    void Init(const std::string& ANomFichierModule);
};

// The record of a module kind, filled on first use.
const TypeNomEtPlateformeDossierBin&
NomEtPlateformeDossierBin(TypeModuleDossierBin AModule = mdbExecutablePrincipal);
// Folder of the executable (or of the "bin/" folder of the development layout), with a final "/".
std::string DossierBin(TypeModuleDossierBin AModule = mdbExecutablePrincipal);
// DossierBin, then ASousDossier + "/" when not empty, then Plateforme + "/" when not empty.
std::string CheminDossierBin(const std::string& ASousDossier,
                             TypeModuleDossierBin AModule = mdbExecutablePrincipal);

// Linux paths have no 260-character limit: always True.
inline bool LongsCheminsAutorises() noexcept {
    return true;
}

} // namespace qv
