#pragma once
// Mappings: value records that associate keys with values and keep the associations in key order,
// optionally also in value order.
//
//   TMappingCardinalListeCardinal m;
//   m.AddTo(7, 3);
//   m.AddTo(7, 3);                         // lists keep duplicates: GetItems(7) = {3, 3}
//   for (uint32_t cle : m.Keys(false, true))  // largest key first
//       ...
//
// Each association is stored once in a slot and never moves; the orders are indexes of slot
// numbers searched by binary search, kept as sorted leaves with ranks (TIndexOrdonne), so an
// association coming in shifts only the 32-bit numbers of one small leaf.
// Like the sets and lists, a mapping is a value: a copy shares the arrays, and every change first
// makes each array it touches private (copy-on-write). Iterators share the arrays too, so a walk
// sees the mapping as it was when the walk began.
#include "CommunProduits/base/Domaine.h"
#include "CommunProduits/base/Ensembles.h"
#include "CommunProduits/base/TableauPartage.h"

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

// Ordinal comparison of the UTF-16 code units of two UTF-8 texts, case-sensitive: -1, 0 or 1.
// It differs from the order of the UTF-8 bytes only between characters above U+FFFF and those
// from U+E000 to U+FFFF.
int32_t ComparerChainesOrdinalUtf16(std::string_view A, std::string_view B) noexcept;

// ---- Orders of keys and values ----

// Numbers in their own order (signed or unsigned as their type), False before True, records by
// their operator<, objects by address.
struct TOrdreNaturel {
    template <class T> static int32_t Comparer(const T& A, const T& B) noexcept {
        if constexpr (std::is_pointer_v<T>) {
            std::less<T> inferieur;
            return inferieur(B, A) - inferieur(A, B);
        } else {
            return (B < A) - (A < B);
        }
    }
};

struct TOrdreChaineOrdinale {
    static int32_t Comparer(const std::string& A, const std::string& B) noexcept {
        return ComparerChainesOrdinalUtf16(A, B);
    }
};

// Sets and lists: fewer elements first, then element by element in the elements' own order.
struct TOrdreCollection {
    template <class C> static int32_t Comparer(const C& A, const C& B) {
        if (A.Count() != B.Count())
            return A.Count() < B.Count() ? -1 : 1;
        for (int32_t i = 0; i < A.Count(); ++i)
            if (const int32_t c = TOrdreNaturel::Comparer(A[i], B[i]))
                return c;
        return 0;
    }
};

// No order: every value compares below every other, so a value index holds the most recently
// placed association first.
struct TOrdreAucun {
    template <class T> static int32_t Comparer(const T&, const T&) noexcept { return -1; }
};

// Week sets, chronologically: the set holding the earliest differing cycle first; sets that
// differ only outside the cycles by their 64-bit value.
struct TOrdreDomaineChronologique {
    static int32_t Comparer(TypeDomaine A, TypeDomaine B) noexcept {
        int32_t r;
        A.ComparerParCycles(B, r);
        return r != 0 ? r : TypeDomaine::Comparer(A, B);
    }
};

// One association.
template <class K, class V> struct TypeAssoc {
    K Cle{};
    V Valeur{};
};

namespace detail {

template <class V>
concept ValeurCollection = requires(V v, const V& cv) {
    typename V::TypeElement;
    v.Ajouter(std::declval<typename V::TypeElement>());
    cv.EnTableau();
};

// Reserved entries after growth from ANombre: steps of APas while small, then half again (in whole
// steps), so that filling an array costs linear copying.
int32_t CroissanceParPas(int32_t ANombre, int32_t APas);

// An ordered sequence of slot numbers with access by rank: sorted leaves of at most CMaxFeuille
// entries, with the rank of each leaf's first entry and each leaf's last slot kept apart, so that an
// insertion shifts one leaf and a search probes one small array, then one leaf. The first leaf grows
// by steps like the flat arrays before it; the others are made full-sized by splits.
// A copy shares the leaves; every change first makes them private (copy-on-write), so a walk keeps
// the sequence as it was when the walk began.
class TIndexOrdonne {
public:
    static constexpr int32_t CMaxFeuille = 512;

