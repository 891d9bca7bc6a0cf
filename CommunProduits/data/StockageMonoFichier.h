#pragma once
// A transactional store of byte strings by ident in one file, under the virtual file system.
// One writer thread makes transactions; Commit writes the complete new layout of the file (moved
// and new blocks, header blocks, fingerprints) to a recovery file that reaches the disk before it
// returns; a persistence thread later copies it into the store's file while nobody reads. Opening
// applies a recovery file left by a crash, so a commit that returned is never lost.
//
//   TMonoFichierTransactionnel mft(mftAutonome, "", dossier + "/Ressources.bin", 0);
//   mft.InterdireEcriture(true);
//   mft.EcrireValeur<TBytesSfv>("/logo", octets, false);
//   mft.Commit();
//   mft.AutoriserEcriture();
#include "CommunProduits/data/SystemeFichiersVirtuel.h"

#include "platform/partage/Partage.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace qv {

QV_DECLARER_EXCEPTION(EMonoFichierTransactionnel, Exception);

inline constexpr const char* SFichierAltereMft = "Le fichier est altéré.";
inline constexpr const char* SFichierRecupAltereMft = "Le fichier de récupération est altéré.";
inline constexpr const char* SSignatureIncorrecteMft = "Signature incorrecte.";
inline constexpr const char* SVersionNonGereeMft = "Version non gérée.";
inline constexpr const char* SDepassementCapaciteMft = "Dépassement de la capacité du fichier.";
inline constexpr const char* SOperationInterditeThreadMft = "Opération interdite depuis ce thread.";
inline constexpr const char* SAccesFichierEchoueMft = "L'accès au fichier a échoué.";
inline constexpr const char* SAutreServeurMft =
    "Un autre serveur utilise les mêmes informations de partage de fichier.";
inline constexpr const char* SPersistanceArreteeMft = "Le fichier ne peut plus être écrit : ";
inline constexpr const char* SMemoirePartageInsuffisanteMft =
    "La mémoire allouée pour les informations de partage de fichier est insuffisante.";

inline constexpr size_t CTailleBlocMft = 4096;
inline constexpr int32_t CBlocsParSectionMft = 128;
inline constexpr uint64_t CTailleMaxFichierMft = 219902324736ull;

// ---- The files under the store (replaced in tests to inject faults) ----

class IFichierMft {
public:
    virtual ~IFichierMft() = default;
    // Raise on failure; Lire raises when the file is shorter than asked.
    virtual void Lire(uint64_t APosition, void* ATampon, size_t ATaille) = 0;
    virtual void Ecrire(uint64_t APosition, const void* ADonnees, size_t ATaille) = 0;
    virtual uint64_t Taille() = 0;
    virtual void DefinirTaille(uint64_t ATaille) = 0;
    // Data and size to the disk.
    virtual void Synchroniser() = 0;
};

// A new file that has no name yet: made ahead of its use, since making a file can cost more than
// writing it, and named when used.
class IFichierAnonymeMft : public IFichierMft {
public:
    // Raises when the name is taken.
    virtual void Nommer(const std::string& ANom) = 0;
};

enum class TypeOuvertureMft : uint8_t {
    StockageEcriture, // read-write, created when missing; others may read, not write
    StockagePartage,  // read-write, created when missing; others may read and write
    Lecture,          // existing file, read only
    NouveauFichier,   // created empty (replacing one present), read-write, private
};

class ISupportFichiersMft {
public:
    virtual ~ISupportFichiersMft() = default;
    virtual std::unique_ptr<IFichierMft> Ouvrir(const std::string& ANom, TypeOuvertureMft AOuverture) = 0;
    // A new file without a name, to be named in the folder of ANom; null where the system has none.
    virtual std::unique_ptr<IFichierAnonymeMft> CreerAnonyme(const std::string& ANom) = 0;
    virtual bool Existe(const std::string& ANom) = 0;
    // Durable when they return (the folder is synchronised) when ADurable; otherwise the folder's
    // next synchronisation makes them durable, and a crash before it may keep either name.
    virtual void Renommer(const std::string& AAncien, const std::string& ANouveau, bool ADurable) = 0;
    virtual void Lier(const std::string& AExistant, const std::string& ANouveau, bool ADurable) = 0;
    virtual void Supprimer(const std::string& ANom) = 0;
    // Makes the entries of the file's folder (creations) durable.
    virtual void SynchroniserDossier(const std::string& ANomFichier) = 0;
    // Files of the folder of AChemin whose names start with AChemin's name, with their dates (ms since 1970).
    virtual std::vector<std::pair<std::string, int64_t>> Lister(const std::string& AChemin) = 0;
};

std::shared_ptr<ISupportFichiersMft> SupportFichiersSystemeMft();

// ---- Format ----

#pragma pack(push, 1)
struct TypeInfoBlocMft {
    int32_t Ident = 0;
    int32_t PosBlocSuivant = 0;
    int32_t PosBlocPrecedent = 0;
    int32_t Revision = 0;
    uint32_t Empreinte = 0;
};
#pragma pack(pop)
static_assert(sizeof(TypeInfoBlocMft) == 20);

