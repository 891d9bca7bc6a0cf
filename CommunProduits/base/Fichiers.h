#pragma once
// Files, folders, volumes and process memory as class routines; the file stream; the text sinks
// (storages) the loggers write to. Paths are POSIX (see Chemins.h). Dates are date-time doubles:
// days since 30 December 1899, time of day as the fraction, in local time.
#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/Flux.h"
#include "platform/fichiers/FichiersSysteme.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr const char* SCreationFichierTemporaireImpossible = "Création fichier temporaire impossible";
inline constexpr const char* SDisqueInaccessible = "Le disque est inaccessible.";

using plateforme::TypeAccesFichier;
using plateforme::TypeOuvertureFichier;
using plateforme::TypePartageFichier;

// The file stream: a file opened with a creation mode, an access and a share mode, read and
// written at its own position. Failed system calls raise the system-error exception
// ("Erreur interne (open, 0x00000002) : No such file or directory").
class TFluxFichier : public TFlux {
public:
    TFluxFichier(const std::string& ANomFichier, TypeOuvertureFichier AOuverture, TypeAccesFichier AAcces,
                 TypePartageFichier APartage = TypePartageFichier::AucunRefus);

    size_t Lire(void* ABuffer, size_t ACompte) override;
    size_t Ecrire(const void* ABuffer, size_t ACompte) override;
    int64_t GetPosition() const override { return FPosition; }
    void SetPosition(int64_t APosition) override;
    int64_t GetTaille() const override;
    void SetTaille(int64_t ATaille) override;
    // Data to the disk before returning.
    void Synchroniser();

    const std::string& NomFichier() const noexcept { return FNomFichier; }
    int Descripteur() const noexcept { return FFichier.Descripteur(); }

private:
    mutable plateforme::TFichierSysteme FFichier;
    std::string FNomFichier;
    int64_t FPosition = 0;
};

class TFile : public TClasseNonInstanciable {
public:
    // Both files read with full sharing: same size and same bytes (two empty files are the same).
    // An unreadable file raises the system-error exception.
    static bool SameFile(const std::string& APath1, const std::string& APath2);
    // Last write time in local time; 0 when nothing is there.
    static double LastWriteTime(const std::string& APath);
    // Size in bytes; 0 when nothing is there.
    static int64_t GetSize(const std::string& APath);
    // For one file name: each of \ / : * ? " < > | and each character of AExtraIllegal becomes
    // AReplaceTo, or goes when AReplaceTo is 0.
    static std::string ReplaceIllegalChars(const std::string& APath, char32_t AReplaceTo,
                                           std::string_view AExtraIllegal = {});
    // APath when it has a folder part, else that name in the current folder.
    static std::string ExpandName(const std::string& APath);
    // Creates, closes and deletes a file named by a new GUID in the folder; False on any error.
    static bool DroitReelDEcrireDansRepertoire(const std::string& APathRep);
    // Opens the existing file for writing and closes it; on failure the message goes to ATexteErreur.
    static bool PossibiliteReelleDEcrireLeFichier(const std::string& ACheminComplet,
                                                  std::string& ATexteErreur);
    // APrefixe + "_" + a new GUID + AExtension in APathRep (the system temporary folder when empty),
    // absolute, not existing yet; six tries, then Exception SCreationFichierTemporaireImpossible.
    // A prefix or extension that would put the file outside the folder raises EArgumentException.
    static std::string GetNomFichierTemporaire(const std::string& APathRep, const std::string& APrefixe,
                                               const std::string& AExtension);
    // The same name, created empty. The creation never takes over a file made in the meantime.
    static std::string CreerFichierTemporaire(const std::string& APathRep, const std::string& APrefixe,
                                              const std::string& AExtension);
};