    TIndexOrdonne() noexcept = default;
    TIndexOrdonne(const TIndexOrdonne& o) noexcept : FDonnees(o.FDonnees) {}
    TIndexOrdonne(TIndexOrdonne&& o) noexcept : FDonnees(std::move(o.FDonnees)) {}
    TIndexOrdonne& operator=(const TIndexOrdonne& o) noexcept {
        FDonnees = o.FDonnees;
        return *this;
    }
    TIndexOrdonne& operator=(TIndexOrdonne&& o) noexcept {
        FDonnees = std::move(o.FDonnees);
        return *this;
    }

    int32_t Nombre() const noexcept { return FDonnees ? FDonnees->FNombre : 0; }
    // Entries reserved in the leaves.
    int32_t Longueur() const noexcept;
    // The slot at rank APos (0 <= APos < Nombre).
    int32_t operator[](int32_t APos) const noexcept {
        const TDonnees& d = *FDonnees;
        // A read right after a search, or after the previous rank of a walk, usually falls in the
        // same leaf.
        size_t f = FDerniereFeuille.load(std::memory_order_relaxed);
        if (f >= d.FDebuts.size() || APos < d.FDebuts[f] ||
            APos - d.FDebuts[f] >= static_cast<int32_t>(d.FFeuilles[f]->size())) {
            f = Feuille(d, APos);
            FDerniereFeuille.store(static_cast<uint32_t>(f), std::memory_order_relaxed);
        }
        return d.FFeuilles[f]->data()[APos - d.FDebuts[f]];
    }

    // The first rank whose slot AComparer (slot) does not place after the searched item (the
    // insertion rank); found when that slot compares equal.
    template <class F> bool Chercher(F&& AComparer, int32_t& APos) const {
        int32_t slot;
        return Chercher(AComparer, APos, slot);
    }
    // The same, with the slot found.
    template <class F> bool Chercher(F&& AComparer, int32_t& APos, int32_t& ASlot) const {
        APos = 0;
        if (!FDonnees || FDonnees->FNombre == 0)
            return false;
        const TDonnees& d = *FDonnees;
        // Both levels search without branches (the outcome of each probe is unpredictable): the
        // answer stays within [p, p + n] until one place is left, decided by a last probe.
        // First the leaf whose last slot is not below the item.
        const int32_t* derniers = d.FDerniers.data();
        const int32_t* p = derniers;
        for (size_t n = d.FDerniers.size(); n > 1;) {
            const size_t moitie = n / 2;
            p = AComparer(p[moitie - 1]) > 0 ? p + moitie : p;
            n -= moitie;
        }
        const int32_t cFeuille = AComparer(*p);
        const size_t f = static_cast<size_t>(p - derniers) + (cFeuille > 0);
        if (f == d.FDerniers.size()) {
            APos = d.FNombre;
            return false;
        }
        // Then the entry in that leaf; its last one is not below the item.
        const std::vector<int32_t>& feuille = *d.FFeuilles[f];
        const int32_t* e = feuille.data();
        const int32_t* q = e;
        int32_t c = cFeuille;
        if (feuille.size() > 1) {
            for (size_t n = feuille.size() - 1; n > 1;) {
                const size_t moitie = n / 2;
                q = AComparer(q[moitie - 1]) > 0 ? q + moitie : q;
                n -= moitie;
            }
            c = AComparer(*q);
            if (c > 0) {
                ++q;
                // The leaf's last entry was probed above when it was that leaf's turn.
                c = q + 1 == e + feuille.size() && cFeuille <= 0 ? cFeuille : AComparer(*q);
            }
        } else if (cFeuille > 0) {
            c = AComparer(*q);
        }
        APos = d.FDebuts[f] + static_cast<int32_t>(q - e);
        ASlot = *q;
        FDerniereFeuille.store(static_cast<uint32_t>(f), std::memory_order_relaxed);
        return c == 0;
    }
    // The rank of a slot, by a walk; Nombre when absent.
    int32_t Rang(int32_t ASlot) const noexcept;

    // Makes the leaves private and reserves what one insertion needs (growth of the first leaf by
    // APas, or by the last step given when 0; a spare leaf for a split), so that Inserer and Retirer
    // then change the sequence without failing.
    void Preparer(int32_t APas = 0);
    void Inserer(int32_t APos, int32_t ASlot) noexcept;
    void Retirer(int32_t APos) noexcept;
    // Empties the sequence; the first leaf stays allocated when not shared.
    void Vider() noexcept;
    void Liberer() noexcept { FDonnees.reset(); }

private:
    using TFeuille = std::vector<int32_t>;
    struct TDonnees {
        std::vector<std::unique_ptr<TFeuille>> FFeuilles;
        std::vector<int32_t> FDebuts;   // rank of each leaf's first slot
        std::vector<int32_t> FDerniers; // each leaf's last slot
        std::unique_ptr<TFeuille> FReserve;
        int32_t FNombre = 0;
        int32_t FPas = 10;
    };

