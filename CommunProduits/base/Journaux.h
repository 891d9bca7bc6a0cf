#pragma once
// Journals: named, switchable text logs kept as a folder of dated files. The periodic journals
// write one file per local day ("yyyy-mm-dd") or month ("yyyy-mm"), UTF-8 without byte-order
// mark, one line per entry, plain or JSON; a folder's size cap is applied when a new period's
// file is created, deleting the oldest files. The asynchronous journal writes through a trace
// thread. Journals never raise into their callers: a line that cannot be written is lost.
// Also here: the transfer of a previous day's statistics logs, encrypted, to a folder named by
// the data server.
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/FournisseurFichierTemporaire.h"
#include "CommunProduits/base/JournalEvenements.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/ObjetJSON.h"
#include "CommunProduits/base/Traces.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------------------------
// Dates

// An instant as the journals write it: UTC and the local time's offset at that instant.
struct TypeInstantJournal {
    int64_t UtcMillisecondes = 0; // since 1970-01-01 00:00 UTC
    int32_t DecalageSecondes = 0; // local time minus UTC
};

using THorlogeJournal = std::function<TypeInstantJournal()>;

// The system clock and the process's time zone.
TypeInstantJournal InstantJournalCourant();

// Date modes of the periodic journals.
inline constexpr uint8_t CModeDateAucune = 0;
inline constexpr uint8_t CModeDateLocale = 1; // "dd/mm/yyyy hh:nn:ss:zzz"
inline constexpr uint8_t CModeDateIso = 2;    // "yyyy-mm-ddThh:nn:ss.zzz+hh:nn", "Z" for offset 0

// The local date of AInstant in a date mode; "" for mode 0 and unknown modes.
std::string DateJournal(const TypeInstantJournal& AInstant, uint8_t AModeDate);
// "yyyy-mm-dd" (daily) or "yyyy-mm" (monthly) of the local date.
std::string PartieDateeJournal(const TypeInstantJournal& AInstant, bool AQuotidien);

// The text with each CR and LF written as the two characters "\r" and "\n", so that a text
// never starts a new line of a journal.
std::string SansSautDeLigne(std::string_view ATexte);

// ---------------------------------------------------------------------------------------------
// Interfaces

struct TypeInfosFichier {
    std::string Nom; // without folder
    double Date = 0; // last write time, local date-time
    int64_t Taille = 0;
};

struct ICustomJournal : virtual IInterface {
    QV_INTERFACE("{8FB86B1A-D94E-4598-9E4F-1F4998BAE4AF}");
    // Each writes only while the level is not 0.
    virtual void Tracer(std::string_view AChaine) = 0;
    // The object is freed whether it is written or not.
    virtual void TracerJSON(std::unique_ptr<TJSONObject> AObjet) = 0;
    virtual void TracerFormat(std::string_view AFormat, std::initializer_list<TArgFormat> AArgs) = 0;
    // Indentation + 2; Desindenter - 2 while above 1.
    virtual void Indenter() = 0;
    virtual void Desindenter() = 0;
    virtual uint8_t GetNiveau() = 0;
    virtual void Activer(uint8_t ANiveau) = 0;
    // Header written at the top of new files; taken by the first write (and after the current
    // file was deleted), not by a file already open.
    virtual void SetEntete(const std::string& AEntete) = 0;
};

struct IAdministrationJournal : virtual ICustomJournal {
    QV_INTERFACE("{3D3B7DF5-EEE6-4505-8581-F4B51070238A}");
    virtual std::string GetNom() = 0;
    virtual std::string TypeMime() = 0;
    // The journal's regular files (links are left out), sorted by name or by date.
    virtual std::vector<TypeInfosFichier> ListerFichiers() = 0;
    // Folder of the template + APartieDatee + extension of the template. APartieDatee names a
    // file of the folder: "/", NUL, "." and ".." raise EArgumentException.
    virtual std::string CheminFichier(std::string_view APartieDatee) = 0;
    virtual std::string NomFichierCourant() = 0;
    // Closes the file first when it is the one being written; errors are swallowed.
    virtual void SupprimerFichier(std::string_view APartieDatee) = 0;
    virtual void SetTailleMaxMo(uint32_t AValeur) = 0;
    virtual bool GetOptionAdministration() = 0;
};

