#pragma once
// Certificates carried by the program: public certificates (DER) under names of their own, and
// certificates with their private key (PKCS#12) under "C" and their SHA-1 thumbprint in upper-case
// hexadecimal. Each thread keeps what it loaded.
//
// The PKCS#12 password is a setting of the installation (DefinirMotDePassePfxRessources), not a
// constant of the program; the program's own encryption certificate is not a resource but a key of
// the installation (CertificatChiffrementInstallation).
#include "CommunProduits/base/ModulesRessources.h"
#include "CommunProduits/security/Certificats.h"

namespace qv {

inline constexpr const char* SRessourceIntrouvable = "Ressource %s introuvable";
QV_DECLARER_EXCEPTION(EResNotFound, Exception);

// The block of resources the certificates are read from (the program's own by default).
void DefinirRessourcesCertificats(TRefPaquet ARessources);
void DefinirMotDePassePfxRessources(const TypeMotDePasseOffusque& AMotDePasse);

class TCacheChargementCertificatsEnRessource {
public:
    // Kept (nil included) only for oscProcessus and a key that is not exportable.
    TRef<ICertificat> ChargerCertificatPrive(std::span<const uint8_t> AEmpreinte,
                                             TypeOptionStockageClesPriveesPfx AOptionStockage, bool ACleExportable);
    TRef<ICertificat> ChargerCertificatPublic(const std::string& ANomRessource);
    void Vider();
    // Imports done by this cache (tests).
    int32_t NombreImports() const noexcept { return FNombreImports; }

private:
    std::vector<std::pair<std::vector<uint8_t>, TRef<ICertificat>>> FCertificatsPrives;
    std::vector<std::pair<std::string, TRef<ICertificat>>> FCertificatsPublics;
    int32_t FNombreImports = 0;
};

struct TSingletonCacheChargementCertificatsEnRessource {
    static TRef<ICertificat> ChargerCertificatPrive(std::span<const uint8_t> AEmpreinte,
                                                    TypeOptionStockageClesPriveesPfx AOptionStockage,
                                                    bool ACleExportable);
    static TRef<ICertificat> ChargerCertificatPublic(const std::string& ANomRessource);
    static void ViderCache();
    // The calling thread's cache, null when it loaded nothing yet.
    static TCacheChargementCertificatsEnRessource* CacheThread() noexcept;
};

TRef<ICertificat> ChargerCertificatPriveEnRessource(std::span<const uint8_t> AEmpreinte,
                                                    TypeOptionStockageClesPriveesPfx AOptionStockage,
                                                    bool ACleExportable);
TRef<ICertificat> ChargerCertificatPublicEnRessource(const std::string& ANomRessource);
void ViderCacheCertificatsEnRessource();

// ---- Keys of the installation ----

// The folder of the installation's own keys: "<service state folder>/vantrel/secrets" unless moved.
void DefinirDossierSecretsInstallation(const std::string& ADossier);
std::string DossierSecretsInstallation();
// The installation's encryption certificate with its key, made at its first need (RSA 2048,
// key and data encipherment, 100 years) and kept in the folder of the installation's keys.
TRef<ICertificat> CertificatChiffrementInstallation();
// ATaille bytes kept in "<folder>/<name>", made at their first need.
std::vector<uint8_t> SecretInstallation(const std::string& ANom, size_t ATaille);

} // namespace qv
