#include "platform/crypto/ChiffrementSymetrique.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>
#include <climits>
#include <cstring>

namespace qv::plateforme {

namespace {

const EVP_CIPHER* Algorithme(TAlgorithmeSymetrique AAlgorithme, size_t ATailleCle) noexcept {
    if (AAlgorithme == TAlgorithmeSymetrique::TripleDesCbc)
        return ATailleCle == 24 ? EVP_des_ede3_cbc() : nullptr;
    switch (ATailleCle) {
    case 16:
        return EVP_aes_128_cbc();
    case 24:
        return EVP_aes_192_cbc();
    case 32:
        return EVP_aes_256_cbc();
    default:
        return nullptr;
    }
}

// Large inputs go through in pieces the library's int lengths can carry, cut on a block boundary.
constexpr size_t CTailleMorceau = size_t{1} << 30;

} // namespace

TCleSymetrique::~TCleSymetrique() {
    // Freeing a context wipes its key schedule.
    EVP_CIPHER_CTX_free(FChiffrement);
    EVP_CIPHER_CTX_free(FDechiffrement);
}

TResultatCrypto TCleSymetrique::Creer(TAlgorithmeSymetrique AAlgorithme, const uint8_t* ACle,
                                      size_t ATailleCle) noexcept {
    EVP_CIPHER_CTX_free(FChiffrement);
    EVP_CIPHER_CTX_free(FDechiffrement);
    FChiffrement = FDechiffrement = nullptr;
    FTailleBloc = 0;
    const EVP_CIPHER* algorithme = Algorithme(AAlgorithme, ATailleCle);
    if (!algorithme) {
        ERR_raise(ERR_LIB_EVP, EVP_R_INVALID_KEY_LENGTH);
        return EchecCrypto("EVP_CipherInit_ex2");
    }
    EVP_CIPHER_CTX* chiffrement = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* dechiffrement = EVP_CIPHER_CTX_new();
    if (!chiffrement || !dechiffrement) {
        EVP_CIPHER_CTX_free(chiffrement);
        EVP_CIPHER_CTX_free(dechiffrement);
        return EchecCrypto("EVP_CIPHER_CTX_new");
    }
    // The key schedules are computed once here; each operation only sets the IV again.
    if (EVP_CipherInit_ex2(chiffrement, algorithme, ACle, nullptr, 1, nullptr) != 1 ||
        EVP_CipherInit_ex2(dechiffrement, algorithme, ACle, nullptr, 0, nullptr) != 1) {
        TResultatCrypto r = EchecCrypto("EVP_CipherInit_ex2");
        EVP_CIPHER_CTX_free(chiffrement);
        EVP_CIPHER_CTX_free(dechiffrement);
        return r;
    }
    FChiffrement = chiffrement;
    FDechiffrement = dechiffrement;
    FTailleBloc = static_cast<size_t>(EVP_CIPHER_get_block_size(algorithme));
    return {};
}

TResultatCrypto TCleSymetrique::Chiffrer(const uint8_t* AIv, const void* ASource, size_t ATaille,
                                         void* ASortie, size_t& ATailleSortie) noexcept {
    return Executer(FChiffrement, true, AIv, ASource, ATaille, ASortie, ATailleSortie);
}

TResultatCrypto TCleSymetrique::Dechiffrer(const uint8_t* AIv, const void* ASource, size_t ATaille,
                                           void* ASortie, size_t& ATailleSortie) noexcept {
    return Executer(FDechiffrement, false, AIv, ASource, ATaille, ASortie, ATailleSortie);
}

TResultatCrypto TCleSymetrique::Executer(evp_cipher_ctx_st* AContexte, bool AChiffrement, const uint8_t* AIv,
                                         const void* ASource, size_t ATaille, void* ASortie,
                                         size_t& ATailleSortie) noexcept {
    ATailleSortie = 0;
    if (!AContexte) {
        ERR_raise(ERR_LIB_EVP, EVP_R_NO_KEY_SET);
        return EchecCrypto("EVP_CipherInit_ex2");
    }
    if (EVP_CipherInit_ex2(AContexte, nullptr, nullptr, AIv, AChiffrement ? 1 : 0, nullptr) != 1)
        return EchecCrypto("EVP_CipherInit_ex2");
    const auto* source = static_cast<const unsigned char*>(ASource);
    auto* sortie = static_cast<unsigned char*>(ASortie);
    size_t ecrit = 0;
    while (ATaille > 0) {
        const size_t n = ATaille < CTailleMorceau ? ATaille : CTailleMorceau;
        int produit = 0;
        if (EVP_CipherUpdate(AContexte, sortie + ecrit, &produit, source, static_cast<int>(n)) != 1)
            return EchecCrypto(AChiffrement ? "EVP_EncryptUpdate" : "EVP_DecryptUpdate");
        ecrit += static_cast<size_t>(produit);
        source += n;
        ATaille -= n;
    }
    int produit = 0;
    if (EVP_CipherFinal_ex(AContexte, sortie + ecrit, &produit) != 1)
        return EchecCrypto(AChiffrement ? "EVP_EncryptFinal_ex" : "EVP_DecryptFinal_ex");
    ATailleSortie = ecrit + static_cast<size_t>(produit);
    return {};
}

const evp_md_st* AlgorithmeEmpreinte(const char* AAlgorithme) noexcept {
    // Fetched once for the process and never freed: fetched algorithms are immutable and may be
    // shared by every thread, so no call pays for the library's name lookup.
    struct TAlgorithme {
        const char* Nom;
        EVP_MD* Md;
    };
    static const std::array<TAlgorithme, 4> connus = [] {
        std::array<TAlgorithme, 4> r = {{{"MD5", nullptr}, {"SHA1", nullptr}, {"SHA256", nullptr}, {"SHA384", nullptr}}};
        for (TAlgorithme& a : r)
            a.Md = EVP_MD_fetch(nullptr, a.Nom, nullptr);
        return r;
    }();
    for (const TAlgorithme& a : connus)
        if (std::strcmp(a.Nom, AAlgorithme) == 0 && a.Md)
            return a.Md;
    return nullptr;
}

TResultatCrypto EmpreinteNommee(const char* AAlgorithme, const void* ADonnees, size_t ATaille,
                                std::array<uint8_t, 64>& AEmpreinte, size_t& ATailleEmpreinte) noexcept {
    ATailleEmpreinte = 0;
    static_assert(EVP_MAX_MD_SIZE <= 64);
    const EVP_MD* connu = AlgorithmeEmpreinte(AAlgorithme);
    EVP_MD* recherche = connu ? nullptr : EVP_MD_fetch(nullptr, AAlgorithme, nullptr);
    const EVP_MD* algorithme = connu ? connu : recherche;
    if (!algorithme)
        return EchecCrypto("EVP_MD_fetch");
    unsigned int taille = 0;
    // A valid address for empty input.
    static const unsigned char vide = 0;
    const int ok =
        EVP_Digest(ATaille ? ADonnees : &vide, ATaille, AEmpreinte.data(), &taille, algorithme, nullptr);
    EVP_MD_free(recherche);
    if (ok != 1)
        return EchecCrypto("EVP_Digest");
    ATailleEmpreinte = taille;
    return {};
}

} // namespace qv::plateforme
