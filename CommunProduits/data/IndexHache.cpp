#include "CommunProduits/data/IndexHache.h"

#include "CommunProduits/base/AllocateurBlocs.h"

#include <algorithm>
#include <bit>

namespace qv {

namespace {

constexpr size_t CCapaciteMinimale = 16;

// Up to 7/10 full: beyond, linear probing runs grow long.
size_t CapacitePour(size_t ANombre) noexcept {
    return std::bit_ceil(std::max(CCapaciteMinimale, ANombre + ANombre * 3 / 7 + 1));
}

} // namespace

void TTableHachee::Placer(TCase ACase) noexcept {
    size_t i = Depart(ACase.Hache);
    while (FCases[i].Numero != 0)
        i = (i + 1) & FMasque;
    FCases[i] = ACase;
}

void TTableHachee::Redimensionner(size_t ACapacite) {
    std::unique_ptr<TCase[]> anciennes = std::move(FCases);
    const size_t ancienneCapacite = Capacite();
    // A large table is probed at random: on huge pages (advised before the first touch) a probe
    // costs one cache miss, not also a page walk.
    FCases = std::make_unique_for_overwrite<TCase[]>(ACapacite);
    ConseillerGrandesPages(FCases.get(), ACapacite * sizeof(TCase));
    std::fill_n(FCases.get(), ACapacite, TCase{0, 0});
    FMasque = ACapacite - 1;
    FDecalage = 32 - std::countr_zero(ACapacite);
    for (size_t i = 0; i < ancienneCapacite; ++i)
        if (anciennes[i].Numero != 0)
            Placer(anciennes[i]);
}

void TTableHachee::Reserver(size_t ANombre) {
    const size_t capacite = CapacitePour(ANombre);
    if (capacite > Capacite())
        Redimensionner(capacite);
}

void TTableHachee::Ajouter(uint32_t ANumero, uint32_t AHache) {
    if ((FNombre + 1) * 10 > Capacite() * 7)
        Redimensionner(CapacitePour(FNombre + 1));
    Placer({ANumero, AHache});
    ++FNombre;
}

bool TTableHachee::Retirer(uint32_t ANumero, uint32_t AHache) noexcept {
    if (FNombre == 0)
        return false;
    size_t i = Depart(AHache);
    while (FCases[i].Numero != ANumero) {
        if (FCases[i].Numero == 0)
            return false;
        i = (i + 1) & FMasque;
    }
    // Backward shift: each following slot of the run moves into the hole when its first slot does
    // not lie between the hole and itself, so that no look-up stops at the hole before reaching it.
    for (size_t j = (i + 1) & FMasque; FCases[j].Numero != 0; j = (j + 1) & FMasque) {
        const size_t depart = Depart(FCases[j].Hache);
        if (((j - depart) & FMasque) >= ((j - i) & FMasque)) {
            FCases[i] = FCases[j];
            i = j;
        }
    }
    FCases[i] = {0, 0};
    --FNombre;
    return true;
}

void TTableHachee::Vider() noexcept {
    FCases.reset();
    FMasque = 0;
    FNombre = 0;
    FDecalage = 32;
}

} // namespace qv
