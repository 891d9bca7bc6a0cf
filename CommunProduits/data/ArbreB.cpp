#include "CommunProduits/data/ArbreB.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

int32_t DegreValide(int32_t ADegree) noexcept {
    return ADegree < 2 ? 2 : ADegree;
}
// Header, then 2d keys (one more than the maximum, used just before a split).
int32_t OffsetPrefixes(int32_t ADegree) noexcept {
    const int32_t d = DegreValide(ADegree);
    return (static_cast<int32_t>(sizeof(Node)) + 2 * d * 4 + 7) & ~7;
}
// Then, with prefixes, 2d prefixes.
int32_t OffsetEnfants(int32_t ADegree, bool APrefixes) noexcept {
    return OffsetPrefixes(ADegree) + (APrefixes ? 2 * DegreValide(ADegree) * static_cast<int32_t>(sizeof(TPrefixe)) : 0);
}
int32_t TailleFeuille(int32_t ADegree, bool APrefixes) noexcept {
    return OffsetEnfants(ADegree, APrefixes);
}
// The leaf block plus 2d + 1 child pointers.
int32_t TailleInterne(int32_t ADegree, bool APrefixes) noexcept {
    const int32_t d = DegreValide(ADegree);
    return OffsetEnfants(ADegree, APrefixes) + (2 * d + 1) * static_cast<int32_t>(sizeof(PNode));
}

int32_t OrdreNaturel(void*, uint32_t A, uint32_t B) {
    return (A > B) - (A < B);
}

// A journaled key: the number and, for a removal, its prefix in 32-bit words (so that the
// operation's payload stays within 24 bytes).
struct TCleJournal {
    uint32_t Valeur;
    uint32_t Prefixe[4];
};
constexpr int32_t CTailleOpJournal = static_cast<int32_t>(sizeof(TypeDonneesOpElement<TCleJournal>));
static_assert(CTailleOpJournal == 24);

TCleJournal CleJournal(uint32_t AValeur, const TPrefixe& APrefixe) noexcept {
    return {AValeur,
            {static_cast<uint32_t>(APrefixe.Haut >> 32), static_cast<uint32_t>(APrefixe.Haut),
             static_cast<uint32_t>(APrefixe.Bas >> 32), static_cast<uint32_t>(APrefixe.Bas)}};
}
TPrefixe PrefixeJournal(const TCleJournal& ACle) noexcept {
    return {uint64_t(ACle.Prefixe[0]) << 32 | ACle.Prefixe[1], uint64_t(ACle.Prefixe[2]) << 32 | ACle.Prefixe[3]};
}

int32_t IndiceEnfant(PNode AParent, PNode AChild) noexcept {
    int32_t i = 0;
    while (AParent->children[i] != AChild)
        ++i;
    return i;
}

template <class T> void Decaler(T* ATableau, int32_t ADe, int32_t AVers, int32_t ANombre) noexcept {
    if (ANombre > 0)
        std::memmove(ATableau + AVers, ATableau + ADe, static_cast<size_t>(ANombre) * sizeof(T));
}

} // namespace

// ---- LeafNodeRef ----

bool LeafNodeRef::Next() noexcept {
    if (!node || index < 0)
        return false;
    ++index;
    while (index >= node->keysCount) {
        if (!node->pRight) {
            index = -1;
            return false;
        }
        node = node->pRight;
        index = 0;
    }
    return true;
}

void LeafNodeRef::NextRealRef() noexcept {
    if (AfterLastElemFromInnerNode()) {
        node = node->pRight;
        index = 0;
    }
}

int32_t LeafNodeRef::GetOrder(int32_t ATotal) const noexcept {
    if (!node)
        return 0;
    if (node->pLeft && !node->pRight)
        return ATotal - node->size + index + 1;
    // Up the parents, adding at each level the elements of the children left of the one climbed
    // from; each child's count is a read of another node, so they are read from the nearer end:
    // those on the left, or the parent's count less those on the right.
    int32_t rang = index + 1;
    for (PNode c = node, p = c->pParent; p; c = p, p = p->pParent) {
        const int32_t i = IndiceEnfant(p, c);
        const int32_t n = p->keysCount + 1;
        if (i <= n - i) {
            for (int32_t j = 0; j < i; ++j)
                rang += p->children[j]->size;
        } else {
            int32_t droite = 0;
            for (int32_t j = i; j < n; ++j)
                droite += p->children[j]->size;
            rang += p->size - droite;
        }
    }
    return rang;
}

