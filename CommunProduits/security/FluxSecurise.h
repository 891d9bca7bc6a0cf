#pragma once
// Secure streams ("FSFB"): files kept encrypted on disk that carry their own fingerprints, clear
// size and time of writing (readable without any key), the thumbprint of the certificate whose
// RSA key wraps the content key, the wrapped key and the AES-128-CBC content, zlib-compressed on
// request. Version 2 is written; versions 1 and 2 are read.
//
//   TFluxSecuriseChiffrement ecrivain(gestion, SCC_CertificatConfigure, true, nullptr);
//   ecrivain.ChiffrerDansFichier(chemin, clair, true);
//   TFluxSecuriseDechiffrementCertificat lecteur(gestion, true, nullptr, 2);
//   std::unique_ptr<TFluxMemoire> contenu = lecteur.DechiffrerDepuisFichier(chemin);
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/security/FormatSecuriseOutils.h"
#include "CommunProduits/security/GestionChiffrementCertificats.h"

#include <memory>
#include <string>

namespace qv {

inline constexpr const char* SVersion1Insuffisante =
    "La version 1 est insuffisante : la version %0:d minimum est attendue";
inline constexpr const char* SVersionInsuffisante =
    "La version %0:d est insuffisante : la version %1:d minimum est attendue";
inline constexpr const char* SFluxSecuriseVersionInconnue = "FluxSecurise en version %d inconnu";
inline constexpr const char* SHachageTailleInattendue = "La valeur de hachage n'a pas la taille attendue";

inline constexpr uint32_t CSignatureFluxSecurise = 0x42465346; // "FSFB"
// What a version-1 stream, which declares no size, may inflate to.
inline constexpr size_t CTailleMaxFluxSecuriseV1 = size_t{1} << 30;

// The AES ciphers of the last 10 wrapped keys used, found by the SHA-256 of the wrapped key; the
// least recently used one makes room. No lock: one thread at a time.
class TCacheChiffreur {
public:
    bool TryGetChiffreur(std::span<const uint8_t> AEmpreinteSha256, TRef<IChiffreur>& AChiffreur);
    void AjouterChiffreur(std::span<const uint8_t> AEmpreinteSha256, TRef<IChiffreur> AChiffreur);

private:
    struct TypeCacheChiffreur {
        std::vector<uint8_t> Empreinte;
        uint64_t DerniereUtilisation = 0;
        TRef<IChiffreur> Chiffreur;
    };
    std::vector<TypeCacheChiffreur> FElements;
    // A use counter orders the elements: two uses in the same clock tick stay ordered.
    uint64_t FHorloge = 0;
};

// One writer draws one content key, wraps it once and writes every stream under it.
class TFluxSecuriseChiffrement {
public:
    TFluxSecuriseChiffrement(TRef<IGestionChiffrementAsymCertificatBasNiveau> AGestChiffAsymCertBasNiveau,
                             TypeStrategieCertificatChiffrement AStrategieCertificatChiffrement,
                             bool ACompatibleCapi, TCacheChiffreur* ACacheChiffreur);

    // The version-2 stream of the whole source (from position 0), appended to the destination.
    void ChiffrerDansStream(TFlux& AStreamChiffre, TFlux& AStreamAChiffrer, bool AAvecCompression);
    // The same into a file, its folders made; a failed write leaves no file behind.
    void ChiffrerDansFichier(const std::string& AFichier, TFlux& AFluxAChiffre, bool AAvecCompression);

private:
    void PreparerCle();

    TRef<IGestionChiffrementAsymCertificatBasNiveau> FGestChiffAsymCertBasNiveau;
    TypeStrategieCertificatChiffrement FStrategieCertificatChiffrement;
    bool FCompatibleCapi;
    TCacheChiffreur* FCacheChiffreur;
    std::vector<uint8_t> FEmpreinteCleChiffree;
    std::vector<uint8_t> FCleChiffree;
    TRef<IChiffreur> FChiffreur;
    std::string FInfoDechiffrement;
};

class TFluxSecuriseDechiffrement {
public:
    // Without a cache, the reader keeps its own.
    TFluxSecuriseDechiffrement(bool ACompatibleCapi, TCacheChiffreur* ACacheChiffreur, int32_t AVersionMinimale);
    virtual ~TFluxSecuriseDechiffrement();

    // The clear content, positioned at 0; an empty file gives an empty stream.
    std::unique_ptr<TFluxMemoire> DechiffrerDepuisFichier(const std::string& AFichier);
    std::unique_ptr<TFluxMemoire> DechiffrerOctets(std::span<const uint8_t> AOctets);
    // Size, MD5 and local time of writing of a version-2 stream, read without any key; false for
    // version 1 and for anything that is not a secure stream.
    bool TryGetInformationsDepuisFichier(const std::string& AFichier, int64_t& ATaille,
                                         std::vector<uint8_t>& AEmpreinteMD5, TDateTime& ADateDerniereModification);
    bool TryGetInformationsOctets(std::span<const uint8_t> AOctets, int64_t& ATaille,
                                  std::vector<uint8_t>& AEmpreinteMD5, TDateTime& ADateDerniereModification);

protected:
    virtual void LireInfoDechiffrement(TLecteurChamps& ALecteur) = 0;
    virtual std::vector<uint8_t> DechiffrerCleChiffree(std::span<const uint8_t> ACleChiffree) = 0;

    std::string FInfoDechiffrement;
    bool FCompatibleCapi;

private:
    // The version after the header checks.
    int32_t LireVersion(TLecteurChamps& ALecteur);
    TRef<IChiffreur> ObtenirChiffreur(std::span<const uint8_t> ACleCache, std::span<const uint8_t> ACleChiffree);
    std::unique_ptr<TFluxMemoire> DechiffrerV1(TLecteurChamps& ALecteur);
    std::unique_ptr<TFluxMemoire> DechiffrerV2(TLecteurChamps& ALecteur);

    TCacheChiffreur* FCacheChiffreur;
    std::unique_ptr<TCacheChiffreur> FCachePropre;
    int32_t FVersionMinimale;
};

// Unwraps with the certificate named by the stream's thumbprint.
class TFluxSecuriseDechiffrementCertificat : public TFluxSecuriseDechiffrement {
public:
    TFluxSecuriseDechiffrementCertificat(
        TRef<IGestionChiffrementAsymCertificatBasNiveau> AGestionChiffrementAsymCertificatBasNiveau,
        bool ACompatibleCapi, TCacheChiffreur* ACacheChiffreur, int32_t AVersionMinimale);

protected:
    void LireInfoDechiffrement(TLecteurChamps& ALecteur) override;
    std::vector<uint8_t> DechiffrerCleChiffree(std::span<const uint8_t> ACleChiffree) override;

private:
    TRef<IGestionChiffrementAsymCertificatBasNiveau> FGestionChiffrementAsymCertificatBasNiveau;
};

} // namespace qv