    // The last leaf that starts at or before APos; without branches, as ranks come unpredictably.
    static size_t Feuille(const TDonnees& AD, int32_t APos) noexcept {
        const int32_t* debuts = AD.FDebuts.data();
        const int32_t* b = debuts;
        size_t n = AD.FDebuts.size();
        while (n > 1) {
            const size_t moitie = n / 2;
            b = b[moitie] <= APos ? b + moitie : b;
            n -= moitie;
        }
        return static_cast<size_t>(b - debuts);
    }
    void Scinder(TDonnees& AD, size_t AFeuille, int32_t ACoupure) noexcept;
    void Fusionner(TDonnees& AD, size_t AGauche) noexcept;
    void Enlever(TDonnees& AD, size_t AFeuille) noexcept;

    std::shared_ptr<TDonnees> FDonnees;
    // The leaf of the last search: only a hint, checked before use, so concurrent readers of one
    // index may overwrite it freely.
    mutable std::atomic<uint32_t> FDerniereFeuille{0};
};

// Slots and their indexes, shared by the mappings and the associations. OC orders the keys, OV the
// values (consulted only when the value order is maintained).
template <class K, class V, class OC, class OV> class TIndexAssocs {
public:
    using TypeCle = K;
    using TypeValeur = V;
    using TAssoc = TypeAssoc<K, V>;

    // Slots in use, freed ones included.
    int32_t NbAssocs() const noexcept { return FNbAssocs; }
    // Live associations.
    int32_t NbAssocsIndexees() const noexcept { return FNbAssocsIndexees; }
    bool AvecLookupInverse() const noexcept { return FAvecLookupInverse; }
    const TTableauPartage<TAssoc>& Assocs() const noexcept { return FAssocs; }
    const TIndexOrdonne& IndexParCle() const noexcept { return FIndexParCle; }
    const TIndexOrdonne& IndexParValeur() const noexcept { return FIndexParValeur; }
    const TTableauPartage<int32_t>& Trous() const noexcept { return FTrous; }

protected:
    const TAssoc& AssocParCle(int32_t APos) const noexcept { return FAssocs[FIndexParCle[APos]]; }
    const TAssoc& AssocParValeur(int32_t APos) const noexcept { return FAssocs[FIndexParValeur[APos]]; }

    // Searches: found with the first equal position, else the insertion position. Keys are unique
    // in a mapping, and (key, value) pairs in an association, so the first equal is the only one
    // except for the keys of an association without unique keys, whose callers want the first.
    bool ChercherCle(const K& ACle, int32_t& APos, bool APremiere = false) const {
        (void)APremiere;
        const TAssoc* a = FAssocs.Donnees();
        return FIndexParCle.Chercher([&](int32_t s) { return OC::Comparer(ACle, a[s].Cle); }, APos);
    }
    // The association of a key, nullptr when absent.
    const TAssoc* TrouverCle(const K& ACle) const {
        const TAssoc* a = FAssocs.Donnees();
        int32_t pos, slot;
        return FIndexParCle.Chercher([&](int32_t s) { return OC::Comparer(ACle, a[s].Cle); }, pos, slot)
                   ? a + slot
                   : nullptr;
    }
    // In the key index, by key then value.
    bool ChercherCleValeur(const K& ACle, const V& AValeur, int32_t& APos) const {
        const TAssoc* a = FAssocs.Donnees();
        return FIndexParCle.Chercher(
            [&](int32_t s) {
                const int32_t c = OC::Comparer(ACle, a[s].Cle);
                return c != 0 ? c : OV::Comparer(AValeur, a[s].Valeur);
            },
            APos);
    }
    // In the value index, by value then key.
    bool ChercherValeurCle(const V& AValeur, const K& ACle, int32_t& APos) const {
        const TAssoc* a = FAssocs.Donnees();
        return FIndexParValeur.Chercher(
            [&](int32_t s) {
                const int32_t c = OV::Comparer(AValeur, a[s].Valeur);
                return c != 0 ? c : OC::Comparer(ACle, a[s].Cle);
            },
            APos);
    }
    // The position of a slot in the value index. Found by search, and by a walk when the search
    // lands elsewhere (values without an order never compare equal).
    int32_t PositionValeurDuSlot(int32_t ASlot) const {
        int32_t pos;
        const TAssoc& a = FAssocs[ASlot];
        if (ChercherValeurCle(a.Valeur, a.Cle, pos) && FIndexParValeur[pos] == ASlot)
            return pos;
        return FIndexParValeur.Rang(ASlot);
    }

    // Adds an association at APosCle of the key index; the storage grows by APas steps when full.
    // Everything that may fail (growth, private copies) happens before the first change.
    void AjouterAssoc(K ACle, V AValeur, int32_t APosCle, int32_t APas) {
        int32_t posValeur = 0;
        if (FAvecLookupInverse)
            ChercherValeurCle(AValeur, ACle, posValeur);
        const int32_t trous = FNbAssocs - FNbAssocsIndexees;
        const bool nouveau = trous == 0;
        const int32_t slot = nouveau ? FNbAssocs : FTrous[trous - 1];
        if (nouveau && FNbAssocs == FAssocs.Longueur())
            FAssocs.Reallouer(Croissance(FNbAssocs, APas), FNbAssocs);
        TAssoc* a = FAssocs.DonneesPrivees(FNbAssocs);
        FIndexParCle.Preparer(APas);
        if (FAvecLookupInverse)
            FIndexParValeur.Preparer(APas);
        if (nouveau)
            ++FNbAssocs;
        a[slot].Cle = std::move(ACle);
        a[slot].Valeur = std::move(AValeur);
        FIndexParCle.Inserer(APosCle, slot);
        if (FAvecLookupInverse)
            FIndexParValeur.Inserer(posValeur, slot);
        ++FNbAssocsIndexees;
    }

    // Replaces the value of the association at APosCle of the key index. With the value order the
    // association leaves the value index and comes back at its new place; its key place is kept
    // (keys are unique there).
    void ModifierValeur(int32_t APosCle, V AValeur) {
        const int32_t slot = FIndexParCle[APosCle];
        if (!FAvecLookupInverse) {
            FAssocs.DonneesPrivees(FNbAssocs)[slot].Valeur = std::move(AValeur);
            return;
        }
        const int32_t ancienne = PositionValeurDuSlot(slot);
        TAssoc* a = FAssocs.DonneesPrivees(FNbAssocs);
        FIndexParValeur.Preparer();
        FIndexParValeur.Retirer(ancienne);
        a[slot].Valeur = std::move(AValeur);
        int32_t pos;
        ChercherValeurCle(a[slot].Valeur, a[slot].Cle, pos);
        FIndexParValeur.Inserer(pos, slot);
    }

    // Takes the association at APosCle out of both indexes and frees its slot, whose value becomes
    // AValeurNulle; answers the removed value and, with the value order, its former place there.
    V RetirerAssoc(int32_t APosCle, const V& AValeurNulle, int32_t APas, int32_t& APosValeur) {
        const int32_t slot = FIndexParCle[APosCle];
        APosValeur = FAvecLookupInverse ? PositionValeurDuSlot(slot) : -1;
        const int32_t trous = FNbAssocs - FNbAssocsIndexees;
        if (trous == FTrous.Longueur())
            FTrous.Reallouer(Croissance(trous, APas), trous);
        int32_t* t = FTrous.DonneesPrivees(trous);
        TAssoc* a = FAssocs.DonneesPrivees(FNbAssocs);
        FIndexParCle.Preparer(APas);
        if (FAvecLookupInverse)
            FIndexParValeur.Preparer(APas);
        FIndexParCle.Retirer(APosCle);
        if (FAvecLookupInverse)
            FIndexParValeur.Retirer(APosValeur);
        --FNbAssocsIndexees;
        t[trous] = slot;
        V ancienne = std::move(a[slot].Valeur);
        a[slot].Valeur = AValeurNulle;
        a[slot].Cle = K{};
        return ancienne;
    }

    // Forgets every association; the storage stays allocated.
    void Oublier() noexcept {
        FNbAssocs = 0;
        FNbAssocsIndexees = 0;
        FIndexParCle.Vider();
        FIndexParValeur.Vider();
    }
    // Forgets every association and releases the arrays.
    void LibererTableaux() noexcept {
        Oublier();
        FAssocs = {};
        FTrous = {};
        FIndexParCle.Liberer();
        FIndexParValeur.Liberer();
    }

    TTableauPartage<TAssoc> FAssocs;
    TTableauPartage<int32_t> FTrous;
    TIndexOrdonne FIndexParCle;
    TIndexOrdonne FIndexParValeur;
    int32_t FNbAssocs = 0;
    int32_t FNbAssocsIndexees = 0;
    bool FAvecLookupInverse = false;

private:
    static int32_t Croissance(int32_t ANombre, int32_t APas) { return CroissanceParPas(ANombre, APas); }
};

// The for-each position of an iterator that answers MoveNext and GetCurrent.
template <class I> struct TPositionIteration {
    I* FIterateur;
    bool FValide;
    decltype(auto) operator*() const { return FIterateur->GetCurrent(); }
    TPositionIteration& operator++() {
        FValide = FIterateur->MoveNext();
        return *this;
    }
    friend bool operator==(const TPositionIteration& p, TFinIteration) noexcept { return !p.FValide; }
};

} // namespace detail

