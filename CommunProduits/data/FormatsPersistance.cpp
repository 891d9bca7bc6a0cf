#include "CommunProduits/data/FormatsPersistance.h"

#include "CommunProduits/base/MetaInfo.h"

namespace qv {

namespace {
template <class F> TypeClasseFormatSerialisation Singleton() {
    struct TInstance final : F {};
    static const TInstance f;
    return &f;
}
} // namespace

TypeClasseFormatSerialisation TFSPersistanceParametresBase::Classe() noexcept {
    return Singleton<TFSPersistanceParametresBase>();
}
TypeClasseFormatSerialisation TFSRollbackTransaction::Classe() noexcept {
    return Singleton<TFSRollbackTransaction>();
}

void DeclarerInterfacesFormatsPersistance_Data() {
    TSingletonMetaInfo::DeclarerInterface<IFSPersistanceParametresBase>("IFSPersistanceParametresBase");
    TSingletonMetaInfo::DeclarerInterface<IFSRollbackTransaction>("IFSRollbackTransaction");
}

} // namespace qv