// ---------------------------------------------------------------------------------------------
// Journals

inline constexpr uint8_t CTriFichiersParNom = 0;
inline constexpr uint8_t CTriFichiersParDate = 1;
// AGestionMemoire: the journal frees itself with its last interface reference; any other value
// leaves it to its creator (CreerObjet, then Liberer).
inline constexpr uint8_t CGestionMemoireAutomatique = 1;

class TCacheFichierJournal;

// Base of every journal. The file template is a folder path followed by a name made of the
// extension alone ("/data/Journaux/Application/.log"). Used by one thread at a time.
class TCustomJournal : public TImplemente<TObjetInterfacable, IAdministrationJournal> {
public:
    TCustomJournal(std::string ANom, std::string AModeleFichier, uint8_t ATriFichiers,
                   uint8_t AGestionMemoire, uint8_t ANiveau, uint32_t ATailleMaxMo,
                   bool AOptionAdministration);

    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;

    void Tracer(std::string_view AChaine) override;
    void TracerJSON(std::unique_ptr<TJSONObject> AObjet) override;
    void TracerFormat(std::string_view AFormat, std::initializer_list<TArgFormat> AArgs) override;
    void Indenter() override { FIndentation += 2; }
    void Desindenter() override {
        if (FIndentation > 1)
            FIndentation -= 2;
    }
    uint8_t GetNiveau() override { return FNiveau; }
    void Activer(uint8_t ANiveau) override { FNiveau = ANiveau; }
    void SetEntete(const std::string& AEntete) override { FEntete = AEntete; }

    std::string GetNom() override { return FNom; }
    std::string TypeMime() override { return "text/plain"; }
    std::vector<TypeInfosFichier> ListerFichiers() override;
    std::string CheminFichier(std::string_view APartieDatee) override;
    // Here the template itself.
    std::string NomFichierCourant() override { return FModeleFichier; }
    void SupprimerFichier(std::string_view APartieDatee) override;
    void SetTailleMaxMo(uint32_t AValeur) override { FTailleMaxMo = AValeur; }
    bool GetOptionAdministration() override { return FOptionAdministration; }

    // Writes one entry whatever the level; swallows every error.
    virtual void Ecrire(std::string_view ATexte) = 0;
    // Here Ecrire of the object's JSON text.
    virtual void EcrireJSON(const TJSONObject& AObjet);

    // The clock of the dates and file names (the system clock by default).
    void SetHorloge(THorlogeJournal AHorloge) { FHorloge = std::move(AHorloge); }
    uint32_t TailleMaxMo() const noexcept { return FTailleMaxMo; }

protected:
    ~TCustomJournal() override;

    TypeInstantJournal Maintenant() const;
    // The file that a line written at AInstant goes to; here the template.
    virtual std::string NomFichierA(const TypeInstantJournal& AInstant);
    // One line into the file of AInstant (text + CR LF): the folder is created and purged when
    // a new file is about to be created. Raises on failure: callers swallow.
    void EcrireLigne(std::string_view ATexte, const TypeInstantJournal& AInstant);
    // Deletes the oldest files beyond the size cap (nothing without a cap); True when a file
    // went. Errors are swallowed.
    bool PurgerFichiers();
    std::string Indentation() const;

