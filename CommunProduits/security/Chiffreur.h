#pragma once
// The one cipher interface of the system, its abstract base and the symmetric ciphers (AES and
// 3DES in CBC mode with PKCS#7 padding).
//
// A cipher holds its key and IV for its whole life: every encryption and decryption starts again
// from the IV given at creation, with no chaining between calls, so equal plaintexts give equal
// ciphertexts. Callers that need them to differ put a random prefix into the plaintext. Calls on
// one cipher object must not overlap.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/security/Chiffrement.h"
#include "platform/crypto/ChiffrementSymetrique.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr const char* SChiffreurSansDechiffrement = "Ce chiffreur ne permet pas le déchiffrement.";

struct IChiffreur : virtual IInterface {
    QV_INTERFACE("{AEFB2AB8-A4F1-437F-9E91-6694BBEFD430}");
    virtual std::vector<uint8_t> ChiffrerTampon(const void* ASource, size_t ATaille) = 0;
    virtual std::vector<uint8_t> Chiffrer(std::span<const uint8_t> AOctets) = 0;
    virtual bool PermetDechiffrement() = 0;
    // Never raise for a wrong key or damaged data: false with an empty result.
    virtual bool TryDechiffrerTampon(const void* ASource, size_t ATaille,
                                     std::vector<uint8_t>& AResultat) = 0;
    virtual bool TryDechiffrer(std::span<const uint8_t> AOctets, std::vector<uint8_t>& AResultat) = 0;
    // EExceptionChiffrement "Échec de l'opération de chiffrement" where the try-forms fail.
    virtual std::vector<uint8_t> DechiffrerTampon(const void* ASource, size_t ATaille) = 0;
    virtual std::vector<uint8_t> Dechiffrer(std::span<const uint8_t> AOctets) = 0;
    // True when AChiffre decrypts to exactly AClair.
    virtual bool VerifierChiffrement(std::span<const uint8_t> AClair, std::span<const uint8_t> AChiffre) = 0;
    virtual void ControlerChiffrement(std::span<const uint8_t> AClair, std::span<const uint8_t> AChiffre) = 0;
};

// Implements six operations of the interface on top of the three its descendants give.
class TChiffreur : public TImplemente<TObjetInterfacable, IChiffreur> {
public:
    using TImplemente::TImplemente;

    std::vector<uint8_t> ChiffrerTampon(const void* ASource, size_t ATaille) override = 0;
    bool PermetDechiffrement() override = 0;
    bool TryDechiffrerTampon(const void* ASource, size_t ATaille,
                             std::vector<uint8_t>& AResultat) override = 0;

    std::vector<uint8_t> Chiffrer(std::span<const uint8_t> AOctets) override;
    bool TryDechiffrer(std::span<const uint8_t> AOctets, std::vector<uint8_t>& AResultat) override;
    std::vector<uint8_t> DechiffrerTampon(const void* ASource, size_t ATaille) override;
    std::vector<uint8_t> Dechiffrer(std::span<const uint8_t> AOctets) override;
    bool VerifierChiffrement(std::span<const uint8_t> AClair, std::span<const uint8_t> AChiffre) override;
    void ControlerChiffrement(std::span<const uint8_t> AClair, std::span<const uint8_t> AChiffre) override;

protected:
    ~TChiffreur() override = default;
};

// Common body of the two symmetric ciphers: the key schedule and the IV every call starts from.
class TChiffreurSymetrique : public TChiffreur {
public:
    std::vector<uint8_t> ChiffrerTampon(const void* ASource, size_t ATaille) override;
    bool PermetDechiffrement() override { return true; }
    bool TryDechiffrerTampon(const void* ASource, size_t ATaille, std::vector<uint8_t>& AResultat) override;
    // The bytes of ATampon from ADebut enciphered where they lie, the array growing by the padding
    // (no new array when its capacity holds one more block): the same bytes as ChiffrerTampon.
    void ChiffrerEnPlace(std::vector<uint8_t>& ATampon, size_t ADebut);

protected:
    TChiffreurSymetrique() = default;
    ~TChiffreurSymetrique() override = default;
    // Raises "Erreur interne (...)" when the library refuses the key.
    void CreerCle(THandleAlgorithme AAlgorithme, std::span<const uint8_t> ACle);

