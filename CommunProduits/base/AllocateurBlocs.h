#pragma once
// Block allocators: fixed-size cells carved from blocks that grow by half plus one, with a free
// list of recycled cells. A cell never moves while it is handed out, so the structures built on
// them (tables, tree nodes, journals) may hold its address. Nothing is returned to the system
// before Clear.
//
//   TAllocateurParBloc a(12, 10);          // 16-byte cells, blocks of 10, 16, 25, 38... cells
//   void* c = a.Allouer();
//   a.Liberer(c);                          // c is the next cell handed out
//
// Cells returned twice, or cells of another allocator, are the caller's errors and are not
// detected. Not synchronised: each allocator is used under its owner's locking.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace qv {

// Big blocks walked at random or filled at once fault in far fewer times on huge pages: asks for
// them on the whole 2 MB pages inside [ABloc, ABloc + ATaille) when that span is 4 MB or more, before
// the memory is touched. A refusal changes nothing.
void ConseillerGrandesPages(void* ABloc, size_t ATaille) noexcept;

// The header at the start of every block; the cells follow it directly.
struct TypeBlocMemoire {
    void* Adresse;
    int32_t NbElems;
    TypeBlocMemoire* BlocPrecedent;
};
static_assert(sizeof(TypeBlocMemoire) == 24);

class TAllocateurParBloc {
public:
    // The cell size is rounded up to a multiple of 8.
    TAllocateurParBloc(int32_t ATailleElement, int32_t ANbElemsPremierBloc);
    TAllocateurParBloc(const TAllocateurParBloc&) = delete;
    TAllocateurParBloc& operator=(const TAllocateurParBloc&) = delete;
    virtual ~TAllocateurParBloc();

    // A cell, its memory not cleared: the last one released, else the next fresh one.
    void* Allouer();
    void Liberer(void* ACellule) noexcept;
    // Room for ANombre more cells in one block taken now (on huge pages when big), so that a run of
    // that many allocations takes no further block; false, nothing changed, when the memory is
    // refused.
    bool Reserver(int32_t ANombre) noexcept;
    // Enlarges the cells by ANombreOctets (rounded up to 8) and answers the former size, the
    // offset of the added space. Only before the first allocation.
    int32_t AugmenterTaille(int32_t ANombreOctets) noexcept;
    // Frees every block; growth starts again from the first block's size. The cells handed out
    // are gone, but NbElemsAlloues still counts them.
    virtual void Clear() noexcept;

    int32_t TailleBloc() const noexcept { return FTailleBloc; }
    int32_t NbElemsAlloues() const noexcept { return FNbElemsAlloues; }
    int32_t NbElementsProchaineAlloc() const noexcept { return FNbElementsProchaineAlloc; }
    const TypeBlocMemoire* DernierBloc() const noexcept { return FDernierBloc; }

protected:
    // A block of ANombre cells becomes the current one; false when the memory is refused.
    bool NouveauBloc(int32_t ANombre) noexcept;
    // The owner word of a cell, when cells carry one (FOffsetOwner > 0).
    void*& Proprietaire(void* ACellule) const noexcept {
        return *reinterpret_cast<void**>(static_cast<char*>(ACellule) + FOffsetOwner);
    }

    TypeBlocMemoire* FDernierBloc = nullptr;
    int32_t FNbElemsAlloues = 0;
    int32_t FTailleBloc;
    int32_t FOffsetOwner = 0;
    int32_t FNbElementsProchaineAlloc;
    int32_t FNbElemsAvantNouvelleAlloc = 0;
    void* FAddrRecyclage = nullptr;
    void* FAddrElementLibre = nullptr;
};

// What an object allocator knows of the class its cells hold. Built by ClasseBrute<T>().
struct TClasseBrute {
    int32_t TailleInstance;
    // Value-initialises an instance in cleared memory (the class's own initialisation).
    void (*Initialiser)(void* ACellule);
    // Runs the destructor, which also finalises the fields.
    void (*Detruire)(void* AObjet);
    // Whether the class has fields to finalise.
    bool CleanupNecessaire;
};

template <class T> const TClasseBrute& ClasseBrute() noexcept {
    static_assert(alignof(T) <= 8, "cells are aligned on 8 bytes");
    static constexpr TClasseBrute c{static_cast<int32_t>(sizeof(T)), [](void* p) { ::new (p) T(); },
                                    [](void* p) { static_cast<T*>(p)->~T(); },
                                    !std::is_trivially_destructible_v<T>};
    return c;
}

// Cells that hold objects of one class. When the objects need their destructor, or have fields
// to finalise, each cell carries an owner word after the object: set while the cell is in use,
// so that Clear finds and destroys the objects still alive.
class TAllocateurRawObjects : public TAllocateurParBloc {
public:
    TAllocateurRawObjects(const TClasseBrute& AClasse, int32_t ATailleBlocInitial,
                          bool ADestructeurNecessaire);
    ~TAllocateurRawObjects() override;

    // Destroys the objects alive when they need it, then frees every block.
    void Clear() noexcept override;
    // Destructor or finalisation as the flags ask, then the cell goes back to the free list; a cell
    // that the object's destruction already gave back (owner word cleared) is left alone.
    virtual void DetruireObjet(void* AObjet) noexcept;
    // A cell cleared and initialised as an instance of the class.
    virtual void* AllouerObjet();
    // Every object whose cell is in use.
    void DetruireTousLesObjets() noexcept;

    bool DestructeurNecessaire() const noexcept { return FDestructeurNecessaire; }
    bool CleanupNecessaire() const noexcept { return FCleanupNecessaire; }
    int32_t OffsetOwner() const noexcept { return FOffsetOwner; }

private:
    const TClasseBrute& FClass;
    bool FDestructeurNecessaire;
    bool FCleanupNecessaire;
};

} // namespace qv
