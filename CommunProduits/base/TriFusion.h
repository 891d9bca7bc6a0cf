#pragma once
// Stable merge sort of array slices by runs: natural runs are found (strictly descending ones are
// reversed), short ones are lengthened to a minimum length by binary insertion, and runs wait on a
// stack until the lengths call for a merge through a temporary buffer.
//
//   std::vector<TLigne> lignes = ...;
//   TrierFusion(lignes.data(), int32_t(lignes.size()), 0, int32_t(lignes.size()),
//               [](const TLigne& a, const TLigne& b) { return ComparerLignes(a, b); });
//
// The comparer answers negative, zero or positive and must be a consistent total order: an
// inconsistency found while merging raises "Comparison method violates its general contract!".
// Reals are compared with ComparerReelsOrdreTotal, never with < (NaNs would break the order).
#include "CommunProduits/base/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace qv {

inline constexpr const char* SContratComparaisonViole = "Comparison method violates its general contract!";

// The slice [ADebut, AFin) of an array of ALongueurTableau elements: EArgumentException
// "fromIndex > toIndex", "fromIndex < 0" or "toIndex > arrayLen", the first rule broken.
void VerifierBornesTri(int32_t ALongueurTableau, int32_t ADebut, int32_t AFin);

// The minimum run length for a slice of AN elements: AN itself below 32, else between 16 and 32.
int32_t LongueurMinimaleRun(int32_t AN) noexcept;

// EArgumentException "Comparison method violates its general contract!".
[[noreturn]] void ErreurContratComparaison();

// The state of one sort: the stack of pending runs and the temporary merge buffer. The buffer
// starts as a block that the sort provides in its own frame and becomes a heap block, owned here,
// once a merge needs more.
class TEtatTriFusion {
public:
    // Enough for any slice of 2^31 elements while merges keep each run longer than the two above
    // it together.
    static constexpr int32_t CTaillePileRuns = 49;
    static constexpr int32_t CCapaciteTamponCadre = 256;

    // ATamponCadre: ACapaciteCadre elements that outlive this state and are never freed here.
    TEtatTriFusion(void* ATamponCadre, int32_t ACapaciteCadre) noexcept
        : FCadre(ATamponCadre), FCapaciteCadre(ACapaciteCadre), FTampon(ATamponCadre),
          FCapaciteTampon(ACapaciteCadre) {}
    TEtatTriFusion(const TEtatTriFusion&) = delete;
    TEtatTriFusion& operator=(const TEtatTriFusion&) = delete;
    ~TEtatTriFusion();

    // ERangeError when the stack is full (the sort merges before that happens).
    void EmpilerRun(int32_t ADebut, int32_t ALongueur);
    // At least AMinimum elements of ATailleElement bytes; the content is not kept on growth.
    void AssurerCapaciteTampon(int32_t AMinimum, int32_t ATailleElement);

    int32_t NombreRuns() const noexcept { return FNombreRuns; }
    int32_t DebutRun(int32_t AIndice) const noexcept { return FDebutsRuns[AIndice]; }
    int32_t LongueurRun(int32_t AIndice) const noexcept { return FLongueursRuns[AIndice]; }
    void* Tampon() const noexcept { return FTampon; }
    int32_t CapaciteTampon() const noexcept { return FCapaciteTampon; }
    // The heap block owned, null while the frame buffer serves.
    void* BlocTas() const noexcept { return FBlocTas; }

protected:
    // Merges runs AIndice and AIndice + 1 of the stack into one entry.
    void FusionnerEntrees(int32_t AIndice) noexcept;

    int32_t FDebutsRuns[CTaillePileRuns] = {};
    int32_t FLongueursRuns[CTaillePileRuns] = {};
    int32_t FNombreRuns = 0;

private:
    void* FCadre;
    int32_t FCapaciteCadre;
    void* FBlocTas = nullptr;
    void* FTampon;
    int32_t FCapaciteTampon;
};

