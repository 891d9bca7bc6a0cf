#include "CommunProduits/communication/MessagesCanal.h"
#include "CommunProduits/communication/SequenceurCommunication.h"

#include "CommunProduits/base/Compression.h"
#include "CommunProduits/base/Offuscation.h"
#include "CommunProduits/security/ProtectionSecrets.h"

#include "platform/compression/Zlib.h"
#include "platform/crypto/Crypto.h"

#include <cstring>
#include <mutex>

namespace qv {

namespace {

// The protocol's bootstrap key.
constexpr uint8_t cCleAmorceDefaut[32] = {0x5B, 0x1E, 0xC4, 0x72, 0x09, 0xAD, 0x3F, 0x88, 0xE1, 0x46, 0x9C,
                                          0x27, 0xB0, 0x53, 0xD8, 0x6A, 0x14, 0xF9, 0x7D, 0x32, 0xA6, 0x0B,
                                          0x91, 0xCE, 0x45, 0x2A, 0xEF, 0x80, 0x1D, 0x67, 0xB3, 0x5C};

std::mutex GMutexCle;
std::vector<uint8_t>& CleBrouillee() {
    static std::vector<uint8_t> cle = OffusquerOctets(cCleAmorceDefaut);
    return cle;
}

[[noreturn]] void FormatIncorrect() {
    throw Exception(SFormatDonneesIncorrect);
}

uint32_t LireU32(const uint8_t* A) {
    return uint32_t(A[0]) | uint32_t(A[1]) << 8 | uint32_t(A[2]) << 16 | uint32_t(A[3]) << 24;
}

void AjouterU32(std::vector<uint8_t>& A, uint32_t V) {
    for (int k = 0; k < 4; ++k)
        A.push_back(uint8_t(V >> (8 * k)));
}

void AjouterGuid(std::vector<uint8_t>& A, const TGuid& G) {
    uint8_t o[16];
    G.VersOctets(o);
    A.insert(A.end(), o, o + 16);
}

} // namespace

const TGuid& SignatureTrameAncienne() {
    static const TGuid g = TGuid::Parse("{7ADC2E09-730C-4963-8A5E-92A1C1D75FB8}");
    return g;
}

const TGuid& SignatureRequeteAncienne() {
    static const TGuid g = TGuid::Parse("{1776CAEA-EAFE-41E1-B08C-067413C03608}");
    return g;
}

std::vector<uint8_t> CleAmorceCanaux() {
    std::lock_guard v(GMutexCle);
    return DesoffusquerOctets(CleBrouillee());
}

void DefinirCleAmorceCanaux(std::span<const uint8_t> ACle) {
    std::lock_guard v(GMutexCle);
    CleBrouillee() = OffusquerOctets(ACle);
}

void RetablirCleAmorceCanaux() {
    DefinirCleAmorceCanaux(cCleAmorceDefaut);
}

TRef<IChiffreur> CreerChiffreurAmorce() {
    std::vector<uint8_t> cle = CleAmorceCanaux();
    TRef<IChiffreur> chiffreur = CreerChiffreurAES(cle);
    plateforme::EffacerMemoire(cle.data(), cle.size());
    return chiffreur;
}

TRef<IChiffreur> CreerChiffreurCanal(std::span<const uint8_t> ASecret) {
    return CreerChiffreurAESDepuisOctets(ASecret);
}

// --- Ciphers -------------------------------------------------------------------------------------

IChiffreur* TChiffrementCanal::ChiffreurDe(uint32_t AAutorisations) const {
    return (AAutorisations & aiChiffrementAmorce) ? Amorce.Get() : Canal.Get();
}

std::vector<uint8_t> TChiffrementCanal::Chiffrer(std::span<const uint8_t> ADonnees, uint32_t AAutorisations) {
    std::vector<uint8_t> compresse;
    if (AAutorisations & aiCompression) {
        if (plateforme::DeflaterZlib(ADonnees, 15, -1, 8, 0, compresse) != plateforme::TypeResultatZlib::Succes)
            throw EErreurCompression(SErreurCompression);
        ADonnees = compresse;
    }
    IChiffreur* chiffreur = ChiffreurDe(AAutorisations);
    if (!chiffreur)
        throw Exception(SCleChiffrementNonDefinie);
    return chiffreur->Chiffrer(ADonnees);
}

void TChiffrementCanal::ChiffrerEnPlace(std::vector<uint8_t>& ATampon, size_t ADebut, uint32_t AAutorisations) {
    IChiffreur* chiffreur = ChiffreurDe(AAutorisations);
    if (!(AAutorisations & aiCompression))
        if (auto* symetrique = dynamic_cast<TChiffreurSymetrique*>(chiffreur)) {
            symetrique->ChiffrerEnPlace(ATampon, ADebut);
            return;
        }
    const std::vector<uint8_t> chiffre = Chiffrer(std::span<const uint8_t>(ATampon).subspan(ADebut), AAutorisations);
    ATampon.resize(ADebut);
    ATampon.insert(ATampon.end(), chiffre.begin(), chiffre.end());
}

std::vector<uint8_t> TChiffrementCanal::Dechiffrer(std::span<const uint8_t> ADonnees, uint32_t AAutorisations,
                                                   size_t ATailleMax) {
    IChiffreur* chiffreur = ChiffreurDe(AAutorisations);
    if (!chiffreur) {
        if (AAutorisations & aiNotification)
            return {};
        throw Exception(SCleChiffrementNonDefinie);
    }
    std::vector<uint8_t> clair = chiffreur->DechiffrerTampon(ADonnees.data(), ADonnees.size());
    if (AAutorisations & aiCompression)
        DecompresserOctets(clair, fcZlib, ATailleMax);
    return clair;
}

// --- Protocol 17 ---------------------------------------------------------------------------------

std::vector<uint8_t> EncoderMessageLot(const TMessageCanal& AMessage, TChiffrementCanal& AChiffrement) {
    return EncoderMessageLot(AMessage.IdSource, AMessage.IdCible, AMessage.IdEchange, AMessage.Autorisations,
                             AMessage.Donnees, AChiffrement);
}

namespace {

// An element (its flags in clear, then the enciphered header and data), alone in a batch when
// AEnLot; built and enciphered in one array.
std::vector<uint8_t> EncoderElement(const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange,
                                    uint32_t AAutorisations, std::span<const uint8_t> ADonnees,
                                    TChiffrementCanal& AChiffrement, bool AEnLot) {
    const size_t enTete = AEnLot ? 16 : 4;
    std::vector<uint8_t> sortie;
    // Room for the padding block and, in a batch, for the stream header a framed channel puts in
    // front in place.
    sortie.reserve(enTete + cTailleEnTeteMessageLot + ADonnees.size() + 16 + (AEnLot ? cTailleEnTeteFlux : 0));
    if (AEnLot) {
        AjouterU32(sortie, cProtocoleLots);
        AjouterU32(sortie, 1);
        AjouterU32(sortie, 0); // the element's length, known once enciphered
    }
    AjouterU32(sortie, AAutorisations);
    AjouterU32(sortie, AAutorisations);
    AjouterGuid(sortie, AIdSource);
    AjouterGuid(sortie, AIdCible);
    AjouterU32(sortie, uint32_t(AIdEchange));
    AjouterU32(sortie, uint32_t(ADonnees.size()));
    sortie.insert(sortie.end(), ADonnees.begin(), ADonnees.end());
    AChiffrement.ChiffrerEnPlace(sortie, enTete, AAutorisations);
    if (AEnLot) {
        const uint32_t longueur = uint32_t(sortie.size() - 12);
        for (int k = 0; k < 4; ++k)
            sortie[8 + size_t(k)] = uint8_t(longueur >> (8 * k));
    }
    return sortie;
}

} // namespace

std::vector<uint8_t> EncoderMessageLot(const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange,
                                       uint32_t AAutorisations, std::span<const uint8_t> ADonnees,
                                       TChiffrementCanal& AChiffrement) {
    return EncoderElement(AIdSource, AIdCible, AIdEchange, AAutorisations, ADonnees, AChiffrement, false);
}

TMessageCanal DecoderMessageLot(std::span<const uint8_t> AElement, TChiffrementCanal& AChiffrement) {
    if (AElement.size() <= 4)
        FormatIncorrect();
    TMessageCanal m;
    m.Autorisations = LireU32(AElement.data());
    std::vector<uint8_t> clair = AChiffrement.Dechiffrer(AElement.subspan(4), m.Autorisations);
    if (clair.size() < cTailleEnTeteMessageLot || LireU32(clair.data()) != m.Autorisations ||
        LireU32(clair.data() + 40) != clair.size() - cTailleEnTeteMessageLot)
        FormatIncorrect();
    m.IdSource = TGuid::DepuisOctets(clair.data() + 4);
    m.IdCible = TGuid::DepuisOctets(clair.data() + 20);
    m.IdEchange = int32_t(LireU32(clair.data() + 36));
    clair.erase(clair.begin(), clair.begin() + cTailleEnTeteMessageLot);
    m.Donnees = std::move(clair);
    return m;
}

std::vector<uint8_t> ConstruireLot(const std::vector<std::vector<uint8_t>>& AMessages) {
    size_t taille = 8;
    for (const auto& m : AMessages)
        taille += 4 + m.size();
    std::vector<uint8_t> lot;
    // Room for the stream header that a framed channel puts in front, in place.
    lot.reserve(taille + cTailleEnTeteFlux);
    AjouterU32(lot, cProtocoleLots);
    AjouterU32(lot, uint32_t(AMessages.size()));
    for (const auto& m : AMessages) {
        AjouterU32(lot, uint32_t(m.size()));
        lot.insert(lot.end(), m.begin(), m.end());
    }
    return lot;
}

std::vector<uint8_t> ConstruireLotUnMessage(const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange,
                                            uint32_t AAutorisations, std::span<const uint8_t> ADonnees,
                                            TChiffrementCanal& AChiffrement) {
    return EncoderElement(AIdSource, AIdCible, AIdEchange, AAutorisations, ADonnees, AChiffrement, true);
}

std::vector<std::span<const uint8_t>> DecouperLot(std::span<const uint8_t> ALot) {
    if (ALot.size() < 8)
        FormatIncorrect();
    const uint32_t nombre = LireU32(ALot.data() + 4);
    // Every element takes at least its 4-byte length: the count is bounded before anything is
    // reserved for it.
    if (nombre > (ALot.size() - 8) / 4)
        FormatIncorrect();
    std::vector<std::span<const uint8_t>> elements;
    elements.reserve(nombre);
    size_t position = 8;
    for (uint32_t k = 0; k < nombre; ++k) {
        if (ALot.size() - position < 4)
            FormatIncorrect();
        const uint32_t longueur = LireU32(ALot.data() + position);
        position += 4;
        if (longueur > 0x7FFFFFFFu || longueur > ALot.size() - position)
            FormatIncorrect();
        elements.push_back(ALot.subspan(position, longueur));
        position += longueur;
    }
    if (position != ALot.size())
        FormatIncorrect();
    return elements;
}

// --- Protocol 3 ----------------------------------------------------------------------------------

std::vector<uint8_t> EncoderTrameAncienne(uint32_t AAutorisations, int32_t AIdEchange, bool AReponse,
                                          std::span<const uint8_t> AContenu, TChiffrementCanal& AChiffrement) {
    const std::vector<uint8_t> charge = AChiffrement.Chiffrer(AContenu, AAutorisations);
    std::vector<uint8_t> trame;
    trame.reserve(cTailleEnTeteTrameAncienne + charge.size());
    AjouterU32(trame, cProtocoleAncien);
    AjouterU32(trame, AAutorisations);
    AjouterU32(trame, uint32_t(AIdEchange));
    AjouterU32(trame, uint32_t(charge.size()));
    trame.push_back(AReponse ? 1 : 0);
    trame.insert(trame.end(), 3, 0);
    AjouterGuid(trame, SignatureTrameAncienne());
    trame.insert(trame.end(), charge.begin(), charge.end());
    return trame;
}

TTrameAncienne DecoderTrameAncienne(std::span<const uint8_t> ATrame, TChiffrementCanal& AChiffrement) {
    if (ATrame.size() < cTailleEnTeteTrameAncienne || LireU32(ATrame.data()) != cProtocoleAncien ||
        LireU32(ATrame.data() + 12) != ATrame.size() - cTailleEnTeteTrameAncienne)
        FormatIncorrect();
    TTrameAncienne t;
    t.Autorisations = LireU32(ATrame.data() + 4) | aiChiffrementAmorce;
    t.IdEchange = int32_t(LireU32(ATrame.data() + 8));
    t.Reponse = ATrame[16] != 0;
    t.Contenu = AChiffrement.Dechiffrer(ATrame.subspan(cTailleEnTeteTrameAncienne), t.Autorisations);
    return t;
}

std::vector<uint8_t> ReponseVersAncienne(std::span<const uint8_t> AReponse) {
    if (AReponse.size() < 5)
        FormatIncorrect();
    std::vector<uint8_t> r;
    r.reserve(AReponse.size() + 3);
    r.insert(r.end(), AReponse.begin() + 1, AReponse.begin() + 5);
    r.push_back(AReponse[0]);
    r.insert(r.end(), 3, 0);
    r.insert(r.end(), AReponse.begin() + 5, AReponse.end());
    return r;
}

std::vector<uint8_t> ReponseDepuisAncienne(std::span<const uint8_t> AContenu) {
    // The length, the status and 3 padding bytes: the status goes first again and the padding goes.
    if (AContenu.size() < 8)
        FormatIncorrect();
    std::vector<uint8_t> r;
    r.reserve(AContenu.size() - 3);
    r.push_back(AContenu[4]);
    r.insert(r.end(), AContenu.begin(), AContenu.begin() + 4);
    r.insert(r.end(), AContenu.begin() + 8, AContenu.end());
    return r;
}

} // namespace qv
