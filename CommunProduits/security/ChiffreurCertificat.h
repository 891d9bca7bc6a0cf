#pragma once
// A certificate's RSA key pair behind the cipher interface: encryption with the public key,
// decryption with the private key when there is one. The padding is a strategy object.
#include "CommunProduits/security/Certificats.h"
#include "CommunProduits/security/Chiffreur.h"

namespace qv {

inline constexpr const char* SCertificatPasDeChiffrement = "Ce certificat n'est pas un certificat de chiffrement.";

struct IGestionBourrageChiffrementCertificat : virtual IInterface {
    QV_INTERFACE("{075709C0-709E-4434-ABD0-F0883B687BAF}");
    virtual TBourrageCertificat Bourrage() = 0;
};

class TGestionBourragePkcs1 : public TImplemente<TObjetInterfacable, IGestionBourrageChiffrementCertificat> {
public:
    TBourrageCertificat Bourrage() override { return TBourrageCertificat::Pkcs1; }
};

// OAEP with SHA-1, the only hash the system asks for.
class TGestionBourrageOaep : public TImplemente<TObjetInterfacable, IGestionBourrageChiffrementCertificat> {
public:
    TBourrageCertificat Bourrage() override { return TBourrageCertificat::OaepSha1; }
};

class TChiffreurCertificat : public TChiffreur {
public:
    TChiffreurCertificat(TRef<ICertificat> ACertificat, TRef<IGestionBourrageChiffrementCertificat> ABourrage);
    std::vector<uint8_t> ChiffrerTampon(const void* ASource, size_t ATaille) override;
    bool PermetDechiffrement() override;
    bool TryDechiffrerTampon(const void* ASource, size_t ATaille, std::vector<uint8_t>& AResultat) override;

protected:
    ~TChiffreurCertificat() override = default;

private:
    TRef<ICertificat> FCertificat;
    TRef<IGestionBourrageChiffrementCertificat> FBourrage;
};

// SCertificatPasDeChiffrement unless the certificate has the key-encipherment, data-encipherment or
// encipher-only usage.
TRef<IChiffreur> CreerChiffreurCertificat(TRef<ICertificat> ACertificat,
                                          TRef<IGestionBourrageChiffrementCertificat> ABourrage);
TRef<IChiffreur> CreerChiffreurCertificatPkcs1(TRef<ICertificat> ACertificat);
TRef<IChiffreur> CreerChiffreurCertificatOaep(TRef<ICertificat> ACertificat);

} // namespace qv
