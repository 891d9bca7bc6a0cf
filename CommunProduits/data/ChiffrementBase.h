#pragma once
// Encryption of the stored bases: the key manager of a base, the 1024-byte key block that every
// new base stream carries after the canary, the ciphers of a base as the rest of the program sees
// them, and the stored forms of encrypted strings.
//
// A key manager holds two pairs of AES ciphers (cipher 0 for ordinary encrypted strings, cipher 1
// for sensitive ones): the reading pair decrypts what the stream being read holds, the writing
// pair serves the next write. The symmetric key material travels only encrypted by the asymmetric
// key source, which this unit only calls.
//
// Key block (encodings of the binary formatter):
//   Int32 format (1) | Byte support flag | bytes key material | bytes support copy
//   | 32 raw bytes SHA-256 of everything before | random padding up to 1024 bytes
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/TableauPartage.h"
#include "CommunProduits/data/SourceClesAsymetrique.h"
#include "CommunProduits/security/ChaineChiffree.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* SVersionSecretChiffrementInconnue =
    "La version du secret de chiffrement (%d) est inconnue";
inline constexpr const char* SCanaryChiffrementIntrouvable = "Canary chiffrement introuvable";
inline constexpr const char* SIncoherenceTaillesBlocChiffrement =
    "Incohérence entre les tailles de bloc de chiffrement";
inline constexpr const char* SBlocClesChiffrementTropGrand =
    "Le secret de chiffrement ne tient pas dans un bloc de %d octets";
inline constexpr const char* SReglageChiffrementBaseInvalide =
    "Le réglage \"%s\" du chiffrement des bases est invalide";

// The 16 bytes written just before the key block in a base stream: a mark of the format, the same
// for every writer and reader, not a secret.
inline constexpr std::array<uint8_t, 16> CCanaryChiffrement = {
    0x61, 0xDB, 0xF1, 0x3B, 0xDD, 0x7D, 0x3B, 0xC3, 0x10, 0x59, 0x26, 0xA8, 0x19, 0xEF, 0x57, 0x51};

inline constexpr int32_t CTailleBlocClesChiffrement = 1024;
inline constexpr int32_t CFormatBlocClesChiffrement = 1;
// Options of GenererBlocCles, as bits.
inline constexpr uint8_t COptionBlocConserverRemplissage = 1; // keep the padding's bytes
inline constexpr uint8_t COptionBlocAvecCopieSupport = 2;     // re-encrypt with the support copy
// Key lengths that the key source is told when it decrypts a block, and the IV length.
inline constexpr TypeTableauTailleCles CTailleClesChiffrementBase = {16, 32};
inline constexpr int32_t CTailleVecteurChiffrementBase = 16;

// ---- Built-in key material ----
//
// The default key and IV of the streams older than the key block, and the 16-byte value given to
// the key source, are held scrambled (OffusquerOctets). Each is a setting: the machine's registry
// may replace it under the key below by a string value holding the hexadecimal of the scrambled
// bytes; the built-in value is the default. Every writer and reader of a base must agree on them.
inline constexpr const char* CCleRegistreChiffrementBases = "SOFTWARE\\Vantrel\\ChiffrementBases";
inline constexpr const char* CReglageCleParDefaut = "CleParDefaut";
inline constexpr const char* CReglageVecteurParDefaut = "VecteurParDefaut";
inline constexpr const char* CReglageValeurSecret = "ValeurSecret";

// The scrambled values; an override that is not hexadecimal, does not unscramble or has the wrong
// length raises SReglageChiffrementBaseInvalide with the setting's name. Key: 16, 24 or 32 bytes;
// IV and value: 16 bytes.
std::vector<uint8_t> CleParDefautChiffrementBase();
std::vector<uint8_t> VecteurParDefautChiffrementBase();
std::vector<uint8_t> ValeurSecretChiffrementBase();

// ---- Key manager ----

struct IGestionSecretChiffrementSymetrique : virtual IInterface {
    QV_INTERFACE("{6E3761ED-F75D-447E-80AA-0B34C8B151A7}");
    // The 1024-byte key block. ADate: 0 keeps the current support copy, 1.0 writes the support flag
    // False, any other date has the key source make a support copy valid until it. AModeCle 0 or 1
    // has the material encrypted again for that mode, 2 keeps it. AOptions: COptionBloc* bits.
    virtual std::vector<uint8_t> GenererBlocCles(TDateTime ADate, uint8_t AModeCle, uint8_t AOptions) = 0;
    // The 32-byte digest of the last block read or written (empty before any).
    virtual std::vector<uint8_t> GetEmpreinte() = 0;
    // Cipher 0 or 1; null when there is none (or for another number).
    virtual TRef<IChiffreur> GetChiffreurLecture(int32_t ANumero) = 0;
    virtual TRef<IChiffreur> GetChiffreurEcriture(int32_t ANumero) = 0;
    // Reading cipher 0 exists and is not writing cipher 0.
    virtual bool CleChangee() = 0;
    virtual void OublierChiffreursLecture() = 0;
    virtual void GetElementsBloc(std::vector<uint8_t>& AMateriel, std::vector<uint8_t>& ACopieSupport,
                                 std::vector<uint8_t>& ARemplissage,
                                 std::vector<uint8_t>& ADonneesRechiffrement) = 0;
    // Asks the key source; False without one.
    virtual bool DoitRechiffrer(uint8_t AGenreSupport) = 0;
    // ACible receives ASource with a new key block (options 0) in place of the one after the
    // canary. Exception SCanaryChiffrementIntrouvable without canary. ASource's position is kept.
    virtual void RecrireAvecNouveauBloc(TFlux& ASource, TFlux& ACible, uint8_t AModeCle, TDateTime ADate) = 0;
    // Reads the stream's key block into this manager and, unless no re-encryption is needed for
    // the mode and ADate is 0, writes a new block of the same size over it: True when it did. No
    // canary: False when tolerated, else exception. The stream's position is kept.
    virtual bool MettreAJourBloc(TFlux& AFlux, uint8_t AModeCle, TDateTime ADate, bool ATolererSansCanary,
                                 bool AConserverCopieSupport) = 0;
};