// Folder searches see every entry, hidden ones included. A "file" is any entry that is not a
// folder (links followed). Walks never enter a linked folder, and deletions never act through a link.
class TDirectory : public TClasseNonInstanciable {
public:
    // Creates the folder and its missing parents; True when it exists afterwards, False for ''.
    static bool CreateDirectory(const std::string& APath);
    // Copies the files of APath into APathDest (created when a file is copied) without replacing
    // existing files, and each sub-folder not starting with "." into APathDest/name; empty folders
    // are reproduced only with AAvecRecopieDesRepertoireVide. AFichierCopie is called once per file
    // met. Errors are ignored. Only regular files are copied; a destination inside APath is skipped.
    static void CopyDirectory(const std::string& APath, const std::string& APathDest,
                              bool AAvecRecopieDesRepertoireVide,
                              const std::function<void()>& AFichierCopie = {});
    // With a progress object (anything with Avancer(int)), advanced by 1 per file.
    template <class P>
    requires requires(P* p) { p->Avancer(1); }
    static void CopyDirectory(const std::string& APath, const std::string& APathDest,
                              bool AAvecRecopieDesRepertoireVide, P* AProgression) {
        CopyDirectory(APath, APathDest, AAvecRecopieDesRepertoireVide,
                      AProgression ? std::function<void()>([AProgression] { AProgression->Avancer(1); })
                                   : std::function<void()>());
    }
    // Deletes the entries of APath matching the mask (see TPath::Correspondent; "*.*" is every
    // entry), folders with their content; the owner is given the rights to empty each folder.
    // True when every deletion succeeded (and for a missing folder); one failure does not stop the others.
    static bool DeleteContent(const std::string& APath, const std::string& AFiltre);
    // With ARecursive, DeleteContent(APath, "*.*") first; then removes the folder. False when the
    // removal fails; a path that is a link is left alone and gives False.
    static bool Delete(const std::string& APath, bool ARecursive = false);
    static bool Exists(const std::string& APath);
    // Names of the sub-folders not starting with ".", sorted.
    static std::vector<std::string> GetDirectories(const std::string& APath);
    // Names of the files matching AMasque, and of the folders too without AUniquementLesFichiers; sorted.
    static std::vector<std::string> GetFiles(const std::string& APath, const std::string& AMasque = "*.*",
                                             bool AUniquementLesFichiers = true);
    static int32_t FilesCount(const std::string& APath);
    // Files matching AFiltre (TPath::Correspondent), with those of the sub-folders not starting
    // with "." when AvecSousRepertoire.
    static int32_t AllFilesCount(const std::string& APath, const std::string& AFiltre,
                                 bool AvecSousRepertoire);
};

// Volumes: Linux has no drives; the volume of a path is the file system that holds it.
class TQVPartition : public TClasseNonInstanciable {
public:
    // The file system's identifier folded to 32 bits for a local file system; 0 otherwise and for ''.
    static uint32_t GetVolumeInformation(const std::string& APartionName);
    // False for ''; True when the path lies on a network, removable-media or user-space file
    // system, or when the system cannot tell.
    static bool EstDisqueDistant(const std::string& APartionName);
};

class TMemory : public TClasseNonInstanciable {
public:
    // Private bytes of the process (in memory and swapped out); the system-error exception on failure.
    static uint64_t ProcessMemory();
};

enum EDiskStatus : uint8_t {
    DS_UnKnown,
    DS_Success,
    DS_FileNotFound,
    DS_PathNotFound,
    DS_DriveIsInvalid,
    DS_DiskHasFiles,
    DS_DiskIsEmpty,
    DS_NoDiskInDrive,
    DS_DiskIsUnAccessible,
    DS_DiskIsFull,
    DS_DiskIsCorrupted,
    DS_DiskIsUnFormatted,
    DS_DiskIsWriteProtected,
    DS_NetworkUnReachable,
};

// Probes a volume by reading its first entry. The "drive" of a path is the mount point of the
// file system holding it (of its nearest existing parent); with AEstUnLecteur the text itself
// is the folder probed.
class TDisqueInfos : public TClasseNonInstanciable {
public:
    // APtrMessage, when given and the probe found no entry or failed, receives the reason followed
    // by " (<drive>/)".
    static EDiskStatus GetStatutDisque(const std::string& AStrLecteur, std::string* APtrMessage = nullptr,
                                       bool AEstUnLecteur = false);
    static bool LeDisqueEstPret(const std::string& AStrLecteur, std::string* APtrMessage = nullptr,
                                bool AEstUnLecteur = false);
};

struct TypeItemListeFichier {
    std::string NomFichierComplet;
    TFlux* Stream = nullptr;
    bool Proprietaire = false; // the list frees the stream
};

