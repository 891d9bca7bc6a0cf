#pragma once
// ZIP archives over libzip: reading from a file or from bytes, writing to a file or to memory,
// entries added from bytes or disk files or copied compressed from another archive, names in
// UTF-8. Reading is bounded: an entry bigger than the limit is refused before anything is
// inflated, and the bytes really inflated are counted, so a lying header stops at the limit too.
// Every fault is an EZip.
//
//   TArchiveZip z;
//   z.CreerEnMemoire();
//   z.AjouterOctets("docs/a.txt", octets, DosMaintenant());
//   std::vector<uint8_t> zip = z.Fermer();
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

struct zip;

namespace qv::plateforme {

enum class TypeErreurZip : uint8_t {
    // Not an archive, or its directory is damaged.
    Format,
    // Entry data damaged: CRC-32, local header, inflate.
    Donnees,
    // An entry or an archive beyond the limits.
    TailleHorsLimites,
    // Method or encryption not handled.
    NonPrisEnCharge,
    Mode,
    Parametre,
    // An entry of that name is already there.
    Existe,
    Fichier,
};

class EZip : public std::runtime_error {
public:
    EZip(TypeErreurZip AGenre, const std::string& AMessage) : std::runtime_error(AMessage), FGenre(AGenre) {}
    TypeErreurZip Genre() const noexcept { return FGenre; }

private:
    TypeErreurZip FGenre;
};

struct TLimitesZip {
    // Uncompressed size of one entry read.
    uint64_t TailleEntreeMax = 4ULL * 1024 * 1024 * 1024;
    uint64_t NombreEntreesMax = 1000000;
};

struct TEntreeZip {
    std::string Nom;
    uint64_t Taille = 0;
    uint64_t TailleCompressee = 0;
    uint32_t Crc32 = 0;
    uint16_t Methode = 0;
    // MS-DOS date (high 16 bits) and time (low 16 bits), local time.
    uint32_t DateDos = 0;
    uint8_t SystemeOrigine = 0;
    uint32_t AttributsExternes = 0;
    bool Chiffree = false;
};

// MS-DOS form of a time, local time; 0 for a time before 1980.
uint32_t VersDateDos(std::time_t ATemps);
std::time_t DepuisDateDos(uint32_t ADateDos);

class TArchiveZip {
public:
    enum class TypeMode : uint8_t { Ferme, Lecture, LectureEcriture, Ecriture };

    TArchiveZip();
    ~TArchiveZip();
    TArchiveZip(const TArchiveZip&) = delete;
    TArchiveZip& operator=(const TArchiveZip&) = delete;

    // Lecture, LectureEcriture (the file must exist; entries are appended) or Ecriture (a new
    // archive replaces the file at closing).
    void OuvrirFichier(const std::string& AChemin, TypeMode AMode, const TLimitesZip& ALimites = {});
    void OuvrirOctets(std::vector<uint8_t> AOctets, const TLimitesZip& ALimites = {});
    // A new archive in memory; Fermer gives its bytes.
    void CreerEnMemoire();
    // Writes the central directory in the writing modes. The bytes of an archive made in memory,
    // empty otherwise. Closing a closed archive does nothing.
    std::vector<uint8_t> Fermer();
    // Drops every change.
    void Abandonner() noexcept;

    TypeMode Mode() const noexcept { return FMode; }
    int64_t NombreEntrees() const;
    TEntreeZip Entree(int64_t AIndice) const;

    // Each answers the new entry's position. EZip (Existe) when the name is taken.
    int64_t AjouterOctets(const std::string& ANom, std::vector<uint8_t> AOctets, uint32_t ADateDos);
    // Deflated, with the file's date and, as MS-DOS attributes, read-only when it is.
    int64_t AjouterFichier(const std::string& ANom, const std::string& ACheminDisque);
    // The compressed bytes, CRC-32, sizes, method and date of an entry of another open archive,
    // unchanged. The source must stay open until this archive is closed.
    int64_t AjouterCopieCompressee(const std::string& ANom, TArchiveZip& ASource, int64_t AIndice);
    void ChangerDateDos(int64_t AIndice, uint32_t ADateDos);
    void ChangerAttributsExternes(int64_t AIndice, uint32_t AAttributs);

    // The uncompressed bytes in blocks; EZip (Donnees) at the end when the CRC-32 differs.
    void Lire(int64_t AIndice, const std::function<void(std::span<const uint8_t>)>& ABloc) const;
    std::vector<uint8_t> LireTout(int64_t AIndice) const;

private:
    void VerifierEcriture() const;
    void VerifierLecture() const;
    void VerifierIndice(int64_t AIndice) const;
    int64_t Ajouter(const std::string& ANom, void* ASource);

    struct TDonnees;
    std::unique_ptr<TDonnees> F;
    ::zip* FZip = nullptr;
    TypeMode FMode = TypeMode::Ferme;
    TLimitesZip FLimites;
};

} // namespace qv::plateforme
