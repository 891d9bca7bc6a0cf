#pragma once
// The base stream: one stored base as one byte stream, the content of a base file on disk and what
// the data server sends when a base is transferred. TZezDatabaseFormatter reads and writes it.
//
//   Word signature | Byte 1 | Byte header version (0 to 6 read, 6 written)
//   writer identity and base version (layout by header version)
//   48-byte TypeEnteteZezBase | 16-byte canary | key block as bytes (1024)      (version 6)
//   "PARAM" | Int32 L | L bytes of parameters (the base file's)
//   "DATA" | name | class name | Int32 L | L bytes of table content             (one per table)
//   "CMD" | Int32 L | L bytes: one command object                               (appended)
//
// Markers are ordinary strings (Int32 count, then the bytes). Every length is written as an Int32
// 0, patched once its block is written, and counts the bytes after itself to the end of its block;
// a reader checks, before use, that a length fits in what the stream still holds and, after the
// block, that it consumed exactly that many bytes. A block whose length does not fit is a read
// error, never a loop or an allocation.
#include "CommunProduits/base/InfoType.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/ProduitVantrel.h"
#include "CommunProduits/base/Serialisable.h"
#include "CommunProduits/data/ExceptionsZez.h"
#include "CommunProduits/data/FormatterZez.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr const char* CMarqueurParametresZez = "PARAM";
inline constexpr const char* CMarqueurZezDonnee = "DATA";
inline constexpr const char* CMarqueurCommandeZez = "CMD";

inline constexpr uint8_t CVersionFichierZez = 1;
inline constexpr uint8_t CSousVersionFichierZezMax = 6; // the one written
// A TypeVersion of the header has at most this many numbers (the writers put four).
inline constexpr int32_t CNombreMaxNumerosVersionZez = 32;
// Width of the writer's product name of header versions 0 to 2 (a counted short string).
inline constexpr size_t CTailleNomProduitEnteteZez = 256;

inline constexpr const char* SEnteteSignatureInconnue = "Erreur lecture Entete Signature inconnue";
inline constexpr const char* SEnteteVersionNonRaisonnable = "Erreur lecture Entete version non raisonnable";
inline constexpr const char* SCanaryNonVerifie = "Canary bloc chiffrement non vérifié";
inline constexpr const char* SSignatureParametresIncorrecte = "Signature parametres incorrecte";
inline constexpr const char* STailleParametresLue = "Problème taille lue et écrite";
inline constexpr const char* SNombreTablesLues =
    "Nombre de tables lues inférieur au nombre de tables écrites";
inline constexpr const char* SZezDonneeInconnue =
    "La netdonnee %s est écrite dans le fichier mais n'est plus connue (peut-être normal)";
inline constexpr const char* STailleZezDonneeLue = "Différence de taille écrite et lue de la netdonnee %s";
inline constexpr const char* SLireCommandeErreur = "LireCommande %s : Erreur chargement";
inline constexpr const char* STailleEcriteNonValide = "Taille écrite non valide";
inline constexpr const char* SProfilsMauvaisProduit = "Fichier profils avec mauvais nom de produit";
// A base stream read or written by a formatter that has no base behind it.
inline constexpr const char* SAucuneBaseFluxZez = "Aucune base associée au flux de la base";
// A header written for a base that has no key manager: its encrypted fields could not be read back.
inline constexpr const char* SAucuneCleEcritureBase = "Aucune clé de chiffrement pour écrire la base";

// States of a stored base that the format looks at.
inline constexpr uint8_t CEtatZezBaseLectureFlux = 7;   // a base read from a stream
inline constexpr uint8_t CEtatZezBaseCopieArchive = 10; // an archive copy is being written

// Fields 1 to 3 of the stream.
struct TypeEnteteZezFichier {
    uint16_t Signature = 0;
    uint8_t VersionFichier = 0;
    uint8_t SousVersionFichier = 0;
};
static_assert(sizeof(TypeEnteteZezFichier) == 4);

// The fixed base header, copied raw (44 bytes in header version 1: no Flags).
struct TypeEnteteZezBase {
    static constexpr size_t Taille = 48;
    static constexpr size_t TailleVersion1 = 44;
    static constexpr size_t TailleIdentifiant = 40;
    static constexpr size_t LongueurMaxIdentifiantEcrit = 38;