class TListeFichiers {
public:
    TListeFichiers() = default;
    TListeFichiers(const TListeFichiers&) = delete;
    TListeFichiers& operator=(const TListeFichiers&) = delete;
    ~TListeFichiers();

    void Ajouter(TypeItemListeFichier AItem) { FItems.push_back(std::move(AItem)); }
    size_t Count() const noexcept { return FItems.size(); }
    TypeItemListeFichier& operator[](size_t AIndex) { return FItems.at(AIndex); }
    auto begin() { return FItems.begin(); }
    auto end() { return FItems.end(); }

private:
    std::vector<TypeItemListeFichier> FItems;
};

// A list of lines saved always as UTF-8 with its byte-order mark, each line ended by CR LF.
class TQVStringList {
public:
    void Add(std::string ALigne) { FLignes.push_back(std::move(ALigne)); }
    void Clear() noexcept { FLignes.clear(); }
    size_t Count() const noexcept { return FLignes.size(); }
    const std::string& operator[](size_t AIndex) const { return FLignes.at(AIndex); }
    std::string Text() const;
    void SaveToFile(const std::string& AFichier) const;

private:
    std::vector<std::string> FLignes;
};

// Text sinks of the loggers. Not synchronised: each belongs to one logger.
class TTextStorage {
public:
    TTextStorage() = default;
    TTextStorage(const TTextStorage&) = delete;
    TTextStorage& operator=(const TTextStorage&) = delete;
    virtual ~TTextStorage() = default;

    virtual void clear() = 0;
    virtual void ad(std::string_view aStr) = 0;
    // One space.
    virtual void ad_() = 0;
    // Ends the line.
    virtual void adln() = 0;
};

class TNilStorage final : public TTextStorage {
public:
    void clear() override {}
    void ad(std::string_view) override {}
    void ad_() override {}
    void adln() override {}
};

// Keeps the text in the system ANSI code page (Windows-1252): characters it cannot carry become "?".
class TStringStorage : public TTextStorage {
public:
    void clear() override { fBuffer.clear(); }
    void ad(std::string_view aStr) override;
    void ad_() override { fBuffer.push_back(' '); }
    // CR LF.
    void adln() override;
    std::string GetAsString() const;

protected:
    bool EstVide() const noexcept { return fBuffer.empty(); }

private:
    std::vector<uint8_t> fBuffer;
};

// Hands each finished line to flush instead of storing the line end. A derived class calls
// FlushReste in its destructor: what remains buffered is flushed there.
class TStringBuffer : public TStringStorage {
public:
    void adln() override;
    virtual void flush(std::string_view aStr) = 0;

protected:
    void FlushReste() noexcept;
};

// Each line goes to the debugger output, which on Linux is the standard error stream.
class TDebugStorage : public TStringBuffer {
public:
    ~TDebugStorage() override { FlushReste(); }
    // Every line of aStr but the last (lines end with CR, LF or CR LF) is flushed at once; the
    // last stays buffered until adln.
    void ad(std::string_view aStr) override;
    void flush(std::string_view aStr) override;
};

// Writes UTF-8 without byte-order mark to a stream it does not own.
class TUTF8StreamStorage : public TTextStorage {
public:
    explicit TUTF8StreamStorage(TFlux& AStream) noexcept : FStream(&AStream) {}
    // Empties the stream and writes from its start again.
    void clear() override;
    void ad(std::string_view aStr) override;
    void ad_() override { ad(" "); }
    void adln() override { ad("\r\n"); }

protected:
    TFlux* FStream;
};

// Its own file, opened by the constructor and closed by the destructor. The loggers use the
// default: the file created or emptied, other writers refused.
class TFileStorage final : public TUTF8StreamStorage {
public:
    explicit TFileStorage(const std::string& aFileName,
                          TypeOuvertureFichier AOuverture = TypeOuvertureFichier::Creer,
                          TypePartageFichier APartage = TypePartageFichier::RefusEcriture);
    ~TFileStorage() override;

private:
    static TFluxFichier* Ouvrir(const std::string& aFileName, TypeOuvertureFichier AOuverture,
                                TypePartageFichier APartage);
    std::unique_ptr<TFluxFichier> FFileStream;
};

} // namespace qv