    int32_t FTailleBloc = 0;
    plateforme::TCleSymetrique FCle;
    std::vector<uint8_t> FIvInitial; // FTailleBloc bytes, zero when no IV was given

private:
    // The length ATaille bytes encipher to.
    size_t TailleChiffree(size_t ATaille) const noexcept;
    // ATaille bytes enciphered into ASortie, TailleChiffree(ATaille) bytes long; ASortie may be
    // ASource itself.
    void ChiffrerVers(const void* ASource, size_t ATaille, uint8_t* ASortie, size_t ATailleSortie);
};

// The form that takes an IV; a given IV must be one block long.
class TChiffreurSymetriqueCng : public TChiffreurSymetrique {
public:
    // EExceptionChiffrement "Échec de l'opération de chiffrement" for an IV of another length.
    TChiffreurSymetriqueCng(THandleAlgorithme AAlgorithme, std::span<const uint8_t> ACle,
                            std::span<const uint8_t> AIv, int32_t ATailleBloc);

protected:
    ~TChiffreurSymetriqueCng() override = default;
};

// The form without IV (all-zero IV): accepts only AES with a 16-, 24- or 32-byte key and 3DES with
// a 24-byte key, else EExceptionChiffrement "Échec de l'opération de chiffrement".
class TChiffreurSymetriqueCapi : public TChiffreurSymetrique {
public:
    TChiffreurSymetriqueCapi(THandleAlgorithme AAlgorithme, std::span<const uint8_t> ACle,
                             int32_t ATailleBloc);

protected:
    ~TChiffreurSymetriqueCapi() override = default;
};

// Set once by the start-up self-test; when true, ciphers without IV use the form without IV.
bool ChiffrementCngDefaillant() noexcept;
void DefinirChiffrementCngDefaillant(bool AValeur) noexcept;

// TChiffreurSymetriqueCapi when ChiffrementCngDefaillant and no IV is given, else
// TChiffreurSymetriqueCng.
TRef<IChiffreur> CreerChiffreurSymetrique(THandleAlgorithme AAlgorithme, std::span<const uint8_t> ACle,
                                          std::span<const uint8_t> AIv, int32_t ATailleBloc);
// A 16-, 24- or 32-byte key; a given IV is 16 bytes.
TRef<IChiffreur> CreerChiffreurAES(std::span<const uint8_t> ACle, std::span<const uint8_t> AIv = {});
// A 24-byte key; a given IV is 8 bytes.
TRef<IChiffreur> CreerChiffreur3DES(std::span<const uint8_t> ACle, std::span<const uint8_t> AIv = {});
// AES-256-CBC keyed by the first 32 bytes and the IV by the last 16 bytes of the SHA-384 of the bytes.
TRef<IChiffreur> CreerChiffreurAESDepuisOctets(std::span<const uint8_t> AOctets);
// The same from the text's UTF-8 bytes.
TRef<IChiffreur> CreerChiffreurAESDepuisSecret(std::string_view ASecret);
// AES-256-CBC with a fresh random key and IV, kept nowhere but in the cipher.
TRef<IChiffreur> CreerChiffreurAESAleatoire();

// The start-up self-test: encrypts a fixed text with an AES cipher without IV and checks it twice
// on the same cipher; sets ChiffrementCngDefaillant when a check fails. An exception while
// encrypting propagates.
void TesterChiffrementCng();
// Registers TesterChiffrementCng with the application's deferred initialisations.
void EnregistrerTestChiffrementCng();

} // namespace qv
