#pragma once
// Redirections of the two system roots from which the data folders are derived (common
// application data and documents), keyed by an executable's folder or by the root's name.
#include "CommunProduits/base/ObjetInterfacable.h"

#include <map>
#include <string>
#include <vector>

namespace qv {

struct ISurchargeRepertoiresWindows : virtual IInterface {
    QV_INTERFACE("{FF8041E9-5993-4B71-9F0B-0012AAB871B3}");
    // False when ACle is already present (keys are compared exactly).
    virtual bool AjouterSurcharge(const std::string& ACle, const std::string& AValeur) = 0;
    virtual std::vector<std::string> Cles() = 0;
    // Empty when ACle is absent.
    virtual std::string Surcharge(const std::string& ACle) = 0;
};

// Created empty by the application object at start-up.
class TSurchargeRepertoireWindows : public TImplemente<TObjetInterfacable, ISurchargeRepertoiresWindows> {
public:
    bool AjouterSurcharge(const std::string& ACle, const std::string& AValeur) override;
    std::vector<std::string> Cles() override;
    std::string Surcharge(const std::string& ACle) override;
    // Cles or Surcharge has been asked.
    bool Consultee() const { return FConsultee; }

private:
    std::map<std::string, std::string> FSurcharges;
    bool FConsultee = false;
};

} // namespace qv
