#pragma once
// One user customisation (a list's layout, a display's settings): a name and the three operations
// by which the customisations framework resets it, saves it to a stream and restores it from one,
// per user. Kinds created on demand under any matching name go through an instantiator.
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <string>

namespace qv {

class TPersonnalisationUtilisateur : public TObjetInterfacable {
public:
    explicit TPersonnalisationUtilisateur(std::string ANom) : FNom(std::move(ANom)) {}
    const std::string& Nom() const noexcept { return FNom; }

    virtual void Reinitialiser() {}
    virtual void Ecrire(TFlux&) {}
    virtual void Lire(TFlux&) {}

protected:
    ~TPersonnalisationUtilisateur() override = default;

private:
    std::string FNom;
};

struct IInstanciateurPU : virtual IInterface {
    QV_INTERFACE("{5D8A2C61-0F3B-4B7E-A1C9-7E42D90B6F15}");
    virtual TRef<TPersonnalisationUtilisateur> Creer(const std::string& ANom) = 0;
};

} // namespace qv