// ---- Iterators ----

// Walks the key index, or the value index when asked and maintained, forwards or backwards.
template <class M> class TIterateurMapping {
public:
    TIterateurMapping(const M& AMapping, bool ATriParValeur, bool AReverse)
        : FIndex(ATriParValeur && AMapping.AvecLookupInverse() ? AMapping.IndexParValeur()
                                                               : AMapping.IndexParCle()),
          FLimIndex(AReverse ? 0 : AMapping.Count() - 1), FIndexCourant(AReverse ? AMapping.Count() : -1),
          FReverse(AReverse), FAssocs(AMapping.Assocs()) {}

    bool MoveNext() noexcept {
        if (FIndexCourant == FLimIndex)
            return false;
        FIndexCourant += FReverse ? -1 : 1;
        return true;
    }

protected:
    const typename M::TAssoc& Courante() const noexcept { return FAssocs[FIndex[FIndexCourant]]; }

private:
    detail::TIndexOrdonne FIndex;
    int32_t FLimIndex;
    int32_t FIndexCourant;
    bool FReverse;
    TTableauPartage<typename M::TAssoc> FAssocs;
};

template <class M> class TIterateurMappingClef : public TIterateurMapping<M> {
public:
    using TIterateurMapping<M>::TIterateurMapping;
    const typename M::TypeCle& GetCurrent() const noexcept { return this->Courante().Cle; }
    TIterateurMappingClef& GetEnumerator() noexcept { return *this; }
    detail::TPositionIteration<TIterateurMappingClef> begin() { return {this, this->MoveNext()}; }
    TFinIteration end() const noexcept { return {}; }
};

