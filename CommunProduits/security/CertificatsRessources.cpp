#include "CommunProduits/security/CertificatsRessources.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Format.h"
#include "platform/crypto/Certificats.h"
#include "platform/dossiers/DossiersSysteme.h"

#include <memory>
#include <mutex>

namespace qv {

namespace {

std::mutex GVerrou;
TRefPaquet GRessources;
TypeMotDePasseOffusque GMotDePassePfx;
std::string GDossierSecrets;

thread_local std::unique_ptr<TCacheChargementCertificatsEnRessource> GCache;

std::vector<uint8_t> LireRessource(const std::string& ANom) {
    TRefPaquet paquet;
    {
        std::lock_guard verrou(GVerrou);
        paquet = GRessources;
    }
    std::optional<std::span<const uint8_t>> octets;
    if (paquet)
        octets = paquet->Chercher(CGenreRcData, ANom);
    if (!octets)
        throw EResNotFound(Formater(SRessourceIntrouvable, {ANom}));
    return std::vector<uint8_t>(octets->begin(), octets->end());
}

} // namespace

void DefinirRessourcesCertificats(TRefPaquet ARessources) {
    std::lock_guard verrou(GVerrou);
    GRessources = std::move(ARessources);
}

void DefinirMotDePassePfxRessources(const TypeMotDePasseOffusque& AMotDePasse) {
    std::lock_guard verrou(GVerrou);
    GMotDePassePfx = AMotDePasse;
}

TRef<ICertificat> TCacheChargementCertificatsEnRessource::ChargerCertificatPrive(
    std::span<const uint8_t> AEmpreinte, TypeOptionStockageClesPriveesPfx AOptionStockage, bool ACleExportable) {
    const bool gardable = AOptionStockage == oscProcessus && !ACleExportable;
    if (gardable)
        for (const auto& [empreinte, certificat] : FCertificatsPrives)
            if (std::equal(empreinte.begin(), empreinte.end(), AEmpreinte.begin(), AEmpreinte.end()))
                return certificat;
    const std::vector<uint8_t> pfx = LireRessource("C" + OctetsVersHexa(AEmpreinte));
    TypeMotDePasseOffusque motDePasse;
    {
        std::lock_guard verrou(GVerrou);
        motDePasse = GMotDePassePfx;
    }
    ++FNombreImports;
    TRef<ICertificat> r = ImporterPfx(pfx, motDePasse, AOptionStockage, ACleExportable)->ChercherParEmpreinte(AEmpreinte);
    if (gardable)
        FCertificatsPrives.emplace_back(std::vector<uint8_t>(AEmpreinte.begin(), AEmpreinte.end()), r);
    return r;
}

TRef<ICertificat> TCacheChargementCertificatsEnRessource::ChargerCertificatPublic(const std::string& ANomRessource) {
    for (const auto& [nom, certificat] : FCertificatsPublics)
        if (nom == ANomRessource)
            return certificat;
    TRef<ICertificat> r = ChargerCertificat(LireRessource(ANomRessource));
    FCertificatsPublics.emplace_back(ANomRessource, r);
    return r;
}

void TCacheChargementCertificatsEnRessource::Vider() {
    FCertificatsPrives.clear();
    FCertificatsPublics.clear();
}

TCacheChargementCertificatsEnRessource* TSingletonCacheChargementCertificatsEnRessource::CacheThread() noexcept {
    return GCache.get();
}

TRef<ICertificat> TSingletonCacheChargementCertificatsEnRessource::ChargerCertificatPrive(
    std::span<const uint8_t> AEmpreinte, TypeOptionStockageClesPriveesPfx AOptionStockage, bool ACleExportable) {
    if (!GCache)
        GCache = std::make_unique<TCacheChargementCertificatsEnRessource>();
    return GCache->ChargerCertificatPrive(AEmpreinte, AOptionStockage, ACleExportable);
}

TRef<ICertificat> TSingletonCacheChargementCertificatsEnRessource::ChargerCertificatPublic(
    const std::string& ANomRessource) {
    if (!GCache)
        GCache = std::make_unique<TCacheChargementCertificatsEnRessource>();
    return GCache->ChargerCertificatPublic(ANomRessource);
}

void TSingletonCacheChargementCertificatsEnRessource::ViderCache() {
    if (GCache)
        GCache->Vider();
}

TRef<ICertificat> ChargerCertificatPriveEnRessource(std::span<const uint8_t> AEmpreinte,
                                                    TypeOptionStockageClesPriveesPfx AOptionStockage,
                                                    bool ACleExportable) {
    return TSingletonCacheChargementCertificatsEnRessource::ChargerCertificatPrive(AEmpreinte, AOptionStockage,
                                                                                   ACleExportable);
}

TRef<ICertificat> ChargerCertificatPublicEnRessource(const std::string& ANomRessource) {
    return TSingletonCacheChargementCertificatsEnRessource::ChargerCertificatPublic(ANomRessource);
}

void ViderCacheCertificatsEnRessource() {
    TSingletonCacheChargementCertificatsEnRessource::ViderCache();
}

void DefinirDossierSecretsInstallation(const std::string& ADossier) {
    std::lock_guard verrou(GVerrou);
    GDossierSecrets = ADossier;
}

std::string DossierSecretsInstallation() {
    std::lock_guard verrou(GVerrou);
    return GDossierSecrets.empty() ? plateforme::DossierEtatService() + "/vantrel/secrets" : GDossierSecrets;
}

std::vector<uint8_t> SecretInstallation(const std::string& ANom, size_t ATaille) {
    std::vector<uint8_t> secret;
    const plateforme::TResultatCrypto r =
        plateforme::LireOuCreerSecret(DossierSecretsInstallation() + "/" + ANom, ATaille, secret);
    if (!r.Reussi())
        throw Exception(MessageErreurCrypto(SErreurInterneSysteme, r.Code, r.Fonction));
    return secret;
}

TRef<ICertificat> CertificatChiffrementInstallation() {
    // One process makes it at a time; the folder keeps it for the next starts.
    static std::mutex verrouCreation;
    std::lock_guard verrou(verrouCreation);
    plateforme::TMagasinDossier magasin;
    plateforme::TResultatCrypto r = magasin.Ouvrir(DossierSecretsInstallation() + "/certificat-chiffrement", false);
    if (r.Reussi()) {
        for (const auto& c : magasin.Certificats())
            if (c->ACleCorrespondante())
                return CreerCertificat(c);
        std::unique_ptr<plateforme::TCertificatX509> nouveau =
            plateforme::GenererCertificatChiffrement("Vantrel - chiffrement de l'installation", 100LL * 366 * 86400, r);
        std::shared_ptr<plateforme::TCertificatX509> ajoute;
        if (nouveau && (r = magasin.Ajouter(*nouveau, ajoute)).Reussi())
            return CreerCertificat(ajoute);
    }
    throw Exception(MessageErreurCrypto(SErreurInterneSysteme, r.Code, r.Fonction));
}

} // namespace qv
