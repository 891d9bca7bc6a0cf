#pragma once
// What the tests of the connection state machines share: the link's client, the error reporter
// and the wait object, each noting what it is asked.
#include "Halvane/application/MachineAEtatsClient.h"

#include <string>
#include <vector>

namespace qv::essai {

// The link's client: a connection or disconnection is noted; the peers are linked by the test.
class TClientMachineEssai : public TImplemente<TObjetInterfacable, IGestionClient> {
public:
    void DefinirAdresse(const std::string& AAdresse, uint16_t APort) override {
        Appels.push_back("connecter " + AAdresse + ":" + std::to_string(APort));
        Actif = true;
    }
    void Desactiver() override {
        Appels.push_back("deconnecter");
        Actif = false;
    }
    bool EstActif() override { return Actif; }
    std::string GetAdresse() override { return "10.1.2.3"; }
    uint16_t GetPort() override { return 4999; }
    std::vector<uint8_t> GetOctetsAdresse() override { return {10, 1, 2, 3}; }
    void EffacerAdresse() override {}
    bool EstAdresseLocaleOuPrivee() override { return true; }
    bool PatchDonneesRecuesNonLues() override { return false; }
    void GererIdentSurReconnexion() override {}
    bool Actif = false;
    std::vector<std::string> Appels;
};

class TRapportEssai : public TImplemente<TObjetInterfacable, IRapportErreursConnexion> {
public:
    void AfficherMessageErreur(int32_t, const std::string& AAdresse, int32_t APort, const std::string& AMessage,
                               const std::string& ATitre, bool) override {
        Messages.push_back(AAdresse + ":" + std::to_string(APort) + " " + AMessage + (ATitre.empty() ? "" : " [" + ATitre + "]"));
    }
    std::vector<std::string> Messages;
};

class TAttenteEssai : public TImplemente<TObjetInterfacable, IAttente> {
public:
    void Attendre(IConditionFinDAttente*, int64_t) override {}
    bool EstEnAttente() override { return EnAttente; }
    void* DesactiverFenetres() override { return nullptr; }
    void ReactiverFenetres(void*) override {}
    void Reveiller() override {}
    void ActiverReveilSurInactiviteLongue() override {}
    void DesactiverReveilSurInactiviteLongue() override {}
    bool EnAttente = false;
};

} // namespace qv::essai