template <class M> class TITerateurMappingValeur : public TIterateurMapping<M> {
public:
    using TIterateurMapping<M>::TIterateurMapping;
    typename M::TypeValeur GetCurrent() const { return this->Courante().Valeur; }
    TITerateurMappingValeur& GetEnumerator() noexcept { return *this; }
    detail::TPositionIteration<TITerateurMappingValeur> begin() { return {this, this->MoveNext()}; }
    TFinIteration end() const noexcept { return {}; }
};

// ---- The mapping record ----

// Keys are unique. A value-initialised mapping is empty and keeps no value order.
template <class K, class V, class OC, class OV> class TMapping : public detail::TIndexAssocs<K, V, OC, OV> {
    using Base = detail::TIndexAssocs<K, V, OC, OV>;
    static constexpr int32_t CPas = 10;

public:
    using typename Base::TAssoc;
    using TIterateurClef = TIterateurMappingClef<TMapping>;
    using TIterateurValeur = TITerateurMappingValeur<TMapping>;

    TMapping() noexcept = default;
    explicit TMapping(bool AAvecLookupInverse) noexcept { Init(AAvecLookupInverse); }

    void Init(bool AAvecLookupInverse) noexcept {
        this->FAvecLookupInverse = AAvecLookupInverse;
        Clear();
    }
    // The arrays stay allocated: the next association takes slot 0 again.
    void Clear() noexcept { this->Oublier(); }

    void SetValue(K ACle, V AValeur) {
        int32_t pos;
        if (this->ChercherCle(ACle, pos))
            this->ModifierValeur(pos, std::move(AValeur));
        else
            this->AjouterAssoc(std::move(ACle), std::move(AValeur), pos, CPas);
    }
    // The empty value of V when the key is absent.
    V GetValue(const K& ACle) const {
        const TAssoc* a = this->TrouverCle(ACle);
        return a ? a->Valeur : V{};
    }
    // AValeur is left as it is when the key is absent.
    bool TryGetValue(const K& ACle, V& AValeur) const {
        const TAssoc* a = this->TrouverCle(ACle);
        if (!a)
            return false;
        AValeur = a->Valeur;
        return true;
    }
    bool HasKey(const K& ACle) const {
        int32_t pos;
        return this->ChercherCle(ACle, pos);
    }
    int32_t Count() const noexcept { return this->FNbAssocsIndexees; }

    // The keys in key order, or in value order when asked and maintained; AReverse from the end.
    TIterateurClef Keys(bool ATriParValeur, bool AReverse) const {
        return TIterateurClef(*this, ATriParValeur, AReverse);
    }

    // Collection values: adds one element to the key's collection (sets keep one of each element,
    // lists keep every one in call order), creating the association when the key is absent.
    template <class E, class W = V>
    requires detail::ValeurCollection<W> && std::convertible_to<E, typename W::TypeElement>
    void AddTo(K ACle, E AElement) {
        int32_t pos;
        if (!this->ChercherCle(ACle, pos)) {
            V collection;
            collection.Ajouter(std::move(AElement));
            this->AjouterAssoc(std::move(ACle), std::move(collection), pos, CPas);
        } else if (!this->FAvecLookupInverse) {
            // The value keeps its place: the collection changes in the slot (its own array is
            // copied first when shared).
            this->FAssocs.DonneesPrivees(this->FNbAssocs)[this->FIndexParCle[pos]].Valeur.Ajouter(
                std::move(AElement));
        } else {
            V copie = this->AssocParCle(pos).Valeur;
            copie.Ajouter(std::move(AElement));
            this->ModifierValeur(pos, std::move(copie));
        }
    }
    // Collection values: the key's elements, none when the key is absent.
    template <class W = V>
    requires detail::ValeurCollection<W> std::vector<typename W::TypeElement> GetItems(const K& ACle)
    const {
        const TAssoc* a = this->TrouverCle(ACle);
        return a ? a->Valeur.EnTableau() : std::vector<typename W::TypeElement>{};
    }
};

