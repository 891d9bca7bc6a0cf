#pragma once
// The debugging web service of the HTTP server, declared here for the SOAP administration and
// implemented by the server.
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <string>

namespace qv {

struct ISWDebogage : virtual IInterface {
    QV_INTERFACE("{E22A4D02-CA8C-E5CA-28CD-3B77AB58371C}");
    virtual void ArreterServeur() = 0;
    virtual void ActiverTracesDebugTCP(const std::string& AGenreTrace, uint32_t ANiveau) = 0;
    virtual void ActiverJournalInvocationServicesApp(bool AActif) = 0;
    virtual void ActiverJournalInvocationServicesBEE(bool AActif) = 0;
};

} // namespace qv
