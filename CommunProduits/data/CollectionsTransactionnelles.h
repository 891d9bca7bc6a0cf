#pragma once
// Containers whose changes are undone on rollback.
//
// TCollection_Transactionnelle<T>: a dynamic array of plain items (numbers, pointers; not
// reference-counted) that journals the inverse of each change while a transaction is open; a clear
// inside a transaction moves the array itself into the level's backup (O(1)), after which the level
// journals nothing more. TEnsemble_Transactionnel: a sorted set of numbers on it.
//
// TObjetTransactionnel: an object that keeps whole-state snapshots instead of a journal, taken
// lazily before its first change at a level (AvantModification), never at DebuterTransaction.
#include "CommunProduits/base/AllocateurBlocs.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/data/JournalRollback.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace qv {

template <class T> class TCollection_Transactionnelle {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8);

public:
    TCollection_Transactionnelle() = default;
    TCollection_Transactionnelle(const TCollection_Transactionnelle&) = delete;
    TCollection_Transactionnelle& operator=(const TCollection_Transactionnelle&) = delete;
    virtual ~TCollection_Transactionnelle() {
        FJournal.reset();
        std::free(FItems);
    }

    int32_t Count() const noexcept { return FCount; }
    int32_t Capacity() const noexcept { return FCapacity; }
    // No range check.
    T Items(int32_t APosition) const noexcept { return FItems[APosition]; }
    void SetItems(int32_t APosition, T AItem) { Exchange(APosition, AItem); }
    // Writes the item and answers the previous one.
    T Exchange(int32_t APosition, T AItem) {
        const T ancien = FItems[APosition];
        if (FJournal)
            FJournal->AddOp<T>(opSet, APosition, ancien);
        FItems[APosition] = AItem;
        return ancien;
    }
    void Add(T AItem) { Insert(FCount, AItem); }
    // Room for ACapacite items without further growth.
    void Reserver(int32_t ACapacite) {
        if (ACapacite <= FCapacity)
            return;
        FItems = Allouer(FItems, ACapacite);
        FCapacity = ACapacite;
        ConseillerGrandesPages(FItems, static_cast<size_t>(ACapacite) * sizeof(T));
    }
    void Insert(int32_t APosition, T AItem) {
        if (!FItems) {
            // A first array: the item goes to position 0, the only valid one.
            FItems = Allouer(nullptr, 20);
            FCapacity = 20;
            APosition = 0;
        } else {
            if (FCount == FCapacity) {
                const int32_t capacite = FCapacity + FCapacity / 2 + 1;
                FItems = Allouer(FItems, capacite);
                FCapacity = capacite;
            }
            std::memmove(static_cast<void*>(FItems + APosition + 1), FItems + APosition,
                         static_cast<size_t>(FCount - APosition) * sizeof(T));
        }
        FItems[APosition] = AItem;
        ++FCount;
        if (FJournal)
            FJournal->AddOp<T>(opDel, APosition, AItem);
    }
    T Delete(int32_t APosition) {
        const T item = FItems[APosition];
        std::memmove(static_cast<void*>(FItems + APosition), FItems + APosition + 1,
                     static_cast<size_t>(FCount - APosition - 1) * sizeof(T));
        --FCount;
        std::memset(static_cast<void*>(FItems + FCount), 0, sizeof(T));
        if (FJournal)
            FJournal->AddOp<T>(opInsert, APosition, item);
        return item;
    }
    void Move(int32_t ADe, int32_t AVers) {
        if (ADe == AVers)
            return;
        const T item = FItems[ADe];
        if (ADe < AVers)
            std::memmove(static_cast<void*>(FItems + ADe), FItems + ADe + 1,
                         static_cast<size_t>(AVers - ADe) * sizeof(T));
        else
            std::memmove(static_cast<void*>(FItems + AVers + 1), FItems + AVers,
                         static_cast<size_t>(ADe - AVers) * sizeof(T));
        FItems[AVers] = item;
        if (FJournal)
            FJournal->AddOp<int32_t>(opMove, AVers, ADe);
    }
    void Clear() {
        if (FJournal) {
            void* data = FItems;
            FJournal->AddRestore(FCount, FCapacity, data, 0);
            FItems = static_cast<T*>(data);
        } else {
            FCount = 0; // the array stays for reuse
        }
    }

    void InitTrans() {
        if (!FJournal)
            FJournal = std::make_unique<TJournalRollbackCollection>(16);
        FJournal->InitNewTrans();
    }
    void Commit() {
        if (!FJournal)
            return;
        if (FJournal->NbTrans() <= 1)
            FJournal.reset();
        else
            FJournal->ValiderNiveau();
    }
    void Rollback() {
        if (!FJournal)
            return;
        // Detached, so that the replayed changes are not journaled again.
        std::unique_ptr<TJournalRollbackCollection> journal = std::move(FJournal);
        journal->DiscardOpsAfterBackup();
        TTransaction* t = journal->FTransactionCourante;
        while (journal->FOp && journal->FOp != t->PrevOp) {
            TOpRollback op = journal->FOp;
            journal->FOp = op->Next;
            if (op->Genre == opRestore) {
                auto* d = static_cast<TypeDonneesOpRestore*>(op->PData());
                t->FullBackup = nullptr;
                std::free(FItems);
                FItems = static_cast<T*>(d->Data);
                FCount = d->Count;
                FCapacity = d->Count;
                d->Count = -1;
                d->Data = nullptr;
                --journal->FNbBackups;
            } else {
                ApplyOp(op->Genre, op->PData());
            }
            journal->ReleaseOp(op);
        }
        if (journal->NbTrans() <= 1)
            return;
        journal->FOp = t->PrevOp;
        journal->EndTrans();
        FJournal = std::move(journal);
    }
    bool EnTransaction() const noexcept { return FJournal != nullptr; }
    int32_t NbTransactions() const noexcept { return FJournal ? FJournal->NbTrans() : 0; }

    // Position starts at -1; MoveNext is false once it reaches Count.
    class TEnumerateur {
    public:
        explicit TEnumerateur(const TCollection_Transactionnelle& ACollection) noexcept : FC(ACollection) {}
        bool MoveNext() noexcept { return ++FPosition < FC.Count(); }
        T Current() const noexcept { return FC.Items(FPosition); }

    private:
        const TCollection_Transactionnelle& FC;
        int32_t FPosition = -1;
    };
    TEnumerateur GetEnumerator() const noexcept { return TEnumerateur(*this); }
    const T* begin() const noexcept { return FItems; }
    const T* end() const noexcept { return FItems + FCount; }

