#pragma once
// The name under which a server runs (one machine may run several servers of one program, one per
// context) and its kind.
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <string>

namespace qv {

struct IContexteExecution : virtual IInterface {
    QV_INTERFACE("{E6DCE300-4977-43EE-B67C-2FAC5A354AB8}");
    virtual std::string GetNom() = 0;
    virtual std::string GetLibelle() = 0;
    virtual void SetLibelle(const std::string& ALibelle) = 0;
    // The context's kind, 0 to 3, from which its data folder is derived (0 "Serveurs",
    // 1 "Plannings", 2 "Installations", 3 the versioned application folder itself).
    virtual uint8_t GetIndicateur() = 0;
};

class TContexteExecution : public TImplemente<TObjetInterfacable, IContexteExecution> {
public:
    TContexteExecution(uint8_t AIndicateur, std::string ANom)
        : FIndicateur(AIndicateur), FNom(std::move(ANom)) {}
    std::string GetNom() override { return FNom; }
    std::string GetLibelle() override { return FLibelle; }
    void SetLibelle(const std::string& ALibelle) override { FLibelle = ALibelle; }
    uint8_t GetIndicateur() override { return FIndicateur; }

private:
    uint8_t FIndicateur;
    std::string FNom;
    std::string FLibelle;
};

} // namespace qv
