#pragma once
// The service from which every data folder of the program is derived (system root, maker,
// product, application, version, country and instance folders).
#include "CommunProduits/base/ContexteExecution.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/SurchargeRepertoires.h"

namespace qv {

struct IDossierSpecial : virtual IInterface {
    QV_INTERFACE("{97D44588-E77B-4674-AF7C-41BC63C241CF}");
};

// Keeps what the folders are derived from: the application information, the execution context
// (may be empty) and the root overrides (may be empty).
class TDossierSpecial : public TImplemente<TObjetInterfacable, IDossierSpecial> {
public:
    TDossierSpecial(TRef<IInformationApplication> AInformationApplication, TRef<IContexteExecution> AContexte,
                    TRef<ISurchargeRepertoiresWindows> ASurcharges)
        : FInformationApplication(std::move(AInformationApplication)), FContexte(std::move(AContexte)),
          FSurcharges(std::move(ASurcharges)) {}

protected:
    TRef<IInformationApplication> FInformationApplication;
    TRef<IContexteExecution> FContexte;
    TRef<ISurchargeRepertoiresWindows> FSurcharges;
};

} // namespace qv
