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

void TFSPersistanceParametresBase::Lire(IInterface* AInstance, IFormatter& AFormateur,
                                        TypeClasseFormatSerialisation AFormat) const {
    if (auto i = Supports<IFSPersistanceParametresBase>(AInstance))
        i->DeserialiserPersistance(AFormateur, AFormat);
    else
        TFSElements::Lire(AInstance, AFormateur, AFormat);
}

void TFSRollbackTransaction::Ecrire(IInterface* AInstance, IFormatter& AFormateur,
                                    TypeClasseFormatSerialisation AFormat) const {
    if (auto i = Supports<IFSRollbackTransaction>(AInstance))
        i->SerialiserRollbackTransaction(AFormateur, AFormat);
    else
        TFSElements::Ecrire(AInstance, AFormateur, AFormat);
}
void TFSRollbackTransaction::Lire(IInterface* AInstance, IFormatter& AFormateur,
                                  TypeClasseFormatSerialisation AFormat) const {
    if (auto i = Supports<IFSRollbackTransaction>(AInstance))
        i->DeserialiserRollbackTransaction(AFormateur, AFormat);
    else
        TFSElements::Lire(AInstance, AFormateur, AFormat);
}

void DeclarerInterfacesFormatsPersistance_Data() {
    TSingletonMetaInfo::DeclarerInterface<IFSPersistanceParametresBase>("IFSPersistanceParametresBase");
    TSingletonMetaInfo::DeclarerInterface<IFSRollbackTransaction>("IFSRollbackTransaction");
}

} // namespace qv
