#pragma once
// X.509 certificates with their RSA keys, PKCS#12 files, chains checked against the system's
// authorities, and the certificate stores: one folder per scope and store, each certificate a DER
// file named by its SHA-1 thumbprint in upper-case hexadecimal ("<thumbprint>.cer"), its private
// key beside it in PKCS#8 DER ("<thumbprint>.key", mode 0600, written through a temporary file).
#include "platform/crypto/Crypto.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct x509_st;
struct evp_pkey_st;

namespace qv::plateforme {

enum class TFormeNom { Simple = 1, Oid = 2, X500 = 3 };
enum class TBourrageRsa { Pkcs1, OaepSha1 };

class TCertificatX509 {
public:
    // Takes both over (the key may be null).
    TCertificatX509(x509_st* ACertificat, evp_pkey_st* ACle) noexcept;
    ~TCertificatX509();
    TCertificatX509(const TCertificatX509&) = delete;
    TCertificatX509& operator=(const TCertificatX509&) = delete;

    // DER or PEM bytes of one certificate; null on failure (AResultat says why).
    static std::unique_ptr<TCertificatX509> Charger(std::span<const uint8_t> AOctets, TResultatCrypto& AResultat);
    std::unique_ptr<TCertificatX509> Dupliquer() const;

    x509_st* Natif() const noexcept { return FCertificat; }
    evp_pkey_st* ClePrivee() const noexcept { return FCle; }
    // Takes the key over, replacing any other.
    void DefinirClePrivee(evp_pkey_st* ACle) noexcept;
    bool ACleCorrespondante() const noexcept;
    // The file of the private key in a store folder; empty for a key held in memory only.
    const std::string& FichierCle() const noexcept { return FFichierCle; }
    void DefinirFichierCle(std::string AFichier) { FFichierCle = std::move(AFichier); }

    std::vector<uint8_t> Der() const;
    // The private key in DER (the caller wipes it); empty without key.
    std::vector<uint8_t> ClePriveeDer() const;
    // The alias a PKCS#12 file gave the certificate; empty when none.
    std::string NomConvivial() const;
    // The digest of the DER bytes ("MD5", "SHA1", "SHA256"...).
    std::vector<uint8_t> Empreinte(const char* AAlgorithme) const;
    // Simple: the values of the name's parts, most significant last ("serveur, Vantrel, FR" is
    // written "FR, Vantrel, serveur" when so encoded: the encoded order is kept in every form);
    // Oid: "2.5.4.3=serveur, ..."; X500: "CN=serveur, ...".
    std::string NomSujet(TFormeNom AForme) const;
    std::string NomEmetteur(TFormeNom AForme) const;
    // Milliseconds since 1 January 1601 UTC.
    int64_t DebutValidite() const;
    int64_t FinValidite() const;
    // The first byte of the key-usage extension (bit 0x80 digital signature ... 0x01 encipher
    // only); false when the extension is absent.
    bool UsagesCle(uint8_t& AOctet) const;
    std::vector<std::string> UsagesEtendus() const; // object identifiers, dotted
    std::vector<std::string> NomsDns() const;
    std::vector<uint8_t> IdentifiantCleSujet() const;
    std::vector<uint8_t> IdentifiantCleAutorite() const;
    std::string UrlCertificatEmetteur() const;
    // The serial number's bytes, least significant first.
    std::vector<uint8_t> NumeroSerieLittleEndian() const;
    // The issuer equals the name of the text ("CN=x, O=y" in the order written; with AInverse the
    // parts are taken in reverse order).
    bool EmetteurEgal(std::string_view ANom, bool AInverse) const;

