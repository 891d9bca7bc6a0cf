#pragma once
// Product, kind, version, platform, distribution country and deployment environment of the
// running program. The program entry creates it before the application object, which registers it
// in the process-wide extension dictionary.
#include "CommunProduits/base/ObjetInterfacable.h"

namespace qv {

struct IInformationApplication : virtual IInterface {
    QV_INTERFACE("{BA438C2C-D1FB-4457-82B3-52BF1C57E4E1}");
};

} // namespace qv
