#pragma once
// Files and folders of the system: descriptors with share modes, folders walked without following
// links, facts about the file system holding a path, and a few process facts tied to files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::plateforme {

// 0 on success, else the errno value and the name of the failing call.
struct TResultatSysteme {
    int Code = 0;
    const char* Fonction = "";
    bool Reussi() const noexcept { return Code == 0; }
};

// Code given when another holder's share mode refuses the access, or ours refuses its access.
inline constexpr int CErreurPartage = 16; // EBUSY

enum class TypeAccesFichier : uint8_t { Lecture, Ecriture, LectureEcriture };

enum class TypeOuvertureFichier : uint8_t {
    Existant,     // the file must exist
    Creer,        // created when missing, emptied when present
    CreerNouveau, // refused (EEXIST) when present
};

// What the other holders of the same file may do while this one holds it. Cooperative: only
// descriptors opened through this layer take part (open-file-description locks), and not on a
// file system without locks, nor for a file that may be written but not read.
enum class TypePartageFichier : uint8_t { AucunRefus, RefusEcriture, RefusLecture, Exclusif };

class TFichierSysteme {
public:
    TFichierSysteme() = default;
    ~TFichierSysteme() { Fermer(); }
    TFichierSysteme(TFichierSysteme&& o) noexcept;
    TFichierSysteme& operator=(TFichierSysteme&& o) noexcept;
    TFichierSysteme(const TFichierSysteme&) = delete;
    TFichierSysteme& operator=(const TFichierSysteme&) = delete;

    // A file emptied by Creer is emptied only once the share modes allowed the opening.
    TResultatSysteme Ouvrir(const std::string& ANom, TypeAccesFichier AAcces, TypeOuvertureFichier AOuverture,
                            TypePartageFichier APartage);
    // A new regular file without a name in the folder, read-write: its content can reach the disk
    // before any name shows it. EOPNOTSUPP (or EISDIR) where the file system cannot make one.
    TResultatSysteme OuvrirAnonyme(const std::string& ADossier);
    // Gives the file made by OuvrirAnonyme a name in the same file system; EEXIST when it is taken.
    TResultatSysteme Nommer(const std::string& ANom);
    void Fermer() noexcept;
    bool EstOuvert() const noexcept { return FDescripteur >= 0; }
    int Descripteur() const noexcept { return FDescripteur; }

    // Reads up to ATaille bytes at APosition; fewer only at the end of the file.
    TResultatSysteme LireA(uint64_t APosition, void* ATampon, size_t ATaille, size_t& ALus);
    // Writes every byte at APosition.
    TResultatSysteme EcrireA(uint64_t APosition, const void* ADonnees, size_t ATaille);
    TResultatSysteme Taille(uint64_t& ATaille);
    TResultatSysteme DefinirTaille(uint64_t ATaille);
    // Data (not metadata) to the disk.
    TResultatSysteme Synchroniser();

private:
    TResultatSysteme AppliquerPartage(TypeAccesFichier AAcces, TypePartageFichier APartage);
    int FDescripteur = -1;
};

// Type of an entry seen without following a link.
enum class TypeEntreeDossier : uint8_t { Fichier, Dossier, Lien, Autre };

struct TEntreeDossier {
    std::string Nom;
    TypeEntreeDossier Type;
};

// A folder opened by descriptor: its entries are listed and removed relative to it, and
// sub-folders are opened without following links, so a walk never leaves the tree.
class TDossierSysteme {
public:
    TDossierSysteme() = default;
    ~TDossierSysteme() { Fermer(); }
    TDossierSysteme(TDossierSysteme&& o) noexcept;
    TDossierSysteme& operator=(TDossierSysteme&& o) noexcept;
    TDossierSysteme(const TDossierSysteme&) = delete;
    TDossierSysteme& operator=(const TDossierSysteme&) = delete;

    // With ASuivreLien false, a path whose last part is a link is refused (ELOOP or ENOTDIR).
    TResultatSysteme Ouvrir(const std::string& AChemin, bool ASuivreLien);
    // Opens the entry ANom, never through a link; with ARendreModifiable the owner is given
    // read, write and search rights on it first, so that its content can be removed.
    TResultatSysteme OuvrirSousDossier(const TDossierSysteme& AParent, const std::string& ANom,
                                       bool ARendreModifiable);
    void Fermer() noexcept;
    bool EstOuvert() const noexcept { return FDescripteur >= 0; }

    // Every entry but "." and "..", in the system's order.
    TResultatSysteme Lister(std::vector<TEntreeDossier>& AEntrees) const;
    TResultatSysteme SupprimerFichier(const std::string& ANom) const;
    TResultatSysteme SupprimerDossier(const std::string& ANom) const;

private:
    int FDescripteur = -1;
};

// Whether the folder holds at least one entry besides "." and "..".
TResultatSysteme SonderDossier(const std::string& AChemin, bool& AContientEntrees);

// The mount point holding AChemin, or its nearest existing parent, with a final "/".
TResultatSysteme PointDeMontage(const std::string& AChemin, std::string& APoint);

struct TInfosVolume {
    bool Distant = false;     // network, removable-media or user-space file system
    uint32_t Identifiant = 0; // the file system's identifier folded to 32 bits; 0 when it has none
};
TResultatSysteme LireInfosVolume(const std::string& AChemin, TInfosVolume& AInfos);

// Offset of local time from UTC, in seconds, at the given UTC instant (seconds since 1970).
int64_t DecalageHeureLocale(int64_t ASecondesUtc) noexcept;

// Full path of the running executable.
TResultatSysteme CheminExecutable(std::string& AChemin);

// Debugger output: the line and a line feed in one write to the standard error stream.
void EcrireSortieDebogueur(std::string_view ALigne) noexcept;

// Private memory of the process in bytes: its private pages in memory and those swapped out.
TResultatSysteme MemoirePriveeProcessus(uint64_t& AOctets);

} // namespace qv::plateforme