    int32_t NombreZezDonnees = 0;
    uint32_t Flags = 0;
    // Counted short string in ANSI: a length byte, then the characters.
    std::array<uint8_t, TailleIdentifiant> IdentifiantBase{};

    // In UTF-8; a length byte past the field's width counts as the width.
    std::string GetIdentifiant() const;
    // At most 38 ANSI characters are kept.
    void SetIdentifiant(std::string_view AUtf8);

    std::array<uint8_t, Taille> EnOctets() const;
    // From 48 bytes, or from the 44 bytes of version 1 (Flags 0).
    static TypeEnteteZezBase DepuisOctets(std::span<const uint8_t> AOctets);

    friend bool operator==(const TypeEnteteZezBase&, const TypeEnteteZezBase&) = default;
};

// The two names in front of a DATA block.
struct TypeEnteteZezDonnee {
    std::string NomDonnee;
    std::string NomDeLaClasse;
};

// What the format reads into and writes from: the stored base behind a base file, with the base
// file's parameters block. The base file implements it for its base; a formatter finds it on its
// base file (AccesBase).
class IAccesBaseFluxZez {
public:
    // Empty while an archive copy is written.
    virtual std::string GetIdentifiantBase() = 0;
    virtual void SetIdentifiantBase(const std::string& AIdentifiant) = 0;
    virtual uint32_t GetIndicateursIdentite() = 0;
    virtual void SetIndicateursIdentite(uint32_t AIndicateurs) = 0;
    virtual void SetProduitEntete(TypeProduitVantrel AProduit) = 0;
    virtual void SetPaysEntete(TypePaysDistribution APays) = 0;
    virtual void SetGenreApplicationEntete(TypeGenreApplicationVantrel AGenre) = 0;
    // The base's cipher, whose key manager is the base's current one; null for none.
    virtual TRef<IChiffreurBase> GetChiffreur() = 0;
    // The version of the base's file.
    virtual void SetVersionFichier(const TypeVersion& AVersion) = 0;
    virtual bool EstDansEtat(uint8_t AEtat) = 0;
    virtual void PreparerBase() = 0;
    virtual TRef<IInformationApplication> GetInformationApplication() = 0;
    virtual int32_t NombreZezDonnees() = 0;
    // The stored element of that storage name (translated by the base first); null when unknown.
    virtual TCustomZezDonnee* GetZezDonnee(const std::string& ANom) = 0;
    // An element's storage name, its class name and the object that TFSTout writes and reads.
    virtual std::string NomZezDonnee(TCustomZezDonnee& ADonnee) = 0;
    virtual std::string NomClasseZezDonnee(TCustomZezDonnee& ADonnee) = 0;
    virtual TObjetInterfacable* ObjetZezDonnee(TCustomZezDonnee& ADonnee) = 0;
    // The parameters block's content, at the formatter's position.
    virtual TRef<IResultat> LireParametres(IFormatter& AFormateur) = 0;
    virtual TRef<IResultat> EcrireParametres(IFormatter& AFormateur) = 0;

protected:
    ~IAccesBaseFluxZez() = default;
};

// Receives, in file order, the blocks that a reading meets instead of the base: the skeleton
// builder. Each Gerer* of a block skips the block's content (ATaille bytes) itself.
class IConstructeurBlocsZez {
public:
    int64_t PositionSignature = 0; // where the next block begins, set by the reader before each

    virtual void GererEnteteFichier(const TypeEnteteZezFichier& AEnteteFichier, bool AGestionEnteteZezBase,
                                    const TypeEnteteZezBase& AEnteteZezBase,
                                    TRef<IGestionSecretChiffrementSymetrique> AGestionSecretChiffrement,
                                    TypeProduitVantrel AProduitEcrivain,
                                    TypeGenreApplicationVantrel ATypeLogicielEcrivain,
                                    TypePaysDistribution APaysDistribution,
                                    const TypeVersion& AVersionBase) = 0;
    virtual void GererParametresBase(IFormatter& AFormateur, int64_t ADebut, int64_t ATailleEntete,
                                     int32_t ATaille) = 0;
    virtual void GererZezDonnee(IFormatter& AFormateur, const std::string& ANomDonnee,
                                int64_t APositionEntete, int64_t ATailleEntete, int32_t ATailleZezDonnee) = 0;
    virtual void GererCommande(IFormatter& AFormateur, int64_t APositionEntete, int64_t ATailleEntete,
                               int32_t ATailleCommande) = 0;

protected:
    ~IConstructeurBlocsZez() = default;
};