// ---- Instances ----

// Two signed numbers, ordered by X, then Y.
struct TypeDeuxIntegers {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TypeDeuxIntegers& A, const TypeDeuxIntegers& B) noexcept {
        return A.X == B.X && A.Y == B.Y;
    }
    friend bool operator<(const TypeDeuxIntegers& A, const TypeDeuxIntegers& B) noexcept {
        return A.X < B.X || (A.X == B.X && A.Y < B.Y);
    }
};

using TMappingCardinalBoolean = TMapping<uint32_t, bool, TOrdreNaturel, TOrdreNaturel>;
using TMappingCardinalInteger = TMapping<uint32_t, int32_t, TOrdreNaturel, TOrdreNaturel>;
using TMappingIntegerInteger = TMapping<int32_t, int32_t, TOrdreNaturel, TOrdreNaturel>;
using TMappingCardinalDomaine = TMapping<uint32_t, TypeDomaine, TOrdreNaturel, TOrdreAucun>;
using TMappingCardinalEnsembleCardinal =
    TMapping<uint32_t, TypeEnsemble<uint32_t>, TOrdreNaturel, TOrdreCollection>;
using TMappingIntegerEnsembleInteger =
    TMapping<int32_t, TypeEnsemble<int32_t>, TOrdreNaturel, TOrdreCollection>;
using TMappingCardinalListeCardinal =
    TMapping<uint32_t, TypeListe<uint32_t>, TOrdreNaturel, TOrdreCollection>;
using TMappingDeuxIntegersListeInteger =
    TMapping<TypeDeuxIntegers, TypeListe<int32_t>, TOrdreNaturel, TOrdreCollection>;
using TMappingStringListeCardinal =
    TMapping<std::string, TypeListe<uint32_t>, TOrdreChaineOrdinale, TOrdreCollection>;

} // namespace qv
