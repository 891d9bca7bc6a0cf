#pragma once
// The small value collections: TypeEnsemble<T>, a sorted set without duplicates searched by
// binary search, and TypeListe<T>, an append-oriented list that remembers whether it is still in
// ascending order so that its searches can be binary. Both are values: a copy shares the element
// array, and every change first makes it private (copy-on-write). A full array grows to 8
// elements, then by half the count. Positions are 0-based; a negative one counts from the end.
//
// Each instance type has a class-wide comparer, separate for the set and the list of one T. It
// starts as TComparateurParDefaut<T> and may be replaced once, during start-up.
#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/TableauPartage.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

inline constexpr const char* SInitialisationManquante = "Initialisation manquante";

template <class T> class TypeEnsemble;
template <class T> class TypeListe;

// Below this number of values, a set is built by adding them one by one; from it on, by sorting
// them once. Types that need releasing cost more to move, 16-byte types more to compare.
template <class T> struct TSeuilEnsemble {
    static constexpr bool CGere = !std::is_trivially_destructible_v<T>;
    static constexpr int32_t Valeur = sizeof(T) == 16 ? (CGere ? 4000 : 120) : (CGere ? 3000 : 60);
};

namespace detail {

[[noreturn]] void ErreurEtendue();
[[noreturn]] void ErreurInitialisationManquante();
[[noreturn]] void ErreurArgumentNonValide();
[[noreturn]] void ErreurReaffectationDouble();

// The length a full array grows to.
constexpr int32_t CapaciteApresCroissance(int64_t ACount) noexcept {
    if (ACount <= 7)
        return 8;
    const int64_t n = ACount + ACount / 2;
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

template <class T>
concept AvecInstallationAuDemarrage = requires {
    { TComparateurParDefaut<T>::CInstalleAuDemarrage } -> std::convertible_to<bool>;
};
template <class T> constexpr bool InstalleAuDemarrage() {
    if constexpr (AvecInstallationAuDemarrage<T>)
        return TComparateurParDefaut<T>::CInstalleAuDemarrage;
    else
        return false;
}

template <class T> class TComparateurDeClasse {
public:
    using TFonction = int32_t (*)(const T& A, const T& B);

    int32_t Comparer(const T& A, const T& B) const {
        if (TFonction f = FFonction.load(std::memory_order_relaxed)) {
            const int32_t r = f(A, B);
            return (r > 0) - (r < 0);
        }
        return TComparateurParDefaut<T>::Comparer(A, B);
    }
    // The installed comparer, nullptr while the default one applies.
    TFonction Fonction() const noexcept { return FFonction.load(std::memory_order_relaxed); }
    // nullptr stands for the default comparer.
    void Definir(TFonction AFonction) {
        if (FRemplace.exchange(true))
            ErreurReaffectationDouble();
        FFonction.store(AFonction, std::memory_order_relaxed);
    }

private:
    std::atomic<TFonction> FFonction{nullptr};
    std::atomic<bool> FRemplace{InstalleAuDemarrage<T>()};
};

} // namespace detail

// The end of a for-each loop over a collection.
struct TFinIteration {};

// Iterates over the elements present when it was made: it holds its own reference to the array,
// so changes to the collection meanwhile go to a private copy.
template <class T> class TIterateurTableau {
public:
    TIterateurTableau(TTableauPartage<T> AItems, int32_t ALimIndex) noexcept
        : FItems(std::move(AItems)), FLimIndex(ALimIndex) {}

    // Whether an element remains, without advancing.
    bool MoveNext() const noexcept { return FIndexCourant != FLimIndex; }
    // The next element, advancing past it.
    const T& GetCurrent() noexcept { return FItems[FIndexCourant++]; }

    const T& operator*() const noexcept { return FItems[FIndexCourant]; }
    TIterateurTableau& operator++() noexcept {
        ++FIndexCourant;
        return *this;
    }
    friend bool operator==(const TIterateurTableau& i, TFinIteration) noexcept { return !i.MoveNext(); }

private:
    TTableauPartage<T> FItems;
    int32_t FLimIndex = 0;
    int32_t FIndexCourant = 0;
};

namespace detail {

// Count and shared array, common to the set and the list.
template <class T> class TBaseCollection {
public:
    using TypeElement = T;
    using TIterateurFwd = TIterateurTableau<T>;

    int32_t Count() const noexcept { return FCount; }
    int32_t Capacite() const noexcept { return FItems.Longueur(); }

    // ERangeError "Erreur de vérification d'étendue" outside the elements.
    const T& GetElement(int32_t APos) const {
        Garde();
        return FItems[PositionExistante(APos)];
    }
    const T& operator[](int32_t APos) const { return GetElement(APos); }

    // A new array of exactly Count elements.
    std::vector<T> EnTableau() const {
        Garde();
        return std::vector<T>(FItems.Donnees(), FItems.Donnees() + FCount);
    }
    // The internal array cut to Count, shared rather than copied.
    TTableauPartage<T> TableauInterne() {
        Garde();
        if (FItems.Longueur() != FCount)
            FItems.Reallouer(FCount, FCount);
        return FItems;
    }

    TIterateurFwd GetEnumerator() const {
        Garde();
        return TIterateurFwd(FItems, FCount);
    }
    TIterateurFwd begin() const { return GetEnumerator(); }
    TFinIteration end() const noexcept { return {}; }

protected:
    TBaseCollection() noexcept = default;
    TBaseCollection(const TBaseCollection&) noexcept = default;
    TBaseCollection& operator=(const TBaseCollection&) noexcept = default;
    // A moved-from collection is empty, never a count without its array.
    TBaseCollection(TBaseCollection&& o) noexcept
        : FCount(std::exchange(o.FCount, 0)), FItems(std::move(o.FItems)) {}
    TBaseCollection& operator=(TBaseCollection&& o) noexcept {
        if (this != &o) {
            FItems = std::move(o.FItems);
            FCount = std::exchange(o.FCount, 0);
        }
        return *this;
    }
    ~TBaseCollection() = default;

    void Garde() const {
        if (FCount != 0 && !FItems.EstAssigne())
            ErreurInitialisationManquante();
    }
    int32_t Normaliser(int32_t APos) const noexcept { return APos < 0 ? APos + FCount : APos; }
    int32_t PositionExistante(int32_t APos) const {
        APos = Normaliser(APos);
        if (APos < 0 || APos >= FCount)
            ErreurEtendue();
        return APos;
    }
    const T* Elements() const noexcept { return FItems.Donnees(); }

    template <class U> void AjouterEnFin(U&& X) {
        if (FCount == FItems.Longueur()) {
            T copie(std::forward<U>(X)); // X may be one of the elements about to move
            FItems.Reallouer(CapaciteApresCroissance(FCount), FCount);
            FItems.DonneesPrivees(FCount)[FCount] = std::move(copie);
        } else {
            FItems.DonneesPrivees(FCount)[FCount] = std::forward<U>(X);
        }
        ++FCount;
    }
    void InsererSansControle(int32_t APos, T X) {
        if (FCount == FItems.Longueur())
            FItems.Reallouer(CapaciteApresCroissance(FCount), FCount);
        T* e = FItems.DonneesPrivees(FCount);
        std::move_backward(e + APos, e + FCount, e + FCount + 1);
        e[APos] = std::move(X);
        ++FCount;
    }
    // Removes ANombre elements from an existing position; the freed places are cleared.
    void RetirerPlage(int32_t APos, int32_t ANombre) {
        T* e = FItems.DonneesPrivees(FCount);
        std::move(e + APos + ANombre, e + FCount, e + APos);
        std::fill(e + FCount - ANombre, e + FCount, T{});
        FCount -= ANombre;
    }
    T Retirer(int32_t APos) {
        T* e = FItems.DonneesPrivees(FCount);
        T r = std::move(e[APos]);
        RetirerPlage(APos, 1);
        return r;
    }
    // Makes room for ANombre more elements in one step.
    void ReserverPourAjout(int64_t ANombre) {
        const int64_t besoin = int64_t{FCount} + ANombre;
        if (besoin > FItems.Longueur())
            FItems.Reallouer(CapaciteApresCroissance(besoin), FCount);
    }

    int32_t FCount = 0;
    TTableauPartage<T> FItems;
};

template <class T> std::span<const T> Vue(std::initializer_list<T> AValeurs) noexcept {
    return std::span<const T>(AValeurs.begin(), AValeurs.size());
}

} // namespace detail

template <class T> class TypeEnsemble : public detail::TBaseCollection<T> {
    using Base = detail::TBaseCollection<T>;
    using Base::Elements;
    using Base::FCount;
    using Base::FItems;
    using Base::Garde;

public:
    using TFonctionComparaison = int32_t (*)(const T& A, const T& B);
    static constexpr int32_t Seuil = TSeuilEnsemble<T>::Valeur;

    TypeEnsemble() noexcept = default;

    // Replaces the class-wide comparer; ENotSupportedException "Réaffectation double non
    // autorisée" the second time.
    static void DefinirComparateur(TFonctionComparaison AComparateur) { FComparateur.Definir(AComparateur); }
    // -1, 0 or 1 by the class-wide comparer.
    static int32_t Comparer(const T& A, const T& B) { return FComparateur.Comparer(A, B); }

    static TypeEnsemble CreerDepuisValeurs(std::span<const T> AValeurs) {
        TypeEnsemble r;
        r.AffecterValeurs(AValeurs);
        return r;
    }
    static TypeEnsemble CreerDepuisValeurs(std::initializer_list<T> AValeurs) {
        return CreerDepuisValeurs(detail::Vue(AValeurs));
    }

    // False, and nothing changes, when an equal element is present.
    bool Ajouter(const T& X) { return AjouterInterne(X); }
    bool Ajouter(T&& X) { return AjouterInterne(std::move(X)); }
    bool Enlever(const T& X) {
        int32_t pos;
        if (!Dichotomie(X, pos))
            return false;
        this->Retirer(pos);
        return true;
    }
    bool Contient(const T& X) const {
        int32_t pos;
        return FCount != 0 && Dichotomie(X, pos);
    }
    // True when at least one of the values is present.
    bool ContientUnDe(std::span<const T> AValeurs) const {
        Garde();
        return std::any_of(AValeurs.begin(), AValeurs.end(), [this](const T& x) { return Contient(x); });
    }
    bool ContientUnDe(std::initializer_list<T> AValeurs) const { return ContientUnDe(detail::Vue(AValeurs)); }
    // The array stays allocated.
    void Vider() noexcept { FCount = 0; }

    // The content becomes the distinct values of AValeurs.
    void AffecterValeurs(std::span<const T> AValeurs) {
        if (AValeurs.size() > static_cast<size_t>(INT32_MAX))
            detail::ErreurEtendue();
        const auto n = static_cast<int32_t>(AValeurs.size());
        if (n < Seuil) {
            TTableauPartage<T> ancien = std::move(FItems); // AValeurs may view it
            FItems = TTableauPartage<T>(n);
            FCount = 0;
            for (const T& x : AValeurs)
                Ajouter(x);
            return;
        }
        TTableauPartage<T> a(AValeurs, n);
        T* e = a.DonneesPrivees();
        // Stable, so that of equal values the first given is kept, as one-by-one adding keeps it.
        std::stable_sort(e, e + n, [](const T& x, const T& y) { return Comparer(x, y) < 0; });
        int32_t m = 1;
        for (int32_t i = 1; i < n; ++i)
            if (Comparer(e[m - 1], e[i]) != 0) {
                if (m != i)
                    e[m] = std::move(e[i]);
                ++m;
            }
        std::fill(e + m, e + n, T{});
        FItems = std::move(a);
        FCount = m;
    }
    void AffecterValeurs(std::initializer_list<T> AValeurs) { AffecterValeurs(detail::Vue(AValeurs)); }

    void AjouterValeurs(std::span<const T> AValeurs) { *this = *this + CreerDepuisValeurs(AValeurs); }
    void AjouterValeurs(std::initializer_list<T> AValeurs) { AjouterValeurs(detail::Vue(AValeurs)); }
    // In-place union; how many elements were new.
    int32_t AjouterEnsemble(const TypeEnsemble& S) {
        const int32_t avant = FCount;
        *this = *this + S;
        return FCount - avant;
    }
    void EnleverValeurs(std::span<const T> AValeurs) { *this = *this - CreerDepuisValeurs(AValeurs); }
    void EnleverValeurs(std::initializer_list<T> AValeurs) { EnleverValeurs(detail::Vue(AValeurs)); }
    void IntersecterValeurs(std::span<const T> AValeurs) { *this = *this * CreerDepuisValeurs(AValeurs); }
    void IntersecterValeurs(std::initializer_list<T> AValeurs) { IntersecterValeurs(detail::Vue(AValeurs)); }
    void Intersecter(const TypeEnsemble& S) { *this = *this * S; }

    // Union by sorted merge; of equal elements, A's.
    friend TypeEnsemble operator+(const TypeEnsemble& A, const TypeEnsemble& B) {
        A.Garde();
        B.Garde();
        if (B.FCount == 0)
            return A;
        if (A.FCount == 0)
            return B;
        const T *a = A.Elements(), *b = B.Elements();
        TTableauPartage<T> r(Longueur(int64_t{A.FCount} + B.FCount));
        T* e = r.DonneesPrivees();
        int32_t i = 0, j = 0, k = 0;
        while (i < A.FCount && j < B.FCount) {
            const int32_t c = Comparer(a[i], b[j]);
            if (c < 0) {
                e[k++] = a[i++];
            } else if (c > 0) {
                e[k++] = b[j++];
            } else {
                e[k++] = a[i++];
                ++j;
            }
        }
        while (i < A.FCount)
            e[k++] = a[i++];
        while (j < B.FCount)
            e[k++] = b[j++];
        return Construire(std::move(r), k);
    }
    // Elements of A that B lacks.
    friend TypeEnsemble operator-(const TypeEnsemble& A, const TypeEnsemble& B) {
        A.Garde();
        B.Garde();
        if (A.FCount == 0 || B.FCount == 0)
            return A;
        const T* a = A.Elements();
        TTableauPartage<T> r(A.FCount);
        T* e = r.DonneesPrivees();
        int32_t k = 0, pos = 0;
        for (int32_t i = 0; i < A.FCount; ++i)
            if (!B.Dichotomie(a[i], pos, pos))
                e[k++] = a[i];
        return Construire(std::move(r), k);
    }
    // Intersection by sorted merge; the elements are A's.
    friend TypeEnsemble operator*(const TypeEnsemble& A, const TypeEnsemble& B) {
        A.Garde();
        B.Garde();
        if (A.FCount == 0 || B.FCount == 0)
            return TypeEnsemble();
        const T *a = A.Elements(), *b = B.Elements();
        TTableauPartage<T> r(std::min(A.FCount, B.FCount));
        T* e = r.DonneesPrivees();
        int32_t i = 0, j = 0, k = 0;
        while (i < A.FCount && j < B.FCount) {
            const int32_t c = Comparer(a[i], b[j]);
            if (c < 0) {
                ++i;
            } else if (c > 0) {
                ++j;
            } else {
                e[k++] = a[i++];
                ++j;
            }
        }
        return Construire(std::move(r), k);
    }
    friend bool operator==(const TypeEnsemble& A, const TypeEnsemble& B) {
        A.Garde();
        B.Garde();
        return A.FCount == B.FCount &&
               A.IsEqual(std::span<const T>(B.Elements(), static_cast<size_t>(B.FCount)));
    }
    // Same count and, position by position, equal elements.
    bool IsEqual(std::span<const T> AValeurs) const {
        Garde();
        if (AValeurs.size() != static_cast<size_t>(FCount))
            return false;
        const T* e = Elements();
        for (int32_t i = 0; i < FCount; ++i)
            if (Comparer(e[i], AValeurs[static_cast<size_t>(i)]) != 0)
                return false;
        return true;
    }
    bool IsEqual(std::initializer_list<T> AValeurs) const { return IsEqual(detail::Vue(AValeurs)); }

    // Binary search from ABorneInf (0 .. Count): true with the position when found, else false
    // with the insertion position.
    bool Dichotomie(const T& X, int32_t& APos, int32_t ABorneInf = 0) const {
        Garde();
        if (ABorneInf < 0 || ABorneInf > FCount)
            detail::ErreurEtendue();
        // The comparer is read once per search rather than once per step.
        if (auto f = FComparateur.Fonction())
            return Chercher(X, APos, ABorneInf, [f](const T& a, const T& b) { return f(a, b); });
        return Chercher(X, APos, ABorneInf,
                        [](const T& a, const T& b) { return TComparateurParDefaut<T>::Comparer(a, b); });
    }
    // Inserts at a position 0 .. Count without checking the order.
    void Inserer(int32_t APos, T X) {
        Garde();
        APos = this->Normaliser(APos);
        if (APos < 0 || APos > FCount)
            detail::ErreurEtendue();
        this->InsererSansControle(APos, std::move(X));
    }
    T Supprimer(int32_t APos) {
        Garde();
        return this->Retirer(this->PositionExistante(APos));
    }

private:
    template <class C> bool Chercher(const T& X, int32_t& APos, int32_t ABorneInf, C&& AComparer) const {
        const T* e = Elements();
        int32_t bas = ABorneInf, haut = FCount - 1;
        while (bas <= haut) {
            const int32_t milieu = bas + (haut - bas) / 2;
            const int32_t c = AComparer(e[milieu], X);
            if (c < 0) {
                bas = milieu + 1;
            } else if (c == 0) {
                APos = milieu;
                return true;
            } else {
                haut = milieu - 1;
            }
        }
        APos = bas;
        return false;
    }
    template <class U> bool AjouterInterne(U&& X) {
        Garde();
        if (FCount == 0 || Comparer(Elements()[FCount - 1], X) < 0) {
            this->AjouterEnFin(std::forward<U>(X)); // ascending input: one comparison
            return true;
        }
        int32_t pos;
        if (Dichotomie(X, pos))
            return false;
        this->InsererSansControle(pos, T(std::forward<U>(X)));
        return true;
    }
    static int32_t Longueur(int64_t ALongueur) {
        if (ALongueur > INT32_MAX)
            detail::ErreurEtendue();
        return static_cast<int32_t>(ALongueur);
    }
    static TypeEnsemble Construire(TTableauPartage<T>&& AItems, int32_t ACount) {
        TypeEnsemble r;
        r.FItems = std::move(AItems);
        r.FCount = ACount;
        return r;
    }

    static inline detail::TComparateurDeClasse<T> FComparateur;
};

template <class T> class TypeListe : public detail::TBaseCollection<T> {
    using Base = detail::TBaseCollection<T>;
    using Base::Elements;
    using Base::FCount;
    using Base::FItems;
    using Base::Garde;

public:
    using TFonctionComparaison = int32_t (*)(const T& A, const T& B);

    TypeListe() noexcept = default;
    TypeListe(const TypeListe&) = default;
    TypeListe& operator=(const TypeListe&) = default;
    TypeListe(TypeListe&& o) noexcept : Base(std::move(o)), FNonTrie(std::exchange(o.FNonTrie, false)) {}
    TypeListe& operator=(TypeListe&& o) noexcept {
        if (this != &o) {
            Base::operator=(std::move(o));
            FNonTrie = std::exchange(o.FNonTrie, false);
        }
        return *this;
    }

    static void DefinirComparateur(TFonctionComparaison AComparateur) { FComparateur.Definir(AComparateur); }
    static int32_t Comparer(const T& A, const T& B) { return FComparateur.Comparer(A, B); }

    static TypeListe CreerDepuisTableau(std::span<const T> AValeurs) {
        TypeListe r;
        r.AffecterTableau(AValeurs);
        return r;
    }
    static TypeListe CreerDepuisTableau(std::initializer_list<T> AValeurs) {
        return CreerDepuisTableau(detail::Vue(AValeurs));
    }

    // True when the elements may not be in ascending order.
    bool NonTrie() const noexcept { return FNonTrie; }

    // Appends; an element below the last one marks the list as unsorted.
    void Ajouter(const T& X) { AjouterInterne(X); }
    void Ajouter(T&& X) { AjouterInterne(std::move(X)); }
    void AjouterValeurs(std::span<const T> AValeurs) {
        Garde();
        TTableauPartage<T> source; // keeps AValeurs alive should it view this list's array
        if (int64_t{FCount} + static_cast<int64_t>(AValeurs.size()) > FItems.Longueur()) {
            source = FItems;
            this->ReserverPourAjout(static_cast<int64_t>(AValeurs.size()));
        }
        for (const T& x : AValeurs)
            AjouterInterne(x);
    }
    void AjouterValeurs(std::initializer_list<T> AValeurs) { AjouterValeurs(detail::Vue(AValeurs)); }
    void AjouterListe(const TypeListe& L) {
        L.Garde();
        const TTableauPartage<T> elements = L.FItems;
        AjouterValeurs(std::span<const T>(elements.Donnees(), static_cast<size_t>(L.FCount)));
    }

    // Position of the first element equal to X, else ~Count.
    int32_t IndiceDe(const T& X) const {
        Garde();
        const T* e = Elements();
        if (FNonTrie || FCount < 8) {
            for (int32_t i = 0; i < FCount; ++i)
                if (Comparer(e[i], X) == 0)
                    return i;
            return ~FCount;
        }
        int32_t bas = 0, haut = FCount - 1, trouve = -1;
        while (bas <= haut) {
            const int32_t milieu = bas + (haut - bas) / 2;
            const int32_t c = Comparer(e[milieu], X);
            if (c < 0) {
                bas = milieu + 1;
            } else {
                if (c == 0)
                    trouve = milieu; // an equal one may lie further left
                haut = milieu - 1;
            }
        }
        return trouve >= 0 ? trouve : ~FCount;
    }
    bool Contient(const T& X) const { return IndiceDe(X) >= 0; }

    T Supprimer(int32_t APos) {
        Garde();
        return this->Retirer(this->PositionExistante(APos));
    }
    // The element at APos (negative: from the end), removed; ERangeError before anything changes
    // when there is none.
    T Extraire(int32_t APos) { return Supprimer(APos); }
    void Supprimer(int32_t APos, int32_t ANombre) { SupprimerPlage(APos, ANombre); }
    // Removes ANombre elements from APos; EArgumentException "Argument non valide" when ANombre
    // is not positive, ERangeError when the run leaves the list.
    void SupprimerPlage(int32_t APos, int32_t ANombre) {
        Garde();
        if (ANombre <= 0)
            detail::ErreurArgumentNonValide();
        APos = this->Normaliser(APos);
        if (APos < 0 || APos >= FCount || ANombre > FCount - APos)
            detail::ErreurEtendue();
        this->RetirerPlage(APos, ANombre);
    }
    int32_t Enlever(const T& X) { return EnleverTous(X); }
    // Removes every element equal to X and says how many went; the order flag is worked out
    // again as appending the remaining elements would.
    int32_t EnleverTous(const T& X) {
        Garde();
        const T* lu = Elements();
        int32_t premier = 0;
        while (premier < FCount && Comparer(lu[premier], X) != 0)
            ++premier;
        if (premier == FCount) {
            FNonTrie = false;
            for (int32_t i = 1; i < FCount && !FNonTrie; ++i)
                FNonTrie = Comparer(lu[i], lu[i - 1]) < 0;
            return 0;
        }
        const T copieX(X); // X may be one of the elements
        T* e = FItems.DonneesPrivees(FCount);
        FNonTrie = false;
        for (int32_t i = 1; i < premier && !FNonTrie; ++i)
            FNonTrie = Comparer(e[i], e[i - 1]) < 0;
        int32_t k = premier;
        for (int32_t i = premier + 1; i < FCount; ++i) {
            if (Comparer(e[i], copieX) == 0)
                continue;
            if (!FNonTrie && k > 0 && Comparer(e[i], e[k - 1]) < 0)
                FNonTrie = true;
            e[k++] = std::move(e[i]);
        }
        const int32_t enleves = FCount - k;
        std::fill(e + k, e + FCount, T{});
        FCount = k;
        return enleves;
    }
    // The array stays allocated.
    void Vider() noexcept {
        FCount = 0;
        FNonTrie = false;
    }
    // EArgumentException "Argument non valide" for a negative capacity.
    void ReserverCapacite(int32_t ANombre) {
        Garde();
        if (ANombre < 0)
            detail::ErreurArgumentNonValide();
        if (ANombre > FItems.Longueur())
            FItems.Reallouer(ANombre, FCount);
    }
    // The content becomes a copy of AValeurs, taken as unsorted.
    void AffecterTableau(std::span<const T> AValeurs) {
        if (AValeurs.size() > static_cast<size_t>(INT32_MAX))
            detail::ErreurEtendue();
        FItems = TTableauPartage<T>(AValeurs);
        FCount = static_cast<int32_t>(AValeurs.size());
        FNonTrie = true;
    }
    void AffecterTableau(std::initializer_list<T> AValeurs) { AffecterTableau(detail::Vue(AValeurs)); }

private:
    template <class U> void AjouterInterne(U&& X) {
        Garde();
        if (FCount > 0 && !FNonTrie && Comparer(X, Elements()[FCount - 1]) < 0)
            FNonTrie = true;
        this->AjouterEnFin(std::forward<U>(X));
    }

    bool FNonTrie = false;

    static inline detail::TComparateurDeClasse<T> FComparateur;
};

// Collections as elements of collections: element by element, then by count.
template <class U> struct TComparateurParDefaut<TypeEnsemble<U>> {
    static int32_t Comparer(const TypeEnsemble<U>& A, const TypeEnsemble<U>& B) {
        const int32_t n = std::min(A.Count(), B.Count());
        for (int32_t i = 0; i < n; ++i)
            if (const int32_t c = TypeEnsemble<U>::Comparer(A[i], B[i]))
                return c;
        return (A.Count() > B.Count()) - (A.Count() < B.Count());
    }
};
template <class U> struct TComparateurParDefaut<TypeListe<U>> {
    static int32_t Comparer(const TypeListe<U>& A, const TypeListe<U>& B) {
        const int32_t n = std::min(A.Count(), B.Count());
        for (int32_t i = 0; i < n; ++i)
            if (const int32_t c = TypeListe<U>::Comparer(A[i], B[i]))
                return c;
        return (A.Count() > B.Count()) - (A.Count() < B.Count());
    }
};

} // namespace qv
