#pragma once
// An ordered set of article numbers in a B+ tree whose nodes count the elements of their subtree,
// so that the n-th element and the rank of an element cost O(log n). The order comes from a
// comparer over two numbers; the sorted indexes give one that reads the records behind the numbers
// and breaks ties by number. The keys are therefore not in the tree: a number's place must be found
// (FindNodeRef, GetOrder) while its record still holds the values it was inserted with.
//
//   BTreeSet s(32, NodeComparer::De(&index, &TIndex::ComparerNumeros));
//   s.Add(12);  s.FindNThElement(1);  s.GetOrder(s.FindNodeRef(12));
//
// A comparer may come with a key prefix: a 128-bit value per number whose order agrees with the
// comparer's (Prefixe(A) < Prefixe(B) implies A before B). The tree then keeps each key's prefix
// beside it in the node and calls the comparer only between equal prefixes, so that most steps of
// a search read no record.
//
// A tree with prefixes may also keep its numbers by a hash of their prefix (ActiverHachage), for
// the prefixes that a filter accepts: an exact look-up is then one probe (ChercherParHachage). That
// side table is built at the first look-up, from the tree's keys and prefixes, and from then on
// follows every change of the set, rollbacks included, from the prefixes alone; a change of the
// whole tree (a bulk build, a rollback to a backup) drops it until the next look-up, so that a
// reading never pays for a table nobody consults.
//
// Transactions journal insertions and removals by rank (with the prefix of a removed key), so that
// a rollback never calls the comparer nor the prefix (the records they read may be half restored);
// a clear inside a transaction keeps the whole old tree as the level's backup.
#include "CommunProduits/data/IndexHache.h"
#include "CommunProduits/data/JournalRollback.h"

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace qv {

struct Node;
using PNode = Node*;
using PPNode = PNode*;

// The header of a node block; the keys follow it, then (trees with prefixes) the high halves of
// their prefixes and the low halves, then (inner nodes) the child pointers. A search reads the
// high halves first: half the bytes of whole prefixes.
struct Node {
    PPNode children; // null for a leaf
    int32_t size;    // elements in the leaves of this subtree
    int32_t keysCount;
    PNode pParent;
    PNode pLeft;  // previous node of the same depth, across parents
    PNode pRight; // next node of the same depth, across parents

    uint32_t* keys() noexcept { return reinterpret_cast<uint32_t*>(this + 1); }
    const uint32_t* keys() const noexcept { return reinterpret_cast<const uint32_t*>(this + 1); }
    bool isLeaf() const noexcept { return children == nullptr; }
};
static_assert(sizeof(Node) % 8 == 0);

// A key prefix, ordered high half first.
struct TPrefixe {
    uint64_t Haut = 0;
    uint64_t Bas = 0;
    friend auto operator<=>(const TPrefixe&, const TPrefixe&) = default;
};

// A comparison of two numbers bound to an object: negative, zero or positive; optionally with the
// key prefix of a number (see above).
struct NodeComparer {
    int32_t (*Fonction)(void* AObjet, uint32_t A, uint32_t B) = nullptr;
    void* Objet = nullptr;
    TPrefixe (*Prefixe)(void* AObjet, uint32_t A) = nullptr;

    // A comparer calling AMethode on AObjet.
    template <class C, int32_t (C::*AMethode)(uint32_t, uint32_t)>
    static NodeComparer De(C* AObjet) noexcept {
        return {[](void* o, uint32_t a, uint32_t b) { return (static_cast<C*>(o)->*AMethode)(a, b); },
                AObjet};
    }
    // The same with the prefix AMethodePrefixe.
    template <class C, int32_t (C::*AMethode)(uint32_t, uint32_t), TPrefixe (C::*AMethodePrefixe)(uint32_t)>
    static NodeComparer AvecPrefixe(C* AObjet) noexcept {
        NodeComparer r = De<C, AMethode>(AObjet);
        r.Prefixe = [](void* o, uint32_t a) { return (static_cast<C*>(o)->*AMethodePrefixe)(a); };
        return r;
    }
    int32_t operator()(uint32_t A, uint32_t B) const { return Fonction(Objet, A, B); }
};

// A cursor: a place in a leaf.
struct LeafNodeRef {
    PNode node = nullptr;
    int32_t index = -1;
    bool found = false;

    // The key at the cursor, 0 outside the node's keys.
    uint32_t Value() const noexcept {
        return node && index >= 0 && index < node->keysCount ? node->keys()[index] : 0;
    }
    bool IsValid() const noexcept { return node && index >= 0 && index < node->keysCount; }
    // To the next element along the leaves; false (index -1) past the end, false at once when the
    // cursor is before the start.
    bool Next() noexcept;
    // Just past the last key of a leaf with a right neighbour: onto that neighbour's first key.
    void NextRealRef() noexcept;
    bool AfterLastElemFromInnerNode() const noexcept {
        return node && index >= node->keysCount && node->pRight;
    }
    // Past the last key of the last leaf.
    bool IsMaxElem() const noexcept { return node && index >= node->keysCount && !node->pRight; }
    // The 1-based rank of the cursor's place; ATotal is the set's Count.
    int32_t GetOrder(int32_t ATotal) const noexcept;
};

struct TreeParams {
    int32_t innerSize;
    int32_t leafSize;
    int32_t minkeys;
    int32_t maxkeys;
    NodeComparer comparer;
};

// Node cells, handed out zero-filled.
class TAllocNodes : public TAllocateurParBloc {
public:
    using TAllocateurParBloc::TAllocateurParBloc;
    void* ZeroAlloc();
};

class TJournalRollbackTree : public TJournalRollback {
public:
    using TJournalRollback::TJournalRollback;
    // Before a clear: false when the old tree became the innermost level's backup (it must then
    // be kept whole), true when the level already had one (the old tree may be freed).
    bool AddClearRestore(PNode ARoot, int32_t ACount);
};

class BTreeSet {
public:
    // ADegree d >= 2: nodes other than the root hold d - 1 to 2d - 1 keys. Without a comparer
    // function, the natural unsigned order.
    explicit BTreeSet(int32_t ADegree = 32, NodeComparer AComparer = {});
    BTreeSet(const BTreeSet&) = delete;
    BTreeSet& operator=(const BTreeSet&) = delete;
    virtual ~BTreeSet();

    int32_t Count() const noexcept { return root->size; }
    bool Contains(uint32_t AValue) const;
    // False (nothing changed, nothing journaled) when the comparer finds an equal element.
    bool Add(uint32_t AValue);
    bool Remove(uint32_t AValue);
    void Clear();

    // At a cursor positioned beforehand (an insertion place; an element for RemoveAt). The cursor
    // is not valid afterwards.
    void InsertAt(uint32_t AValue, const LeafNodeRef& ARef);
    // The same with AValue's prefix, known to the caller (trees with prefixes).
    void InsertAt(uint32_t AValue, const LeafNodeRef& ARef, const TPrefixe& APrefixe);
    void RemoveAt(uint32_t AValue, const LeafNodeRef& ARef);

    // Adds AValeurs, given in the set's order and all after its elements (APrefixes: their
    // prefixes, trees with prefixes only), without calling the comparer. An empty set outside
    // transactions is built level by level with full nodes; otherwise each value is inserted at
    // the end, journaled.
    void AjouterTries(std::span<const uint32_t> AValeurs, std::span<const TPrefixe> APrefixes = {});

    std::vector<uint32_t> GetItems() const;
    // The n-th element (1-based), 0 outside 1..Count.
    uint32_t FindNThElement(int32_t AN) const noexcept;
    // On the value, or on its insertion place with found false.
    LeafNodeRef FindNodeRef(uint32_t AValue) const;
    LeafNodeRef FindNThElementNodeRef(int32_t AN) const noexcept { return FindNThRef(AN); }
    // The cursor of element n, or with AAfter the cursor of element n - 1 moved one place on.
    LeafNodeRef FindNThRefForInsert(int32_t AN, bool AAfter) const noexcept;
    // The place after the last element.
    LeafNodeRef FindLastRefForInsert() const noexcept;
    // Trees with prefixes: the place of the first element whose prefix is not below APrefixe,
    // found by the prefixes alone (no comparer, no record); it may be just past a leaf's last key,
    // which is an insertion place (NextRealRef moves it onto the next element).
    LeafNodeRef BorneInferieurePrefixe(const TPrefixe& APrefixe) const noexcept;
    // The rank of a cursor of this set.
    int32_t GetOrder(const LeafNodeRef& ARef) const noexcept { return ARef.GetOrder(Count()); }
    uint32_t GetMin() const noexcept { return GetMin(root); }
    uint32_t GetMax() const noexcept { return GetMax(root); }

    void InitTrans();
    void Commit();
    void Rollback();
    bool EnTransaction() const noexcept { return FJournal != nullptr; }

    // Keeps the numbers whose prefix AFiltre accepts by a hash of it, from the next look-up on
    // (trees with prefixes only; the filter must be a function of the prefix alone).
    void ActiverHachage(bool (*AFiltre)(const TPrefixe&));
    void DesactiverHachage() noexcept;
    bool AvecHachage() const noexcept { return FHachage != nullptr; }
    // Builds the side table when it is not up to date; false without one (none asked for, or
    // dropped for want of memory): look-ups then go through the tree.
    bool PreparerHachage() {
        if (FHachage && !FHachageAJour)
            RemplirHachage();
        return FHachage != nullptr;
    }
    // After PreparerHachage: the smallest number whose prefix is APrefixe (one the filter accepts)
    // and that AEgal accepts, 0 when none.
    template <class F> uint32_t ChercherParHachage(const TPrefixe& APrefixe, F&& AEgal) const {
        return FHachage->Chercher(HacherPrefixe(APrefixe), std::forward<F>(AEgal));
    }
    static uint32_t HacherPrefixe(const TPrefixe& APrefixe) noexcept;
    // The side table's bytes, 0 without one.
    size_t OctetsHachage() const noexcept { return FHachage ? FHachage->OctetsOccupes() : 0; }

    PNode Root() const noexcept { return root; }
    const TreeParams& Params() const noexcept { return FParams; }
    bool AvecPrefixes() const noexcept { return FParams.comparer.Prefixe != nullptr; }
    // The prefix of a node's key (trees with prefixes only).
    TPrefixe Prefixe(PNode ANode, int32_t AIndex) const noexcept {
        return {Hauts(ANode)[AIndex], Bas(ANode)[AIndex]};
    }

protected:
    // Before every change and at the start of a rollback.
    virtual void BeforeChange() {}

private:
    LeafNodeRef FindNThRef(int32_t AN) const noexcept;
    static uint32_t GetMin(PNode ANode) noexcept;
    static uint32_t GetMax(PNode ANode) noexcept;
    static PNode LeftmostLeaf(PNode ANode) noexcept;
    static PNode RightmostLeaf(PNode ANode) noexcept;
    static int32_t IndexOfChild(PNode AParent, PNode AChild) noexcept;
    uint64_t* Hauts(PNode ANode) const noexcept {
        return reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(ANode) + FOffsetPrefixes);
    }
    uint64_t* Bas(PNode ANode) const noexcept { return Hauts(ANode) + 2 * FDegree; }
    bool Search(PNode ANode, uint32_t AValue, const TPrefixe& APrefixe, int32_t& APosition) const;
    int32_t PremierPrefixeNonInferieur(PNode ANode, const TPrefixe& APrefixe) const noexcept;
    TPrefixe PrefixeDe(uint32_t AValue) const {
        return FParams.comparer.Prefixe ? FParams.comparer.Prefixe(FParams.comparer.Objet, AValue) : TPrefixe{};
    }
    // Key moves that carry the prefixes along (ADe and AVers may overlap).
    void DeplacerCles(PNode AVers, int32_t AIndexVers, PNode ADe, int32_t AIndexDe, int32_t ANombre) noexcept;
    void CopierCle(PNode AVers, int32_t AIndexVers, PNode ADe, int32_t AIndexDe) noexcept {
        AVers->keys()[AIndexVers] = ADe->keys()[AIndexDe];
        if (AvecPrefixes()) {
            Hauts(AVers)[AIndexVers] = Hauts(ADe)[AIndexDe];
            Bas(AVers)[AIndexVers] = Bas(ADe)[AIndexDe];
        }
    }

    // Side table upkeep.
    // Out of memory, the side table is dropped: look-ups go back to the tree, never to a table
    // that misses a number.
    void HacherAjout(uint32_t AValue, const TPrefixe& APrefixe) noexcept {
        if (FHachageAJour && FFiltreHachage(APrefixe))
            try {
                FHachage->Ajouter(AValue, HacherPrefixe(APrefixe));
            } catch (const std::bad_alloc&) {
                DesactiverHachage();
            }
    }
    void HacherRetrait(uint32_t AValue, const TPrefixe& APrefixe) noexcept {
        if (FHachageAJour && FFiltreHachage(APrefixe))
            FHachage->Retirer(AValue, HacherPrefixe(APrefixe));
    }
    // Rebuilt from the tree's keys and prefixes.
    void RemplirHachage();
    // After the whole tree was replaced: emptied, rebuilt at the next look-up.
    void OublierHachage() noexcept {
        if (FHachage) {
            FHachage->Vider();
            FHachageAJour = false;
        }
    }

    PNode NewLeaf();
    PNode NewInner();
    void ReleaseNode(PNode ANode) noexcept;
    void ReleaseTree(PNode ANode) noexcept;

    void DoInsert(uint32_t AValue, const TPrefixe& APrefixe, PNode ALeaf, int32_t AIndex);
    void DoRemove(PNode ALeaf, int32_t AIndex);
    void UpdateSeparator(PNode ANode) noexcept;
    void SplitUp(PNode ANode);
    void SplitChild(PNode AParent, int32_t AChildIndex);
    void Rebalance(PNode ANode);
    void Merge(PNode AParent, int32_t ASeparator);
    void ShrinkRoot() noexcept;

    PNode root = nullptr;
    // The last leaf, null until asked for and whenever a leaf is made or released or the root
    // replaced.
    mutable PNode FDerniereFeuille = nullptr;
    TAllocNodes FAllocInner;
    TAllocNodes FAllocLeaf;
    TreeParams FParams;
    int32_t FDegree;
    int32_t FOffsetPrefixes;
    int32_t FOffsetChildren;
    std::unique_ptr<TJournalRollbackTree> FJournal;
    std::unique_ptr<TTableHachee> FHachage;
    bool (*FFiltreHachage)(const TPrefixe&) = nullptr;
    // The side table holds the tree's numbers (else it is empty and not kept up).
    bool FHachageAJour = false;
};

} // namespace qv