// ---- Allocators, journal ----

void* TAllocNodes::ZeroAlloc() {
    void* c = Allouer();
    std::memset(c, 0, static_cast<size_t>(TailleBloc()));
    return c;
}

bool TJournalRollbackTree::AddClearRestore(PNode ARoot, int32_t ACount) {
    if (FTransactionCourante->FullBackup)
        return true;
    EmpilerRestore(ACount, ARoot);
    return false;
}

// ---- BTreeSet ----

BTreeSet::BTreeSet(int32_t ADegree, NodeComparer AComparer)
    : FAllocInner(TailleInterne(ADegree, AComparer.Fonction && AComparer.Prefixe), 16),
      FAllocLeaf(TailleFeuille(ADegree, AComparer.Fonction && AComparer.Prefixe), 16),
      FDegree(DegreValide(ADegree)), FOffsetPrefixes(OffsetPrefixes(ADegree)),
      FOffsetChildren(OffsetEnfants(ADegree, AComparer.Fonction && AComparer.Prefixe)) {
    FParams.innerSize = TailleInterne(ADegree, AComparer.Fonction && AComparer.Prefixe);
    FParams.leafSize = TailleFeuille(ADegree, AComparer.Fonction && AComparer.Prefixe);
    FParams.minkeys = FDegree - 1;
    FParams.maxkeys = 2 * FDegree - 1;
    FParams.comparer = AComparer.Fonction ? AComparer : NodeComparer{&OrdreNaturel, nullptr};
    root = NewLeaf();
    FDerniereFeuille = nullptr;
}

BTreeSet::~BTreeSet() {
    // The journal's backups hold whole trees of our allocators: release them first.
    FJournal.reset();
    // The allocators free every node at once.
}

PNode BTreeSet::NewLeaf() {
    // Any new leaf may become the last one.
    FDerniereFeuille = nullptr;
    return static_cast<PNode>(FAllocLeaf.ZeroAlloc());
}

PNode BTreeSet::NewInner() {
    auto* n = static_cast<PNode>(FAllocInner.ZeroAlloc());
    n->children = reinterpret_cast<PPNode>(reinterpret_cast<char*>(n) + FOffsetChildren);
    return n;
}

void BTreeSet::ReleaseNode(PNode ANode) noexcept {
    FDerniereFeuille = nullptr;
    if (ANode->isLeaf())
        FAllocLeaf.Liberer(ANode);
    else
        FAllocInner.Liberer(ANode);
}

void BTreeSet::ReleaseTree(PNode ANode) noexcept {
    if (!ANode->isLeaf())
        for (int32_t i = 0; i <= ANode->keysCount; ++i)
            ReleaseTree(ANode->children[i]);
    ReleaseNode(ANode);
}

PNode BTreeSet::LeftmostLeaf(PNode ANode) noexcept {
    while (!ANode->isLeaf())
        ANode = ANode->children[0];
    return ANode;
}

PNode BTreeSet::RightmostLeaf(PNode ANode) noexcept {
    while (!ANode->isLeaf())
        ANode = ANode->children[ANode->keysCount];
    return ANode;
}

uint32_t BTreeSet::GetMin(PNode ANode) noexcept {
    PNode f = LeftmostLeaf(ANode);
    return f->keysCount > 0 ? f->keys()[0] : 0;
}

uint32_t BTreeSet::GetMax(PNode ANode) noexcept {
    PNode f = RightmostLeaf(ANode);
    return f->keysCount > 0 ? f->keys()[f->keysCount - 1] : 0;
}

int32_t BTreeSet::IndexOfChild(PNode AParent, PNode AChild) noexcept {
    return IndiceEnfant(AParent, AChild);
}

