#pragma once
// The connections a TCP server of the older link holds: one record per connection, found by its
// identifier, its socket, the identifier the server side gave it, the connection it is relayed
// through, or the client's address.
#include "CommunProduits/communication/BufferDynamique.h"
#include "CommunProduits/data/XiType.h"

#include <netinet/in.h>

#include <string>
#include <vector>

namespace qv {

// The buffers of one connection; the link owns them (see TBufferDynamique's count).
struct TypeBuffersCommunication {
    TBufferDynamique* Reception = nullptr;
    TBufferDynamique* Emission = nullptr;
};

struct TypeClientIP {
    sockaddr_in Adresse{};
    int SocketClient = -1;
    bool ConnexionPrete = false;
    bool ConnexionDirecte = false;
    bool IdentConnexionTransmis = false;
    int32_t IdentConnexion = 0;
    int32_t IdentConnexionParent = 0;
    int32_t IdentConnexionServeur = 0;
    std::string NomCanal;
    TypeBuffersCommunication BuffersCommunication;
};
QV_CHAMPS(TypeClientIP, QV_CHAMP(SocketClient), QV_CHAMP(ConnexionPrete), QV_CHAMP(ConnexionDirecte),
          QV_CHAMP(IdentConnexionTransmis), QV_CHAMP(IdentConnexion), QV_CHAMP(IdentConnexionParent),
          QV_CHAMP(IdentConnexionServeur), QV_CHAMP(NomCanal));

class TXiClientConnecte : public TXi<TypeClientIP> {
public:
    TXiClientConnecte();

    // 0 when no connection has that identifier.
    uint32_t NumeroParIdent(int32_t AIdentConnexion);
    bool ChercherParIdentServeur(int32_t AIdentConnexionServeur, uint32_t& ANumero);
    // Any connection of the socket, whatever its identifier.
    bool ChercherParSocket(int ASocket, uint32_t& ANumero, TypeClientIP& AClient);
    // The connections relayed through AIdentConnexion (itself excluded).
    std::vector<uint32_t> ConnexionsRelayees(int32_t AIdentConnexion);
    // The connections from that address (the 16 bytes compared as memory).
    std::vector<uint32_t> ConnexionsDeLAdresse(const sockaddr_in& AAdresse);

private:
    TIndexComparaison<TypeClientIP>* FParIdent;
    TIndexComparaison<TypeClientIP>* FParSocket;
    TIndexComparaison<TypeClientIP>* FParIdentServeur;
    TIndexComparaison<TypeClientIP>* FParParent;
    TIndexComparaison<TypeClientIP>* FParAdresse;
};

} // namespace qv
