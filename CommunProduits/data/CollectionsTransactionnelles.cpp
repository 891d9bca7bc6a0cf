#include "CommunProduits/data/CollectionsTransactionnelles.h"

namespace qv {

bool TEnsemble_Transactionnel::Find(uint32_t AValeur, int32_t& APosition) const noexcept {
    int32_t lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        const int32_t mid = static_cast<int32_t>((static_cast<uint32_t>(lo) + static_cast<uint32_t>(hi)) / 2);
        const uint32_t item = Items(mid);
        if (item < AValeur)
            lo = mid + 1;
        else if (item > AValeur)
            hi = mid - 1;
        else {
            APosition = mid;
            return true;
        }
    }
    APosition = lo;
    return false;
}

bool TEnsemble_Transactionnel::Add(uint32_t AValeur) {
    int32_t p;
    if (Find(AValeur, p))
        return false;
    Insert(p, AValeur);
    return true;
}

bool TEnsemble_Transactionnel::Remove(uint32_t AValeur) {
    int32_t p;
    if (Count() == 0 || !Find(AValeur, p))
        return false;
    Delete(p);
    return true;
}

// ---- TObjetTransactionnel ----

TObjetTransactionnel::~TObjetTransactionnel() {
    // The open levels are abandoned: the derived state is already gone, so only the snapshots are
    // released (copying a state back into a half-destroyed object would be meaningless).
    FEnAttente = 0;
    while (TObjetTransactionnel* s = FSauvegarde) {
        FSauvegarde = s->FSauvegarde;
        s->LibererSauvegarde();
        DetruireSauvegarde(s);
    }
}

void TObjetTransactionnel::DetruireSauvegarde(TObjetTransactionnel* ASauvegarde) noexcept {
    // Its levels now belong to the object: it must not roll them back on destruction.
    ASauvegarde->FEnAttente = 0;
    ASauvegarde->FSauvegarde = nullptr;
    delete ASauvegarde;
}

void TObjetTransactionnel::AvantModification() {
    if (FEnAttente <= 0)
        return;
    TObjetTransactionnel* s = CreerCopieBrute();
    s->CopierEtat(*this);
    s->FEnAttente = FEnAttente - 1;
    s->FSauvegarde = FSauvegarde;
    FSauvegarde = s;
    FEnAttente = 0;
}

void TObjetTransactionnel::DebuterTransaction() {
    ++FEnAttente;
}

void TObjetTransactionnel::ValiderTransaction() {
    if (FEnAttente > 0) {
        --FEnAttente;
        return;
    }
    TObjetTransactionnel* s = FSauvegarde;
    if (!s)
        return;
    if (s->FEnAttente > 0) {
        --s->FEnAttente; // it now also stands for the enclosing level
        return;
    }
    FSauvegarde = s->FSauvegarde;
    s->LibererSauvegarde();
    DetruireSauvegarde(s);
}

void TObjetTransactionnel::AnnulerTransaction() {
    if (FEnAttente > 0) {
        --FEnAttente;
        return;
    }
    TObjetTransactionnel* s = FSauvegarde;
    if (!s) {
        AnnulerSansSauvegarde();
        return;
    }
    CopierEtat(*s);
    FEnAttente = s->FEnAttente;
    FSauvegarde = s->FSauvegarde;
    s->LibererSauvegarde();
    DetruireSauvegarde(s);
}

void TListeObjetsTransactionnels::Vider() {
    for (TObjetTransactionnel* o : FObjets)
        if (o)
            o->Vider();
}
void TListeObjetsTransactionnels::DebuterTransaction() {
    for (TObjetTransactionnel* o : FObjets)
        if (o)
            o->DebuterTransaction();
}
void TListeObjetsTransactionnels::ValiderTransaction() {
    for (TObjetTransactionnel* o : FObjets)
        if (o)
            o->ValiderTransaction();
}
void TListeObjetsTransactionnels::AnnulerTransaction() {
    for (TObjetTransactionnel* o : FObjets)
        if (o)
            o->AnnulerTransaction();
}

} // namespace qv
