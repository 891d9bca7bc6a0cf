#pragma once
// The collation manager: comparers of texts that follow the rules of a language.
#include "CommunProduits/base/ObjetInterfacable.h"

namespace qv {

struct IGestionIcu : virtual IInterface {
    QV_INTERFACE("{44B5EEF8-E09E-4EC9-BEFB-D4F22BDC7FA6}");
};

// Created once by the application object during its initialisation.
class TGestionIcu : public TImplemente<TObjetInterfacable, IGestionIcu> {};

} // namespace qv
