#include "CommunProduits/base/Correspondances.h"

#include <algorithm>

namespace qv {

namespace {

// The code point that starts at APos, or -1 for a malformed sequence.
int32_t PointDeCode(std::string_view ATexte, size_t APos) noexcept {
    const auto o = [&](size_t i) { return static_cast<uint8_t>(ATexte[i]); };
    const uint8_t b = o(APos);
    int32_t n, cp;
    if (b < 0x80)
        return b;
    if (b >= 0xC2 && b < 0xE0)
        n = 1, cp = b & 0x1F;
    else if (b >= 0xE0 && b < 0xF0)
        n = 2, cp = b & 0x0F;
    else if (b >= 0xF0 && b < 0xF5)
        n = 3, cp = b & 0x07;
    else
        return -1;
    if (APos + static_cast<size_t>(n) >= ATexte.size())
        return -1;
    for (int32_t i = 1; i <= n; ++i) {
        const uint8_t c = o(APos + static_cast<size_t>(i));
        if ((c & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (c & 0x3F);
    }
    return cp;
}

// The first UTF-16 unit of a code point: itself, or its high surrogate.
int32_t PremiereUnite(int32_t APointDeCode) noexcept {
    return APointDeCode < 0x10000 ? APointDeCode : 0xD800 + ((APointDeCode - 0x10000) >> 10);
}

} // namespace

int32_t ComparerChainesOrdinalUtf16(std::string_view A, std::string_view B) noexcept {
    const auto difference = std::mismatch(A.begin(), A.end(), B.begin(), B.end());
    const auto i = static_cast<size_t>(difference.first - A.begin());
    if (i == A.size() || i == B.size())
        return (A.size() > B.size()) - (A.size() < B.size());
    // The byte order is the code point order, which is the UTF-16 order except between a character
    // above U+FFFF (a surrogate pair, D800 to DBFF first) and one from U+E000 to U+FFFF.
    size_t debut = i;
    while (debut > 0 && (static_cast<uint8_t>(A[debut]) & 0xC0) == 0x80)
        --debut;
    const int32_t a = PointDeCode(A, debut), b = PointDeCode(B, debut);
    if (a >= 0 && b >= 0 && a != b) {
        const int32_t ua = PremiereUnite(a), ub = PremiereUnite(b);
        if (ua != ub)
            return ua < ub ? -1 : 1;
        return a < b ? -1 : 1;
    }
    const auto oa = static_cast<uint8_t>(A[i]), ob = static_cast<uint8_t>(B[i]);
    return oa < ob ? -1 : 1;
}

namespace detail {

int32_t CroissanceParPas(int32_t ANombre, int32_t APas) {
    if (ANombre > INT32_MAX - APas)
        ErreurEtendue();
    const int64_t grand = static_cast<int64_t>(ANombre) + std::max(APas, ANombre / 2 / APas * APas);
    return grand <= INT32_MAX ? static_cast<int32_t>(grand) : ANombre + APas;
}

int32_t TIndexOrdonne::Longueur() const noexcept {
    int32_t n = 0;
    if (FDonnees)
        for (const auto& f : FDonnees->FFeuilles)
            n += static_cast<int32_t>(f->capacity());
    return n;
}

int32_t TIndexOrdonne::Rang(int32_t ASlot) const noexcept {
    if (!FDonnees)
        return 0;
    const TDonnees& d = *FDonnees;
    for (size_t f = 0; f < d.FFeuilles.size(); ++f) {
        const TFeuille& e = *d.FFeuilles[f];
        if (const auto it = std::find(e.begin(), e.end(), ASlot); it != e.end())
            return d.FDebuts[f] + static_cast<int32_t>(it - e.begin());
    }
    return d.FNombre;
}

void TIndexOrdonne::Preparer(int32_t APas) {
    if (!FDonnees) {
        FDonnees = std::make_shared<TDonnees>();
    } else if (FDonnees.use_count() > 1) {
        // Shared with a copy or a walk: the leaves are copied with the room they had.
        const TDonnees& source = *FDonnees;
        auto copie = std::make_shared<TDonnees>();
        copie->FFeuilles.reserve(source.FFeuilles.capacity());
        for (const auto& f : source.FFeuilles) {
            auto e = std::make_unique<TFeuille>();
            e->reserve(f->capacity());
            e->assign(f->begin(), f->end());
            copie->FFeuilles.push_back(std::move(e));
        }
        copie->FDebuts.reserve(source.FDebuts.capacity());
        copie->FDebuts = source.FDebuts;
        copie->FDerniers.reserve(source.FDerniers.capacity());
        copie->FDerniers = source.FDerniers;
        copie->FNombre = source.FNombre;
        copie->FPas = source.FPas;
        FDonnees = std::move(copie);
    }
    TDonnees& d = *FDonnees;
    if (APas > 0)
        d.FPas = APas;
    if (d.FFeuilles.empty()) {
        d.FFeuilles.reserve(4);
        d.FDebuts.reserve(4);
        d.FDerniers.reserve(4);
        auto e = std::make_unique<TFeuille>();
        e->reserve(static_cast<size_t>(std::min(CMaxFeuille, CroissanceParPas(0, d.FPas))));
        d.FFeuilles.push_back(std::move(e));
        d.FDebuts.push_back(0);
        d.FDerniers.push_back(0);
    }
    // Only the first leaf grows by steps; the others are born full-sized.
    TFeuille& premiere = *d.FFeuilles[0];
    if (premiere.size() == premiere.capacity() && premiere.capacity() < static_cast<size_t>(CMaxFeuille)) {
        const int32_t n = static_cast<int32_t>(premiere.capacity());
        premiere.reserve(static_cast<size_t>(std::min(CMaxFeuille, CroissanceParPas(n, d.FPas))));
    }
    if (d.FNombre >= CMaxFeuille) {
        if (!d.FReserve) {
            auto e = std::make_unique<TFeuille>();
            e->reserve(CMaxFeuille);
            d.FReserve = std::move(e);
        }
        if (d.FFeuilles.size() == d.FFeuilles.capacity()) {
            const size_t n = 2 * d.FFeuilles.size() + 4;
            d.FFeuilles.reserve(n);
            d.FDebuts.reserve(n);
            d.FDerniers.reserve(n);
        }
    }
}

void TIndexOrdonne::Inserer(int32_t APos, int32_t ASlot) noexcept {
    TDonnees& d = *FDonnees;
    size_t f = Feuille(d, APos);
    int32_t decalage = APos - d.FDebuts[f];
    TFeuille* e = d.FFeuilles[f].get();
    if (e->size() == e->capacity()) {
        // Appending at either end leaves the full leaf as it is, so that ordered insertions fill
        // their leaves; elsewhere the leaf is halved.
        const auto taille = static_cast<int32_t>(e->size());
        const int32_t coupure = f + 1 == d.FFeuilles.size() && decalage == taille ? taille
                                : f == 0 && decalage == 0                       ? 0
                                                                                : taille / 2;
        Scinder(d, f, coupure);
        if (decalage > coupure || (decalage == coupure && coupure == taille)) {
            ++f;
            decalage -= coupure;
            e = d.FFeuilles[f].get();
        }
    }
    e->insert(e->begin() + decalage, ASlot);
    if (static_cast<size_t>(decalage) + 1 == e->size())
        d.FDerniers[f] = ASlot;
    for (size_t j = f + 1; j < d.FDebuts.size(); ++j)
        ++d.FDebuts[j];
    ++d.FNombre;
}

void TIndexOrdonne::Scinder(TDonnees& AD, size_t AFeuille, int32_t ACoupure) noexcept {
    TFeuille& gauche = *AD.FFeuilles[AFeuille];
    std::unique_ptr<TFeuille> droite = std::move(AD.FReserve);
    droite->assign(gauche.begin() + ACoupure, gauche.end());
    gauche.resize(static_cast<size_t>(ACoupure));
    const auto suivante = static_cast<std::ptrdiff_t>(AFeuille) + 1;
    AD.FFeuilles.insert(AD.FFeuilles.begin() + suivante, std::move(droite));
    AD.FDebuts.insert(AD.FDebuts.begin() + suivante, AD.FDebuts[AFeuille] + ACoupure);
    AD.FDerniers.insert(AD.FDerniers.begin() + suivante, AD.FDerniers[AFeuille]);
    if (ACoupure > 0)
        AD.FDerniers[AFeuille] = gauche.back();
}

void TIndexOrdonne::Retirer(int32_t APos) noexcept {
    TDonnees& d = *FDonnees;
    const size_t f = Feuille(d, APos);
    const int32_t decalage = APos - d.FDebuts[f];
    TFeuille& e = *d.FFeuilles[f];
    e.erase(e.begin() + decalage);
    for (size_t j = f + 1; j < d.FDebuts.size(); ++j)
        --d.FDebuts[j];
    --d.FNombre;
    if (e.empty()) {
        if (d.FFeuilles.size() > 1)
            Enlever(d, f);
        return;
    }
    if (static_cast<size_t>(decalage) == e.size())
        d.FDerniers[f] = e.back();
    // A leaf down to a quarter joins a neighbour that has room for both.
    if (e.size() < static_cast<size_t>(CMaxFeuille / 4)) {
        if (f + 1 < d.FFeuilles.size() && e.capacity() >= e.size() + d.FFeuilles[f + 1]->size())
            Fusionner(d, f);
        else if (f > 0 && d.FFeuilles[f - 1]->capacity() >= d.FFeuilles[f - 1]->size() + e.size())
            Fusionner(d, f - 1);
    }
}

void TIndexOrdonne::Fusionner(TDonnees& AD, size_t AGauche) noexcept {
    TFeuille& gauche = *AD.FFeuilles[AGauche];
    const TFeuille& droite = *AD.FFeuilles[AGauche + 1];
    gauche.insert(gauche.end(), droite.begin(), droite.end());
    AD.FDerniers[AGauche] = AD.FDerniers[AGauche + 1];
    Enlever(AD, AGauche + 1);
}

void TIndexOrdonne::Enlever(TDonnees& AD, size_t AFeuille) noexcept {
    const auto f = static_cast<std::ptrdiff_t>(AFeuille);
    std::unique_ptr<TFeuille> e = std::move(AD.FFeuilles[AFeuille]);
    if (!AD.FReserve && e->capacity() == static_cast<size_t>(CMaxFeuille)) {
        e->clear();
        AD.FReserve = std::move(e);
    }
    AD.FFeuilles.erase(AD.FFeuilles.begin() + f);
    AD.FDebuts.erase(AD.FDebuts.begin() + f);
    AD.FDerniers.erase(AD.FDerniers.begin() + f);
}

void TIndexOrdonne::Vider() noexcept {
    if (!FDonnees)
        return;
    if (FDonnees.use_count() > 1) {
        FDonnees.reset();
        return;
    }
    TDonnees& d = *FDonnees;
    if (d.FFeuilles.empty())
        return;
    d.FFeuilles.resize(1);
    d.FDebuts.resize(1);
    d.FDerniers.resize(1);
    d.FFeuilles[0]->clear();
    d.FNombre = 0;
}

} // namespace detail

} // namespace qv