class TGestionSecretChiffrementSymetrique
    : public TImplemente<TObjetInterfacable, IGestionSecretChiffrementSymetrique> {
public:
    using TSource = TRef<IGestionChiffrementAsymSecretChiffrementSymetrique>;

    // Streams without key block: the scrambled key (replaced by its MD5 digest when AHacherCle)
    // and IV give reading cipher 0; new key material (mode 0) is generated for writing.
    static TRef<TGestionSecretChiffrementSymetrique> Creer(TSource ASource,
                                                           std::span<const uint8_t> ACleOffusquee,
                                                           std::span<const uint8_t> AVecteurOffusque,
                                                           bool AHacherCle);
    // Streams older than the ones with a key array: the built-in default key and IV.
    static TRef<TGestionSecretChiffrementSymetrique> CreerParDefaut(TSource ASource);
    // Streams with a key block (null: none). The key is renewed when the source allows it and the
    // mode is 2, or 1 with a key older than the source's maximum age; otherwise each missing
    // writing cipher is the reading one. AGestionCourante: the base's current manager, whose
    // ciphers are taken as they are when its digest is the block's.
    static TRef<TGestionSecretChiffrementSymetrique>
    Creer(TSource ASource, const std::vector<uint8_t>* ABloc, uint8_t AModeRenouvellement,
          IGestionSecretChiffrementSymetrique* AGestionCourante);
    // New key material for the mode.
    static TRef<TGestionSecretChiffrementSymetrique> Creer(TSource ASource, uint8_t AModeCle);

    std::vector<uint8_t> GenererBlocCles(TDateTime ADate, uint8_t AModeCle, uint8_t AOptions) override;
    std::vector<uint8_t> GetEmpreinte() override { return FEmpreinte; }
    TRef<IChiffreur> GetChiffreurLecture(int32_t ANumero) override;
    TRef<IChiffreur> GetChiffreurEcriture(int32_t ANumero) override;
    bool CleChangee() override;
    void OublierChiffreursLecture() override;
    void GetElementsBloc(std::vector<uint8_t>& AMateriel, std::vector<uint8_t>& ACopieSupport,
                         std::vector<uint8_t>& ARemplissage,
                         std::vector<uint8_t>& ADonneesRechiffrement) override;
    bool DoitRechiffrer(uint8_t AGenreSupport) override;
    void RecrireAvecNouveauBloc(TFlux& ASource, TFlux& ACible, uint8_t AModeCle, TDateTime ADate) override;
    bool MettreAJourBloc(TFlux& AFlux, uint8_t AModeCle, TDateTime ADate, bool ATolererSansCanary,
                         bool AConserverCopieSupport) override;

    bool RenouvellementAutorise() const noexcept { return FRenouvellementAutorise; }
    int32_t AgeMaximal() const noexcept { return FAgeMaximal; }
    // Set by the last block read: the source gave a key older than the maximum age.
    bool CleTropAncienne() const noexcept { return FCleTropAncienne; }

protected:
    explicit TGestionSecretChiffrementSymetrique(TSource ASource);
    ~TGestionSecretChiffrementSymetrique() override = default;

private:
    void GenererNouveauSecret(uint8_t AModeCle);
    // Exception for a format other than 1; see the header of this unit for the layout.
    void LireBloc(std::span<const uint8_t> ABloc, IGestionSecretChiffrementSymetrique* AGestionCourante);
    void CompleterChiffreursEcriture();

    TSource FSource;
    bool FRenouvellementAutorise = false;
    int32_t FAgeMaximal = 0;
    TypeTableauChiffreurs FChiffreursLecture;
    TypeTableauChiffreurs FChiffreursEcriture;
    bool FSupport = false;
    bool FCleTropAncienne = false;
    std::vector<uint8_t> FMateriel;
    std::vector<uint8_t> FCopieSupport;
    std::vector<uint8_t> FEmpreinte;
    std::vector<uint8_t> FRemplissage;
    std::vector<uint8_t> FDonneesRechiffrement;
};

