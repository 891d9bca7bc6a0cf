#pragma once
// The guard of an ordinary start of the server: the server runs as a service and is driven from
// the administration program, so a start from a console ends with a message that says where to go.
#include "CommunProduits/base/Traductions.h"

namespace qv {

QV_CHAINE_RESSOURCE(LancementService, SApplicationEnService,
                    "Cette application doit fonctionner en tant que service Windows.");
QV_CHAINE_RESSOURCE(LancementService, SPiloterDepuisAdministration,
                    "Pour la piloter, utilisez l'application d'administration accessible depuis votre menu « Démarrer ».");

// Returns when a debugger traces the process, when the service manager started it (the "-svc"
// switch or the manager's environment) or when the common option
// autoriserlancementserveursansservicent is on; otherwise raises Exception with the two lines of
// the message separated by CR LF.
void VerifierLancementEnService();

} // namespace qv
