#include "CommunProduits/communication/ClientsConnectes.h"

#include <algorithm>
#include <cstring>

namespace qv {

TXiClientConnecte::TXiClientConnecte() {
    FParIdent = CreerIndex(true, &TypeClientIP::IdentConnexion);
    FParSocket = CreerIndex(false, &TypeClientIP::SocketClient, &TypeClientIP::IdentConnexion);
    FParIdentServeur = CreerIndex(false, &TypeClientIP::IdentConnexionServeur);
    FParParent = CreerIndex(false, &TypeClientIP::IdentConnexionParent, &TypeClientIP::IdentConnexion);
    FParAdresse = CreerIndex(false, [](const TypeClientIP& A, const TypeClientIP& B) {
        static_assert(sizeof(sockaddr_in) == 16);
        return static_cast<int32_t>(std::memcmp(&A.Adresse, &B.Adresse, sizeof(sockaddr_in)));
    });
}

uint32_t TXiClientConnecte::NumeroParIdent(int32_t AIdentConnexion) {
    TypeClientIP cle;
    cle.IdentConnexion = AIdentConnexion;
    return FParIdent->ChercherNumero(cle);
}

bool TXiClientConnecte::ChercherParIdentServeur(int32_t AIdentConnexionServeur, uint32_t& ANumero) {
    TypeClientIP cle;
    cle.IdentConnexionServeur = AIdentConnexionServeur;
    ANumero = FParIdentServeur->ChercherNumero(cle);
    return ANumero != 0;
}

bool TXiClientConnecte::ChercherParSocket(int ASocket, uint32_t& ANumero, TypeClientIP& AClient) {
    TypeClientIP cle;
    cle.SocketClient = ASocket;
    ANumero = FParSocket->ChercherNumero(cle, 1);
    return ANumero != 0 && Lire(ANumero, AClient);
}

std::vector<uint32_t> TXiClientConnecte::ConnexionsRelayees(int32_t AIdentConnexion) {
    TypeClientIP cle;
    cle.IdentConnexionParent = AIdentConnexion;
    std::vector<uint32_t> numeros = FParParent->ChercherNumeros(cle, 1);
    const uint32_t soi = NumeroParIdent(AIdentConnexion);
    std::erase(numeros, soi);
    return numeros;
}

std::vector<uint32_t> TXiClientConnecte::ConnexionsDeLAdresse(const sockaddr_in& AAdresse) {
    TypeClientIP cle;
    cle.Adresse = AAdresse;
    return FParAdresse->ChercherNumeros(cle);
}

} // namespace qv
