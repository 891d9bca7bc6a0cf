#include "product-data/storage/ZezTableZK_FichierExterne.h"

namespace qv {

TZezXi* TInstanciateurFichierExterne::Instancier(TZezBase& AZezBase, int32_t ATailleMoyenne, bool ACacheServeurOptimise) {
    const bool avant2025 = TypeVersion(AZezBase.GetVersion(), 1, true) < TypeVersion{2025};
    TZezXi* zez = AZezBase.DeclarerZezXi(
        avant2025 ? &FabriqueZezXi<TZezFichierExterneCPAvant2025> : &FabriqueZezXi<TZezFichierExterne>,
        &TXiFichierExterne::InfoClasse(), CNomStockageFichierExterne, VersionIntroduction, ATailleMoyenne,
        ACacheServeurOptimise ? 1 : 0, false, SD_Normale);
    if (!(AZezBase.Options() & COptionBaseDetachee))
        if (TBaseXi* base = AZezBase.GetBaseXi())
            if (auto* table = base->GetXi<TXiFichierExterne>())
                table->InitialiserGestionFichierPhysique(AZezBase.NomFichier());
    return zez;
}

} // namespace qv
