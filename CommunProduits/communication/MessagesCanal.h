#pragma once
// What a message becomes on a channel: protocol 17 puts messages in batches, each message
// compressed and enciphered for its flags; the older protocol 3 sends one frame per message.
// Both are what the other peers speak, byte for byte. Every length read from a peer is checked
// against what was received before anything is allocated, and inflating is bounded.
#include "CommunProduits/base/Guid.h"
#include "CommunProduits/communication/MessagesInvocation.h"
#include "CommunProduits/security/Chiffreur.h"

#include <span>
#include <vector>

namespace qv {

inline constexpr uint32_t cProtocoleLots = 17;
inline constexpr uint32_t cProtocoleAncien = 3;
inline constexpr size_t cTailleEnTeteMessageLot = 44;
inline constexpr size_t cTailleEnTeteTrameAncienne = 36;
// The largest message once inflated.
inline constexpr size_t cTailleMaxMessageDecompresse = size_t{64} << 20;

inline constexpr const char* SFormatDonneesIncorrect = "Les données reçues ont un format incorrect";
inline constexpr const char* SCleChiffrementNonDefinie = "Clé de chiffrement non définie.";

// {7ADC2E09-730C-4963-8A5E-92A1C1D75FB8} and {1776CAEA-EAFE-41E1-B08C-067413C03608}.
const TGuid& SignatureTrameAncienne();
const TGuid& SignatureRequeteAncienne();

// The bootstrap key, the same at both ends of every channel: a constant of the protocol kept as a
// setting (held scrambled in memory) so that an installation can change it on both sides.
std::vector<uint8_t> CleAmorceCanaux();
void DefinirCleAmorceCanaux(std::span<const uint8_t> ACle);
void RetablirCleAmorceCanaux();
TRef<IChiffreur> CreerChiffreurAmorce();
// The channel cipher of a secret: AES-256 keyed by the SHA-384 of the secret.
TRef<IChiffreur> CreerChiffreurCanal(std::span<const uint8_t> ASecret);

// The two ciphers of one channel and what the flags ask of them.
struct TChiffrementCanal {
    TRef<IChiffreur> Amorce;
    TRef<IChiffreur> Canal; // none until a secret is installed

    // Compressed (0x400, zlib at the default level) then enciphered (0x100: bootstrap cipher,
    // else the channel cipher, SCleChiffrementNonDefinie without one).
    std::vector<uint8_t> Chiffrer(std::span<const uint8_t> ADonnees, uint32_t AAutorisations);
    // The same for the bytes of ATampon from ADebut, replaced by their enciphered form (in place
    // when nothing is compressed and the cipher is symmetric).
    void ChiffrerEnPlace(std::vector<uint8_t>& ATampon, size_t ADebut, uint32_t AAutorisations);
    // The reverse; a notification (0x10) without channel cipher gives nothing.
    std::vector<uint8_t> Dechiffrer(std::span<const uint8_t> ADonnees, uint32_t AAutorisations,
                                    size_t ATailleMax = cTailleMaxMessageDecompresse);
    // The cipher the flags choose: the bootstrap one for 0x100, else the channel's (null until set).
    IChiffreur* ChiffreurDe(uint32_t AAutorisations) const;
};

struct TMessageCanal {
    TGuid IdSource;
    TGuid IdCible;
    int32_t IdEchange = 0;
    uint32_t Autorisations = 0;
    std::vector<uint8_t> Donnees;
    bool operator==(const TMessageCanal&) const = default;
};

// --- Protocol 17 ---------------------------------------------------------------------------------
// One element of a batch: the flags in clear, then the enciphered encoding.
std::vector<uint8_t> EncoderMessageLot(const TMessageCanal& AMessage, TChiffrementCanal& AChiffrement);
std::vector<uint8_t> EncoderMessageLot(const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange,
                                       uint32_t AAutorisations, std::span<const uint8_t> ADonnees,
                                       TChiffrementCanal& AChiffrement);
// SFormatDonneesIncorrect for an element that does not hold what it says.
TMessageCanal DecoderMessageLot(std::span<const uint8_t> AElement, TChiffrementCanal& AChiffrement);
std::vector<uint8_t> ConstruireLot(const std::vector<std::vector<uint8_t>>& AMessages);
// The batch of one message, the same bytes as ConstruireLot({EncoderMessageLot(...)}) with the
// enciphered bytes copied once (room kept for the stream header).
std::vector<uint8_t> ConstruireLotUnMessage(const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange,
                                            uint32_t AAutorisations, std::span<const uint8_t> ADonnees,
                                            TChiffrementCanal& AChiffrement);
// The elements of a batch, viewed in place; SFormatDonneesIncorrect when the counts and lengths do
// not fill the batch exactly.
std::vector<std::span<const uint8_t>> DecouperLot(std::span<const uint8_t> ALot);

// --- Protocol 3 ----------------------------------------------------------------------------------
struct TTrameAncienne {
    uint32_t Autorisations = 0;
    int32_t IdEchange = 0;
    bool Reponse = false;
    std::vector<uint8_t> Contenu; // deciphered and inflated payload
};
std::vector<uint8_t> EncoderTrameAncienne(uint32_t AAutorisations, int32_t AIdEchange, bool AReponse,
                                          std::span<const uint8_t> AContenu, TChiffrementCanal& AChiffrement);
// The payload is deciphered with the frame's flags plus the bootstrap bit.
TTrameAncienne DecoderTrameAncienne(std::span<const uint8_t> ATrame, TChiffrementCanal& AChiffrement);
// A reply's data (status byte, length, result) laid out for protocol 3 and back.
std::vector<uint8_t> ReponseVersAncienne(std::span<const uint8_t> AReponse);
std::vector<uint8_t> ReponseDepuisAncienne(std::span<const uint8_t> AContenu);

} // namespace qv