protected:
    // Replays one journaled element operation (the journal is detached meanwhile).
    virtual void ApplyOp(TypeGenreRollback AGenre, void* APayload) = 0;

    // The common replay of the element operations, for the instances' ApplyOp.
    void AppliquerOpElement(TypeGenreRollback AGenre, void* APayload) {
        auto* d = static_cast<TypeDonneesOpElement<T>*>(APayload);
        switch (AGenre) {
        case opInsert:
            Insert(d->Position, d->Valeur);
            break;
        case opDel:
            Delete(d->Position);
            break;
        case opMove: {
            auto* m = static_cast<TypeDonneesOpElement<int32_t>*>(APayload);
            Move(m->Position, m->Valeur);
            break;
        }
        case opSet:
            FItems[d->Position] = d->Valeur;
            break;
        default:
            break;
        }
    }

private:
    static T* Allouer(T* AAncien, int32_t ACapacite) {
        void* p = std::realloc(AAncien, static_cast<size_t>(ACapacite) * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    int32_t FCount = 0;
    int32_t FCapacity = 0;
    T* FItems = nullptr;
    std::unique_ptr<TJournalRollbackCollection> FJournal;
};

class TCollection_Transactionnelle_Cardinal : public TCollection_Transactionnelle<uint32_t> {
public:
    virtual bool Remove(uint32_t AValeur) = 0;

protected:
    void ApplyOp(TypeGenreRollback AGenre, void* APayload) override { AppliquerOpElement(AGenre, APayload); }
};

// Strictly ascending numbers (unsigned order), without duplicates.
class TEnsemble_Transactionnel : public TCollection_Transactionnelle_Cardinal {
public:
    // The position of the value, or its insertion place (false).
    bool Find(uint32_t AValeur, int32_t& APosition) const noexcept;
    // False (nothing journaled) when present.
    bool Add(uint32_t AValeur);
    bool Remove(uint32_t AValeur) override;
    std::vector<uint32_t> ToArray() const { return {begin(), end()}; }
};

// ---- Transactional objects ----

class TObjetTransactionnel : public TObjetInterfacable {
public:
    TObjetTransactionnel() noexcept = default;

    virtual void AnnulerSansSauvegarde() {}
    // Called on a snapshot just before it is discarded.
    virtual void LibererSauvegarde() {}
    // Copies the state (never the pending counter nor the snapshot link) from a same-class object.
    virtual void CopierEtat(const TObjetTransactionnel& ASource) = 0;
    virtual void Vider() {}
    virtual void DebuterTransaction();
    virtual void ValiderTransaction();
    virtual void AnnulerTransaction();

    bool EnTransaction() const noexcept { return FEnAttente > 0 || FSauvegarde != nullptr; }
    int32_t NbNiveauxEnAttente() const noexcept { return FEnAttente; }
    const TObjetTransactionnel* Sauvegarde() const noexcept { return FSauvegarde; }

protected:
    ~TObjetTransactionnel() override;
    // A blank object of the same class, to hold a snapshot.
    virtual TObjetTransactionnel* CreerCopieBrute() const = 0;
    // To call before each change of the state: takes the snapshot of the levels begun since the
    // last one, once per level.
    void AvantModification();

private:
    static void DetruireSauvegarde(TObjetTransactionnel* ASauvegarde) noexcept;

    int32_t FEnAttente = 0; // levels begun since the last snapshot, without change
    TObjetTransactionnel* FSauvegarde = nullptr;
};

// A transactional object whose state is one copyable value of type E (FEtat).
template <class D, class E> class TObjetTransactionnelEtat : public TObjetTransactionnel {
public:
    void CopierEtat(const TObjetTransactionnel& ASource) override {
        FEtat = static_cast<const TObjetTransactionnelEtat&>(ASource).FEtat;
    }

protected:
    TObjetTransactionnel* CreerCopieBrute() const override { return new D(); }
    E FEtat{};
};

// Does not own its objects.
class TListeObjetsTransactionnels {
public:
    void Ajouter(TObjetTransactionnel* AObjet) { FObjets.push_back(AObjet); }
    int32_t Count() const noexcept { return static_cast<int32_t>(FObjets.size()); }
    void Vider();
    void DebuterTransaction();
    void ValiderTransaction();
    void AnnulerTransaction();

private:
    std::vector<TObjetTransactionnel*> FObjets;
};

} // namespace qv