namespace detail {

template <class T, class C> class TTriFusion : public TEtatTriFusion {
public:
    TTriFusion(T* ATableau, C& AComparer, void* ACadre) noexcept
        : TEtatTriFusion(ACadre, CCapaciteTamponCadre), FA(ATableau), FComparer(AComparer) {}

    void Trier(int32_t ADebut, int32_t AFin) {
        int32_t restants = AFin - ADebut;
        if (restants < 2)
            return;
        if (restants < 32) {
            const int32_t run = LongueurRunMontant(ADebut, AFin);
            InsertionBinaire(ADebut, AFin, ADebut + run);
            return;
        }
        const int32_t minRun = LongueurMinimaleRun(restants);
        int32_t debut = ADebut;
        do {
            int32_t run = LongueurRunMontant(debut, AFin);
            if (run < minRun) {
                const int32_t force = restants <= minRun ? restants : minRun;
                InsertionBinaire(debut, debut + force, debut + run);
                run = force;
            }
            EmpilerRun(debut, run);
            Regrouper();
            debut += run;
            restants -= run;
        } while (restants != 0);
        while (FNombreRuns > 1)
            Fusionner(FNombreRuns - 2);
    }

private:
    int32_t Comparer(const T& A, const T& B) { return static_cast<int32_t>(FComparer(A, B)); }

    // The length of the run at ADebut, made ascending: a strictly descending run is reversed (its
    // elements are all different, so stability holds).
    int32_t LongueurRunMontant(int32_t ADebut, int32_t AFin) {
        int32_t i = ADebut + 1;
        if (i == AFin)
            return 1;
        if (Comparer(FA[i++], FA[ADebut]) < 0) {
            while (i < AFin && Comparer(FA[i], FA[i - 1]) < 0)
                ++i;
            for (int32_t g = ADebut, d = i - 1; g < d; ++g, --d)
                std::swap(FA[g], FA[d]);
        } else {
            while (i < AFin && Comparer(FA[i], FA[i - 1]) >= 0)
                ++i;
        }
        return i - ADebut;
    }

    // [ADebut, ATrie) is sorted; inserts the rest, each after its equals.
    void InsertionBinaire(int32_t ADebut, int32_t AFin, int32_t ATrie) {
        for (int32_t i = ATrie; i < AFin; ++i) {
            T pivot = FA[i];
            int32_t g = ADebut, d = i;
            while (g < d) {
                const int32_t m = g + (d - g) / 2;
                if (Comparer(pivot, FA[m]) < 0)
                    d = m;
                else
                    g = m + 1;
            }
            std::memmove(static_cast<void*>(FA + g + 1), FA + g, static_cast<size_t>(i - g) * sizeof(T));
            FA[g] = pivot;
        }
    }

    // Keeps, from the bottom of the stack up, each run longer than the next one and than the next
    // two together.
    void Regrouper() {
        while (FNombreRuns > 1) {
            int32_t n = FNombreRuns - 2;
            const int32_t* l = FLongueursRuns;
            if ((n > 0 && l[n - 1] <= l[n] + l[n + 1]) || (n > 1 && l[n - 2] <= l[n] + l[n - 1])) {
                if (l[n - 1] < l[n + 1])
                    --n;
            } else if (l[n] > l[n + 1]) {
                break;
            }
            Fusionner(n);
        }
    }

    // The first position of [ADebut, ADebut + ALongueur) whose element is after AValeur
    // (AApres) or not before it.
    int32_t Borne(const T& AValeur, int32_t ADebut, int32_t ALongueur, bool AApres) {
        int32_t g = ADebut, d = ADebut + ALongueur;
        while (g < d) {
            const int32_t m = g + (d - g) / 2;
            const int32_t c = Comparer(AValeur, FA[m]);
            if (AApres ? c >= 0 : c > 0)
                g = m + 1;
            else
                d = m;
        }
        return g;
    }

    void Fusionner(int32_t AIndice) {
        int32_t debut1 = FDebutsRuns[AIndice], long1 = FLongueursRuns[AIndice];
        const int32_t debut2 = FDebutsRuns[AIndice + 1];
        int32_t long2 = FLongueursRuns[AIndice + 1];
        FusionnerEntrees(AIndice);
        // Elements already in place: the head of run 1 up to run 2's first element, the tail of
        // run 2 from run 1's last element on.
        const int32_t k = Borne(FA[debut2], debut1, long1, true) - debut1;
        debut1 += k;
        long1 -= k;
        if (long1 == 0)
            return;
        long2 = Borne(FA[debut1 + long1 - 1], debut2, long2, false) - debut2;
        if (long2 == 0)
            return;
        if (long1 <= long2)
            FusionnerBas(debut1, long1, debut2, long2);
        else
            FusionnerHaut(debut1, long1, debut2, long2);
    }

    T* Tampon(int32_t ANombre) {
        AssurerCapaciteTampon(ANombre, static_cast<int32_t>(sizeof(T)));
        return static_cast<T*>(TEtatTriFusion::Tampon());
    }

    // Run 1 (the shorter) goes to the buffer; merged from the left. Run 1's last element is after
    // every element of run 2, and run 2's first before every element of run 1: with a consistent
    // comparer run 2 runs out first and run 1 never does.
    void FusionnerBas(int32_t ADebut1, int32_t ALong1, int32_t ADebut2, int32_t ALong2) {
        T* t = Tampon(ALong1);
        std::memcpy(static_cast<void*>(t), FA + ADebut1, static_cast<size_t>(ALong1) * sizeof(T));
        int32_t i = 0, j = ADebut2, dest = ADebut1;
        const int32_t finJ = ADebut2 + ALong2;
        FA[dest++] = FA[j++];
        while (i < ALong1 && j < finJ) {
            if (Comparer(FA[j], t[i]) < 0)
                FA[dest++] = FA[j++];
            else
                FA[dest++] = t[i++];
        }
        if (i == ALong1)
            ErreurContratComparaison();
        std::memcpy(static_cast<void*>(FA + dest), t + i, static_cast<size_t>(ALong1 - i) * sizeof(T));
    }

    // Run 2 (the shorter) goes to the buffer; merged from the right.
    void FusionnerHaut(int32_t ADebut1, int32_t ALong1, int32_t ADebut2, int32_t ALong2) {
        T* t = Tampon(ALong2);
        std::memcpy(static_cast<void*>(t), FA + ADebut2, static_cast<size_t>(ALong2) * sizeof(T));
        int32_t i = ADebut1 + ALong1 - 1, j = ALong2 - 1, dest = ADebut2 + ALong2 - 1;
        FA[dest--] = FA[i--];
        while (i >= ADebut1 && j >= 0) {
            if (Comparer(t[j], FA[i]) < 0)
                FA[dest--] = FA[i--];
            else
                FA[dest--] = t[j--];
        }
        if (j < 0)
            ErreurContratComparaison();
        std::memcpy(static_cast<void*>(FA + ADebut1), t, static_cast<size_t>(j + 1) * sizeof(T));
    }

    T* FA;
    C& FComparer;
};

} // namespace detail

// Sorts [ADebut, AFin) of an array of ALongueurTableau elements, stably. AComparer (A, B) answers
// negative, zero or positive. The elements are moved as bytes.
template <class T, class C>
void TrierFusion(T* ATableau, int32_t ALongueurTableau, int32_t ADebut, int32_t AFin, C&& AComparer) {
    static_assert(std::is_trivially_copyable_v<T>, "the merge moves elements as bytes");
    VerifierBornesTri(ALongueurTableau, ADebut, AFin);
    alignas(T) unsigned char cadre[TEtatTriFusion::CCapaciteTamponCadre * sizeof(T)];
    detail::TTriFusion<T, std::remove_reference_t<C>> tri(ATableau, AComparer, cadre);
    tri.Trier(ADebut, AFin);
}

} // namespace qv
