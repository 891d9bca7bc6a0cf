#pragma once
// Identification of the workstation a program runs on; implemented outside this library.
#include "CommunProduits/base/ObjetInterfacable.h"

#include <string>

namespace qv {

struct IIdentificateurPoste : virtual IInterface {
    QV_INTERFACE("{F411ABBE-9165-4456-9C09-05F5BD5DF56B}");
    // The identifier of the workstation.
    virtual std::string GetIdentifiantPoste() = 0;
};

} // namespace qv
