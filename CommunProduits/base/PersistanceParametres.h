#pragma once
// The application's settings stores, one per folder level.
#include "CommunProduits/base/ObjetInterfacable.h"

namespace qv {

struct IListePersistanceParametresApplicatif : virtual IInterface {
    QV_INTERFACE("{B2EA519B-0992-4FCB-A983-1B7EDE147D27}");
};

// Created empty by the application object during its initialisation.
class TListePersistanceParametresApplicatif
    : public TImplemente<TObjetInterfacable, IListePersistanceParametresApplicatif> {};

} // namespace qv