class TSqueletteZezFichier;
struct IDecoupeurDonneesBrutes;

// The parts of a base stream as a skeleton lists them.
enum TypeGenreElementSquelette : uint8_t {
    GES_EnteteZezFichier = 0,
    GES_EnteteZezBase = 1,
    GES_ParametresBase = 2,
    GES_ZezDonnee = 3,
    GES_Commandes = 4,
};
using TypeGenresElementSquelette = TEnsemble<TypeGenreElementSquelette, GES_EnteteZezFichier, GES_Commandes>;

// Copies ACompte bytes of ASource from its position into ACible, 1 MiB at a time; false when the
// source ended first or the target took fewer bytes.
bool CopierFlux(TFlux& ASource, TFlux& ACible, int64_t ACompte);

// The reading operations with a block receiver (null: into the base).
struct IZezFormatterMonoFichier : virtual IInterface {
    QV_INTERFACE("{D8AE344D-0C41-4DD1-A594-E9D5D837969B}");
    // AEnteteSeul: stops after the key manager and the version check.
    virtual TRef<IResultat> LireEntete(uint8_t AModeRenouvellement, IConstructeurBlocsZez* AConstructeur,
                                       bool AEnteteSeul) = 0;
    virtual TRef<IResultat> LireZezDonnee(TCustomZezDonnee*& AZezDonnee,
                                          IConstructeurBlocsZez* AConstructeur) = 0;
    // The command object read (null with a receiver).
    virtual TRef<IInterface> LireObjetCommande(IConstructeurBlocsZez* AConstructeur) = 0;
    // The skeleton of the whole stream (blocks cut by ADecoupeur, which may be null); the stream's
    // position is kept.
    virtual std::unique_ptr<TSqueletteZezFichier> CreerSquelette(IDecoupeurDonneesBrutes* ADecoupeur) = 0;
    // Copies this stream, as ASquelette describes it, into ACible: the elements of the kinds in
    // AGenres (all for an empty set) except the tables named in ANomsExclus. The header is written
    // again with a new key block; this stream's position is kept.
    virtual void EcrireDepuisSquelette(const TSqueletteZezFichier& ASquelette, IFormatter& ACible,
                                       const std::vector<std::string>& ANomsExclus,
                                       TypeGenresElementSquelette AGenres) = 0;

protected:
    ~IZezFormatterMonoFichier() override = default;
};

// ---- Command format ----

// Implemented by the objects that a command stream holds.
struct IFSFichierCommandes : virtual IInterface {
    QV_INTERFACE("{E6ADD6D5-013E-48E1-A802-9EACCB18B426}");
    virtual void Serialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
    virtual void Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
};

// Alias links of the command classes (registered with the command classes): the entry of a command
// class answers IAvecAliasCommande with the entry of its two-letter alias, and the alias entry
// answers IAliasCommande with the class entry.
struct IAvecAliasCommande : virtual IInterface {
    QV_INTERFACE("{F820CAB7-61CB-4359-88EE-9530DA93E395}");
    virtual TRef<IMetaInfo> GetMetaInfoAlias() = 0;
};
struct IAliasCommande : virtual IInterface {
    QV_INTERFACE("{DD33E7A4-1156-4ADD-8829-CD02BA0ED3C7}");
    // Empty when the class entry is no longer known.
    virtual TRef<IMetaInfo> GetMetaInfoCommande() = 0;
};

// Through IFSFichierCommandes when the object offers it, else as TFSTout.
class TFSFichierCommandes
    : public TFormatParInterface<TFSTout, IFSFichierCommandes, &IFSFichierCommandes::Serialiser,
                                 &IFSFichierCommandes::Deserialiser> {
public:
    static TypeClasseFormatSerialisation Classe() noexcept;
    std::string_view Nom() const noexcept override { return "TFSFichierCommandes"; }
    // The two most frequent command classes ("MA", "SB") are read without an interface query
    // (CommandesModification.cpp).
    void Lire(IInterface* AInstance, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) const override;

protected:
    TFSFichierCommandes() = default;
};

