#include "CommunProduits/security/ChiffreurAESSerialisable.h"

#include "CommunProduits/base/Formateur.h"
#include "CommunProduits/base/Offuscation.h"
#include "platform/crypto/Crypto.h"

namespace qv {

void TChiffreurAESSerialisable::SerialiserTout(IFormatter& AFormateur,
                                               TypeClasseFormatSerialisation AFormat) {
    TObjetSerialisable::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireBytes(FCleOffusquee);
    AFormateur.EcrireBytes(FIvOffusque);
}

void TChiffreurAESSerialisable::DeserialiserTout(IFormatter& AFormateur,
                                                 TypeClasseFormatSerialisation AFormat) {
    TObjetSerialisable::DeserialiserTout(AFormateur, AFormat);
    FCleOffusquee = AFormateur.LireBytes();
    FIvOffusque = AFormateur.LireBytes();
    FChiffreur = nullptr;
    std::vector<uint8_t> cle = DesoffusquerOctets(FCleOffusquee);
    try {
        const std::vector<uint8_t> iv = DesoffusquerOctets(FIvOffusque);
        FChiffreur = CreerChiffreurAES(cle, iv);
    } catch (...) {
        plateforme::EffacerMemoire(cle.data(), cle.size());
        throw;
    }
    plateforme::EffacerMemoire(cle.data(), cle.size());
}

IChiffreur& TChiffreurAESSerialisable::Chiffreur() {
    if (!FChiffreur)
        throw CreerExceptionEchecChiffrement();
    return *FChiffreur;
}

std::vector<uint8_t> TChiffreurAESSerialisable::ChiffrerTampon(const void* ASource, size_t ATaille) {
    return Chiffreur().ChiffrerTampon(ASource, ATaille);
}
std::vector<uint8_t> TChiffreurAESSerialisable::Chiffrer(std::span<const uint8_t> AOctets) {
    return Chiffreur().Chiffrer(AOctets);
}
bool TChiffreurAESSerialisable::PermetDechiffrement() {
    return Chiffreur().PermetDechiffrement();
}
bool TChiffreurAESSerialisable::TryDechiffrerTampon(const void* ASource, size_t ATaille,
                                                    std::vector<uint8_t>& AResultat) {
    return Chiffreur().TryDechiffrerTampon(ASource, ATaille, AResultat);
}
bool TChiffreurAESSerialisable::TryDechiffrer(std::span<const uint8_t> AOctets,
                                              std::vector<uint8_t>& AResultat) {
    return Chiffreur().TryDechiffrer(AOctets, AResultat);
}
std::vector<uint8_t> TChiffreurAESSerialisable::DechiffrerTampon(const void* ASource, size_t ATaille) {
    return Chiffreur().DechiffrerTampon(ASource, ATaille);
}
std::vector<uint8_t> TChiffreurAESSerialisable::Dechiffrer(std::span<const uint8_t> AOctets) {
    return Chiffreur().Dechiffrer(AOctets);
}
bool TChiffreurAESSerialisable::VerifierChiffrement(std::span<const uint8_t> AClair,
                                                    std::span<const uint8_t> AChiffre) {
    return Chiffreur().VerifierChiffrement(AClair, AChiffre);
}
void TChiffreurAESSerialisable::ControlerChiffrement(std::span<const uint8_t> AClair,
                                                     std::span<const uint8_t> AChiffre) {
    Chiffreur().ControlerChiffrement(AClair, AChiffre);
}

} // namespace qv
