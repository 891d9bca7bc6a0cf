#include "platform/crypto/EmpreinteIncrementale.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <climits>

namespace qv::plateforme {

TEmpreinteIncrementale::~TEmpreinteIncrementale() {
    EVP_MD_CTX_free(FContexte);
}

TResultatCrypto TEmpreinteIncrementale::Demarrer(const char* AAlgorithme) noexcept {
    FDemarre = false;
    if (!FContexte) {
        FContexte = EVP_MD_CTX_new();
        if (!FContexte)
            return EchecCrypto("EVP_MD_CTX_new");
    }
    EVP_MD* algorithme = EVP_MD_fetch(nullptr, AAlgorithme, nullptr);
    if (!algorithme)
        return EchecCrypto("EVP_MD_fetch");
    const int ok = EVP_DigestInit_ex(FContexte, algorithme, nullptr);
    EVP_MD_free(algorithme);
    if (ok != 1)
        return EchecCrypto("EVP_DigestInit_ex");
    FDemarre = true;
    return {};
}

TResultatCrypto TEmpreinteIncrementale::Ajouter(const void* ADonnees, size_t ATaille) noexcept {
    if (!FDemarre)
        return {ULONG_MAX, "EVP_DigestUpdate"};
    if (ATaille == 0)
        return {};
    if (EVP_DigestUpdate(FContexte, ADonnees, ATaille) != 1)
        return EchecCrypto("EVP_DigestUpdate");
    return {};
}

TResultatCrypto TEmpreinteIncrementale::Terminer(std::array<uint8_t, 64>& AEmpreinte,
                                                 size_t& ATailleEmpreinte) noexcept {
    static_assert(EVP_MAX_MD_SIZE <= 64);
    ATailleEmpreinte = 0;
    if (!FDemarre)
        return {ULONG_MAX, "EVP_DigestFinal_ex"};
    FDemarre = false;
    unsigned int taille = 0;
    if (EVP_DigestFinal_ex(FContexte, AEmpreinte.data(), &taille) != 1)
        return EchecCrypto("EVP_DigestFinal_ex");
    ATailleEmpreinte = taille;
    return {};
}

} // namespace qv::plateforme