void BTreeSet::DeplacerCles(PNode AVers, int32_t AIndexVers, PNode ADe, int32_t AIndexDe,
                            int32_t ANombre) noexcept {
    if (ANombre <= 0)
        return;
    std::memmove(AVers->keys() + AIndexVers, ADe->keys() + AIndexDe, static_cast<size_t>(ANombre) * 4);
    if (AvecPrefixes()) {
        std::memmove(Hauts(AVers) + AIndexVers, Hauts(ADe) + AIndexDe, static_cast<size_t>(ANombre) * 8);
        std::memmove(Bas(AVers) + AIndexVers, Bas(ADe) + AIndexDe, static_cast<size_t>(ANombre) * 8);
    }
}

bool BTreeSet::Search(PNode ANode, uint32_t AValue, const TPrefixe& APrefixe, int32_t& APosition) const {
    const uint32_t* k = ANode->keys();
    int32_t lo = 0, hi = ANode->keysCount - 1;
    if (AvecPrefixes()) {
        // The prefixes settle every key outside the run of equal prefixes; the comparer orders
        // the run.
        // The run of equal high halves, then within it the run of equal low halves. Most searches
        // meet no equal half: the end of a run is looked for only when there is one.
        const auto run = [](const uint64_t* ADebut, const uint64_t* AFin, uint64_t AValeur) {
            const uint64_t* d = std::lower_bound(ADebut, AFin, AValeur);
            return std::pair{d, d < AFin && *d == AValeur ? std::upper_bound(d + 1, AFin, AValeur) : d};
        };
        const uint64_t* h = Hauts(ANode);
        const auto [dh, fh] = run(h, h + ANode->keysCount, APrefixe.Haut);
        const uint64_t* b = Bas(ANode);
        const auto [db, fb] = run(b + (dh - h), b + (fh - h), APrefixe.Bas);
        lo = static_cast<int32_t>(db - b);
        hi = static_cast<int32_t>(fb - b) - 1;
    }
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const int32_t c = FParams.comparer(k[mid], AValue);
        if (c < 0)
            lo = mid + 1;
        else if (c > 0)
            hi = mid - 1;
        else {
            APosition = mid;
            return true;
        }
    }
    APosition = lo;
    return false;
}

