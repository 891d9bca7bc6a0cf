#pragma once
// Certificates and certificate stores.
//
// A store is a folder per scope and name: the machine's stores under
// "<service state folder>/vantrel/certificats/<name>", the user's under
// "<user data folder>/vantrel/certificats/<name>" (DefinirDossiersMagasinsCertificats moves both).
// Certificates are found there by thumbprint; private keys lie beside them, readable by the owner
// only. Chains are checked against the system's bundle of authorities.
//
// Instants are milliseconds since 1 January 1601 UTC. Hash algorithms are the handles of
// Chiffrement.h.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Offuscation.h"
#include "CommunProduits/security/Chiffrement.h"
#include "platform/xml/Xml.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

namespace plateforme {
class TCertificatX509;
}

QV_DECLARER_EXCEPTION(EExceptionCertificatInconnu, Exception);

inline constexpr const char* SClePubliqueInaccessible = "Impossible d'accéder à la clé publique du certificat.";
inline constexpr const char* SClePriveeInaccessible = "Impossible d'accéder à la clé privée du certificat.";
inline constexpr const char* SCertificatHorsValidite =
    "Le certificat ne peut pas être utilisé hors de sa période de validité.";
inline constexpr const char* SOuvertureMagasinImpossible =
    "Impossible d'ouvrir le magasin de certificats \"%0:s\" [0x%1:.8x] : %2:s";
inline constexpr const char* SOuverturePfxImpossible = "Impossible d'ouvrir le magasin de certificats [0x%0:.8x] : %1:s";
inline constexpr const char* SChargementCertificatImpossible = "Impossible de charger le certificat [0x%0:.8x] : %1:s";
inline constexpr const char* SAjoutCertificatImpossible =
    "Échec de l'ajout d'un certificat dans un magasin de certificats [0x%0:.8x] : %1:s";
inline constexpr const char* SSuppressionCertificatImpossible =
    "Échec de la suppression d'un certificat d'un magasin de certificats [0x%0:.8x] : %1:s";
inline constexpr const char* SFonctionnaliteNonImplementee = "Fonctionnalité non implémentée";
inline constexpr const char* SDroitsClePriveeImpossible =
    "Impossible de modifier les droits du conteneur de la clé privée du certificat importé [0x%0:.8x] : %1:s";

// Name forms.
inline constexpr int32_t CNomSimple = 1;
inline constexpr int32_t CNomOid = 2;
inline constexpr int32_t CNomX500 = 3;

// Key-usage flags.
inline constexpr uint16_t CUsageChiffrementSeul = 0x001;
inline constexpr uint16_t CUsageSignatureCrl = 0x006;
inline constexpr uint16_t CUsageSignatureCertificat = 0x008;
inline constexpr uint16_t CUsageAccordCle = 0x010;
inline constexpr uint16_t CUsageChiffrementDonnees = 0x020;
inline constexpr uint16_t CUsageChiffrementCle = 0x040;
inline constexpr uint16_t CUsageNonRepudiation = 0x080;
inline constexpr uint16_t CUsageSignatureNumerique = 0x100;
// Extended-usage flags.
inline constexpr uint32_t CUsageEtenduClient = 1;
inline constexpr uint32_t CUsageEtenduServeur = 2;
inline constexpr uint32_t CUsageEtenduCarteAPuce = 4;

enum TypeOptionStockageClesPriveesPfx { oscOrdinateur, oscUtilisateur, oscProcessus };

enum class TBourrageCertificat { Pkcs1, OaepSha1 };

struct ICertificat : virtual IInterface {
    QV_INTERFACE("{4B874E05-3674-4486-A202-ED29CC1A5BA1}");
    virtual std::string GetEmetteur(int32_t AForme) = 0;
    virtual std::string GetObjet(int32_t AForme) = 0;
    virtual uint32_t GetUsagesEtendus() = 0;
    virtual bool AClePrivee() = 0;
    virtual uint16_t GetUsagesCle() = 0;
    virtual int64_t GetDebutValidite() = 0;
    virtual int64_t GetFinValidite() = 0;
    // MD5, SHA-1 or SHA-256; SFonctionnaliteNonImplementee for another handle.
    virtual std::vector<uint8_t> GetEmpreinte(THandleAlgorithme AAlgorithme) = 0;
    virtual std::string GetNomConvivial() = 0;
    virtual std::vector<std::string> GetNomsDNS() = 0;
    virtual std::vector<uint8_t> GetIdentifiantCleSujet() = 0;
    virtual std::vector<uint8_t> GetIdentifiantCleAutorite() = 0;
    virtual std::string GetUrlCertificatEmetteur() = 0;
    // The certificate with its key as the library holds it (shared, never handed over).
    virtual std::shared_ptr<plateforme::TCertificatX509> GetContexteCertificat() = 0;
    // The DER bytes of the certificate.
    virtual std::vector<uint8_t> GetEncode() = 0;
    // RSA PKCS#1 v1.5, big-endian; EExceptionChiffrement SClePriveeInaccessible without key.
    virtual std::vector<uint8_t> Signer(std::span<const uint8_t> ADonnees, THandleAlgorithme AAlgorithme) = 0;
    // Signs the Signature element (a template in its document: SignedInfo with its References and
    // an empty SignatureValue) with the methods' URIs, its KeyInfo holding this certificate alone.
    // EExceptionChiffrement SClePriveeInaccessible without key; SErreurInterneSysteme naming the
    // library's call when the signature cannot be made.
    virtual void SignerXml(plateforme::TNoeudXml ASignature, std::string_view AMethodeSignature,
                           std::string_view AMethodeCanonisation) = 0;
    // EExceptionChiffrement SVerificationSignatureEchouee for a bad signature.
    virtual void VerifierSignature(std::span<const uint8_t> ADonnees, std::span<const uint8_t> ASignature,
                                   THandleAlgorithme AAlgorithme) = 0;
    virtual std::vector<uint8_t> Chiffrer(const void* ADonnees, size_t ATaille, TBourrageCertificat ABourrage) = 0;
    // False and an empty result for a block that does not decipher (see TCertificatX509 for
    // PKCS#1 v1.5, which never tells a bad padding); EExceptionChiffrement SClePriveeInaccessible
    // without key.
    virtual bool Dechiffrer(const void* ADonnees, size_t ATaille, TBourrageCertificat ABourrage,
                            std::vector<uint8_t>& AResultat) = 0;
    // The serial given least significant byte first (missing high bytes are zeros) and the issuer
    // as "CN=..., O=..." in the order of the certificate's name.
    virtual bool EstEmisPar(std::string_view AEmetteur, std::span<const uint8_t> ANumeroSerie) = 0;
    virtual TRef<ICertificat> DupliquerCertificat() = 0;
    // Start <= instant < end.
    virtual bool EstValideA(int64_t AInstant) = 0;
    // Raises SCertificatHorsValidite outside the validity at the certificates' clock.
    virtual bool VerifierValidite() = 0;
    virtual void VerifierClePrivee() = 0;
    // Gives the key's file in its store the rights of the SDDL text (see DroitsWindows.h); a key
    // held in memory only has no file and nothing changes. SClePriveeInaccessible without key.
    virtual void AffecterDroitsClePrivee(std::string_view ASddl) = 0;
};

