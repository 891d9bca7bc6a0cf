#pragma once
// A certificate key manager that "wraps" and "unwraps" by handing the bytes back as they are, for
// the fuzz targets and benchmarks of the secure formats: inputs reach the key block check, AES and
// inflation without RSA, and a measurement leaves out the one-off unwrap.
#include "CommunProduits/security/GestionChiffrementCertificats.h"

namespace qv::essai {

class TGestionSansRsa final : public TImplemente<TObjetInterfacable, IGestionChiffrementAsymCertificatBasNiveau> {
public:
    std::vector<uint8_t> Chiffrer(std::span<const uint8_t> ADonnees, TypeStrategieCertificatChiffrement,
                                  std::vector<uint8_t>& AEmpreinte) override {
        AEmpreinte.assign(20, 0xAB);
        return {ADonnees.begin(), ADonnees.end()};
    }
    std::vector<uint8_t> Dechiffrer(std::span<const uint8_t> ADonnees, std::span<const uint8_t>) override {
        return {ADonnees.begin(), ADonnees.end()};
    }
};

} // namespace qv::essai
