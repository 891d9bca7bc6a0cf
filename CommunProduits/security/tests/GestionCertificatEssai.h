#pragma once
// A certificate key manager over the test PKI's server certificate that counts its unwraps, and
// AES-128-CBC through OpenSSL for fixtures built without the code under test.
#include "CommunProduits/security/ChiffreurCertificat.h"
#include "CommunProduits/security/GestionChiffrementCertificats.h"
#include "CommunProduits/security/Hachage.h"
#include "CommunProduits/security/tests/PkiEssai.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace qv::essai {

class TGestionCertificatEssai final : public TImplemente<TObjetInterfacable, IGestionChiffrementAsymCertificatBasNiveau> {
public:
    TRef<ICertificat> Certificat = CreerCertificat(Pki().Serveur);
    TRef<IChiffreur> Oaep = CreerChiffreurCertificatOaep(Certificat);
    std::vector<uint8_t> Empreinte = Certificat->GetEmpreinte(CAlgoSHA1);
    int Dechiffrements = 0;

    std::vector<uint8_t> Chiffrer(std::span<const uint8_t> ADonnees, TypeStrategieCertificatChiffrement,
                                  std::vector<uint8_t>& AEmpreinte) override {
        AEmpreinte = Empreinte;
        return Oaep->Chiffrer(ADonnees);
    }
    std::vector<uint8_t> Dechiffrer(std::span<const uint8_t> ADonnees, std::span<const uint8_t> AEmpreinte) override {
        if (!OctetsIdentiques(AEmpreinte, Empreinte))
            throw Exception(SCertificatIntrouvable);
        ++Dechiffrements;
        return Oaep->Dechiffrer(ADonnees);
    }
};

inline std::vector<uint8_t> AesOpenSsl(bool AChiffrer, std::span<const uint8_t> ACle, std::span<const uint8_t> AIv,
                                       std::span<const uint8_t> AEntree) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::vector<uint8_t> sortie(AEntree.size() + 32);
    int n1 = 0, n2 = 0;
    const bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, ACle.data(), AIv.data(), AChiffrer ? 1 : 0) == 1 &&
                    EVP_CipherUpdate(ctx, sortie.data(), &n1, AEntree.data(), static_cast<int>(AEntree.size())) == 1 &&
                    EVP_CipherFinal_ex(ctx, sortie.data() + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        throw std::runtime_error("AES OpenSSL");
    sortie.resize(static_cast<size_t>(n1 + n2));
    return sortie;
}

// Little-endian fields, written by hand after the formats' tables.
struct TOctetsEssai {
    std::vector<uint8_t> O;
    TOctetsEssai& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            O.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    TOctetsEssai& U64(uint64_t v) {
        for (int i = 0; i < 8; ++i)
            O.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    TOctetsEssai& Brut(std::span<const uint8_t> b) {
        O.insert(O.end(), b.begin(), b.end());
        return *this;
    }
    TOctetsEssai& Long(std::span<const uint8_t> b) { return U32(static_cast<uint32_t>(b.size())).Brut(b); }
    TOctetsEssai& Texte(std::string_view t) {
        return Long({reinterpret_cast<const uint8_t*>(t.data()), t.size()});
    }
};

} // namespace qv::essai
