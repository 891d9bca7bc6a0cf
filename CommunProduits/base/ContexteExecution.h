#pragma once
// The name under which a server runs (one machine may run several servers of one program, one per
// context) and its kind.
#include "CommunProduits/base/ObjetInterfacable.h"

namespace qv {

struct IContexteExecution : virtual IInterface {
    QV_INTERFACE("{E6DCE300-4977-43EE-B67C-2FAC5A354AB8}");
};

} // namespace qv
