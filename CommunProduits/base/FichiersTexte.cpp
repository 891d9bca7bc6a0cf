#include "CommunProduits/base/FichiersTexte.h"

#include "CommunProduits/base/Chaines.h"

#include <cstring>
#include <vector>

namespace qv {

const TEncodage& EncodageDeFichier(TypeEncodageFichier AType) {
    switch (AType) {
    case TEF_Unicode:
        return TEncodage::Unicode();
    case TEF_ANSI:
        return TEncodage::ANSI();
    default:
        return TEncodage::UTF8();
    }
}

int64_t LireTexteFlux(TFlux& AFlux, std::string& ATexte, const TEncodage& AEncodageParDefaut) {
    AFlux.SetPosition(0);
    const int64_t taille = AFlux.GetTaille();
    ATexte.clear();
    if (taille <= 0)
        return 0;
    std::vector<uint8_t> octets(static_cast<size_t>(taille));
    AFlux.LireExactement(octets.data(), octets.size());
    const TEncodage* encodage = nullptr;
    const int32_t marque = DetecterEncodage(octets, encodage, &AEncodageParDefaut);
    ATexte = encodage->Decoder(std::span<const uint8_t>(octets).subspan(static_cast<size_t>(marque)));
    if (encodage != &AEncodageParDefaut)
        LibererEncodage(encodage);
    return taille;
}

int64_t EcrireTexteFlux(TFlux& AFlux, std::string_view ATexte, const TEncodage& AEncodage) {
    AFlux.SetTaille(0);
    AFlux.SetPosition(0);
    if (ATexte.empty())
        return 0;
    std::span<const uint8_t> marque = AEncodage.Preambule();
    std::vector<uint8_t> octets(marque.begin(), marque.end());
    AEncodage.Encoder(ATexte, octets);
    if (AFlux.Ecrire(octets.data(), octets.size()) != octets.size())
        throw EWriteError(SErreurEcritureFlux);
    return static_cast<int64_t>(octets.size());
}

size_t TRessourceTexte::Lire(void* ABuffer, size_t ACompte) {
    if (FPosition >= GetTaille())
        return 0;
    size_t n = std::min(ACompte, FOctets.size() - static_cast<size_t>(FPosition));
    std::memcpy(ABuffer, FOctets.data() + FPosition, n);
    FPosition += static_cast<int64_t>(n);
    return n;
}

void TRessourceTexte::SetTaille(int64_t) {
    throw EWriteError(SErreurEcritureFlux);
}

} // namespace qv
