#include "CommunProduits/base/IntervallesDates.h"

#include "CommunProduits/base/Chaines.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// A date-time as (day, millisecond of the day), the day kept as a double so that the open end
// still has one; a rounding up to the next midnight belongs to the next day.
struct TInstantMs {
    double Jour;
    int64_t Ms;
};

TInstantMs InstantMs(TDateTime ADate) noexcept {
    TInstantMs r{std::trunc(ADate),
                 std::llround(HeureDuJour(ADate) * static_cast<double>(CMillisecondesParJour))};
    if (r.Ms >= CMillisecondesParJour) {
        r.Jour += 1;
        r.Ms = 0;
    }
    return r;
}

// -1, 0 or 1 at the millisecond.
int32_t ComparerAuMs(TDateTime A, TDateTime B) noexcept {
    const TInstantMs a = InstantMs(A), b = InstantMs(B);
    if (a.Jour != b.Jour)
        return a.Jour < b.Jour ? -1 : 1;
    return (a.Ms > b.Ms) - (a.Ms < b.Ms);
}

TIntervalDatetimeDynArray TriesEtFusionnes(TIntervalDatetimeDynArray AIntervalles) {
    if (AIntervalles.size() <= 1)
        return AIntervalles;
    std::stable_sort(AIntervalles.begin(), AIntervalles.end());
    TIntervalDatetimeDynArray r;
    size_t i = 0;
    while (i < AIntervalles.size()) {
        TypeIntervalDateTime courant = AIntervalles[i++];
        while (i < AIntervalles.size() && !(AIntervalles[i].DateDebut > courant.DateFin + 1)) {
            courant.DateFin = std::max(courant.DateFin, AIntervalles[i].DateFin);
            ++i;
        }
        r.push_back(courant);
    }
    return r;
}

std::string FormaterDateCourte(TDateTime ADate, bool AAvecAnnee) {
    return FormaterDate(TUtilitaireDate::GetFormatDateCourt(true, AAvecAnnee), ADate);
}

} // namespace

// ---- TypeIntervalDateTime ----

bool TypeIntervalDateTime::Inclut(const TypeIntervalDateTime& AAutre) const noexcept {
    return !(ComparerAuMs(DateDebut, AAutre.DateDebut) > 0 || ComparerAuMs(DateFin, AAutre.DateFin) < 0);
}

