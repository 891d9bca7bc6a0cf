#pragma once
// The server's encryption by certificate: the configured encryption certificate or the
// installation's own, the certificate to decrypt with found again from its SHA-1 thumbprint, one
// cipher kept per thumbprint; and the provider of AES ciphers protected by RSA elsewhere.
//
// The empty thumbprint designates an AES-256 cipher whose key and IV are a secret of the
// installation ("cle-aes-empreinte-vide", made at its first need): files written under it are read
// by the same installation only.
#include "CommunProduits/security/Certificats.h"
#include "CommunProduits/security/Chiffreur.h"

#include <mutex>

namespace qv {

inline constexpr const char* SCertificatManquant = "Certificat manquant";
inline constexpr const char* SCertificatIntrouvable = "Certificat introuvable. Vous n'avez pas le droit de déchiffrer ce fichier";

enum TypeStrategieCertificatChiffrement { SCC_CertificatConfigure = 0, SCC_ForcerCertificatRessource = 1, SCC_CertificatActuel = 2 };

struct IPersistanceEmpreinteCertificats : virtual IInterface {
    QV_INTERFACE("{32901398-1AAE-4217-BEF7-6884A32B9729}");
    virtual void SetEmpreinteCertificatSignature(std::vector<uint8_t> AEmpreinte) = 0;
    virtual std::vector<uint8_t> GetEmpreinteCertificatSignature() = 0;
    virtual void SetEmpreinteCertificatChiffrement(std::vector<uint8_t> AEmpreinte) = 0;
    virtual std::vector<uint8_t> GetEmpreinteCertificatChiffrement() = 0;
    virtual void SetPeriodeRotationClesSym(uint32_t ASecondes) = 0;
    virtual uint32_t GetPeriodeRotationClesSym() = 0;
    virtual void SetRechiffrementUrgence(bool AValeur) = 0;
    virtual bool GetRechiffrementUrgence() = 0;
};

struct IGestionChiffrementAsymCertificatBasNiveau : virtual IInterface {
    QV_INTERFACE("{DDD627FC-B5A7-4412-8B1C-32F1F198CFC4}");
    virtual std::vector<uint8_t> Chiffrer(std::span<const uint8_t> ADonnees, TypeStrategieCertificatChiffrement AStrategie,
                                          std::vector<uint8_t>& AEmpreinte) = 0;
    virtual std::vector<uint8_t> Dechiffrer(std::span<const uint8_t> ADonnees, std::span<const uint8_t> AEmpreinte) = 0;
};

struct IGestionChiffrementAsymCertificatBasNiveauLocal : virtual IGestionChiffrementAsymCertificatBasNiveau {
    QV_INTERFACE("{6AF2CC87-51E9-4243-8B8C-812B2D0AEF7C}");
    virtual bool TryGetEmpreinteCertificatChiffrement(TypeStrategieCertificatChiffrement AStrategie,
                                                      std::vector<uint8_t>& AEmpreinte) = 0;
    // The installation's own certificate.
    virtual std::vector<uint8_t> GetEmpreinteCertificatRessource() = 0;
    virtual std::vector<uint8_t> GetEmpreinteCertificatConfigure() = 0;
    virtual uint32_t GetPeriodeRotationClesSymetriques() = 0;
};

// Store option: 0 the user's "MY", 1 the machine's "MY", 2 the user's then the machine's. The
// caches are locked: the manager is shared by the threads that read and write encrypted files.
class TGestionChiffrementAsymCertificatBasNiveauServeur
    : public TImplemente<TObjetInterfacable, IGestionChiffrementAsymCertificatBasNiveauLocal> {
public:
    TGestionChiffrementAsymCertificatBasNiveauServeur(TRef<IPersistanceEmpreinteCertificats> AParametres,
                                                      uint8_t AOptionMagasin);
    std::vector<uint8_t> Chiffrer(std::span<const uint8_t> ADonnees, TypeStrategieCertificatChiffrement AStrategie,
                                  std::vector<uint8_t>& AEmpreinte) override;
    std::vector<uint8_t> Dechiffrer(std::span<const uint8_t> ADonnees, std::span<const uint8_t> AEmpreinte) override;
    bool TryGetEmpreinteCertificatChiffrement(TypeStrategieCertificatChiffrement AStrategie,
                                              std::vector<uint8_t>& AEmpreinte) override;
    std::vector<uint8_t> GetEmpreinteCertificatRessource() override;
    std::vector<uint8_t> GetEmpreinteCertificatConfigure() override;
    uint32_t GetPeriodeRotationClesSymetriques() override;

protected:
    ~TGestionChiffrementAsymCertificatBasNiveauServeur() override = default;

private:
    TRef<IChiffreur> ChiffreurPourEmpreinte(std::span<const uint8_t> AEmpreinte);
    TRef<IChiffreur> ChiffreurChiffrement(TypeStrategieCertificatChiffrement AStrategie,
                                          std::vector<uint8_t>& AEmpreinte);
    TRef<ICertificat> ChercherDansMagasins(std::span<const uint8_t> AEmpreinte);

    TRef<IPersistanceEmpreinteCertificats> FParametres;
    uint8_t FOptionMagasin;
    std::mutex FVerrou;
    std::vector<std::pair<std::vector<uint8_t>, TRef<IChiffreur>>> FCache;
};

TRef<IGestionChiffrementAsymCertificatBasNiveauLocal> CreerGestionChiffrementAsymCertificatBasNiveauServeur(
    TRef<IPersistanceEmpreinteCertificats> AParametres, uint8_t AOptionMagasin);

// The RSA blocks in the little-endian order of the older interface.
std::vector<uint8_t> ChiffrerCompatibleCapi(IGestionChiffrementAsymCertificatBasNiveau& AGestion,
                                            std::span<const uint8_t> ADonnees,
                                            TypeStrategieCertificatChiffrement AStrategie,
                                            std::vector<uint8_t>& AEmpreinte);
std::vector<uint8_t> DechiffrerCompatibleCapi(IGestionChiffrementAsymCertificatBasNiveau& AGestion,
                                              std::span<const uint8_t> ADonnees, std::span<const uint8_t> AEmpreinte);

// AES ciphers whose key travels enciphered in RSA, obtained from elsewhere (the data server).
struct IFournisseurChiffreurAESDepuisRSA : virtual IInterface {
    QV_INTERFACE("{5107C73D-6F23-4BF6-A1F8-20523DF119BF}");
    virtual void GetChiffreurDechiffrement(std::span<const uint8_t> AEmpreinte, std::span<const uint8_t> AInfosAES,
                                           TRef<IChiffreur>& AChiffreur) = 0;
    virtual void GetChiffreurDechiffrementPourDestinataire(const std::string& ADestinataire,
                                                           std::span<const uint8_t> AInfosAES,
                                                           TRef<IChiffreur>& AChiffreur) = 0;
    virtual void GetInfosChiffrement(TRef<IChiffreur>& AChiffreur, std::vector<uint8_t>& AEmpreinte,
                                     std::vector<uint8_t>& AInfosAES) = 0;
};

// Keeps one decryption cipher per SHA-256 of the enciphered information (locked).
class TFournisseurChiffreurAESDepuisRSA : public TImplemente<TObjetInterfacable, IFournisseurChiffreurAESDepuisRSA> {
public:
    void GetChiffreurDechiffrement(std::span<const uint8_t> AEmpreinte, std::span<const uint8_t> AInfosAES,
                                   TRef<IChiffreur>& AChiffreur) override;
    void GetChiffreurDechiffrementPourDestinataire(const std::string& ADestinataire, std::span<const uint8_t> AInfosAES,
                                                   TRef<IChiffreur>& AChiffreur) override;
    void GetInfosChiffrement(TRef<IChiffreur>& AChiffreur, std::vector<uint8_t>& AEmpreinte,
                             std::vector<uint8_t>& AInfosAES) override;

protected:
    ~TFournisseurChiffreurAESDepuisRSA() override = default;
    virtual void RecupererInfosDechiffrementAESRSA(std::span<const uint8_t> AEmpreinte,
                                                   std::span<const uint8_t> AInfosAES, TRef<IChiffreur>& AChiffreur) = 0;
    virtual void RecupererInfosDechiffrementAESRSAPourDestinataire(const std::string& ADestinataire,
                                                                   std::span<const uint8_t> AInfosAES,
                                                                   TRef<IChiffreur>& AChiffreur) = 0;

    std::vector<uint8_t> FEmpreinteCertificat;
    std::vector<uint8_t> FInfosAESChiffreesEnRSA;
    TRef<IChiffreur> FChiffreurChiffrement;

private:
    std::mutex FVerrou;
    std::vector<std::pair<std::vector<uint8_t>, TRef<IChiffreur>>> FCacheDechiffrement;
};

} // namespace qv
