#pragma once
// How a parameter block reaches its stored form, and the two special formats in which it is
// written and read: persistence and transaction rollback. Each format selector uses the object's
// own operation when the object offers it and the element-wise format otherwise.
#include "CommunProduits/base/Parametres.h"
#include "CommunProduits/base/Serialisable.h"

#include <cstdint>
#include <span>
#include <string>

namespace qv {

// Implemented by the stored form of a parameter block.
struct IPersistanceParametresBase : virtual IInterface {
    QV_INTERFACE("{3687E391-72A0-466A-B749-50A70439AAAD}");
    // The change numbered ANumero of the block, with one named value per argument of the change.
    virtual void SignalerModification(uint32_t ANumero, std::span<const TRef<ICustomParametre>> AValeurs,
                                      bool AForcer) = 0;
    virtual bool AutoriserModification() = 0;
    virtual uint32_t GetNumeroBase() = 0;
    virtual std::string GetNomFichierBase() = 0;
    virtual bool EstBaseChargee() = 0;
};

struct IFSPersistanceParametresBase : IFSElements {
    QV_INTERFACE("{E211CD26-B586-4000-8FB5-59DD884B73DD}");
    virtual void DeserialiserPersistance(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
};

struct IFSRollbackTransaction : IFSElements {
    QV_INTERFACE("{950F3C2A-D23D-4E2A-8E52-F6DE9C56AF95}");
    virtual void SerialiserRollbackTransaction(IFormatter& AFormateur,
                                               TypeClasseFormatSerialisation AFormat) = 0;
    virtual void DeserialiserRollbackTransaction(IFormatter& AFormateur,
                                                 TypeClasseFormatSerialisation AFormat) = 0;
};

// Writes element-wise; reads through IFSPersistanceParametresBase when the object offers it.
class TFSPersistanceParametresBase
    : public TFormatParInterface<TFSElements, IFSPersistanceParametresBase, nullptr,
                                 &IFSPersistanceParametresBase::DeserialiserPersistance> {
public:
    static TypeClasseFormatSerialisation Classe() noexcept;
    std::string_view Nom() const noexcept override { return "TFSPersistanceParametresBase"; }

protected:
    TFSPersistanceParametresBase() = default;
};

// Writes and reads through IFSRollbackTransaction when the object offers it.
class TFSRollbackTransaction
    : public TFormatParInterface<TFSElements, IFSRollbackTransaction,
                                 &IFSRollbackTransaction::SerialiserRollbackTransaction,
                                 &IFSRollbackTransaction::DeserialiserRollbackTransaction> {
public:
    static TypeClasseFormatSerialisation Classe() noexcept;
    std::string_view Nom() const noexcept override { return "TFSRollbackTransaction"; }

protected:
    TFSRollbackTransaction() = default;
};

// Start-up: registers the meta-information of the two format interfaces under their names.
void DeclarerInterfacesFormatsPersistance_Data();

} // namespace qv
