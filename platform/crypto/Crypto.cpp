#include "platform/crypto/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <climits>

namespace qv::plateforme {

TResultatCrypto EchecCrypto(const char* AFonction) noexcept {
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    return {code ? code : ULONG_MAX, AFonction};
}

std::string TexteErreurCrypto(unsigned long ACode) {
    char texte[256];
    ERR_error_string_n(ACode, texte, sizeof texte);
    return texte;
}

TResultatCrypto OctetsAleatoires(void* ATampon, size_t ATaille) noexcept {
    auto* p = static_cast<unsigned char*>(ATampon);
    while (ATaille > 0) {
        const int n = ATaille > INT_MAX ? INT_MAX : static_cast<int>(ATaille);
        if (RAND_bytes(p, n) != 1)
            return EchecCrypto("RAND_bytes");
        p += n;
        ATaille -= static_cast<size_t>(n);
    }
    return {};
}

TResultatCrypto EntierAleatoire(uint32_t ABorne, uint32_t& AValeur) noexcept {
    AValeur = 0;
    if (ABorne <= 1)
        return {};
    // Draws at or above the largest multiple of the bound are redrawn, so every value is equally
    // likely.
    const uint64_t plage = uint64_t{1} << 32;
    const uint64_t limite = plage - plage % ABorne;
    for (;;) {
        uint32_t x;
        if (TResultatCrypto r = OctetsAleatoires(&x, sizeof x); !r.Reussi())
            return r;
        if (x < limite) {
            AValeur = static_cast<uint32_t>(x % ABorne);
            return {};
        }
    }
}

TResultatCrypto ReelAleatoire(double& AValeur) noexcept {
    AValeur = 0;
    uint64_t x;
    if (TResultatCrypto r = OctetsAleatoires(&x, sizeof x); !r.Reussi())
        return r;
    AValeur = static_cast<double>(x >> 11) * 0x1.0p-53;
    return {};
}

TResultatCrypto EmpreinteMd5(const void* ADonnees, size_t ATaille, std::array<uint8_t, 64>& AEmpreinte,
                             size_t& ATailleEmpreinte) noexcept {
    ATailleEmpreinte = 0;
    static_assert(EVP_MAX_MD_SIZE <= 64);
    unsigned int taille = 0;
    if (EVP_Digest(ADonnees, ATaille, AEmpreinte.data(), &taille, EVP_md5(), nullptr) != 1)
        return EchecCrypto("EVP_Digest");
    ATailleEmpreinte = taille;
    return {};
}

TResultatCrypto EmpreinteSha256(const void* ADonnees, size_t ATaille,
                                std::array<uint8_t, 32>& AEmpreinte) noexcept {
    unsigned int taille = 0;
    if (EVP_Digest(ADonnees, ATaille, AEmpreinte.data(), &taille, EVP_sha256(), nullptr) != 1 || taille != 32)
        return EchecCrypto("EVP_Digest");
    return {};
}

TResultatCrypto SceauHmacSha256(const void* ACle, size_t ATailleCle, const void* ADonnees, size_t ATaille,
                                std::array<uint8_t, 32>& ASceau) noexcept {
    static const uint8_t vide = 0;
    unsigned int taille = 0;
    if (ATailleCle > INT_MAX ||
        !HMAC(EVP_sha256(), ACle ? ACle : &vide, static_cast<int>(ATailleCle),
              static_cast<const unsigned char*>(ADonnees ? ADonnees : &vide), ATaille, ASceau.data(), &taille) ||
        taille != 32)
        return EchecCrypto("HMAC");
    return {};
}

bool OctetsEgauxTempsConstant(const void* A, const void* B, size_t ATaille) noexcept {
    return ATaille == 0 || CRYPTO_memcmp(A, B, ATaille) == 0;
}

void EffacerMemoire(void* ATampon, size_t ATaille) noexcept {
    if (ATampon && ATaille)
        OPENSSL_cleanse(ATampon, ATaille);
}

} // namespace qv::plateforme
