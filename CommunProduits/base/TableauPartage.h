#pragma once
// A dynamic array shared by reference count, the element store of the small value collections:
// copying the array shares it, and a writer first makes it private (copy-on-write). The count is
// atomic, so two copies of one array may live in two threads; one array object is not itself
// synchronised. Every slot up to the length holds a constructed element.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

template <class T> class TTableauPartage {
public:
    using TypeElement = T;

    TTableauPartage() noexcept = default;
    // ALongueur value-initialised elements; length 0 gives the unassigned array.
    explicit TTableauPartage(int32_t ALongueur) : FBloc(Allouer(ALongueur)) {
        if (FBloc)
            ConstruireVides(Elements(FBloc), 0, ALongueur);
    }
    // A copy of AValeurs, then value-initialised elements up to ALongueur (at least the values).
    TTableauPartage(std::span<const T> AValeurs, int32_t ALongueur)
        : FBloc(Allouer(std::max<int64_t>(ALongueur, static_cast<int64_t>(AValeurs.size())))) {
        if (FBloc)
            Remplir(const_cast<T*>(AValeurs.data()), static_cast<int32_t>(AValeurs.size()), false);
    }
    explicit TTableauPartage(std::span<const T> AValeurs)
        : TTableauPartage(AValeurs, static_cast<int32_t>(std::min<size_t>(AValeurs.size(), INT32_MAX))) {}

    TTableauPartage(const TTableauPartage& o) noexcept : FBloc(o.FBloc) {
        if (FBloc)
            FBloc->FReferences.fetch_add(1, std::memory_order_relaxed);
    }
    TTableauPartage(TTableauPartage&& o) noexcept : FBloc(std::exchange(o.FBloc, nullptr)) {}
    ~TTableauPartage() { Relacher(FBloc); }
    TTableauPartage& operator=(const TTableauPartage& o) noexcept {
        TTableauPartage(o).Echanger(*this);
        return *this;
    }
    TTableauPartage& operator=(TTableauPartage&& o) noexcept {
        TTableauPartage(std::move(o)).Echanger(*this);
        return *this;
    }
    void Echanger(TTableauPartage& o) noexcept { std::swap(FBloc, o.FBloc); }
    // Same elements, compared bytewise: the same block, or two blocks of equal length and bytes.
    bool MemesOctets(const TTableauPartage& o) const noexcept requires std::is_trivially_copyable_v<T> {
        if (FBloc == o.FBloc)
            return true;
        const int32_t n = Longueur();
        return n == o.Longueur() &&
               std::memcmp(Elements(FBloc), Elements(o.FBloc), static_cast<size_t>(n) * sizeof(T)) == 0;
    }

    bool EstAssigne() const noexcept { return FBloc != nullptr; }
    int32_t Longueur() const noexcept { return FBloc ? FBloc->FLongueur : 0; }
    // 0 for the unassigned array.
    int32_t NombreReferences() const noexcept {
        return FBloc ? FBloc->FReferences.load(std::memory_order_acquire) : 0;
    }

    const T* Donnees() const noexcept { return FBloc ? Elements(FBloc) : nullptr; }
    const T& operator[](int32_t AIndice) const noexcept { return Elements(FBloc)[AIndice]; }
    const T* begin() const noexcept { return Donnees(); }
    const T* end() const noexcept { return Donnees() + Longueur(); }
    std::span<const T> Vue() const noexcept { return {Donnees(), static_cast<size_t>(Longueur())}; }

    // Write access: copies the array first when it is shared. Only the first ANombreUtiles
    // elements of a copy keep their values, the others are value-initialised.
    T* DonneesPrivees(int32_t ANombreUtiles) {
        if (FBloc && FBloc->FReferences.load(std::memory_order_acquire) > 1)
            Reallouer(FBloc->FLongueur, ANombreUtiles);
        return FBloc ? Elements(FBloc) : nullptr;
    }
    T* DonneesPrivees() { return DonneesPrivees(Longueur()); }

    // A private array of ALongueur elements that keeps the first ANombreUtiles values (moved when
    // this was the only reference). Length 0 leaves the array unassigned.
    void Reallouer(int32_t ALongueur, int32_t ANombreUtiles) {
        TTableauPartage nouveau;
        nouveau.FBloc = Allouer(ALongueur);
        if (nouveau.FBloc) {
            const int32_t n = std::min({ANombreUtiles, ALongueur, Longueur()});
            const bool seul = FBloc && FBloc->FReferences.load(std::memory_order_acquire) == 1;
            nouveau.Remplir(FBloc ? Elements(FBloc) : nullptr, n, seul);
        }
        Echanger(nouveau);
    }

private:
    struct TEntete {
        std::atomic<int32_t> FReferences;
        int32_t FLongueur;
    };
    static constexpr size_t CAlignement = std::max(alignof(TEntete), alignof(T));
    static constexpr size_t CDecalage = (sizeof(TEntete) + alignof(T) - 1) / alignof(T) * alignof(T);

    static T* Elements(TEntete* ABloc) noexcept {
        return std::launder(reinterpret_cast<T*>(reinterpret_cast<char*>(ABloc) + CDecalage));
    }

    // A block whose elements are not yet constructed; nullptr for length 0.
    static TEntete* Allouer(int64_t ALongueur) {
        if (ALongueur <= 0)
            return nullptr;
        if (ALongueur > INT32_MAX || static_cast<uint64_t>(ALongueur) > (SIZE_MAX - CDecalage) / sizeof(T))
            throw std::bad_alloc();
        void* p = ::operator new(CDecalage + static_cast<size_t>(ALongueur) * sizeof(T),
                                 std::align_val_t(CAlignement));
        auto* bloc = static_cast<TEntete*>(p);
        bloc->FLongueur = static_cast<int32_t>(ALongueur);
        bloc->FReferences.store(1, std::memory_order_relaxed);
        return bloc;
    }
    static void Desallouer(TEntete* ABloc) noexcept {
        ::operator delete(ABloc, std::align_val_t(CAlignement));
    }

    static void Relacher(TEntete* ABloc) noexcept {
        if (ABloc && ABloc->FReferences.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::destroy_n(Elements(ABloc), ABloc->FLongueur);
            Desallouer(ABloc);
        }
    }

    // Constructs slots [ADebut, AFin) of a fresh block, freeing the block when that throws.
    void ConstruireVides(T* AElements, int32_t ADebut, int32_t AFin) {
        try {
            std::uninitialized_value_construct(AElements + ADebut, AElements + AFin);
        } catch (...) {
            std::destroy_n(AElements, ADebut);
            Desallouer(std::exchange(FBloc, nullptr));
            throw;
        }
    }

    // Fills a fresh block: ANombre elements from ASource (moved when ADeplacer, else only read),
    // the rest empty.
    void Remplir(T* ASource, int32_t ANombre, bool ADeplacer) {
        T* e = Elements(FBloc);
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (ANombre > 0)
                std::memcpy(static_cast<void*>(e), ASource, static_cast<size_t>(ANombre) * sizeof(T));
        } else if (ADeplacer && std::is_nothrow_move_constructible_v<T>) {
            std::uninitialized_move_n(ASource, ANombre, e);
        } else {
            try {
                std::uninitialized_copy_n(ASource, ANombre, e);
            } catch (...) {
                Desallouer(std::exchange(FBloc, nullptr));
                throw;
            }
        }
        ConstruireVides(e, ANombre, FBloc->FLongueur);
    }

    TEntete* FBloc = nullptr;
};

// The reference count of an array, 0 for an empty one.
template <class T> int32_t NombreReferencesTableau(const TTableauPartage<T>& ATableau) noexcept {
    return ATableau.NombreReferences();
}
// Assignment of a value held by its bytes: an equal value keeps the array already held, so that
// rewriting a record with its unchanged value neither releases nor frees a block.
template <class T>
void AffecterSiDifferent(TTableauPartage<T>& ADestination, const TTableauPartage<T>& ASource) noexcept {
    if (!ADestination.MemesOctets(ASource))
        ADestination = ASource;
}
template <class T>
void AffecterSiDifferent(TTableauPartage<T>& ADestination, TTableauPartage<T>&& ASource) noexcept {
    if (!ADestination.MemesOctets(ASource))
        ADestination = std::move(ASource);
}

template <class T> int32_t LongueurTableau(const TTableauPartage<T>& ATableau) noexcept {
    return ATableau.Longueur();
}
template <class T> int32_t LongueurTableau(const std::vector<T>& ATableau) noexcept {
    return static_cast<int32_t>(ATableau.size());
}

} // namespace qv
