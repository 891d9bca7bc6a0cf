#include "CommunProduits/base/AllocateurBlocs.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace qv {

namespace {
constexpr int32_t CTailleEntete = static_cast<int32_t>(sizeof(TypeBlocMemoire));

constexpr int32_t ArrondirA8(int32_t ATaille) noexcept {
    return (ATaille + 7) & ~7;
}

constexpr size_t CTailleGrandePage = size_t{2} << 20;
} // namespace

// Large tables and index trees are walked at random: on big blocks, huge pages spare most TLB
// misses.
void ConseillerGrandesPages(void* ABloc, size_t ATaille) noexcept {
    if (ATaille < 2 * CTailleGrandePage)
        return;
    const auto debut = (reinterpret_cast<uintptr_t>(ABloc) + CTailleGrandePage - 1) & ~(CTailleGrandePage - 1);
    const auto fin = (reinterpret_cast<uintptr_t>(ABloc) + ATaille) & ~(CTailleGrandePage - 1);
    if (fin > debut)
        (void)madvise(reinterpret_cast<void*>(debut), fin - debut, MADV_HUGEPAGE);
}

// ---- TAllocateurParBloc ----

TAllocateurParBloc::TAllocateurParBloc(int32_t ATailleElement, int32_t ANbElemsPremierBloc)
    // A free cell holds the next one in its first 8 bytes.
    : FTailleBloc(ArrondirA8(ATailleElement < 8 ? 8 : ATailleElement)),
      FNbElementsProchaineAlloc(ANbElemsPremierBloc < 1 ? 1 : ANbElemsPremierBloc) {}

TAllocateurParBloc::~TAllocateurParBloc() {
    TAllocateurParBloc::Clear();
}

bool TAllocateurParBloc::NouveauBloc(int32_t ANombre) noexcept {
    const size_t taille =
        static_cast<size_t>(CTailleEntete) + static_cast<size_t>(FTailleBloc) * static_cast<size_t>(ANombre);
    void* p = std::malloc(taille);
    if (!p)
        return false;
    ConseillerGrandesPages(p, taille);
    auto* bloc = static_cast<TypeBlocMemoire*>(p);
    bloc->Adresse = static_cast<char*>(p) + CTailleEntete;
    // The rest of the current block is left unused: DetruireTousLesObjets counts a block's cells
    // in use from its size, and only the last block from the free position.
    bloc->NbElems = ANombre;
    if (FDernierBloc && FDernierBloc->NbElems == FNbElemsAvantNouvelleAlloc) {
        // A block reserved and not used yet goes back.
        TypeBlocMemoire* vide = FDernierBloc;
        FDernierBloc = vide->BlocPrecedent;
        std::free(vide);
    } else if (FDernierBloc) {
        FDernierBloc->NbElems -= FNbElemsAvantNouvelleAlloc;
    }
    bloc->BlocPrecedent = FDernierBloc;
    FDernierBloc = bloc;
    FAddrElementLibre = bloc->Adresse;
    FNbElemsAvantNouvelleAlloc = ANombre;
    const int64_t suivant = int64_t{ANombre} + ANombre / 2 + 1;
    FNbElementsProchaineAlloc = std::max(FNbElementsProchaineAlloc,
                                         suivant > INT32_MAX ? INT32_MAX : static_cast<int32_t>(suivant));
    return true;
}

bool TAllocateurParBloc::Reserver(int32_t ANombre) noexcept {
    if (ANombre <= FNbElemsAvantNouvelleAlloc)
        return true;
    return NouveauBloc(ANombre);
}

void* TAllocateurParBloc::Allouer() {
    void* cellule;
    if (FAddrRecyclage) {
        cellule = FAddrRecyclage;
        std::memcpy(&FAddrRecyclage, cellule, sizeof(void*));
    } else {
        if (FNbElemsAvantNouvelleAlloc == 0 && !NouveauBloc(FNbElementsProchaineAlloc))
            throw std::bad_alloc();
        cellule = FAddrElementLibre;
        FAddrElementLibre = static_cast<char*>(FAddrElementLibre) + FTailleBloc;
        --FNbElemsAvantNouvelleAlloc;
    }
    ++FNbElemsAlloues;
    if (FOffsetOwner > 0)
        Proprietaire(cellule) = this;
    return cellule;
}

void TAllocateurParBloc::Liberer(void* ACellule) noexcept {
    if (FOffsetOwner > 0)
        Proprietaire(ACellule) = nullptr;
    std::memcpy(ACellule, &FAddrRecyclage, sizeof(void*));
    FAddrRecyclage = ACellule;
    --FNbElemsAlloues;
}

int32_t TAllocateurParBloc::AugmenterTaille(int32_t ANombreOctets) noexcept {
    const int32_t ancienne = FTailleBloc;
    FTailleBloc += ArrondirA8(ANombreOctets);
    return ancienne;
}

void TAllocateurParBloc::Clear() noexcept {
    while (FDernierBloc) {
        TypeBlocMemoire* bloc = FDernierBloc;
        FDernierBloc = bloc->BlocPrecedent;
        FNbElementsProchaineAlloc = bloc->NbElems;
        std::free(bloc);
    }
    FAddrRecyclage = nullptr;
    FAddrElementLibre = nullptr;
    FNbElemsAvantNouvelleAlloc = 0;
}

// ---- TAllocateurRawObjects ----

TAllocateurRawObjects::TAllocateurRawObjects(const TClasseBrute& AClasse, int32_t ATailleBlocInitial,
                                             bool ADestructeurNecessaire)
    : TAllocateurParBloc(AClasse.TailleInstance, ATailleBlocInitial), FClass(AClasse),
      FDestructeurNecessaire(ADestructeurNecessaire), FCleanupNecessaire(AClasse.CleanupNecessaire) {
    if (FDestructeurNecessaire || FCleanupNecessaire)
        FOffsetOwner = AugmenterTaille(8);
}

TAllocateurRawObjects::~TAllocateurRawObjects() {
    // The base destructor's Clear would not reach this class's.
    TAllocateurRawObjects::Clear();
}

void TAllocateurRawObjects::Clear() noexcept {
    if (FNbElemsAlloues > 0 && (FDestructeurNecessaire || FCleanupNecessaire))
        DetruireTousLesObjets();
    TAllocateurParBloc::Clear();
}

void* TAllocateurRawObjects::AllouerObjet() {
    void* cellule = Allouer();
    std::memset(cellule, 0, static_cast<size_t>(FClass.TailleInstance));
    try {
        FClass.Initialiser(cellule);
    } catch (...) {
        Liberer(cellule);
        throw;
    }
    return cellule;
}

void TAllocateurRawObjects::DetruireObjet(void* AObjet) noexcept {
    if (FDestructeurNecessaire || FCleanupNecessaire) {
        FClass.Detruire(AObjet);
        if (Proprietaire(AObjet) == nullptr)
            return;
    }
    Liberer(AObjet);
}

void TAllocateurRawObjects::DetruireTousLesObjets() noexcept {
    for (TypeBlocMemoire* bloc = FDernierBloc; bloc; bloc = bloc->BlocPrecedent) {
        const int32_t utilises =
            bloc == FDernierBloc ? bloc->NbElems - FNbElemsAvantNouvelleAlloc : bloc->NbElems;
        char* cellule = static_cast<char*>(bloc->Adresse);
        for (int32_t i = 0; i < utilises; ++i, cellule += FTailleBloc)
            if (FOffsetOwner > 0 && Proprietaire(cellule) != nullptr)
                DetruireObjet(cellule);
    }
}

} // namespace qv
