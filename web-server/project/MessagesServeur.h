#pragma once
// Server messages relayed to the connected administration peers.
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <string>

namespace qv {

// The messages of the server to the connected administration peers.
struct IMessagesServeur : virtual IInterface {
    QV_INTERFACE("{8B0F3D6E-5A17-4C92-9E48-1D7A3C5B2F90}");
    virtual void MessageServeur(const std::string& ATexte, const std::string& ATitre, int32_t AGenre) = 0;
};

// Gives the invoker that broadcasts to every connected administration peer.
struct INotifieurMessagesServeur : virtual IInterface {
    QV_INTERFACE("{ECE7903D-F2FB-4D53-A360-FBE5ED524F94}");
    virtual TRef<IMessagesServeur> GetInvocateurMessagesServeur() = 0;
};

} // namespace qv
