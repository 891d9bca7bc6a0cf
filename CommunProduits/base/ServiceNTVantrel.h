#pragma once
// The wrapper that runs the program under the service manager.
#include "CommunProduits/base/Finalisable.h"

namespace qv {

class TSingletonServiceNTVantrel : public TClasseFinalisable {
public:
    // The process was started by the service manager: its command line holds "-svc", in any case.
    static bool EstLance();
};

} // namespace qv
