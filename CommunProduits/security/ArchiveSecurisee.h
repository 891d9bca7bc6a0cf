#pragma once
// Secure archives ("SFAS"): large files that leave the server, encrypted block by block so that
// neither side ever holds the whole file in memory. One AES-128 key, wrapped in RSA in the older
// interface's byte order, serves every block; each block is encrypted on its own from the same IV.
// The archive carries a free identity-card text, the writing product, the certificate thumbprint
// and the SHA-256 of the clear file.
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FournisseurFichierTemporaire.h"
#include "CommunProduits/security/FormatSecuriseOutils.h"
#include "CommunProduits/security/GestionChiffrementCertificats.h"

#include <string>

namespace qv {

inline constexpr const char* SImpossibleDeCopier = "Impossible de copier %s vers %s (%s)";
inline constexpr uint32_t CSignatureArchiveSecurisee = 0x53414653; // "SFAS"
inline constexpr uint32_t CFinArchiveSecurisee = 0x53414746;       // "FGAS"
// The statistics journals' block size.
inline constexpr int32_t CTailleBlocArchiveJournaux = 5 * 1024 * 1024;

// The product that wrote an archive, written as its ordinal.
enum TypeProduitEcrivain : int32_t { peServeur = 0, peAdministration = 1 };

struct TypeCacheClesAES {
    std::vector<uint8_t> CleAES;
    std::vector<uint8_t> VecteurInitialisation;
    std::vector<uint8_t> CleChiffree;
    std::vector<uint8_t> EmpreinteSha1CertificatUtilise;
};

// One object draws one key and wraps it once: every archive it writes shares them, whatever
// strategy later calls pass.
class TChiffrementArchive {
public:
    TChiffrementArchive(TRef<IGestionChiffrementAsymCertificatBasNiveau> AGestionChiffrementAsymCertificatBasNiveau,
                        TRef<IFournisseurFichierTemporaireApplicatif> AFournisseurFichierTemporaire,
                        int32_t ATailleBlocChiffrement, TypeProduitEcrivain AProduitEcrivain,
                        bool AForcerFichierTemporaireMemeRepArchiveEnClair);

    void ChiffrerDansStream(const std::string& AFichierArchiveEnClair, const std::string& ACarteIdentite,
                            TFlux& AFluxArchiveChiffree, TypeStrategieCertificatChiffrement AStrategieCertificatChiffrement);
    // Through a temporary file, copied onto the destination at the end and deleted on every path.
    void Chiffrer(const std::string& AFichierArchiveEnClair, const std::string& ACarteIdentite,
                  const std::string& AFichierArchiveChiffree, TypeStrategieCertificatChiffrement AStrategieCertificatChiffrement);

private:
    void PreparerCle(TypeStrategieCertificatChiffrement AStrategie);

    TRef<IFournisseurFichierTemporaireApplicatif> FFournisseurFichierTemporaire;
    TRef<IGestionChiffrementAsymCertificatBasNiveau> FGestionChiffrementAsymCertificatBasNiveau;
    TRef<IChiffreur> FChiffreur;
    int32_t FTailleBlocChiffrement;
    TypeCacheClesAES FCacheCleAES;
    TypeProduitEcrivain FProduitEcrivain;
    bool FForcerFichierTemporaireMemeRepArchiveEnClair;
};

// What an archive says of itself.
struct TypeEnteteArchive {
    int32_t ProduitEcrivain = 0;
    std::string CarteIdentite;
    std::string EmpreinteCertificat; // upper-case hexadecimal
    std::string EmpreinteSha256;     // of the clear file, upper-case hexadecimal
};

// Reads an archive back block by block. A damaged structure raises EFormatException
// "L'en-tête ne correspond pas à un format de fichier connu"; a block that does not decrypt,
// "Échec de l'opération de chiffrement"; clear content whose SHA-256 differs from the header's,
// "Déchiffrement contenu erroné" (both EExceptionChiffrement).
class TDechiffrementArchive {
public:
    explicit TDechiffrementArchive(TRef<IGestionChiffrementAsymCertificatBasNiveau> AGestionChiffrementAsymCertificatBasNiveau);

    // The clear archive appended to AFluxClair.
    TypeEnteteArchive Dechiffrer(TFlux& AFluxArchiveChiffree, TFlux& AFluxClair);

private:
    TRef<IGestionChiffrementAsymCertificatBasNiveau> FGestionChiffrementAsymCertificatBasNiveau;
};

} // namespace qv