std::vector<TDateTime> TypeIntervalDateTime::Dates() const {
    std::vector<TDateTime> r;
    if (!EstValide())
        return r;
    // One more day would no longer change the start at this magnitude: no array holds that many.
    const double nombre = std::floor(DateFin - DateDebut) + 1;
    if (!(nombre <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        throw ERangeError(SErreurVerificationEtendue);
    r.reserve(static_cast<size_t>(nombre));
    for (int64_t k = 0;; ++k) {
        const TDateTime d = DateDebut + static_cast<double>(k);
        if (d > DateFin)
            break;
        r.push_back(d);
    }
    return r;
}

// ---- Free functions ----

bool TableauIntervallesContient(TSpanIntervalles AIntervalles, TDateTime ADate) noexcept {
    return std::any_of(AIntervalles.begin(), AIntervalles.end(),
                       [&](const TypeIntervalDateTime& i) { return i.Contient(ADate); });
}

bool TypeListeIntervalDatetime::Intersecte(TSpanIntervalles AIntervalles,
                                           const TypeIntervalDateTime& AIntervalle) noexcept {
    return std::any_of(AIntervalles.begin(), AIntervalles.end(),
                       [&](const TypeIntervalDateTime& i) { return i.EstIntersecte(AIntervalle); });
}

bool TableauxIntervallesSeChevauchent(TSpanIntervalles A, TSpanIntervalles B) noexcept {
    for (const auto& a : A)
        if (TypeListeIntervalDatetime::Intersecte(B, a))
            return true;
    return false;
}

bool TableauxIntervallesEgaux(TSpanIntervalles A, TSpanIntervalles B) noexcept {
    return std::equal(A.begin(), A.end(), B.begin(), B.end());
}

bool TableauxIntervallesEgauxSansOrdre(TSpanIntervalles A, TSpanIntervalles B) {
    if (A.size() != B.size())
        return false;
    auto a = TypeListeIntervalDatetime::Create(A);
    auto b = TypeListeIntervalDatetime::Create(B);
    a.SortInPlace();
    b.SortInPlace();
    return a == b;
}

TIntervalDatetimeDynArray IntersecterTableauxIntervalles(TSpanIntervalles A, TSpanIntervalles B) {
    TIntervalDatetimeDynArray r;
    for (const auto& a : A)
        for (const auto& b : B)
            if (a.EstIntersecte(b))
                r.push_back(a.GetIntersection(b));
    return r;
}

void BornesTableauIntervalles(TSpanIntervalles AIntervalles, TDateTime& ADebut, TDateTime& AFin) noexcept {
    ADebut = 0;
    AFin = 0;
    for (const auto& i : AIntervalles) {
        if (ADebut + AFin == 0) {
            ADebut = i.DateDebut;
            AFin = i.DateFin;
        } else {
            if (i.DateDebut < ADebut)
                ADebut = i.DateDebut;
            if (i.DateFin > AFin)
                AFin = i.DateFin;
        }
    }
}

TIntervalDatetimeDynArray UnionTableauxIntervalles(TSpanIntervalles A, TSpanIntervalles B) {
    TIntervalDatetimeDynArray r;
    auto ajouter = [&r](TypeIntervalDateTime X) {
        TIntervalDatetimeDynArray restants;
        restants.reserve(r.size() + 1);
        for (const auto& I : r) {
            TypeIntervalDateTime elargi = I;
            if (elargi.DateDebut != CDateAucune)
                elargi.DateDebut -= 1;
            if (elargi.DateFin != CDateFinOuverte)
                elargi.DateFin += 1;
            if (elargi.EstIntersecte(X)) {
                X.DateDebut = std::min(X.DateDebut, I.DateDebut);
                X.DateFin = std::max(X.DateFin, I.DateFin);
            } else {
                restants.push_back(I);
            }
        }
        restants.push_back(X);
        r = std::move(restants);
    };
    for (const auto& x : A)
        ajouter(x);
    for (const auto& x : B)
        ajouter(x);
    return r;
}

TIntervalDatetimeDynArray UnionTableauxIntervallesParJours(TSpanIntervalles A, TSpanIntervalles B) {
    // Each interval covers the whole days from its truncated start to its truncated end; the runs
    // are built from these day ranges rather than day by day, so an open end costs nothing.
    TIntervalDatetimeDynArray jours;
    jours.reserve(A.size() + B.size());
    for (TSpanIntervalles s : {A, B})
        for (const auto& i : s) {
            const TypeIntervalDateTime plage{std::trunc(i.DateDebut), std::trunc(i.DateFin)};
            if (plage.DateDebut <= plage.DateFin)
                jours.push_back(plage);
        }
    std::sort(jours.begin(), jours.end());
    TIntervalDatetimeDynArray r;
    for (const auto& p : jours) {
        if (!r.empty() && p.DateDebut <= r.back().DateFin + 1)
            r.back().DateFin = std::max(r.back().DateFin, p.DateFin);
        else
            r.push_back(p);
    }
    return r;
}

TIntervalDatetimeDynArray SoustraireIntervalle(TSpanIntervalles AIntervalles, const TypeIntervalDateTime& S) {
    TIntervalDatetimeDynArray r;
    for (const auto& I : AIntervalles) {
        if (!I.EstIntersecte(S)) {
            r.push_back(I);
            continue;
        }
        if (I.DateDebut <= S.DateDebut - 1)
            r.push_back({I.DateDebut, S.DateDebut - 1});
        // Nothing follows an open end.
        if (S.DateFin != CDateFinOuverte && S.DateFin + 1 <= I.DateFin)
            r.push_back({S.DateFin + 1, I.DateFin});
    }
    return r;
}

int64_t NombreJoursTableauIntervalles(TSpanIntervalles AIntervalles) noexcept {
    constexpr double CMax = 9.2e18;
    double total = 0;
    for (const auto& i : AIntervalles)
        total += std::trunc(std::fabs(i.DateFin - i.DateDebut)) + 1;
    if (!(total < CMax))
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(total);
}

std::string IntervalDateTimeEnChaine(const TypeIntervalDateTime& AIntervalle, bool AAvecAnnee) {
    if (AIntervalle.DateDebut == AIntervalle.DateFin)
        return ChargerChaine(SMotLe) + " " + FormaterDateCourte(AIntervalle.DateDebut, AAvecAnnee);
    return ChargerChaine(SMotDu) + " " + FormaterDateCourte(AIntervalle.DateDebut, AAvecAnnee) + " " +
           ChargerChaine(SMotAu) + " " + FormaterDateCourte(AIntervalle.DateFin, AAvecAnnee);
}

TIntervalDatetimeDynArray FusionnerIntervallesValides(TSpanIntervalles AIntervalles) {
    TIntervalDatetimeDynArray valides;
    std::copy_if(AIntervalles.begin(), AIntervalles.end(), std::back_inserter(valides),
                 [](const TypeIntervalDateTime& i) { return i.EstValide(); });
    return TriesEtFusionnes(std::move(valides));
}

TIntervalDatetimeDynArray FusionnerIntervalles(TSpanIntervalles AIntervalles) {
    return TriesEtFusionnes(TIntervalDatetimeDynArray(AIntervalles.begin(), AIntervalles.end()));
}

std::vector<uint32_t>
NumerosCardinalArrayOfTInterval(std::span<const TypeCardinalArrayOfTInterval> AValeurs) {
    TypeEnsemble<uint32_t> numeros;
    for (const auto& v : AValeurs)
        numeros.Ajouter(v.Numero);
    return numeros.EnTableau();
}

// ---- TArrayIntervalDateTimeHelper ----

TIntervalDatetimeDynArray TArrayIntervalDateTimeHelper::TrierEtCumuler(TSpanIntervalles AIntervalles) {
    return FusionnerIntervalles(AIntervalles);
}

TIntervalDatetimeDynArray TArrayIntervalDateTimeHelper::Ajouter(TSpanIntervalles A, TSpanIntervalles B) {
    TIntervalDatetimeDynArray tous(A.begin(), A.end());
    tous.insert(tous.end(), B.begin(), B.end());
    return TriesEtFusionnes(std::move(tous));
}

TDateTime TArrayIntervalDateTimeHelper::DateDebut(TSpanIntervalles AIntervalles) {
    const auto r = TrierEtCumuler(AIntervalles);
    return r.empty() ? 0 : r.front().DateDebut;
}

TDateTime TArrayIntervalDateTimeHelper::DateFin(TSpanIntervalles AIntervalles) {
    const auto r = TrierEtCumuler(AIntervalles);
    return r.empty() ? 0 : r.back().DateFin;
}

TIntervalDatetimeDynArray TArrayIntervalDateTimeHelper::Intersection(TSpanIntervalles A, TSpanIntervalles B) {
    TIntervalDatetimeDynArray r;
    if (A.empty() || B.empty())
        return r;
    const auto a = TrierEtCumuler(A);
    const auto b = TrierEtCumuler(B);
    size_t i = 0, j = 0;
    while (i < b.size() && j < a.size()) {
        if (b[i].DateDebut > a[j].DateFin) {
            ++j;
        } else if (a[j].DateDebut > b[i].DateFin) {
            ++i;
        } else {
            r.push_back(a[j].GetIntersection(b[i]));
            if (a[j].DateFin <= b[i].DateFin)
                ++j;
            else
                ++i;
        }
    }
    return r;
}

std::vector<TDateTime> TArrayIntervalDateTimeHelper::Dates(TSpanIntervalles AIntervalles) {
    std::vector<TDateTime> r;
    for (const auto& i : AIntervalles) {
        const auto d = i.Dates();
        r.insert(r.end(), d.begin(), d.end());
    }
    return r;
}

TIntervalDatetimeDynArray
TArrayIntervalDateTimeHelper::IntervallesDepuisDates(std::span<const TDateTime> ADates) {
    const std::vector<TDateTime> dates = TypeEnsemble<TDateTime>::CreerDepuisValeurs(ADates).EnTableau();
    TIntervalDatetimeDynArray r;
    size_t debut = 0;
    for (size_t k = 1; k <= dates.size(); ++k) {
        if (k < dates.size() && dates[k] == dates[debut] + static_cast<double>(k - debut))
            continue;
        if (!dates.empty())
            r.push_back({dates[debut], dates[k - 1]});
        debut = k;
    }
    return r;
}

// ---- TCompareIntervalDateTimeDynArray ----

int32_t TCompareIntervalDateTimeDynArray::Compare(const TIntervalDatetimeDynArray& AGauche,
                                                  const TIntervalDatetimeDynArray& ADroite) const {
    auto canonique = [](const TIntervalDatetimeDynArray& A) {
        TIntervalDatetimeDynArray r = A;
        std::stable_sort(r.begin(), r.end(), [](const auto& x, const auto& y) { return y < x; });
        return r;
    };
    const auto gauche = canonique(AGauche);
    const auto droite = canonique(ADroite);
    if (gauche.empty())
        return droite.empty() ? 0 : 1;
    if (droite.empty())
        return -1;
    const size_t n = std::min(gauche.size(), droite.size());
    for (size_t k = 0; k < n; ++k) {
        const int32_t c = FDecroissant ? TypeIntervalDateTime::Comparer(droite[k], gauche[k])
                                       : TypeIntervalDateTime::Comparer(gauche[k], droite[k]);
        if (c != 0)
            return c;
    }
    return 0;
}

} // namespace qv