struct IMagasinCertificats : virtual IInterface {
    QV_INTERFACE("{EFB255D9-8E5D-4655-94E5-687C46936CA1}");
    // The folder behind the store; empty for a store held in memory (imported files).
    virtual std::string GetDossier() = 0;
    virtual std::vector<TRef<ICertificat>> ListerCertificats() = 0;
    // Replaces a certificate of the same thumbprint and keeps the key with it; with an SDDL text and
    // a key, gives the key's file those rights.
    virtual TRef<ICertificat> AjouterCertificat(ICertificat& ACertificat, std::string_view ASddl = {}) = 0;
    virtual void SupprimerCertificat(ICertificat& ACertificat) = 0;
    // 16 (MD5), 20 (SHA-1) or 32 bytes (SHA-256); SValeurHachageTailleInattendue otherwise.
    virtual TRef<ICertificat> ChercherParEmpreinte(std::span<const uint8_t> AEmpreinte) = 0;
    // First certificate whose subject (X.500 form) holds the text, without regard to ASCII case.
    virtual TRef<ICertificat> ChercherParObjet(std::string_view ATexte) = 0;
    // As EstEmisPar, the issuer's parts also taken in reverse order.
    virtual TRef<ICertificat> ChercherParEmetteurEtNumeroSerie(std::string_view AEmetteur,
                                                               std::span<const uint8_t> ANumeroSerie) = 0;
};

// A certificate over the library's object (shared).
TRef<ICertificat> CreerCertificat(std::shared_ptr<plateforme::TCertificatX509> ACertificat);
TRef<ICertificat> CopierCertificat(const TRef<ICertificat>& ACertificat);
// DER or PEM bytes; SChargementCertificatImpossible otherwise.
TRef<ICertificat> ChargerCertificat(std::span<const uint8_t> AOctets);

// The folders of the two scopes; empty texts go back to the defaults.
void DefinirDossiersMagasinsCertificats(const std::string& AMachine, const std::string& AUtilisateur);
std::string DossierMagasinCertificats(std::string_view ANom, bool AMachine);
// An existing store; SOuvertureMagasinImpossible for a missing one. The standard stores "MY",
// "ROOT" and "CA" of each scope are made at their first opening.
TRef<IMagasinCertificats> OuvrirMagasinCertificatsSysteme(std::string_view ANom, bool AMachine);

TRef<ICertificat> ChercherCertificatParEmetteur(std::string_view AMagasin, std::string_view AEmetteur,
                                                std::span<const uint8_t> ANumeroSerie, uint16_t AUsagesRequis,
                                                bool AMachine);
TRef<ICertificat> ChercherCertificatParEmpreinte(std::string_view AMagasin, std::span<const uint8_t> AEmpreinte,
                                                 uint16_t AUsagesRequis, bool AMachine);

struct THlpCertificat {
    // In the machine's "MY" store; nil for an empty thumbprint.
    static TRef<ICertificat> CertificatParEmpreinte(std::span<const uint8_t> AEmpreinte);
    static std::vector<uint8_t> EmpreinteDeCertificat(const TRef<ICertificat>& ACertificat,
                                                      THandleAlgorithme AAlgorithme);
    static std::string ObjetDeCertificat(const TRef<ICertificat>& ACertificat);
};

// The certificates of a PKCS#12 file in a store held in memory. The password is made clear for the
// reading only and wiped after it. A wrong password or damaged bytes raise SOuverturePfxImpossible.
// Keys stay with the certificates in memory whatever the option; they reach a folder only when a
// certificate is added to a store.
TRef<IMagasinCertificats> ImporterPfx(std::span<const uint8_t> AOctets, const TypeMotDePasseOffusque& AMotDePasse,
                                      TypeOptionStockageClesPriveesPfx AOption, bool AExportable);

// The clock of the validity checks (tests); empty goes back to the system's clock.
void DefinirHorlogeCertificats(std::function<int64_t()> AHorloge);
int64_t MaintenantCertificats();
// Seconds since 1970 of an instant, and back.
int64_t InstantVersUnix(int64_t AInstant);
int64_t UnixVersInstant(int64_t ASecondes);

} // namespace qv