    std::unique_ptr<TCacheFichierJournal> FCacheFormateur;
    std::string FDernierFichier;
    std::string FNom;
    std::string FModeleFichier;
    uint8_t FNiveau;
    uint32_t FTailleMaxMo;
    bool FOptionAdministration;
    int32_t FIndentation = 0;
    uint8_t FTriFichiers;
    uint8_t FGestionMemoire;
    std::string FEntete;
    THorlogeJournal FHorloge;

private:
    std::string DossierModele() const;   // with a final "/", or "" for the current folder
    std::string ExtensionModele() const; // from the last dot of the template's name, or ""
};

// One file per local day or month. Lines: "date : " (modes 1 and 2), the indentation, the text
// with its line breaks written as "\r" and "\n".
class TJournalHttpPeriodiqueSimple : public TCustomJournal {
public:
    // Sorted by name, level 0 (the creator activates it), indentation 0.
    TJournalHttpPeriodiqueSimple(std::string ANom, std::string AModeleFichier, uint8_t AGestionMemoire,
                                 bool AQuotidien, uint8_t AModeDate, bool AAnnonceActivation,
                                 uint32_t ATailleMaxMo, bool AOptionAdministration,
                                 std::string ASuffixeAnnonce = {});

    void Ecrire(std::string_view ATexte) override;
    // With announcements, a change of level writes "Trace activée" or "Trace désactivée" and the
    // suffix (the latter although the journal is then off).
    void Activer(uint8_t ANiveau) override;
    std::string NomFichierCourant() override { return NomFichierA(Maintenant()); }

protected:
    ~TJournalHttpPeriodiqueSimple() override = default;
    std::string NomFichierA(const TypeInstantJournal& AInstant) override;

    uint8_t FModeDate;
    bool FAnnonceActivation;
    bool FQuotidien;
    std::string FSuffixeAnnonce;
};

// Each line a compact JSON object whose first pair is "date" (date mode 2).
class TJournalHttpPeriodiqueSimpleJSON : public TJournalHttpPeriodiqueSimple {
public:
    TJournalHttpPeriodiqueSimpleJSON(std::string ANom, std::string AModeleFichier, uint8_t AGestionMemoire,
                                     bool AQuotidien, uint32_t ATailleMaxMo, bool AOptionAdministration);

    // {"date":"...","message":"..."}
    void Ecrire(std::string_view ATexte) override;
    // The object as is when it has a "date" pair, otherwise with "date" put first.
    void EcrireJSON(const TJSONObject& AObjet) override;

protected:
    ~TJournalHttpPeriodiqueSimpleJSON() override = default;
};

// Lines queued with their UTC time on a trace thread, which writes daily UTC files in the folder
// and keeps at most ANbFichiersMax of them. Freeing the journal waits until the thread has
// written every queued line.
class TTraceurCustomJournalAsync : public TCustomJournal {
public:
    // Sorted by date; the folder (given a final "/") is the template.
    TTraceurCustomJournalAsync(std::string ANom, std::string ANomDossier, uint8_t AGestionMemoire,
                               int32_t ANbFichiersMax, uint8_t ANiveau, uint32_t ATailleMaxMo,
                               bool AOptionAdministration);

    // The indentation and the text (line breaks written as "\r" and "\n"), queued.
    void Ecrire(std::string_view ATexte) override;

protected:
    ~TTraceurCustomJournalAsync() override;

private:
    std::unique_ptr<TThreadTraceurAsync> FThread;
};

// ---------------------------------------------------------------------------------------------
// Transfer of statistics logs

// A journal whose daily files the data server collects.
struct IFournisseurLogStatistiques : virtual IInterface {
    QV_INTERFACE("{76411F22-03DC-4CE1-8D39-2141019E10C4}");
    // Full names of the provider's files of the day ADeltaJour days before the local date;
    // ADossier is the destination folder of the transfer.
    virtual std::vector<std::string> FichiersDuJour(const std::string& ADossier, int32_t ADeltaJour) = 0;
    // The provider's folder at the destination.
    virtual std::string NomDossier() = 0;
};

