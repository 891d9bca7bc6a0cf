#pragma once
// The main peers of a process, published once active in one manager registered in the process-wide
// extension dictionary; code anywhere finds the peer playing a role through it, directly or through
// a relay (a published peer whose connected peers include one with that role). Used from the
// thread that first used the dictionary; no lock.
#include "CommunProduits/communication/Interlocuteurs.h"
#include "CommunProduits/communication/StatutConnexion.h"

#include <string>
#include <vector>

namespace qv {

inline constexpr const char* SRolePartageInterlocuteursPublies =
    "Deux interlocuteurs partageant le même rôle ne peuvent pas être publiés simultanément.";

struct IGestionnaireInterlocuteurs : virtual IInterface {
    QV_INTERFACE("{6AAF7AC2-78F7-4884-A0F7-A18F86661A73}");
    // Refused (SRolePartageInterlocuteursPublies) when a published peer shares a role bit with it.
    virtual void Publier(TInterlocuteur* AInterlocuteur) = 0;
    // The first published peer, in publication order, sharing a bit with ARoles; null when none.
    virtual TRef<TInterlocuteur> GetInterlocuteurPublie(uint32_t ARoles) = 0;
    // Empties the list, then closes each peer in publication order.
    virtual void ViderInterlocuteursPublies() = 0;
};

class TGestionnaireInterlocuteurs : public TImplemente<TObjetInterfacable, IGestionnaireInterlocuteurs> {
public:
    TGestionnaireInterlocuteurs() : TImplemente(true) {}
    void Publier(TInterlocuteur* AInterlocuteur) override;
    TRef<TInterlocuteur> GetInterlocuteurPublie(uint32_t ARoles) override;
    void ViderInterlocuteursPublies() override;

protected:
    ~TGestionnaireInterlocuteurs() override;

private:
    std::vector<TRef<TInterlocuteur>> FPublies;
};

// The manager of the process-wide extension dictionary, or null.
TRef<IGestionnaireInterlocuteurs> TryGetGestionnaireInterlocuteurs();
TRef<TInterlocuteur> TryGetInterlocuteurDeRole(uint32_t ARoles);
// SInterlocuteurNonTrouve when there is none.
TRef<TInterlocuteur> ExigerInterlocuteurPublieDeRole(uint32_t ARoles);
// The published peer of ARoles; failing that, the first peer connected to the published peer of
// ARolesRelais sharing a bit with ARoles.
TRef<TInterlocuteur> TryGetInterlocuteurDeRoleViaRelais(uint32_t ARoles, uint32_t ARolesRelais);
TRef<TInterlocuteur> GetInterlocuteurDeRoleViaRelais(uint32_t ARoles, uint32_t ARolesRelais);

struct IFournisseurInterlocuteur : virtual IInterface {
    QV_INTERFACE("{DDE5A166-768B-4C8D-BD32-E1C247D9630F}");
    // SInterlocuteurNonTrouve when there is none.
    virtual TRef<TInterlocuteur> GetInterlocuteurDeRole(uint32_t ARoles) = 0;
    virtual TRef<TInterlocuteur> TryGetInterlocuteurDeRole(uint32_t ARoles) = 0;
};

// The lookups through a fixed relay role (0x4 in the system).
class TFournisseurInterlocuteurPublic : public TImplemente<TObjetInterfacable, IFournisseurInterlocuteur> {
public:
    explicit TFournisseurInterlocuteurPublic(uint32_t ARolesRelais)
        : TImplemente(true), FRolesRelais(ARolesRelais) {}
    TRef<TInterlocuteur> GetInterlocuteurDeRole(uint32_t ARoles) override {
        return GetInterlocuteurDeRoleViaRelais(ARoles, FRolesRelais);
    }
    TRef<TInterlocuteur> TryGetInterlocuteurDeRole(uint32_t ARoles) override {
        return TryGetInterlocuteurDeRoleViaRelais(ARoles, FRolesRelais);
    }

protected:
    ~TFournisseurInterlocuteurPublic() override = default;

private:
    uint32_t FRolesRelais;
};

} // namespace qv
