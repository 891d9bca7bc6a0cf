#pragma once
// Undo journals of the nested in-memory transactions. For one container and each open level, the
// journal stacks the inverse of every change; a rollback replays them newest first, a commit hands
// the level's record to the enclosing level. Once a level has dropped the whole contents (a clear),
// that level keeps the old contents as its full backup and journals nothing more.
//
// Operation records are cells of the journal's block allocator: journaling a change allocates
// nothing in the common case.
#include "CommunProduits/base/AllocateurBlocs.h"

#include <cassert>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace qv {

// The operation recorded is always the inverse of the change made.
enum TypeGenreRollback : uint8_t {
    opInsert = 0,  // an item was deleted: insert it back
    opDel = 1,     // an item was inserted: delete it
    opMove = 2,    // an item was moved: move it back
    opRestore = 3, // the contents were dropped: restore them
    opSet = 4,     // an item was replaced: write the previous one back
};

struct TypeOpRollback {
    TypeGenreRollback Genre;
    TypeOpRollback* Next; // the operation recorded before this one
    void* PData() noexcept { return this + 1; }
};
using TOpRollback = TypeOpRollback*;
static_assert(sizeof(TypeOpRollback) == 16);

// Payload of an element operation: the position (0-based in a collection, 1-based order in a
// B-tree) then the item.
template <class T> struct TypeDonneesOpElement {
    int32_t Position;
    T Valeur;
};
// Payload of an opRestore: the saved count (-1 once released) and the saved data.
struct TypeDonneesOpRestore {
    int32_t Count;
    void* Data;
};

// Frees a backup's data.
using TMemFree = std::function<void(void* APointer)>;

struct TTransaction {
    TTransaction* Next;     // the enclosing level
    TOpRollback PrevOp;     // newest operation when the level began: it and older ones are not ours
    TOpRollback FullBackup; // the level's opRestore, or null
};

class TJournalRollback : public TAllocateurParBloc {
public:
    explicit TJournalRollback(int32_t ATailleMaxAuxData);
    ~TJournalRollback() override;

    void InitNewTrans();
    // Element operation; nothing when the innermost level holds a full backup. The payload must fit
    // the size the journal was made for.
    template <class T> void AddOp(TypeGenreRollback AGenre, int32_t APosition, T AValeur) {
        static_assert(std::is_trivially_copyable_v<T>);
        assert(sizeof(TypeOpRollback) + sizeof(TypeDonneesOpElement<T>) <= static_cast<size_t>(TailleBloc()));
        if (FTransactionCourante && FTransactionCourante->FullBackup)
            return;
        TOpRollback op = Empiler(AGenre);
        auto* d = static_cast<TypeDonneesOpElement<T>*>(op->PData());
        d->Position = APosition;
        d->Valeur = AValeur;
    }
    void ReleaseOp(TOpRollback AOp) noexcept { Liberer(AOp); }
    // Pops the innermost level, releasing the backup it still holds.
    void EndTrans() noexcept;
    // Releases every operation newer than the innermost level's full backup.
    void DiscardOpsAfterBackup() noexcept;
    // Commit of the innermost level (not the outermost): its full backup is released when the
    // enclosing level holds one, else handed to it; then the level is popped. Its operations stay
    // on the stack and now belong to the enclosing level.
    void ValiderNiveau() noexcept;

    // On an opRestore payload: false when already released; otherwise frees the saved data
    // (through AMemFree when assigned, else std::free), marks it released and answers true.
    static bool ReleaseBackup(TOpRollback AOp, const TMemFree& AMemFree) noexcept;

    int32_t NbBackups() const noexcept { return FNbBackups; }
    int32_t NbTrans() const noexcept { return FNbTrans; }
    TOpRollback Op() const noexcept { return FOp; }
    TTransaction* TransactionCourante() const noexcept { return FTransactionCourante; }

protected:
    TOpRollback Empiler(TypeGenreRollback AGenre);
    // Pushes an opRestore that becomes the innermost level's full backup.
    void EmpilerRestore(int32_t ACount, void* AData);

    int32_t FNbBackups = 0;
    TOpRollback FOp = nullptr;
    TTransaction* FTransactionCourante = nullptr;
    int32_t FNbTrans = 0;
    TMemFree FBackupMemFree;

    friend class BTreeSet;
    template <class> friend class TCollection_Transactionnelle;
};

class TJournalRollbackCollection : public TJournalRollback {
public:
    using TJournalRollback::TJournalRollback;
    // Records the whole contents of a collection before it is dropped. With AItemSize 0 the array
    // itself becomes the backup (or is freed when the level already has one) and the collection
    // is left with no array; otherwise a copy of ACount items is saved.
    void AddRestore(int32_t& ACount, int32_t& ACapacity, void*& AData, int32_t AItemSize);
};

} // namespace qv