int32_t BTreeSet::PremierPrefixeNonInferieur(PNode ANode, const TPrefixe& APrefixe) const noexcept {
    const uint64_t* h = Hauts(ANode);
    const uint64_t* b = Bas(ANode);
    int32_t lo = 0, hi = ANode->keysCount;
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (h[mid] < APrefixe.Haut || (h[mid] == APrefixe.Haut && b[mid] < APrefixe.Bas))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

LeafNodeRef BTreeSet::BorneInferieurePrefixe(const TPrefixe& APrefixe) const noexcept {
    // A separator is the first key of its right subtree: the keys below the first separator not
    // below APrefixe are all below it.
    PNode n = root;
    for (;;) {
        const int32_t pos = PremierPrefixeNonInferieur(n, APrefixe);
        if (n->isLeaf())
            return {n, pos, false};
        n = n->children[pos];
    }
}

LeafNodeRef BTreeSet::FindNodeRef(uint32_t AValue) const {
    const TPrefixe prefixe = PrefixeDe(AValue);
    PNode n = root;
    for (;;) {
        int32_t pos;
        const bool trouve = Search(n, AValue, prefixe, pos);
        if (n->isLeaf())
            return {n, pos, trouve};
        if (trouve)
            return {LeftmostLeaf(n->children[pos + 1]), 0, true};
        n = n->children[pos];
    }
}

bool BTreeSet::Contains(uint32_t AValue) const {
    const TPrefixe prefixe = PrefixeDe(AValue);
    PNode n = root;
    for (;;) {
        int32_t pos;
        if (Search(n, AValue, prefixe, pos))
            return true;
        if (n->isLeaf())
            return false;
        n = n->children[pos];
    }
}

bool BTreeSet::Add(uint32_t AValue) {
    // Numbers mostly come in ascending order (a reading, a bulk creation): past the last element
    // the place is known after one comparison.
    if (Count() > 0) {
        const LeafNodeRef fin = FindLastRefForInsert();
        if (FParams.comparer(fin.node->keys()[fin.node->keysCount - 1], AValue) < 0) {
            InsertAt(AValue, fin);
            return true;
        }
    }
    const LeafNodeRef r = FindNodeRef(AValue);
    if (r.found)
        return false;
    InsertAt(AValue, r);
    return true;
}

bool BTreeSet::Remove(uint32_t AValue) {
    const LeafNodeRef r = FindNodeRef(AValue);
    if (!r.found)
        return false;
    RemoveAt(AValue, r);
    return true;
}

void BTreeSet::InsertAt(uint32_t AValue, const LeafNodeRef& ARef) {
    InsertAt(AValue, ARef, PrefixeDe(AValue));
}

void BTreeSet::InsertAt(uint32_t AValue, const LeafNodeRef& ARef, const TPrefixe& APrefixe) {
    BeforeChange();
    if (FJournal)
        FJournal->AddOp<TCleJournal>(opDel, ARef.GetOrder(Count()), CleJournal(AValue, {}));
    DoInsert(AValue, APrefixe, ARef.node, ARef.index);
}

void BTreeSet::RemoveAt(uint32_t AValue, const LeafNodeRef& ARef) {
    BeforeChange();
    if (FJournal) {
        const TPrefixe p =
            AvecPrefixes() && ARef.node && ARef.index >= 0 ? Prefixe(ARef.node, ARef.index) : TPrefixe{};
        FJournal->AddOp<TCleJournal>(opInsert, ARef.GetOrder(Count()), CleJournal(AValue, p));
    }
    DoRemove(ARef.node, ARef.index);
}

void BTreeSet::UpdateSeparator(PNode ANode) noexcept {
    if (ANode->keysCount == 0)
        return;
    PNode c = ANode;
    while (c->pParent && c->pParent->children[0] == c)
        c = c->pParent;
    if (c->pParent)
        CopierCle(c->pParent, IndexOfChild(c->pParent, c) - 1, ANode, 0);
}

void BTreeSet::DoInsert(uint32_t AValue, const TPrefixe& APrefixe, PNode ALeaf, int32_t AIndex) {
    AIndex = std::clamp(AIndex, 0, ALeaf->keysCount);
    DeplacerCles(ALeaf, AIndex + 1, ALeaf, AIndex, ALeaf->keysCount - AIndex);
    ALeaf->keys()[AIndex] = AValue;
    if (AvecPrefixes()) {
        Hauts(ALeaf)[AIndex] = APrefixe.Haut;
        Bas(ALeaf)[AIndex] = APrefixe.Bas;
    }
    ++ALeaf->keysCount;
    for (PNode n = ALeaf; n; n = n->pParent)
        ++n->size;
    if (AIndex == 0)
        UpdateSeparator(ALeaf);
    if (ALeaf->keysCount > FParams.maxkeys)
        SplitUp(ALeaf);
    HacherAjout(AValue, APrefixe);
}

void BTreeSet::SplitUp(PNode ANode) {
    while (ANode && ANode->keysCount > FParams.maxkeys) {
        if (!ANode->pParent) {
            PNode r = NewInner();
            r->children[0] = ANode;
            r->size = ANode->size;
            ANode->pParent = r;
            root = r;
            FDerniereFeuille = nullptr;
        }
        PNode parent = ANode->pParent;
        SplitChild(parent, IndexOfChild(parent, ANode));
        ANode = parent;
    }
}

void BTreeSet::SplitChild(PNode AParent, int32_t AChildIndex) {
    const int32_t d = FDegree;
    PNode enfant = AParent->children[AChildIndex];
    PNode nouveau = enfant->isLeaf() ? NewLeaf() : NewInner();
    nouveau->pParent = AParent;
    nouveau->pLeft = enfant;
    nouveau->pRight = enfant->pRight;
    if (enfant->pRight)
        enfant->pRight->pLeft = nouveau;
    enfant->pRight = nouveau;

    // The separator: the new node's first key (leaves) or the child's key d (inner nodes), which
    // stays in the child's block past its count.
    PNode noeudSeparateur;
    int32_t indexSeparateur;
    if (enfant->isLeaf()) {
        DeplacerCles(nouveau, 0, enfant, d, d);
        enfant->keysCount = d;
        enfant->size = d;
        nouveau->keysCount = d;
        nouveau->size = d;
        noeudSeparateur = nouveau;
        indexSeparateur = 0;
    } else {
        // 2d keys, 2d + 1 children: key d goes up, keys d+1.. and children d+1.. move.
        noeudSeparateur = enfant;
        indexSeparateur = d;
        DeplacerCles(nouveau, 0, enfant, d + 1, d - 1);
        std::memcpy(nouveau->children, enfant->children + d + 1, static_cast<size_t>(d) * sizeof(PNode));
        nouveau->keysCount = d - 1;
        enfant->keysCount = d;
        int32_t taille = 0;
        for (int32_t i = 0; i < d; ++i) {
            nouveau->children[i]->pParent = nouveau;
            taille += nouveau->children[i]->size;
        }
        nouveau->size = taille;
        enfant->size -= taille;
    }
    DeplacerCles(AParent, AChildIndex + 1, AParent, AChildIndex, AParent->keysCount - AChildIndex);
    CopierCle(AParent, AChildIndex, noeudSeparateur, indexSeparateur);
    Decaler(AParent->children, AChildIndex + 1, AChildIndex + 2, AParent->keysCount - AChildIndex);
    AParent->children[AChildIndex + 1] = nouveau;
    ++AParent->keysCount;
}

void BTreeSet::DoRemove(PNode ALeaf, int32_t AIndex) {
    if (FHachageAJour)
        HacherRetrait(ALeaf->keys()[AIndex], Prefixe(ALeaf, AIndex));
    DeplacerCles(ALeaf, AIndex, ALeaf, AIndex + 1, ALeaf->keysCount - AIndex - 1);
    --ALeaf->keysCount;
    ALeaf->keys()[ALeaf->keysCount] = 0;
    for (PNode n = ALeaf; n; n = n->pParent)
        --n->size;
    if (AIndex == 0)
        UpdateSeparator(ALeaf);
    Rebalance(ALeaf);
    ShrinkRoot();
}

void BTreeSet::ShrinkRoot() noexcept {
    while (!root->isLeaf() && root->keysCount == 0) {
        PNode ancien = root;
        root = ancien->children[0];
        FDerniereFeuille = nullptr;
        root->pParent = nullptr;
        FAllocInner.Liberer(ancien);
    }
}

void BTreeSet::Rebalance(PNode ANode) {
    const int32_t minkeys = FParams.minkeys;
    while (ANode->pParent && ANode->keysCount < minkeys) {
        PNode parent = ANode->pParent;
        const int32_t i = IndexOfChild(parent, ANode);
        PNode g = i > 0 ? parent->children[i - 1] : nullptr;
        PNode dr = i < parent->keysCount ? parent->children[i + 1] : nullptr;
        const int32_t nbG = g ? g->keysCount : 0;
        const int32_t nbD = dr ? dr->keysCount : 0;
        const bool etaitVide = ANode->keysCount == 0;
        if (nbG > minkeys) {
            DeplacerCles(ANode, 1, ANode, 0, ANode->keysCount);
            if (ANode->isLeaf()) {
                CopierCle(ANode, 0, g, g->keysCount - 1);
                CopierCle(parent, i - 1, ANode, 0);
                --g->size;
                ++ANode->size;
            } else {
                PNode c = g->children[g->keysCount];
                Decaler(ANode->children, 0, 1, ANode->keysCount + 1);
                ANode->children[0] = c;
                c->pParent = ANode;
                CopierCle(ANode, 0, parent, i - 1);
                CopierCle(parent, i - 1, g, g->keysCount - 1);
                g->size -= c->size;
                ANode->size += c->size;
            }
            g->keys()[g->keysCount - 1] = 0;
            --g->keysCount;
            ++ANode->keysCount;
            return;
        }
        if (nbD > minkeys) {
            uint32_t* kd = dr->keys();
            if (ANode->isLeaf()) {
                CopierCle(ANode, ANode->keysCount, dr, 0);
                --dr->size;
                ++ANode->size;
                DeplacerCles(dr, 0, dr, 1, dr->keysCount - 1);
                CopierCle(parent, i, dr, 0);
            } else {
                PNode c = dr->children[0];
                ANode->children[ANode->keysCount + 1] = c;
                c->pParent = ANode;
                CopierCle(ANode, ANode->keysCount, parent, i);
                CopierCle(parent, i, dr, 0);
                DeplacerCles(dr, 0, dr, 1, dr->keysCount - 1);
                Decaler(dr->children, 1, 0, dr->keysCount);
                dr->size -= c->size;
                ANode->size += c->size;
            }
            --dr->keysCount;
            kd[dr->keysCount] = 0;
            ++ANode->keysCount;
            if (etaitVide && ANode->isLeaf())
                UpdateSeparator(ANode);
            return;
        }
        if (g && nbG == minkeys)
            Merge(parent, i - 1);
        else if (dr && nbD == minkeys) {
            Merge(parent, i);
            if (etaitVide && ANode->isLeaf())
                UpdateSeparator(ANode);
        } else
            return;
        ANode = parent;
    }
}

void BTreeSet::Merge(PNode AParent, int32_t ASeparator) {
    PNode g = AParent->children[ASeparator];
    PNode dr = AParent->children[ASeparator + 1];
    if (g->isLeaf()) {
        DeplacerCles(g, g->keysCount, dr, 0, dr->keysCount);
        g->keysCount += dr->keysCount;
    } else {
        CopierCle(g, g->keysCount, AParent, ASeparator);
        DeplacerCles(g, g->keysCount + 1, dr, 0, dr->keysCount);
        std::memcpy(g->children + g->keysCount + 1, dr->children,
                    static_cast<size_t>(dr->keysCount + 1) * sizeof(PNode));
        for (int32_t j = 0; j <= dr->keysCount; ++j)
            dr->children[j]->pParent = g;
        g->keysCount += dr->keysCount + 1;
    }
    g->size += dr->size;
    g->pRight = dr->pRight;
    if (dr->pRight)
        dr->pRight->pLeft = g;
    DeplacerCles(AParent, ASeparator, AParent, ASeparator + 1, AParent->keysCount - ASeparator - 1);
    Decaler(AParent->children, ASeparator + 2, ASeparator + 1, AParent->keysCount - ASeparator - 1);
    --AParent->keysCount;
    AParent->keys()[AParent->keysCount] = 0;
    AParent->children[AParent->keysCount + 1] = nullptr;
    ReleaseNode(dr);
}

void BTreeSet::Clear() {
    BeforeChange();
    const bool liberer = FJournal ? FJournal->AddClearRestore(root, Count()) : true;
    if (liberer)
        ReleaseTree(root);
    root = NewLeaf();
    FDerniereFeuille = nullptr;
    // An empty table is the empty tree's.
    if (FHachage) {
        FHachage->Vider();
        FHachageAJour = true;
    }
}

void BTreeSet::AjouterTries(std::span<const uint32_t> AValeurs, std::span<const TPrefixe> APrefixes) {
    if (AValeurs.empty())
        return;
    const bool prefixes = AvecPrefixes();
    if (Count() > 0 || FJournal) {
        for (size_t i = 0; i < AValeurs.size(); ++i) {
            const LeafNodeRef r = FindLastRefForInsert();
            if (prefixes)
                InsertAt(AValeurs[i], r, APrefixes[i]);
            else
                InsertAt(AValeurs[i], r);
        }
        return;
    }
    BeforeChange();
    // Nodes of a level get their share of an even split of the level's entries: with more than one
    // node, every share exceeds half the maximum, so none is under the minimum.
    const auto parts = [](size_t ANombre, size_t AMaximum) { return (ANombre + AMaximum - 1) / AMaximum; };
    const size_t n = AValeurs.size();
    std::vector<PNode> niveau(parts(n, static_cast<size_t>(FParams.maxkeys)));
    ReleaseTree(root);
    // Each node goes to the right of the one made before it at its depth.
    PNode precedent = nullptr;
    const auto chainer = [&precedent](PNode ANoeud) {
        ANoeud->pLeft = precedent;
        if (precedent)
            precedent->pRight = ANoeud;
        precedent = ANoeud;
    };
    for (size_t f = 0, debut = 0; f < niveau.size(); ++f) {
        const size_t fin = n * (f + 1) / niveau.size();
        PNode feuille = NewLeaf();
        const auto nombre = static_cast<int32_t>(fin - debut);
        std::memcpy(feuille->keys(), AValeurs.data() + debut, static_cast<size_t>(nombre) * 4);
        if (prefixes)
            for (int32_t i = 0; i < nombre; ++i) {
                Hauts(feuille)[i] = APrefixes[debut + static_cast<size_t>(i)].Haut;
                Bas(feuille)[i] = APrefixes[debut + static_cast<size_t>(i)].Bas;
            }
        feuille->keysCount = nombre;
        feuille->size = nombre;
        chainer(feuille);
        niveau[f] = feuille;
        debut = fin;
    }
    while (niveau.size() > 1) {
        std::vector<PNode> parents(parts(niveau.size(), static_cast<size_t>(FParams.maxkeys) + 1));
        precedent = nullptr;
        for (size_t k = 0, debut = 0; k < parents.size(); ++k) {
            const size_t fin = niveau.size() * (k + 1) / parents.size();
            PNode parent = NewInner();
            int32_t taille = 0;
            for (size_t i = debut; i < fin; ++i) {
                PNode enfant = niveau[i];
                const auto j = static_cast<int32_t>(i - debut);
                parent->children[j] = enfant;
                enfant->pParent = parent;
                taille += enfant->size;
                // A separator is the first key of its right subtree.
                if (j > 0)
                    CopierCle(parent, j - 1, LeftmostLeaf(enfant), 0);
            }
            parent->keysCount = static_cast<int32_t>(fin - debut) - 1;
            parent->size = taille;
            chainer(parent);
            parents[k] = parent;
            debut = fin;
        }
        niveau = std::move(parents);
    }
    root = niveau[0];
    FDerniereFeuille = nullptr;
    OublierHachage();
}

std::vector<uint32_t> BTreeSet::GetItems() const {
    std::vector<uint32_t> r;
    r.reserve(static_cast<size_t>(Count()));
    for (PNode f = LeftmostLeaf(root); f; f = f->pRight)
        r.insert(r.end(), f->keys(), f->keys() + f->keysCount);
    return r;
}

uint32_t BTreeSet::FindNThElement(int32_t AN) const noexcept {
    if (AN < 1 || AN > Count())
        return 0;
    PNode n = root;
    while (!n->isLeaf()) {
        int32_t i = 0;
        while (AN > n->children[i]->size) {
            AN -= n->children[i]->size;
            ++i;
        }
        n = n->children[i];
    }
    return n->keys()[AN - 1];
}

LeafNodeRef BTreeSet::FindNThRef(int32_t AN) const noexcept {
    if (AN < 1)
        return {LeftmostLeaf(root), -1, false};
    if (AN > Count()) {
        PNode f = RightmostLeaf(root);
        return {f, AN - 1 - (Count() - f->size), false};
    }
    int32_t r = AN - 1;
    PNode n = root;
    while (!n->isLeaf()) {
        int32_t i = 0;
        while (r >= n->children[i]->size) {
            r -= n->children[i]->size;
            ++i;
        }
        n = n->children[i];
    }
    return {n, r, true};
}

LeafNodeRef BTreeSet::FindNThRefForInsert(int32_t AN, bool AAfter) const noexcept {
    if (!AAfter)
        return FindNThRef(AN);
    LeafNodeRef r = FindNThRef(AN - 1);
    ++r.index;
    r.found = false;
    return r;
}

LeafNodeRef BTreeSet::FindLastRefForInsert() const noexcept {
    // Kept between calls: numbers added in order come here every time.
    if (!FDerniereFeuille)
        FDerniereFeuille = RightmostLeaf(root);
    return {FDerniereFeuille, FDerniereFeuille->keysCount, false};
}

// ---- Side table by prefix hash ----

uint32_t BTreeSet::HacherPrefixe(const TPrefixe& APrefixe) noexcept {
    // Both halves through the 64-bit finaliser of MurmurHash3: keys that differ in one digit land
    // far apart.
    const auto melanger = [](uint64_t x) {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ULL;
        x ^= x >> 33;
        return x;
    };
    return static_cast<uint32_t>(melanger(APrefixe.Haut ^ melanger(APrefixe.Bas)) >> 32);
}

void BTreeSet::ActiverHachage(bool (*AFiltre)(const TPrefixe&)) {
    if (!AvecPrefixes() || !AFiltre)
        return;
    FFiltreHachage = AFiltre;
    if (!FHachage)
        FHachage = std::make_unique<TTableHachee>();
    OublierHachage();
}

void BTreeSet::DesactiverHachage() noexcept {
    FHachage.reset();
    FFiltreHachage = nullptr;
    FHachageAJour = false;
}

void BTreeSet::RemplirHachage() {
    if (!FHachage)
        return;
    FHachage->Vider();
    FHachageAJour = true;
    try {
        FHachage->Reserver(static_cast<size_t>(Count()));
    } catch (const std::bad_alloc&) {
        DesactiverHachage();
        return;
    }
    for (PNode f = LeftmostLeaf(root); f && FHachage; f = f->pRight)
        for (int32_t i = 0; i < f->keysCount && FHachage; ++i)
            HacherAjout(f->keys()[i], Prefixe(f, i));
}

// ---- Transactions ----

void BTreeSet::InitTrans() {
    if (!FJournal) {
        FJournal = std::make_unique<TJournalRollbackTree>(CTailleOpJournal);
        FJournal->FBackupMemFree = [this](void* p) { ReleaseTree(static_cast<PNode>(p)); };
    }
    FJournal->InitNewTrans();
}

void BTreeSet::Commit() {
    if (!FJournal)
        return;
    if (FJournal->NbTrans() <= 1) {
        FJournal.reset();
        return;
    }
    FJournal->ValiderNiveau();
}

void BTreeSet::Rollback() {
    if (!FJournal)
        return;
    BeforeChange();
    std::unique_ptr<TJournalRollbackTree> journal = std::move(FJournal);
    journal->DiscardOpsAfterBackup();
    TTransaction* t = journal->FTransactionCourante;
    while (journal->FOp && journal->FOp != t->PrevOp) {
        TOpRollback op = journal->FOp;
        journal->FOp = op->Next;
        switch (op->Genre) {
        case opInsert: {
            auto* d = static_cast<TypeDonneesOpElement<TCleJournal>*>(op->PData());
            const LeafNodeRef r = FindNThRef(d->Position);
            DoInsert(d->Valeur.Valeur, PrefixeJournal(d->Valeur), r.node, r.index);
            break;
        }
        case opDel: {
            auto* d = static_cast<TypeDonneesOpElement<TCleJournal>*>(op->PData());
            const LeafNodeRef r = FindNThRef(d->Position);
            if (r.found)
                DoRemove(r.node, r.index);
            break;
        }
        case opRestore: {
            auto* d = static_cast<TypeDonneesOpRestore*>(op->PData());
            t->FullBackup = nullptr;
            ReleaseTree(root);
            root = static_cast<PNode>(d->Data);
            FDerniereFeuille = nullptr;
            OublierHachage();
            d->Count = -1;
            d->Data = nullptr;
            --journal->FNbBackups;
            break;
        }
        default:
            break;
        }
        journal->ReleaseOp(op);
    }
    if (journal->NbTrans() <= 1)
        return; // the journal goes with this level
    journal->FOp = t->PrevOp;
    journal->EndTrans();
    FJournal = std::move(journal);
}

} // namespace qv