// ---- The format ----

// Declares a class derived from TZezDatabaseFormatter: C (or an ancestor) gives the static
// Signature, GestionEnteteZezBase, ClasseFormatCommandes, Encodage and ProduitFormat; the class
// accepts a file whose first word is its Signature.
#define QV_CLASSE_ZEZ_DATABASE_FORMATTER(C, PARENT)                                                          \
    QV_CLASSE_ZEZ_FORMATTER(C, PARENT)                                                                       \
public:                                                                                                      \
    static bool AccepteFichier(uint16_t AMot, const std::string&, ::qv::IFormatter&) {                       \
        return AMot == C::Signature();                                                                       \
    }                                                                                                        \
    uint16_t SignatureFormat() const noexcept override {                                                     \
        return C::Signature();                                                                               \
    }                                                                                                        \
    bool AvecEnteteZezBase() const noexcept override {                                                       \
        return C::GestionEnteteZezBase();                                                                    \
    }                                                                                                        \
    ::qv::TypeClasseFormatSerialisation FormatCommandes() const noexcept override {                          \
        return C::ClasseFormatCommandes();                                                                   \
    }

class TZezDatabaseFormatter : public TZezFormatter, public IZezFormatterMonoFichier {
    QV_CLASSE_ZEZ_FORMATTER(TZezDatabaseFormatter, TZezFormatter)

public:
    static bool AccepteFichier(uint16_t AMot, const std::string&, IFormatter&) { return AMot == Signature(); }
    static uint16_t Signature() noexcept { return 0; }
    static bool GestionEnteteZezBase() noexcept { return true; }
    static TypeClasseFormatSerialisation ClasseFormatCommandes() noexcept {
        return TFSFichierCommandes::Classe();
    }
    static TypeProduitVantrel ProduitFormat() noexcept { return pvAucun; }

    TZezDatabaseFormatter(const TEncodage& AEncodage, IFichierZezBase& AFichier, TSourceClesZez ASource)
        : TZezFormatter(AEncodage, AFichier, std::move(ASource)) {}
    TZezDatabaseFormatter(IFormatter& AAutre, TSourceClesZez ASource)
        : TZezFormatter(AAutre, std::move(ASource)) {}

    // The class values, for the operations of this class.
    virtual uint16_t SignatureFormat() const noexcept { return Signature(); }
    virtual bool AvecEnteteZezBase() const noexcept { return GestionEnteteZezBase(); }
    virtual TypeClasseFormatSerialisation FormatCommandes() const noexcept { return ClasseFormatCommandes(); }

    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;

    // Reading, into the base (no receiver).
    TRef<IResultat> LireEntete(uint8_t AModeRenouvellement) override;
    bool EstDebutZezDonnee() override;
    TRef<IResultat> LireZezDonnee(TCustomZezDonnee*& AZezDonnee) override;
    bool EstDebutCommande() override;
    // Reading with a receiver.
    TRef<IResultat> LireEntete(uint8_t AModeRenouvellement, IConstructeurBlocsZez* AConstructeur,
                               bool AEnteteSeul) override;
    TRef<IResultat> LireZezDonnee(TCustomZezDonnee*& AZezDonnee,
                                  IConstructeurBlocsZez* AConstructeur) override;
    TRef<IInterface> LireObjetCommande(IConstructeurBlocsZez* AConstructeur) override;
    std::unique_ptr<TSqueletteZezFichier> CreerSquelette(IDecoupeurDonneesBrutes* ADecoupeur) override;
    void EcrireDepuisSquelette(const TSqueletteZezFichier& ASquelette, IFormatter& ACible,
                               const std::vector<std::string>& ANomsExclus,
                               TypeGenresElementSquelette AGenres) override;

