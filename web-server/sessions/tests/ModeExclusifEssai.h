#pragma once
// The exclusive-mode state of the data-server link, set by the tests.
#include "CommunProduits/communication/ModeExclusifEvenements.h"

namespace qv::essai {

class TEtatModeExclusifEssai : public TEtatModeExclusifSansAnnonce {
public:
    bool GetModeExclusifServeur() override { return Serveur; }
    bool GetModeExclusifClient() override { return Client; }
    bool GetVerrouModeExclusifClient() override { return VerrouClient; }
    bool Serveur = false, Client = false, VerrouClient = false;
};

} // namespace qv::essai
