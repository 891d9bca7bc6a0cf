#include "CommunProduits/data/JournalRollback.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace qv {

TJournalRollback::TJournalRollback(int32_t ATailleMaxAuxData)
    : TAllocateurParBloc(static_cast<int32_t>(sizeof(TypeOpRollback)) + ATailleMaxAuxData, 3) {}

TJournalRollback::~TJournalRollback() {
    while (FTransactionCourante)
        EndTrans();
    // The allocator frees the operation storage at once.
}

void TJournalRollback::InitNewTrans() {
    auto* t = new TTransaction{FTransactionCourante, FOp, nullptr};
    FTransactionCourante = t;
    ++FNbTrans;
}

TOpRollback TJournalRollback::Empiler(TypeGenreRollback AGenre) {
    auto* op = static_cast<TOpRollback>(Allouer());
    op->Genre = AGenre;
    op->Next = FOp;
    FOp = op;
    return op;
}

void TJournalRollback::EmpilerRestore(int32_t ACount, void* AData) {
    TOpRollback op = Empiler(opRestore);
    auto* d = static_cast<TypeDonneesOpRestore*>(op->PData());
    d->Count = ACount;
    d->Data = AData;
    FTransactionCourante->FullBackup = op;
    ++FNbBackups;
}

void TJournalRollback::EndTrans() noexcept {
    TTransaction* t = FTransactionCourante;
    if (!t)
        return;
    if (t->FullBackup && ReleaseBackup(t->FullBackup, FBackupMemFree))
        --FNbBackups;
    FTransactionCourante = t->Next;
    --FNbTrans;
    delete t;
}

void TJournalRollback::DiscardOpsAfterBackup() noexcept {
    if (!FTransactionCourante || !FTransactionCourante->FullBackup)
        return;
    while (FOp && FOp != FTransactionCourante->FullBackup) {
        TOpRollback op = FOp;
        FOp = op->Next;
        ReleaseOp(op);
    }
}

void TJournalRollback::ValiderNiveau() noexcept {
    TTransaction* t = FTransactionCourante;
    if (t->FullBackup) {
        TTransaction* englobant = t->Next;
        if (englobant && englobant->FullBackup) {
            if (ReleaseBackup(t->FullBackup, FBackupMemFree))
                --FNbBackups;
        } else if (englobant) {
            englobant->FullBackup = t->FullBackup;
        }
        t->FullBackup = nullptr;
    }
    EndTrans();
}

bool TJournalRollback::ReleaseBackup(TOpRollback AOp, const TMemFree& AMemFree) noexcept {
    auto* d = static_cast<TypeDonneesOpRestore*>(AOp->PData());
    if (d->Count < 0)
        return false;
    if (AMemFree)
        AMemFree(d->Data);
    else
        std::free(d->Data);
    d->Count = -1;
    d->Data = nullptr;
    return true;
}

void TJournalRollbackCollection::AddRestore(int32_t& ACount, int32_t& ACapacity, void*& AData,
                                            int32_t AItemSize) {
    if (!FTransactionCourante->FullBackup) {
        void* sauvegarde = AData;
        if (AItemSize != 0) {
            const size_t n = static_cast<size_t>(ACount) * static_cast<size_t>(AItemSize);
            sauvegarde = std::malloc(n ? n : 1);
            if (!sauvegarde)
                throw std::bad_alloc();
            if (n)
                std::memcpy(sauvegarde, AData, n);
        }
        EmpilerRestore(ACount, sauvegarde);
    } else if (AItemSize == 0) {
        std::free(AData);
    }
    if (AItemSize == 0) {
        ACount = 0;
        ACapacity = 0;
        AData = nullptr;
    }
}

} // namespace qv
