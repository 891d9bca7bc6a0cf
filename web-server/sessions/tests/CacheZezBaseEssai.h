#pragma once
// The content-cipher provider of the cache tests.
#include "CommunProduits/security/GestionChiffrementCertificats.h"
#include "web-server/sessions/CacheZezBase.h"

#include <vector>

namespace qv::essai_cache {

inline const std::vector<uint8_t> CEmpreinteConnue{0xA1, 0xB2, 0xC3, 0x04};

// Knows one content cipher: the one whose fingerprint is CEmpreinteConnue, rebuilt from its AES
// information.
class TFournisseurEssai : public TImplemente<TObjetInterfacable, IFournisseurChiffreurAESDepuisRSA> {
public:
    void GetChiffreurDechiffrement(std::span<const uint8_t> AEmpreinte, std::span<const uint8_t> AInfosAES,
                                   TRef<IChiffreur>& AChiffreur) override {
        AChiffreur = {};
        if (std::vector<uint8_t>(AEmpreinte.begin(), AEmpreinte.end()) == CEmpreinteConnue && !AInfosAES.empty())
            AChiffreur = CreerChiffreurAESDepuisOctets(AInfosAES);
    }
    void GetChiffreurDechiffrementPourDestinataire(const std::string&, std::span<const uint8_t>,
                                                   TRef<IChiffreur>&) override {
        throw Exception("non attendu");
    }
    void GetInfosChiffrement(TRef<IChiffreur>& AChiffreur, std::vector<uint8_t>& AEmpreinte,
                             std::vector<uint8_t>& AInfosAES) override {
        AInfosAES = {9, 8, 7, 6, 5, 4, 3, 2, 1};
        AEmpreinte = CEmpreinteConnue;
        AChiffreur = CreerChiffreurAESDepuisOctets(AInfosAES);
    }
};

} // namespace qv::essai_cache
