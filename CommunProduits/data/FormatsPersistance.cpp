#include "CommunProduits/data/FormatsPersistance.h"

#include "CommunProduits/base/MetaInfo.h"

namespace qv {

TypeClasseFormatSerialisation TFSPersistanceParametresBase::Classe() noexcept {
    return InstanceFormat<TFSPersistanceParametresBase>();
}
TypeClasseFormatSerialisation TFSRollbackTransaction::Classe() noexcept {
    return InstanceFormat<TFSRollbackTransaction>();
}

void DeclarerInterfacesFormatsPersistance_Data() {
    TSingletonMetaInfo::DeclarerInterface<IFSPersistanceParametresBase>("IFSPersistanceParametresBase");
    TSingletonMetaInfo::DeclarerInterface<IFSRollbackTransaction>("IFSRollbackTransaction");
}

} // namespace qv