    TRef<IResultat> EcrireEntete(uint8_t AModeCle, double ADate) override;
    TRef<IResultat> EcrireZezDonnee(TCustomZezDonnee* AZezDonnee) override;
    // Appends one CMD block at the end of the stream; any failure is EExceptionEcritureCommande.
    void EcrireObjetCommande(IInterface* ACommande);
    // The typed forms (CommandesModification.cpp). LireCommande hands over one reference of the
    // command read (the caller releases it with _Release); an object that is not a command is
    // EExceptionLectureStream. EcrireCommande appends one CMD block.
    TRef<IResultat> LireCommande(TCommandeModification*& ACommande) override;
    TRef<IResultat> EcrireCommande(TCommandeModification* ACommande) override;
    // The two most frequent command classes ("MA", "SB") are the ones kept (CommandesModification.cpp).
    void ReutiliserCommandes(bool AActif) override;

    // The alias rule: a class entry that has an alias is written as its alias; an alias read back
    // is replaced by its class entry.
    void EcrireMetaInfo(IMetaInfo* AEntree) override;
    TRef<IMetaInfo> LireMetaInfo() override;

    // The header only, from the current position: CVersionFichierIdentifie with the base version
    // and the key manager; CVersionFormatInconnu for a stream this format rejects.
    int32_t LireVersionFichier(uint8_t AMode, TypeVersion& AVersion, int32_t AOption,
                               TGestionSecretLue& AGestionSecret) override;

    // What the last header read gave.
    const TypeEnteteZezFichier& GetEnteteFichier() const noexcept { return FEnteteFichier; }
    const TypeEnteteZezBase& GetEnteteZezBase() const noexcept { return FEnteteZezBase; }
    const TypeVersion& GetVersionBase() const noexcept { return FVersionBase; }
    TypeProduitVantrel GetProduitEcrivain() const noexcept { return FProduitEcrivain; }
    TypeGenreApplicationVantrel GetGenreEcrivain() const noexcept { return FGenreEcrivain; }
    TypePaysDistribution GetPaysEcrivain() const noexcept { return FPaysEcrivain; }
    const TRef<IGestionSecretChiffrementSymetrique>& GetGestionSecret() const noexcept {
        return FGestionSecret;
    }
    int32_t GetNombreZezDonneesLues() const noexcept { return FNombreZezDonneesLues; }

    // Writes a length field of 0 and gives its position.
    int64_t ReserverLongueur();
    // Writes, at the reserved position, the count of bytes from after the field to the current
    // position, and puts the position back. EExceptionEcritureFichier STailleEcriteNonValide when
    // the stream cannot go back there.
    void CorrigerLongueur(int64_t APositionLongueur);

protected:
    // The base behind the base file; null without one.
    virtual IAccesBaseFluxZez* AccesBase();
    // Called once the header is read and checked, before anything reaches the base.
    virtual void ControlerEntete() {}
    // A kept command of the entry's class that only this formatter holds, while reuse is on.
    TRef<IInterface> ObjetALire(const TEntreeLue& AEntree) override;

    // A block length read from the stream: EExceptionLectureStream AMessage when it is negative or
    // runs past the end of the stream.
    int32_t LireLongueurBloc(const std::string& AMessage);
    [[noreturn]] static void LeverLecture(const std::string& AMessage);

private:
    void LireIdentiteVersionAncienne();
    void LireIdentiteVersion(uint8_t ASousVersion);
    TypeVersion LireVersionBase();
    void ControlerVersionRaisonnable() const;

    TypeEnteteZezFichier FEnteteFichier;
    TypeVersion FVersionBase;
    TypeProduitVantrel FProduitEcrivain = pvAucun;
    TypeGenreApplicationVantrel FGenreEcrivain = GAI_Indefini;
    TypePaysDistribution FPaysEcrivain = FRANCE;
    TRef<IGestionSecretChiffrementSymetrique> FGestionSecret;
    TypeEnteteZezBase FEnteteZezBase;
    int32_t FNombreZezDonneesLues = 0;
    // The class entries of the aliases read so far (a command stream names a handful of classes,
    // thousands of times).
    std::vector<std::pair<TRef<IMetaInfo>, TRef<IMetaInfo>>> FClassesDesAlias;
    // ReutiliserCommandes: one kept object per reused class.
    bool FReutiliserCommandes = false;
    struct TCommandeGardee {
        TRef<IInterface> Reference;
        TCommandeModification* Commande = nullptr;
    };
    std::array<TCommandeGardee, 2> FCommandesGardees;
};

