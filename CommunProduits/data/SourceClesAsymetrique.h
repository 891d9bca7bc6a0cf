#pragma once
// The asymmetric key source that protects the symmetric key material of the stored bases. The
// bases only call it: how it encrypts the material, the support copy and the key's date is its
// own business (the data server's encryption service, or a stand-in).
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/security/Chiffreur.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qv {

// Cipher 0 for ordinary encrypted strings, cipher 1 for sensitive ones.
using TypeTableauChiffreurs = std::array<TRef<IChiffreur>, 2>;
// The key length in bytes of each of the two ciphers.
using TypeTableauTailleCles = std::array<int32_t, 2>;

struct IGestionChiffrementAsymSecretChiffrementSymetrique : virtual IInterface {
    QV_INTERFACE("{E398A99B-5B04-460A-BC01-EF5518B2FBC3}");
    // Whether a base may take new key material when it is read, and the age in seconds past which
    // a key counts as too old (0: no limit).
    virtual void GetParametresRenouvellement(bool& ARenouvellementAutorise, int32_t& AAgeMaximal) = 0;
    // New key material for the mode, from the program's 16-byte value: the writing ciphers, the
    // encrypted material, its support copy and the re-encryption data.
    virtual void GenererSecret(std::span<const uint8_t> AValeur, uint8_t AMode,
                               TypeTableauChiffreurs& AChiffreursEcriture, std::vector<uint8_t>& AMateriel,
                               std::vector<uint8_t>& ACopieSupport,
                               std::vector<uint8_t>& ADonneesRechiffrement) = 0;
    // The reading ciphers from the encrypted material of a key block, with the date (UTC) the key
    // was made.
    virtual void DechiffrerSecret(int32_t AFormat, std::span<const uint8_t> AEmpreinte,
                                  std::span<const uint8_t> AMateriel,
                                  const TypeTableauTailleCles& ATailleCles, int32_t ATailleVecteur,
                                  TypeTableauChiffreurs& AChiffreursLecture, TDateTime& ADateCle) = 0;
    // The reading ciphers from the support copy.
    virtual void DechiffrerCopieSupport(std::span<const uint8_t> ACopieSupport,
                                        const TypeTableauTailleCles& ATailleCles, int32_t ATailleVecteur,
                                        TypeTableauChiffreurs& AChiffreursLecture) = 0;
    // A support copy of the material, valid until the date.
    virtual std::vector<uint8_t> CreerCopieSupport(std::span<const uint8_t> AMateriel,
                                                   TDateTime ADateLimite) = 0;
    // The material encrypted again for the mode; ACopieSupport is empty unless the caller asks that
    // the support copy be used. The re-encryption data may be read and replaced.
    virtual std::vector<uint8_t> RechiffrerSecret(std::span<const uint8_t> AMateriel, uint8_t AMode,
                                                  std::span<const uint8_t> ACopieSupport,
                                                  std::vector<uint8_t>& ADonneesRechiffrement) = 0;
    // Whether the material must be encrypted again for a support kind.
    virtual bool DoitRechiffrer(std::span<const uint8_t> AMateriel, uint8_t AGenreSupport) = 0;
    // Whether access through the support copy is in use.
    virtual bool AccesSupportUtilise() = 0;
};

} // namespace qv
