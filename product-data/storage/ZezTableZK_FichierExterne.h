#pragma once
// The product's stored external-file table "FICHIEREXTERNE" and its registration in a stored base.
#include "web-server/project/FichiersExternesTable.h"

namespace qv {

class TZezFichierExterne : public TZezFichierExterneCP {
    QV_CLASSE_SERIALISABLE(TZezFichierExterne, TZezXiTrans)
public:
    using TZezFichierExterneCP::TZezFichierExterneCP;

protected:
    ~TZezFichierExterne() override = default;
};

struct TInstanciateurFichierExterne {
    // The stored table exists from this version of the base on.
    static inline const TypeVersion VersionIntroduction{7, 0, 0, 0};
    // The pre-2025 layout for a base below 2025, the current one otherwise; then, unless the stored
    // base is detached, the table's store is initialised with the base's file name. The stored table,
    // null when the base's version has none.
    static TZezXi* Instancier(TZezBase& AZezBase, int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};

} // namespace qv