    // RSA PKCS#1 v1.5 signature of the digest of the data (big-endian).
    TResultatCrypto Signer(std::span<const uint8_t> ADonnees, const char* AAlgorithme,
                           std::vector<uint8_t>& ASignature) const;
    // False for a bad signature or a key that cannot verify.
    bool VerifierSignature(std::span<const uint8_t> ADonnees, std::span<const uint8_t> ASignature,
                           const char* AAlgorithme) const;
    TResultatCrypto Chiffrer(std::span<const uint8_t> ADonnees, TBourrageRsa ABourrage,
                             std::vector<uint8_t>& AResultat) const;
    // OAEP: false for anything that is not a well-formed block. PKCS#1 v1.5 answers without
    // telling whether the padding was right: a block whose padding is wrong gives a substitute
    // message drawn from the key and the block (the same every time), along the same path, so that
    // the answer and its timing reveal nothing about the padding; the caller's integrity check on
    // what the message protects does the refusing. False only for a block of the wrong length, a
    // block not below the modulus (public facts) or without a private key.
    bool Dechiffrer(std::span<const uint8_t> ADonnees, TBourrageRsa ABourrage, std::vector<uint8_t>& AResultat) const;

private:
    x509_st* FCertificat;
    evp_pkey_st* FCle;
    std::string FFichierCle;
};

// Gives the file the permission bits (never more than read and write).
TResultatCrypto ChangerModeFichier(const std::string& AFichier, uint32_t AMode);

using TCertificatsX509 = std::vector<std::shared_ptr<TCertificatX509>>;

// The certificates of a PKCS#12 file, the one with the key first; false for a wrong password or
// damaged bytes. The password is only read.
TResultatCrypto LirePkcs12(std::span<const uint8_t> AOctets, std::string_view AMotDePasse,
                           TCertificatsX509& ACertificats);
// A PKCS#12 file of the certificate, its key and the others (tests, exports).
TResultatCrypto EcrirePkcs12(const TCertificatX509& ACertificat, const TCertificatsX509& AAutres,
                             std::string_view AMotDePasse, std::vector<uint8_t>& AOctets);

// A self-signed RSA 2048 certificate with its key, for key encipherment and data encipherment,
// valid from now for ADuree seconds (a key of the installation, never a server's TLS identity).
std::unique_ptr<TCertificatX509> GenererCertificatChiffrement(std::string_view ANomCommun, int64_t ADuree,
                                                              TResultatCrypto& AResultat);

// A store folder: certificates read at opening; additions and removals go to the folder.
class TMagasinDossier {
public:
    // AOuvrirExistant: a missing folder fails with ENOENT instead of being created (mode 0700).
    TResultatCrypto Ouvrir(const std::string& ADossier, bool AOuvrirExistant);
    const std::string& Dossier() const noexcept { return FDossier; }
    const TCertificatsX509& Certificats() const noexcept { return FCertificats; }
    // Replaces a certificate of the same thumbprint; writes the key when the certificate has one.
    TResultatCrypto Ajouter(const TCertificatX509& ACertificat, std::shared_ptr<TCertificatX509>& AAjoute);
    TResultatCrypto Supprimer(const TCertificatX509& ACertificat);

private:
    std::string FDossier;
    TCertificatsX509 FCertificats;
};

// The secret kept in the file (mode 0600 in a folder made 0700): read when the file holds ATaille
// bytes, else drawn from the secure random source and written (through a temporary file, the
// first writer winning when two processes race).
TResultatCrypto LireOuCreerSecret(const std::string& AFichier, size_t ATaille, std::vector<uint8_t>& ASecret);

// Checks the chain of the certificate for TLS server use at AInstant (seconds since 1970): the
// system's authorities plus AAutorites as trust anchors, AIntermediaires as untrusted helpers.
// AChaine receives the chain from the certificate to its anchor when it is trusted; AErreur the
// library's text of the first fault otherwise.
bool VerifierChaine(const TCertificatX509& ACertificat, const TCertificatsX509& AIntermediaires,
                    const TCertificatsX509& AAutorites, int64_t AInstant, TCertificatsX509& AChaine,
                    std::string& AErreur);
// Overrides the system's bundle of authorities (tests); empty goes back to the default.
void DefinirFichierAutorites(const std::string& AFichier);

} // namespace qv::plateforme
