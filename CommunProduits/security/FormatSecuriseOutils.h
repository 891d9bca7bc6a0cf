#pragma once
// What the secure stream and the secure archive share: the little-endian fields they are made of,
// read with every length checked against what is left, and the 48-byte content key block
// (AES-128 key, IV, MD5 of both) that travels wrapped in RSA.
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/security/Chiffreur.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A stream that is not in a known format or version.
QV_DECLARER_EXCEPTION(EFormatException, EAbort);

inline constexpr const char* SEnteteFormatInconnu = "L'en-tête ne correspond pas à un format de fichier connu";
inline constexpr const char* SControleBlocRsaErrone = "Contrôle bloc RSA erroné";
inline constexpr const char* SDechiffrementContenuErrone = "Déchiffrement contenu erroné";
inline constexpr size_t CTailleBlocCle = 48;

// Appends fields to a byte array.
class TEcrivainChamps {
public:
    explicit TEcrivainChamps(std::vector<uint8_t>& ASortie) : FSortie(ASortie) {}
    void Entier32(uint32_t AValeur) { PetitBoutiste(AValeur, 4); }
    void Entier64(uint64_t AValeur) { PetitBoutiste(AValeur, 8); }
    void Booleen(bool AValeur) { FSortie.push_back(AValeur ? 1 : 0); }
    void Brut(std::span<const uint8_t> AOctets) { FSortie.insert(FSortie.end(), AOctets.begin(), AOctets.end()); }
    // 32-bit length, then the bytes.
    void Octets(std::span<const uint8_t> AOctets);
    void Texte(std::string_view ATexte);

private:
    void PetitBoutiste(uint64_t AValeur, size_t ATaille);

    std::vector<uint8_t>& FSortie;
};

// Reads fields from bytes held elsewhere. Reading past the end, or a length beyond what is left,
// raises EFormatException "L'en-tête ne correspond pas à un format de fichier connu".
class TLecteurChamps {
public:
    explicit TLecteurChamps(std::span<const uint8_t> AOctets) : FOctets(AOctets) {}
    uint32_t Entier32();
    uint64_t Entier64();
    bool Booleen();
    std::span<const uint8_t> Brut(size_t ATaille);
    std::span<const uint8_t> Octets();
    std::string Texte();
    bool Fini() const noexcept { return FPosition >= FOctets.size(); }

private:
    uint64_t PetitBoutiste(size_t ATaille);

    std::span<const uint8_t> FOctets;
    size_t FPosition = 0;
};

// Draws a fresh AES-128 key and IV.
struct TypeCleContenu {
    std::vector<uint8_t> Cle; // 16 bytes
    std::vector<uint8_t> Iv;  // 16 bytes
    static TypeCleContenu Generer();
    // Key, IV, MD5 of both.
    std::vector<uint8_t> BlocCle() const;
};

// The AES cipher of an unwrapped key block. Shorter than 48 bytes: "Échec de l'opération de
// chiffrement"; a wrong MD5: "Contrôle bloc RSA erroné" (both EExceptionChiffrement).
TRef<IChiffreur> ChiffreurDepuisBlocCle(std::span<const uint8_t> ABlocCle);

} // namespace qv
