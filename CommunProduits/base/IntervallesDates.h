#pragma once
// Closed intervals of date-times and the operations on arrays of them. Both bounds belong to the
// interval; an interval is valid when its end is not before its start, and (0, 0) is the empty
// interval. Bounds are compared exactly unless said otherwise. Merging operations treat intervals
// that overlap, touch or leave a gap of at most one day between them as one period: the periods
// are days of a calendar, and two periods on consecutive days form a single one.
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/Ensembles.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/Traductions.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qv {

QV_CHAINE_RESSOURCE(IntervallesDates, SMotDu, "du");
QV_CHAINE_RESSOURCE(IntervallesDates, SMotAu, "au");
QV_CHAINE_RESSOURCE(IntervallesDates, SMotLe, "le");

struct TypeIntervalDateTime {
    TDateTime DateDebut = 0;
    TDateTime DateFin = 0;

    // No check: the result may be invalid.
    static constexpr TypeIntervalDateTime Create(TDateTime ADebut, TDateTime AFin) noexcept {
        return TypeIntervalDateTime{ADebut, AFin};
    }
    void Vider() noexcept { DateDebut = DateFin = 0; }

    bool Contient(TDateTime ADate) const noexcept { return DateDebut <= ADate && ADate <= DateFin; }
    // Touching bounds intersect.
    bool EstIntersecte(const TypeIntervalDateTime& AAutre) const noexcept {
        return DateDebut <= AAutre.DateFin && DateFin >= AAutre.DateDebut;
    }
    // Bounds compared to the millisecond: an interval includes another that starts or ends in the
    // same millisecond as itself.
    bool Inclut(const TypeIntervalDateTime& AAutre) const noexcept;
    // [greater start, smaller end], invalid when the two do not intersect.
    TypeIntervalDateTime GetIntersection(const TypeIntervalDateTime& AAutre) const noexcept {
        return {DateDebut > AAutre.DateDebut ? DateDebut : AAutre.DateDebut,
                DateFin < AAutre.DateFin ? DateFin : AAutre.DateFin};
    }
    bool EstValide() const noexcept { return DateFin >= DateDebut; }
    bool EstVide() const noexcept { return DateDebut == 0 && DateFin == 0; }
    // In days.
    double Duree() const noexcept { return DateFin - DateDebut; }
    // The start and the date-times one, two ... days after it up to the end, the time of day of
    // the start kept; empty for an invalid interval. ERangeError when the days would not fit in an
    // array (an open end, for one).
    std::vector<TDateTime> Dates() const;

    // Starts, then ends: -1, 0 or 1.
    static int32_t Comparer(const TypeIntervalDateTime& A, const TypeIntervalDateTime& B) noexcept {
        if (A.DateDebut != B.DateDebut)
            return A.DateDebut < B.DateDebut ? -1 : (A.DateDebut > B.DateDebut ? 1 : 0);
        return A.DateFin < B.DateFin ? -1 : (A.DateFin > B.DateFin ? 1 : 0);
    }
    int32_t Comparer(const TypeIntervalDateTime& AAutre) const noexcept { return Comparer(*this, AAutre); }

    friend bool operator==(const TypeIntervalDateTime& A, const TypeIntervalDateTime& B) noexcept {
        return A.DateDebut == B.DateDebut && A.DateFin == B.DateFin;
    }
    friend bool operator<(const TypeIntervalDateTime& A, const TypeIntervalDateTime& B) noexcept {
        return Comparer(A, B) < 0;
    }
};
static_assert(sizeof(TypeIntervalDateTime) == 16);

using TIntervalDatetimeDynArray = std::vector<TypeIntervalDateTime>;
using TSpanIntervalles = std::span<const TypeIntervalDateTime>;

// ---- Free functions over arrays of intervals ----

inline TypeIntervalDateTime CreerIntervalDateTime(TDateTime ADebut, TDateTime AFin) noexcept {
    return TypeIntervalDateTime::Create(ADebut, AFin);
}
inline bool DateDansIntervalle(TDateTime ADate, TDateTime ADebut, TDateTime AFin) noexcept {
    return TypeIntervalDateTime::Create(ADebut, AFin).Contient(ADate);
}
bool TableauIntervallesContient(TSpanIntervalles AIntervalles, TDateTime ADate) noexcept;
bool TableauxIntervallesSeChevauchent(TSpanIntervalles A, TSpanIntervalles B) noexcept;
// Same length and equal position by position.
bool TableauxIntervallesEgaux(TSpanIntervalles A, TSpanIntervalles B) noexcept;
// Same length and equal once both are sorted.
bool TableauxIntervallesEgauxSansOrdre(TSpanIntervalles A, TSpanIntervalles B);
// The intersection of every intersecting pair, A's order first, then B's.
TIntervalDatetimeDynArray IntersecterTableauxIntervalles(TSpanIntervalles A, TSpanIntervalles B);
// The smallest start and greatest end; an interval whose bounds add up to 0 (the empty one) is
// taken as the first. 0 and 0 for an empty array.
void BornesTableauIntervalles(TSpanIntervalles AIntervalles, TDateTime& ADebut, TDateTime& AFin) noexcept;
// Pairwise separated intervals (gaps above one day), in the order they were last formed, not
// sorted. The bounds 0 and CDateFinOuverte stand for open ends and are not widened.
TIntervalDatetimeDynArray UnionTableauxIntervalles(TSpanIntervalles A, TSpanIntervalles B);
// The runs of consecutive days covered by A and B, as [first day, last day] at midnight.
TIntervalDatetimeDynArray UnionTableauxIntervallesParJours(TSpanIntervalles A, TSpanIntervalles B);
// AIntervalles without S and without the day before and the day after S.
TIntervalDatetimeDynArray SoustraireIntervalle(TSpanIntervalles AIntervalles, const TypeIntervalDateTime& S);
// The sum over the intervals of the whole days between their bounds, plus one.
int64_t NombreJoursTableauIntervalles(TSpanIntervalles AIntervalles) noexcept;
// "le 03/03/25" for a one-date interval, "du 03/03/25 au 05/03/25" otherwise, in the short numeric
// date format of the interface.
std::string IntervalDateTimeEnChaine(const TypeIntervalDateTime& AIntervalle, bool AAvecAnnee);
// Sorted and merged; the invalid intervals are dropped first.
TIntervalDatetimeDynArray FusionnerIntervallesValides(TSpanIntervalles AIntervalles);
// Sorted and merged (TArrayIntervalDateTimeHelper::TrierEtCumuler).
TIntervalDatetimeDynArray FusionnerIntervalles(TSpanIntervalles AIntervalles);
inline TIntervalDatetimeDynArray TableauDUnIntervalle(TDateTime ADebut, TDateTime AFin) {
    return {TypeIntervalDateTime::Create(ADebut, AFin)};
}

// Operations on arrays of intervals.
class TArrayIntervalDateTimeHelper : public TClasseNonInstanciable {
public:
    // Sorted by start, then end, and merged: intervals that overlap, touch or leave at most one day
    // between them become one. A single interval is returned as it is, even invalid.
    static TIntervalDatetimeDynArray TrierEtCumuler(TSpanIntervalles AIntervalles);
    // TrierEtCumuler of both arrays together.
    static TIntervalDatetimeDynArray Ajouter(TSpanIntervalles A, TSpanIntervalles B);
    static TIntervalDatetimeDynArray EnDynArray(TSpanIntervalles AIntervalles) {
        return TIntervalDatetimeDynArray(AIntervalles.begin(), AIntervalles.end());
    }
    // Earliest start and latest end; 0 for an empty array.
    static TDateTime DateDebut(TSpanIntervalles AIntervalles);
    static TDateTime DateFin(TSpanIntervalles AIntervalles);
    // The periods common to both arrays, each first sorted and merged.
    static TIntervalDatetimeDynArray Intersection(TSpanIntervalles A, TSpanIntervalles B);
    // Each interval's Dates, one after the other (dates common to two intervals repeat).
    static std::vector<TDateTime> Dates(TSpanIntervalles AIntervalles);
    // The distinct dates, sorted, grouped in runs of consecutive days at the same time of day:
    // one interval [first, last] per run.
    static TIntervalDatetimeDynArray IntervallesDepuisDates(std::span<const TDateTime> ADates);
};

// ---- Value lists ----

// A plain growable list kept in the order of appending. Assignment shares the element array; a
// change first makes it private. A full array grows to 8 elements, then by half the count.
template <class T> class TListeAjouts : public detail::TBaseCollection<T> {
    using Base = detail::TBaseCollection<T>;

public:
    using TFonctionComparaison = std::function<int32_t(const T& A, const T& B)>;

    TListeAjouts() noexcept = default;

    static TListeAjouts Create(std::span<const T> AValeurs) {
        TListeAjouts r;
        r.Assign(AValeurs);
        return r;
    }
    // The array is released, then every element appended.
    void Assign(std::span<const T> AValeurs) {
        const std::vector<T> copie(AValeurs.begin(), AValeurs.end()); // AValeurs may view this list
        this->FItems = TTableauPartage<T>();
        this->FCount = 0;
        Append(std::span<const T>(copie));
    }
    void Append(const T& X) {
        this->Garde();
        this->AjouterEnFin(X);
    }
    void Append(std::span<const T> AValeurs) {
        const std::vector<T> copie(AValeurs.begin(), AValeurs.end());
        for (const T& x : copie)
            Append(x);
    }
    // The array stays allocated.
    void Clear() noexcept { this->FCount = 0; }
    // A copy of the elements.
    std::vector<T> Items() const { return this->EnTableau(); }
    // The internal array cut to Count, shared rather than copied.
    TTableauPartage<T> _ItemsByRef() { return this->TableauInterne(); }
    // A negative position counts from the end; ERangeError outside the elements.
    const T& GetItem(int32_t APos) const { return this->GetElement(APos); }

    // With AComparaison, or by operator< when none is given. Equal elements keep their order.
    void SortInPlace(const TFonctionComparaison& AComparaison = nullptr) {
        this->Garde();
        if (this->FCount <= 1)
            return;
        T* e = this->FItems.DonneesPrivees(this->FCount);
        if (AComparaison)
            std::stable_sort(e, e + this->FCount,
                             [&](const T& a, const T& b) { return AComparaison(a, b) < 0; });
        else
            std::stable_sort(e, e + this->FCount, [](const T& a, const T& b) { return a < b; });
    }

    friend bool operator==(const TListeAjouts& A, const TListeAjouts& B) {
        if (A.Count() != B.Count())
            return false;
        for (int32_t i = 0; i < A.Count(); ++i)
            if (!(A[i] == B[i]))
                return false;
        return true;
    }
};

class TypeListeIntervalDatetime : public TListeAjouts<TypeIntervalDateTime> {
public:
    TypeListeIntervalDatetime() noexcept = default;
    // The list operations return the base type: it converts back without copying the elements.
    TypeListeIntervalDatetime(const TListeAjouts<TypeIntervalDateTime>& AListe)
        : TListeAjouts<TypeIntervalDateTime>(AListe) {}

    static TypeListeIntervalDatetime Create(TSpanIntervalles AIntervalles) {
        TypeListeIntervalDatetime r;
        r.Assign(AIntervalles);
        return r;
    }
    // True when one interval of the array intersects AIntervalle (touching bounds count).
    static bool Intersecte(TSpanIntervalles AIntervalles, const TypeIntervalDateTime& AIntervalle) noexcept;
};

// The intervals of one numbered thing.
struct TypeCardinalArrayOfTInterval {
    uint32_t Numero = 0;
    TIntervalDatetimeDynArray Intervals;

    static TypeCardinalArrayOfTInterval Create(uint32_t ANumero, TSpanIntervalles AIntervalles) {
        TypeCardinalArrayOfTInterval r;
        r.Init(ANumero, AIntervalles);
        return r;
    }
    void Init(uint32_t ANumero, TSpanIntervalles AIntervalles) {
        Numero = ANumero;
        Intervals.assign(AIntervalles.begin(), AIntervalles.end());
    }
    friend bool operator==(const TypeCardinalArrayOfTInterval&,
                           const TypeCardinalArrayOfTInterval&) = default;
};

using TypeCardinalArrayOfTIntervalDynArray = std::vector<TypeCardinalArrayOfTInterval>;

class TypeListeCardinalArrayOfInterval : public TListeAjouts<TypeCardinalArrayOfTInterval> {
public:
    TypeListeCardinalArrayOfInterval() noexcept = default;
    static TypeListeCardinalArrayOfInterval Create(std::span<const TypeCardinalArrayOfTInterval> AValeurs) {
        TypeListeCardinalArrayOfInterval r;
        r.Assign(AValeurs);
        return r;
    }
};

// The distinct numbers, ascending.
std::vector<uint32_t> NumerosCardinalArrayOfTInterval(std::span<const TypeCardinalArrayOfTInterval> AValeurs);

// ---- Order of interval arrays ----

// Both arrays are first brought into one canonical order (descending by start, then end), then
// compared interval by interval; arrays whose common part is equal compare equal whatever their
// lengths. An empty array sorts after a non-empty one in either direction.
class TCompareIntervalDateTimeDynArray {
public:
    explicit TCompareIntervalDateTimeDynArray(bool ADecroissant) noexcept : FDecroissant(ADecroissant) {}
    virtual ~TCompareIntervalDateTimeDynArray() = default;
    virtual int32_t Compare(const TIntervalDatetimeDynArray& AGauche,
                            const TIntervalDatetimeDynArray& ADroite) const;

private:
    bool FDecroissant;
};

// The class-wide order of the sets of interval arrays, installed from the start: it cannot be
// replaced afterwards.
template <> struct TComparateurParDefaut<TIntervalDatetimeDynArray> {
    static constexpr bool CInstalleAuDemarrage = true;
    static int32_t Comparer(const TIntervalDatetimeDynArray& A, const TIntervalDatetimeDynArray& B) {
        return TCompareIntervalDateTimeDynArray(false).Compare(A, B);
    }
};

} // namespace qv