// The product code that header versions 0 to 2 give for a writer's product name (case ignored).
TypeProduitVantrel ProduitDeNomEnteteZez(std::string_view ANom);
// The key manager of a header version without key material: the built-in default key.
TRef<IGestionSecretChiffrementSymetrique> GestionSecretParDefautZez(const TSourceClesZez& ASource);

// ---- The product's formats ----

// The product's base as this version writes it.
class TSupFormatterQxvMonoFichier : public TZezDatabaseFormatter {
    QV_CLASSE_ZEZ_DATABASE_FORMATTER(TSupFormatterQxvMonoFichier, TZezDatabaseFormatter)

public:
    // Bases older than this one named the OAuth2 client table "CLIENTSRESTOAUTH2".
    static const TypeVersion& VersionRenommageJetons();

    static uint16_t Signature() noexcept { return 2120; }
    static TypeProduitVantrel ProduitFormat() noexcept { return pvKalendra; }
    using TZezDatabaseFormatter::TZezDatabaseFormatter;
    std::string TraduireNomZezDonnee(const std::string& ANom, const TypeVersion& AVersionBase) override;
};

// An earlier layout of the product's base, with ANSI strings.
class TZezDataBaseFormatterZK7 : public TZezDatabaseFormatter {
    QV_CLASSE_ZEZ_DATABASE_FORMATTER(TZezDataBaseFormatterZK7, TZezDatabaseFormatter)

public:
    // Bases older than this one named the sent-letter and SMS tables "COURRIERENVOYE" and "SMS".
    static const TypeVersion& VersionRenommageEnvois();

    static uint16_t Signature() noexcept { return 3342; }
    static TypeProduitVantrel ProduitFormat() noexcept { return pvKalendra; }
    static const TEncodage& Encodage() noexcept { return TEncodage::ANSI(); }
    using TZezDatabaseFormatter::TZezDatabaseFormatter;
    std::string TraduireNomZezDonnee(const std::string& ANom, const TypeVersion& AVersionBase) override;
};

// The older multi-file layout. Its readers belong to the programs that still convert such bases:
// this one recognises no file, so that such a base is reported as of an unknown format.
class TSupFormatterSMPMultiFichier : public TZezFormatter {
    QV_CLASSE_ZEZ_FORMATTER(TSupFormatterSMPMultiFichier, TZezFormatter)

public:
    static constexpr size_t TailleEntete = 24;
    static TypeProduitVantrel ProduitFormat() noexcept { return pvKalendra; }
    static const TEncodage& Encodage() noexcept { return TEncodage::ANSI(); }
    using TZezFormatter::TZezFormatter;
    int32_t LireVersionFichier(uint8_t, TypeVersion& AVersion, int32_t,
                               TGestionSecretLue& AGestionSecret) override {
        AVersion = {};
        AGestionSecret = nullptr;
        return CVersionFormatInconnu;
    }
};

class TListeZezFormatterClassZK : public TListeZezFormatterClass {
public:
    using TListeZezFormatterClass::TListeZezFormatterClass;

protected:
    void DeclarerClasses() override;
};

// ---- The users base ----

class TZezFormatterBaseUtilisateurs : public TZezDatabaseFormatter {
    QV_CLASSE_ZEZ_DATABASE_FORMATTER(TZezFormatterBaseUtilisateurs, TZezDatabaseFormatter)

public:
    static uint16_t Signature() noexcept { return 341; }
    static TypeProduitVantrel ProduitFormat() noexcept { return pvSorelle; }
    using TZezDatabaseFormatter::TZezDatabaseFormatter;

protected:
    // The writer's product must be the running application's: EExceptionLectureStream
    // SProfilsMauvaisProduit otherwise.
    void ControlerEntete() override;
};

class TListeZezFormatterClassBaseUtilisateurs : public TListeZezFormatterClass {
public:
    using TListeZezFormatterClass::TListeZezFormatterClass;

protected:
    void DeclarerClasses() override;
};

// Declares IFSFichierCommandes to the meta-information registry. Safe to call again.
void DeclarerClassesFormatBase_Data();

} // namespace qv