// The position just after the canary (searched from the start, one byte at a time, at every
// position below size - 16), or -1. The stream's position is kept.
int64_t ChercherCanaryChiffrement(TFlux& AFlux);

// ---- Ciphers of a base ----

struct IChiffreurBase : virtual IInterface {
    QV_INTERFACE("{7A03F32B-2A39-4D84-8131-69D7181C6A79}");
    virtual void SetGestionSecret(IGestionSecretChiffrementSymetrique* AGestion) = 0;
    virtual TRef<IGestionSecretChiffrementSymetrique> GetGestionSecret() = 0;
    // The key manager's; False without one.
    virtual bool CleChangee() = 0;
    // ADirection 0: the reading cipher, 1: the writing cipher; null when there is none.
    virtual TRef<IChiffreur> GetChiffreur(uint8_t ADirection, int32_t ANumero) = 0;
    virtual void OublierChiffreursLecture() = 0;
    // Direction 0 decrypts with the reading cipher when there is one, else the writing cipher;
    // direction 1 with the writing cipher. Exception "Chiffreur non assigné" without cipher.
    virtual std::vector<uint8_t> Dechiffrer(std::span<const uint8_t> ADonnees, uint8_t ADirection,
                                            int32_t ANumero) = 0;
    // Always the writing cipher; exception "Chiffreur non assigné" without one.
    virtual std::vector<uint8_t> Chiffrer(std::span<const uint8_t> ADonnees, int32_t ANumero) = 0;
};

// The provider's reading ciphers follow Dechiffrer's direction 0 (the writing one once the
// reading ones are forgotten); its writing ciphers are the key manager's.
class TChiffreurBase : public TImplemente<TObjetInterfacable, IFournisseurChiffreurs, IChiffreurBase> {
public:
    explicit TChiffreurBase(IGestionSecretChiffrementSymetrique* AGestion = nullptr) : FGestion(AGestion) {}

    TRef<IChiffreur> GetChiffreurNormal(bool ALecture) override {
        return ChiffreurPourFournisseur(ALecture, 0);
    }
    TRef<IChiffreur> GetChiffreurSensible(bool ALecture) override {
        return ChiffreurPourFournisseur(ALecture, 1);
    }

    void SetGestionSecret(IGestionSecretChiffrementSymetrique* AGestion) override { FGestion = AGestion; }
    TRef<IGestionSecretChiffrementSymetrique> GetGestionSecret() override { return FGestion; }
    bool CleChangee() override { return FGestion && FGestion->CleChangee(); }
    TRef<IChiffreur> GetChiffreur(uint8_t ADirection, int32_t ANumero) override;
    void OublierChiffreursLecture() override;
    std::vector<uint8_t> Dechiffrer(std::span<const uint8_t> ADonnees, uint8_t ADirection,
                                    int32_t ANumero) override;
    std::vector<uint8_t> Chiffrer(std::span<const uint8_t> ADonnees, int32_t ANumero) override;

protected:
    ~TChiffreurBase() override = default;

private:
    TRef<IChiffreur> ChiffreurPourFournisseur(bool ALecture, int32_t ANumero);
    // The reading cipher, else the writing one.
    TRef<IChiffreur> ChiffreurDechiffrement(int32_t ANumero);

    TRef<IGestionSecretChiffrementSymetrique> FGestion;
};

// ---- Stored forms of encrypted strings ----
//
// The bytes exactly as the in-memory value holds them, encrypted with the writing cipher of the
// base that wrote them. Converting to the in-memory form re-encrypts them when the base's key
// changed. With the option netbase.VerifierDechiffrementALaLecture every value produced is
// decrypted once more with the writing cipher as a test.

struct TypeZezChaineChiffree {
    TTableauPartage<uint8_t> FValeurChiffree;

    // Shares the bytes.
    static TypeZezChaineChiffree DepuisChaineChiffree(const TypeChaineChiffree& AValeur);
    TypeChaineChiffree EnChaineChiffree(IChiffreurBase& AFournisseur) const;
    std::string EnChaineEnClair(IChiffreurBase& AFournisseur) const;
};

struct TypeZezChaineChiffreeSensible {
    TTableauPartage<uint8_t> FValeurChiffree;

    static TypeZezChaineChiffreeSensible DepuisChaineChiffree(const TypeChaineChiffreeSensible& AValeur);
    // AEcritSensible False: a value of an older layout, encrypted as an ordinary string.
    TypeChaineChiffreeSensible EnChaineChiffreeSensible(IChiffreurBase& AFournisseur,
                                                        bool AEcritSensible) const;
};

struct TypeZezTelephoneChiffreSensible {
    TypeZezChaineChiffreeSensible Indicatif;
    TypeZezChaineChiffreeSensible Numero;
};

static_assert(sizeof(TypeZezChaineChiffree) == 8 && sizeof(TypeZezChaineChiffreeSensible) == 8 &&
              sizeof(TypeZezTelephoneChiffreSensible) == 16);

} // namespace qv
