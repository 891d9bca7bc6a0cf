#include "CommunProduits/security/EmpreintesSecrets.h"

#include "CommunProduits/base/Aleatoire.h"
#include "CommunProduits/base/AleatoireCodes.h"
#include "CommunProduits/security/Chiffrement.h"
#include "platform/crypto/Crypto.h"

#include <openssl/evp.h>

namespace qv {

namespace {

void Deriver(std::string_view ASecret, std::span<const uint8_t> ASel, uint32_t AIterations,
             std::array<uint8_t, 32>& ACondensat) {
    if (PKCS5_PBKDF2_HMAC(ASecret.data(), static_cast<int>(ASecret.size()), ASel.data(), static_cast<int>(ASel.size()),
                          static_cast<int>(AIterations), EVP_sha256(), static_cast<int>(ACondensat.size()),
                          ACondensat.data()) != 1)
        throw CreerExceptionEchecChiffrement();
}

} // namespace

std::vector<uint8_t> CalculerEmpreinteSecret(std::string_view ASecret, uint32_t AIterations) {
    if (AIterations < CIterationsEmpreinteSecretMin || AIterations > CIterationsEmpreinteSecretMax)
        throw ERangeError(SErreurVerificationEtendue);
    std::vector<uint8_t> sel(CTailleSelEmpreinteSecret);
    TirerOctetsSurs(sel.data(), sel.size());
    std::array<uint8_t, 32> condensat{};
    Deriver(ASecret, sel, AIterations, condensat);
    std::vector<uint8_t> r;
    r.reserve(6 + sel.size() + condensat.size());
    r.push_back(CVersionEmpreinteSecret);
    for (int i = 0; i < 4; ++i)
        r.push_back(static_cast<uint8_t>(AIterations >> (8 * i)));
    r.push_back(static_cast<uint8_t>(sel.size()));
    r.insert(r.end(), sel.begin(), sel.end());
    r.insert(r.end(), condensat.begin(), condensat.end());
    plateforme::EffacerMemoire(condensat.data(), condensat.size());
    return r;
}

bool TryLireEmpreinteSecret(std::span<const uint8_t> AOctets, TypeEmpreinteSecret& AEmpreinte) {
    AEmpreinte = {};
    if (AOctets.size() < 6 || AOctets[0] != CVersionEmpreinteSecret)
        return false;
    const uint32_t iterations = static_cast<uint32_t>(AOctets[1]) | static_cast<uint32_t>(AOctets[2]) << 8 |
                                static_cast<uint32_t>(AOctets[3]) << 16 | static_cast<uint32_t>(AOctets[4]) << 24;
    const size_t tailleSel = AOctets[5];
    if (iterations < CIterationsEmpreinteSecretMin || iterations > CIterationsEmpreinteSecretMax ||
        tailleSel < 16 || tailleSel > 64 || AOctets.size() != 6 + tailleSel + 32)
        return false;
    AEmpreinte.Iterations = iterations;
    AEmpreinte.Sel.assign(AOctets.begin() + 6, AOctets.begin() + 6 + static_cast<std::ptrdiff_t>(tailleSel));
    std::copy(AOctets.end() - 32, AOctets.end(), AEmpreinte.Condensat.begin());
    return true;
}

bool VerifierEmpreinteSecret(std::span<const uint8_t> AEmpreinte, std::string_view ASecret) {
    TypeEmpreinteSecret e;
    if (!TryLireEmpreinteSecret(AEmpreinte, e))
        return false;
    std::array<uint8_t, 32> condensat{};
    Deriver(ASecret, e.Sel, e.Iterations, condensat);
    const bool egal = plateforme::OctetsEgauxTempsConstant(condensat.data(), e.Condensat.data(), condensat.size());
    plateforme::EffacerMemoire(condensat.data(), condensat.size());
    return egal;
}

} // namespace qv