enum TypeGenreGroupeBlocsMft : uint8_t { ggbAjout = 0, ggbEntete = 1, ggbGenant = 2 };

struct TypeGroupeBlocsMft {
    int32_t Ident = 0;
    int32_t Revision = 0;
    TypeGenreGroupeBlocsMft Genre = ggbAjout;
    int32_t NbBlocs = 0;
    std::vector<uint8_t> Blocs; // NbBlocs × 4096
    std::vector<uint32_t> Empreintes;
    std::vector<int32_t> Positions;
};

// The fingerprint of a block; for block 0 its own fingerprint (bytes 40-43) counts as zero.
uint32_t EmpreinteBlocMft(const uint8_t* ABloc, bool ABloc0) noexcept;
// Header blocks of a file of N blocks.
int32_t NbBlocsEnteteMft(int64_t ANbBlocs) noexcept;

// ---- Sharing ----

enum TypeModeMft : uint8_t { mftAutonome = 0, mftServeur = 1, mftClient = 2, mftCommitsAPart = 3 };

struct TypeInterdictionsThreadMft {
    uint32_t IdThread = 0;
    int32_t NbInterdictions = 0;
};

#pragma pack(push, 1)
struct TypeRecInfoPartageMft {
    uint8_t Signature[16];
    int32_t Version;
    int32_t RevisionFichier;
    int32_t NbBlocsFichier;
    uint8_t LectureInterdite;
    uint8_t ServeurEnErreur;
    uint8_t Zero[2];
    uint32_t IdThreadPersistance;
    int32_t NbInterdictionsEcriture;
    TypeInterdictionsThreadMft TabInterdictionsEcriture[128];
};
#pragma pack(pop)
static_assert(sizeof(TypeRecInfoPartageMft) == 1064);

class TInfoPartageMft;

// ---- The store ----

class TMonoFichierTransactionnel : public TSystemeFichiersVirtuel {
public:
    // APrefixePartage names the shared objects of the server and client modes.
    TMonoFichierTransactionnel(TypeModeMft AMode, const std::string& APrefixePartage,
                               const std::string& ANomFichier, int32_t ADelaiDechargement,
                               std::shared_ptr<ISupportFichiersMft> ASupport = SupportFichiersSystemeMft());
    ~TMonoFichierTransactionnel() override;

    int32_t GetNiveauIsolation() override;
    TBytesSfv LireDonnees(int32_t AIdent, int32_t ANiveauIsolation) override;
    void EcrireDonnees(int32_t AIdent, int32_t ANiveauIsolation, const TBytesSfv& ADonnees) override;
    int32_t GetRevision(int32_t AIdent, int32_t ANiveauIsolation) override;
    int32_t NouvelIdent(int32_t ANiveauIsolation) override;

    // A right to read: keeps the persistence thread from writing the file. Nests per thread.
    bool InterdireEcriture(bool AAttendre);
    void AutoriserEcriture();
    bool EcritureInterdite();
    // Refused once the persistence thread ended on an error: nothing would write the commit.
    void Commit();
    void Rollback();
    void PurgerFichiersRecup(int32_t AAgeMaxMinutes);
    int32_t NbBlocs();
    // The store's revision as last written into its file.
    int32_t RevisionFichier();
    const std::string& NomFichierRecup() const noexcept { return FNomFichierRecup; }
    // The persistence thread's wait between turns (30 s), for every store created afterwards.
    // Gives the previous value; tests shorten it to reach the time-out work quickly.
    static int64_t DefinirDelaiTourPersistance(int64_t AMs) noexcept;

    // Persistence-thread side, also used when a process without one reads.
    bool TenterInterdireLecture(bool AVerifierErreur);
    void AutoriserLecture();
    void PurgerInterdictionsThreadsMorts();

private:
    using TTablePremiers = std::unordered_map<int32_t, int32_t>;