struct IListeFournisseurLogStatistiques : virtual IInterface {
    QV_INTERFACE("{A2D4CB89-ACFD-4F6E-A89B-395F5DD6DA79}");
    // The position given; a null provider is not added (-1).
    virtual int32_t Ajouter(const TRef<IFournisseurLogStatistiques>& AFournisseur) = 0;
    // The position it had, -1 when it was not there.
    virtual int32_t Retirer(IFournisseurLogStatistiques* AFournisseur) = 0;
    virtual void Vider() = 0;
    virtual int32_t Nombre() = 0;
    // ERangeError out of range.
    virtual TRef<IFournisseurLogStatistiques> Fournisseur(int32_t ANumero) = 0;
    // Each provider's files of the day, encrypted, into ADestination/<sub-folder>/<provider's
    // folder>/<file name>s. A provider's failure goes to the administration event journal and
    // the next provider follows.
    virtual void TransfererLogJourPrecedentVers(const std::string& ADestination, int32_t ADeltaJour) = 0;
};

// The archive cipher of the cryptography services, as the transfer uses it: encrypts a clear
// file into AFichierArchiveChiffree (replaced when present), for the certificates it knows.
class TChiffreurArchive {
public:
    virtual ~TChiffreurArchive() = default;
    virtual void Chiffrer(const std::string& AFichierArchiveEnClair, const std::string& ACarteIdentite,
                          const std::string& AFichierArchiveChiffree,
                          uint8_t AStrategieCertificatChiffrement) = 0;
};
// Makes the cipher of one transfer, encrypting in blocks of that size for that writer product.
using TFabriqueChiffrementArchive = std::function<std::unique_ptr<TChiffreurArchive>(
    int32_t ATailleBlocChiffrement, uint8_t AProduitEcrivain)>;

inline constexpr int32_t CTailleBlocChiffrementLogs = 0x500000;
inline constexpr const char* SImpossibleCreerRepertoire = "Impossible de créer le répertoire %s";
inline constexpr const char* SImpossibleCopierFichierTemporaire =
    "Impossible de copier le fichier dans un fichier temporaire (%s)";

class TListeFournisseurLogStatistiques
    : public TImplemente<TObjetInterfacable, IListeFournisseurLogStatistiques> {
public:
    // The application gives "Zez" as sub-folder. AJournalAdmin may be null (failures then go
    // nowhere).
    TListeFournisseurLogStatistiques(
        std::string ASousDossier, uint8_t AProduitEcrivain, TRef<IAdminJournalEvenement> AJournalAdmin,
        TRef<IFournisseurFichierTemporaireApplicatif> AFournisseurFichierTemporaire,
        TFabriqueChiffrementArchive AFabriqueChiffrement);

    int32_t Ajouter(const TRef<IFournisseurLogStatistiques>& AFournisseur) override;
    int32_t Retirer(IFournisseurLogStatistiques* AFournisseur) override;
    void Vider() override { FFournisseurs.clear(); }
    int32_t Nombre() override { return static_cast<int32_t>(FFournisseurs.size()); }
    TRef<IFournisseurLogStatistiques> Fournisseur(int32_t ANumero) override;
    void TransfererLogJourPrecedentVers(const std::string& ADestination, int32_t ADeltaJour) override;

protected:
    ~TListeFournisseurLogStatistiques() override = default;

private:
    void TransfererFournisseur(IFournisseurLogStatistiques& AFournisseur, TChiffreurArchive& AChiffreur,
                               const std::string& ADestination, int32_t ADeltaJour);

    std::vector<TRef<IFournisseurLogStatistiques>> FFournisseurs;
    std::string FSousDossier;
    uint8_t FProduitEcrivain;
    TRef<IAdminJournalEvenement> FJournalAdmin;
    TRef<IFournisseurFichierTemporaireApplicatif> FFournisseurFichierTemporaire;
    TFabriqueChiffrementArchive FFabriqueChiffrement;
};

} // namespace qv
