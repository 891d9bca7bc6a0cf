#pragma once
// The exclusive-mode state of the data-server link, set by the tests.
#include "CommunProduits/communication/ModeExclusifEvenements.h"

namespace qv::essai {

class TEtatModeExclusifEssai : public TImplemente<TObjetInterfacable, IConsultationEtatModeExclusif> {
public:
    bool GetModeExclusifServeur() override { return Serveur; }
    bool GetModeExclusifClients(const TGuid&) override { return false; }
    bool GetModeExclusifClient() override { return Client; }
    bool GetVerrouModeExclusifServeur() override { return false; }
    bool GetVerrouModeExclusifClients(const TGuid&) override { return false; }
    bool GetVerrouModeExclusifClient() override { return VerrouClient; }
    TypeActionExclusive GetActionModeExclusif() override { return AE_ChangementManuelMode; }
    bool GetModificationsValidees() override { return false; }
    TGuid GetIdInterlocuteurDemandeur() override { return {}; }
    uint32_t GetIdentUtilisateurDemandeur() override { return 0; }
    void ViderAbonnes() override {}
    TypeTableauInfosAnciensVerrous GetAnciensVerrousEnCours(TDateTime) override { return {}; }
    bool DeverrouillerNotificationsApplicatif() override { return false; }
    bool Serveur = false, Client = false, VerrouClient = false;
};

} // namespace qv::essai
