#include "CommunProduits/base/Comparaisons.h"

#include "CommunProduits/base/Reels.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <atomic>
#include <memory>

namespace qv {

namespace {

std::atomic<TFonctionComparaisonLocale> GInterceptionComparaisonLocale{nullptr};

// One root collator per combination of the two options acted on. Collators are safe to share for
// comparing once built.
class TCollateursRacine {
public:
    TCollateursRacine() {
        for (int i = 0; i < 4; ++i) {
            UErrorCode e = U_ZERO_ERROR;
            std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), e));
            if (U_FAILURE(e) || !c)
                continue;
            const bool sansCasse = i & 1, sansAccents = i & 2;
            if (sansAccents) {
                c->setStrength(icu::Collator::PRIMARY);
                // Without the case option the case still counts.
                if (!sansCasse)
                    c->setAttribute(UCOL_CASE_LEVEL, UCOL_ON, e);
            } else {
                c->setStrength(sansCasse ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
            }
            if (U_SUCCESS(e))
                FCollateurs[i] = std::move(c);
        }
    }
    const icu::Collator* Collateur(TCompareOptions AOptions) const noexcept {
        return FCollateurs[(AOptions.Contient(coIgnoreCase) ? 1 : 0) |
                           (AOptions.Contient(coIgnoreNonSpace) ? 2 : 0)]
            .get();
    }

private:
    std::unique_ptr<icu::Collator> FCollateurs[4];
};

const TCollateursRacine& CollateursRacine() {
    static const TCollateursRacine GCollateurs;
    return GCollateurs;
}

int32_t Signe(int32_t AValeur) noexcept {
    return (AValeur > 0) - (AValeur < 0);
}

int32_t ComparerOrdreOctets(std::string_view A, std::string_view B) noexcept {
    return Signe(A.compare(B));
}

int32_t ComparerChainesParDefaut(const std::string& A, const std::string& B) {
    return ComparerChainesLocale(A, B, TCompareOptions{});
}

// The library installs the comparison of ComparerChaines at start-up: the one replacement is used.
std::atomic<TFonctionComparaisonChaines> GComparateurChainesListes{&ComparerChainesParDefaut};
std::atomic<bool> GComparateurChainesListesRemplace{true};

} // namespace

void DefinirInterceptionComparaisonLocale(TFonctionComparaisonLocale AFonction) noexcept {
    GInterceptionComparaisonLocale.store(AFonction, std::memory_order_release);
}

int32_t ComparerChainesLocale(std::string_view A, std::string_view B, TCompareOptions AOptions) {
    if (TFonctionComparaisonLocale f = GInterceptionComparaisonLocale.load(std::memory_order_acquire))
        return Signe(f(A, B, AOptions));
    if (A == B)
        return 0;
    const icu::Collator* c = CollateursRacine().Collateur(AOptions);
    if (!c)
        return ComparerOrdreOctets(A, B); // no collation data: code point order
    UErrorCode e = U_ZERO_ERROR;
    const UCollationResult r = c->compareUTF8(icu::StringPiece(A.data(), static_cast<int32_t>(A.size())),
                                              icu::StringPiece(B.data(), static_cast<int32_t>(B.size())), e);
    if (U_FAILURE(e))
        return ComparerOrdreOctets(A, B);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

bool ComparerBlocs(const void* A, const void* B, size_t ALongueur, int32_t& AResultat) noexcept {
    AResultat = 0;
    const auto* a = static_cast<const uint8_t*>(A);
    const auto* b = static_cast<const uint8_t*>(B);
    for (size_t i = 0; i < ALongueur; ++i)
        if (a[i] != b[i]) {
            AResultat = a[i] < b[i] ? -1 : 1;
            break;
        }
    return AResultat != 0;
}

bool ComparerChaines(std::string_view A, std::string_view B, int32_t& AResultat) {
    AResultat = ComparerChainesLocale(A, B, TCompareOptions{});
    return AResultat != 0;
}

bool ComparerChainesSansCasse(std::string_view A, std::string_view B, int32_t& AResultat) {
    AResultat = ComparerChainesLocale(A, B, TCompareOptions{coIgnoreCase});
    return AResultat != 0;
}

bool ComparerReelsOrdreTotal(double A, double B, int32_t& AResultat) noexcept {
    AResultat = ComparerReelsParBits(A, B);
    return AResultat != 0;
}

bool ComparerTableauxCardinaux(std::span<const uint32_t> A, std::span<const uint32_t> B,
                               int32_t& AResultat) noexcept {
    const size_t n = A.size() < B.size() ? A.size() : B.size();
    for (size_t i = 0; i < n; ++i)
        if (ComparerCardinaux(A[i], B[i], AResultat))
            return true;
    return ComparerEntiers64(static_cast<int64_t>(A.size()), static_cast<int64_t>(B.size()), AResultat);
}

int32_t ComparerTableauxOctets(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) noexcept {
    if (&A == &B || A.data() == B.data())
        return 0;
    if (A.size() != B.size()) {
        const int64_t d = static_cast<int64_t>(A.size()) - static_cast<int64_t>(B.size());
        return d > INT32_MAX ? INT32_MAX : (d < -INT32_MAX ? -INT32_MAX : static_cast<int32_t>(d));
    }
    int32_t r;
    ComparerBlocs(A.data(), B.data(), A.size(), r);
    return r;
}

int32_t ComparerChainesSansCasseNiAccents(std::string_view A, std::string_view B) {
    return ComparerChainesLocale(A, B, COptionsRecherche);
}

TFonctionComparaisonChaines ComparateurChainesListes() noexcept {
    return GComparateurChainesListes.load(std::memory_order_acquire);
}

void DefinirComparateurChainesListes(TFonctionComparaisonChaines AComparateur) {
    if (GComparateurChainesListesRemplace.exchange(true))
        throw ENotSupportedException(SReaffectationDoubleNonAutorisee);
    GComparateurChainesListes.store(AComparateur, std::memory_order_release);
}

int32_t ComparerChainesListes(const std::string& A, const std::string& B) {
    return Signe(ComparateurChainesListes()(A, B));
}

} // namespace qv
