#pragma once
// The folders manager that a data base registers in its extension dictionary; implemented outside
// this library. Only the lookup of a folder by name is used here.
#include "CommunProduits/base/ObjetInterfacable.h"

#include <string>

namespace qv {

struct IGestionnaireRepertoire : virtual IInterface {
    QV_INTERFACE("{4CB5C01A-2CE1-4A6D-A918-1B2FACA6E636}");
    // The folder registered under a name ("ARCHIVAGE", "SAUVEGARDE"); empty when none is.
    virtual std::string GetCheminRepertoire(const std::string& ANom) = 0;
};

// The manager's folder for ATexte; empty without a manager.
std::string CheminSelonGestionnaire(IGestionnaireRepertoire* AGestionnaire, const std::string& ATexte);

} // namespace qv
