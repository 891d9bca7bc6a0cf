#pragma once
// The access status of a connection: asked for (Demande...) or granted; its label is shown in
// error reports.
#include <cstdint>
#include <string>

namespace qv {

enum TypeStatutConnexion : uint8_t {
    AutoriseModif,
    AutoriseModifRestreinte,
    AutoriseConsult,
    DemandeModif,
    DemandeModifRestreinte,
    DemandeConsult,
    NonAutorise,
    DemandeInvite,
    DemandeAdmin,
    DemandeAutomatique
};

std::string LibelleStatutConnexion(TypeStatutConnexion AStatut);

} // namespace qv