    void VerifierThreadEcrivain() const;
    bool CommitTransaction(bool& ATransactionPrise);
    void ArreterSurErreur(const std::exception_ptr& AErreur);
    void ChargerFichier();
    void ChargerEntete(int32_t ANbBlocs);
    void LireBlocs(const std::vector<int32_t>& APositions, uint8_t* ADest);
    std::vector<int32_t> Chaine(int32_t APremier) const;
    TBytesSfv LireChaine(int32_t APremier);
    void LireFichierRecup(std::vector<TypeGroupeBlocsMft>& AGroupes, int32_t& ARevision, int32_t& ANbBlocs);
    void AppliquerGroupes(const std::vector<TypeGroupeBlocsMft>& AGroupes, int32_t ANbBlocs, bool ASynchroniser);
    // A recovery file written and on the disk under its private name Temporaire; Anonyme while it
    // has none yet.
    struct TFichierRecupEcrit {
        std::unique_ptr<IFichierAnonymeMft> Anonyme;
        std::string Temporaire;
    };
    TFichierRecupEcrit EcrireFichierRecup(const std::vector<TypeGroupeBlocsMft>& AGroupes, int32_t ARevision,
                                          int32_t ANbBlocs);
    void PublierFichierRecup(TFichierRecupEcrit& AFichier);
    void AbandonnerFichierRecup(TFichierRecupEcrit& AFichier) noexcept;
    void PreparerFichierRecup() noexcept;
    void PreparerTransaction();
    bool AttendreSynchroFichier();
    void RendreTransaction(std::vector<TypeGroupeBlocsMft>& AGroupes, TTablePremiers& ATable,
                          const std::vector<std::pair<int32_t, int32_t>>& ADeplaces, int32_t ARevision);
    void EcrirePersistance();
    void SynchroniserPersistance();
    void AnnulerEcritureNonSynchronisee();
    void RecalerPremiers_m2();
    void RechargerFichier();
    void FermerFichier();
    void BouclePersistance();
    void SignalerErreurAcces();
    void Publier();
    static void ReconstruirePremiers(const std::vector<TypeInfoBlocMft>& AInfos, TTablePremiers& APremiers);

    const TypeModeMft FMode;
    std::shared_ptr<ISupportFichiersMft> FSupport;
    std::unique_ptr<TInfoPartageMft> FInfoPartage;
    std::string FNomFichier;
    std::string FNomFichierRecup;
    bool FCommitsAPart = false;
    int32_t FDelaiDechargement = 0;
    uint32_t FIdThreadEcrivain = 0;
    bool FFermetureFileMappingEnAttente = false; // guarded by the sharing lock
    int32_t FNbInterdictionsEcriture = 0;        // guarded by FSectionCritique2

    // Guards the file, the three states and the interdiction count.
    std::mutex FSectionCritique2;
    // Held by Commit and by the writing of a pending commit for their whole run: the one never
    // sees the other half done, whatever the caller's discipline.
    std::mutex FVerrouCommit;
    // Shared with the flush that follows a write, which runs without FSectionCritique2.
    std::shared_ptr<IFichierMft> FFichier;

    // Written state.
    std::vector<TypeInfoBlocMft> FInfoBlocs_m0;
    int32_t FRevision_m0 = 0;
    TTablePremiers FPremiers_m0;
    // Committed, not yet written: the groups and the entry table they give.
    int32_t FRevision_m1 = 0;
    int32_t FNbBlocs_m1 = 0;
    std::vector<TypeGroupeBlocsMft> FGroupesBlocsAEcrire_m1;
    std::vector<TypeInfoBlocMft> FInfoBlocs_m1;
    // Writer's transaction.
    bool FInitialise_m2 = false;
    int32_t FRevision_m2 = 0;
    TTablePremiers FPremiers_m2;
    std::vector<TypeGroupeBlocsMft> FGroupesBlocsAEcrire_m2;

    // A commit written into the file but not yet flushed: the flush runs outside FVerrouCommit,
    // beside the next commit's recovery file, and keeps what the write replaced until it is done.
    // A commit computed meanwhile makes its recovery file's name durable only after the flush
    // (AttendreSynchroFichier). Guarded by FVerrouCommit and FSectionCritique2 for changes.
    std::shared_ptr<IFichierMft> FFichierASynchroniser;
    std::vector<TypeInfoBlocMft> FInfoBlocsAvant;
    int32_t FRevisionAvant = 0;
    std::vector<TypeGroupeBlocsMft> FGroupesNonSynchronises;
    // The size a write that failed or was taken back gave the file (blocks; 0: none): the reload
    // finds the file so, and writes the pending commit over it.
    int32_t FNbBlocsEcritureInterrompue = 0;
    enum class TypeSynchroMft : uint8_t { Aucune, EnCours, Echec };
    std::mutex FVerrouSynchro;
    std::condition_variable FCondSynchro;
    TypeSynchroMft FSynchro = TypeSynchroMft::Aucune; // guarded by FVerrouSynchro
    // The persistence thread waits for FVerrouCommit: the writer lets it pass before its next
    // commit, else back-to-back commits would keep it out and each would carry all the earlier.
    bool FEcritureDemandee = false; // guarded by FVerrouSynchro

    // The next commits' recovery files, made without a name by the persistence thread between its
    // turns: making a file can cost more than writing it. Two, since the commit that follows a
    // write starts before the turn that wrote ends.
    std::mutex FVerrouFichierRecupPrepare;
    std::vector<std::unique_ptr<IFichierAnonymeMft>> FFichiersRecupPrepares;
    bool FSansFichiersAnonymes = false; // guarded by FVerrouFichierRecupPrepare

    std::thread FThreadPersistance;
    int64_t FDelaiTourPersistanceMs = 0;
    // Why the persistence thread ended on an error; empty while it runs. Guarded by FSectionCritique2.
    std::string FErreurPersistance;
    std::mutex FSectionCritiqueCommandes;
    std::vector<std::function<bool(bool& AArreter)>> FCommandesPersistance;
};

} // namespace qv
