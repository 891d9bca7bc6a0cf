#include "CommunProduits/base/CollationIcu.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Format.h"

#include <unicode/uclean.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <atomic>
#include <cerrno>

namespace qv {

namespace {

int32_t Signe(int64_t AValeur) noexcept {
    return (AValeur > 0) - (AValeur < 0);
}

[[noreturn]] void LeverErreurIcu(UErrorCode AStatut, const char* AFonction) {
    throw Exception(Formater(SErreurComposantIcu, {static_cast<int>(AStatut), AFonction}));
}

// ICU's identifier of a locale name ("fr-FR" gives "fr_FR"); the empty name stays empty (root).
std::string IdentifiantIcu(const std::string& ALocale) {
    if (ALocale.empty())
        return {};
    char id[ULOC_FULLNAME_CAPACITY];
    int32_t lus = 0;
    UErrorCode e = U_ZERO_ERROR;
    const int32_t n = uloc_forLanguageTag(ALocale.c_str(), id, sizeof id, &lus, &e);
    // Names that are not language tags ("fr_FR") are ICU identifiers already.
    if (U_FAILURE(e) || e == U_STRING_NOT_TERMINATED_WARNING || lus != static_cast<int32_t>(ALocale.size()) ||
        n <= 0)
        return ALocale;
    return std::string(id, static_cast<size_t>(n));
}

int32_t LongueurTampon(const char16_t* ATexte, int32_t ALongueur) noexcept {
    if (ALongueur >= 0)
        return ALongueur;
    return ATexte ? u_strlen(reinterpret_cast<const UChar*>(ATexte)) : 0;
}

uint32_t OptionsDeComparaison(TCompareOptions AOptions) noexcept {
    return (AOptions.Contient(coIgnoreCase) ? NORM_IGNORECASE : 0u) |
           (AOptions.Contient(coIgnoreNonSpace) ? NORM_IGNORENONSPACE : 0u);
}

// The interceptor the run time's hook calls; set while its manager lives.
std::atomic<TIntercepteurCompareStringIcu*> GIntercepteurInstalle{nullptr};

int32_t ComparerParIntercepteur(std::string_view A, std::string_view B, TCompareOptions AOptions) {
    if (TIntercepteurCompareStringIcu* i = GIntercepteurInstalle.load(std::memory_order_acquire))
        return i->Intercepter(A, B, AOptions);
    // Only while the manager is being destroyed.
    return Signe(A.compare(B));
}

} // namespace

std::string NomLocaleDeLcid(uint32_t AIdLocale) {
    if (AIdLocale == LOCALE_INVARIANT)
        return {};
    // The buffer of the system call this stands for.
    constexpr int32_t CTaille = 85;
    char id[CTaille + 1] = {};
    UErrorCode e = U_ZERO_ERROR;
    const int32_t n = uloc_getLocaleForLCID(AIdLocale, id, CTaille, &e);
    char nom[CTaille + 1] = {};
    int32_t m = 0;
    if (U_SUCCESS(e) && n > 0) {
        m = uloc_toLanguageTag(id, nom, CTaille, false, &e);
    }
    if (U_FAILURE(e) || n <= 0 || m <= 0 || std::string_view(nom, static_cast<size_t>(m)) == "und")
        throw CreerExceptionAvecMessage(SErreurInterneSysteme, EINVAL, "LCIDToLocaleName");
    return std::string(nom, static_cast<size_t>(m));
}

// ---- Plain comparison ----

TComparateurChainesNatif::TComparateurChainesNatif(int32_t AForce, std::string ALocale)
    : FLocale(std::move(ALocale)),
      FOptions(AForce == CForceIcuPrimaire     ? NORM_IGNORENONSPACE | NORM_IGNORECASE
               : AForce == CForceIcuSecondaire ? NORM_IGNORECASE
                                               : 0u) {}

int32_t TComparateurChainesNatif::Compare(std::string_view A, std::string_view B) {
    if (FOptions == 0)
        return Signe(A.compare(B));
    TCompareOptions o;
    if (FOptions & NORM_IGNORECASE)
        o = TCompareOptions{coIgnoreCase};
    if (FOptions & NORM_IGNORENONSPACE)
        o = TCompareOptions{coIgnoreCase, coIgnoreNonSpace};
    // UTF-8 byte order is code-point order.
    return Signe(NormaliserPourRecherche(A, o, false).compare(NormaliserPourRecherche(B, o, false)));
}

int32_t TComparateurChainesNatif::ComparerTampons(const char16_t* ATexte1, int32_t ALongueur1,
                                                  const char16_t* ATexte2, int32_t ALongueur2) {
    ALongueur1 = LongueurTampon(ATexte1, ALongueur1);
    ALongueur2 = LongueurTampon(ATexte2, ALongueur2);
    return Compare(Utf16VersUtf8({ATexte1, static_cast<size_t>(ALongueur1)}),
                   Utf16VersUtf8({ATexte2, static_cast<size_t>(ALongueur2)}));
}

// ---- ICU comparers ----

TComparateurChainesIcu::TComparateurChainesIcu(TGestionIcu& AGestionIcu, int32_t AForce,
                                               const std::string& ALocale)
    : FCollationneur(AGestionIcu.OuvrirCollationneur(AForce, ALocale)) {
    try {
        if (AForce != CForceIcuIdentique)
            FComparateurNatif = Creer<TComparateurChainesNatif>(AForce, ALocale);
    } catch (...) {
        TGestionIcu::FermerCollationneur(FCollationneur);
        throw;
    }
}

TComparateurChainesIcu::~TComparateurChainesIcu() {
    TGestionIcu::FermerCollationneur(FCollationneur);
}

int32_t TComparateurChainesIcu::Compare(std::string_view A, std::string_view B) {
    // Neither an empty text nor the same memory needs the collator.
    if (A.empty() || B.empty() || A.data() == B.data())
        return Signe(static_cast<int64_t>(A.size()) - static_cast<int64_t>(B.size()));
    UErrorCode e = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(FCollationneur, A.data(), static_cast<int32_t>(A.size()),
                                                B.data(), static_cast<int32_t>(B.size()), &e);
    if (U_FAILURE(e))
        LeverErreurIcu(e, "ucol_strcollUTF8");
    if (r == UCOL_EQUAL && FComparateurNatif && LongueurUtf16(A) != LongueurUtf16(B))
        return Signe(FComparateurNatif->Compare(A, B));
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

int32_t TComparateurChainesIcu::ComparerTampons(const char16_t* ATexte1, int32_t ALongueur1,
                                                const char16_t* ATexte2, int32_t ALongueur2) {
    ALongueur1 = LongueurTampon(ATexte1, ALongueur1);
    ALongueur2 = LongueurTampon(ATexte2, ALongueur2);
    if (ALongueur1 == 0 || ALongueur2 == 0 || ATexte1 == ATexte2)
        return Signe(int64_t{ALongueur1} - int64_t{ALongueur2});
    const UCollationResult r = ucol_strcoll(FCollationneur, reinterpret_cast<const UChar*>(ATexte1),
                                            ALongueur1, reinterpret_cast<const UChar*>(ATexte2), ALongueur2);
    if (r == UCOL_EQUAL && FComparateurNatif && ALongueur1 != ALongueur2)
        return Signe(FComparateurNatif->ComparerTampons(ATexte1, ALongueur1, ATexte2, ALongueur2));
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

TJeuComparateursChaines::TJeuComparateursChaines(TGestionIcu& AGestionIcu, const std::string& ALocale)
    : FComparateurPrimaire(Creer<TComparateurChainesIcu>(AGestionIcu, CForceIcuPrimaire, ALocale)),
      FComparateurSecondaire(Creer<TComparateurChainesIcu>(AGestionIcu, CForceIcuSecondaire, ALocale)),
      FComparateurIdentique(Creer<TComparateurChainesIcu>(AGestionIcu, CForceIcuIdentique, ALocale)) {}

IComparateurChaines& TJeuComparateursChaines::GetComparateur(uint32_t AOptions) const noexcept {
    if (AOptions & NORM_IGNORENONSPACE)
        return *FComparateurPrimaire;
    if (AOptions & NORM_IGNORECASE)
        return *FComparateurSecondaire;
    return *FComparateurIdentique;
}

// ---- Interception of the run time's comparisons ----

TIntercepteurCompareStringIcu::TIntercepteurCompareStringIcu(TGestionIcu& AGestionIcu,
                                                             const std::string& ALocaleUtilisateur)
    : FIdLocaleUtilisateur(uloc_getLCID(IdentifiantIcu(ALocaleUtilisateur).c_str())),
      FLocaleUtilisateur(ALocaleUtilisateur),
      FJeuComparateursUtilisateur(std::make_unique<TJeuComparateursChaines>(AGestionIcu, ALocaleUtilisateur)),
      FJeuComparateursInvariant(std::make_unique<TJeuComparateursChaines>(AGestionIcu, std::string())) {}

int32_t TIntercepteurCompareStringIcu::Comparer(const TJeuComparateursChaines& AJeu, uint32_t AOptions,
                                                const char16_t* ATexte1, int32_t ALongueur1,
                                                const char16_t* ATexte2, int32_t ALongueur2) {
    ALongueur1 = LongueurTampon(ATexte1, ALongueur1);
    ALongueur2 = LongueurTampon(ATexte2, ALongueur2);
    if (ALongueur1 == 0 || ALongueur2 == 0 || ATexte1 == ATexte2)
        return 2 + Signe(int64_t{ALongueur1} - int64_t{ALongueur2});
    return 2 + Signe(AJeu.GetComparateur(AOptions).ComparerTampons(ATexte1, ALongueur1, ATexte2, ALongueur2));
}

int32_t TIntercepteurCompareStringIcu::IntercepterCompareString(uint32_t AIdLocale, uint32_t AOptions,
                                                                const char16_t* ATexte1, int32_t ALongueur1,
                                                                const char16_t* ATexte2, int32_t ALongueur2) {
    // Any locale other than the invariant one is compared in the user's locale.
    const TJeuComparateursChaines& jeu =
        AIdLocale == LOCALE_INVARIANT ? *FJeuComparateursInvariant : *FJeuComparateursUtilisateur;
    return Comparer(jeu, AOptions, ATexte1, ALongueur1, ATexte2, ALongueur2);
}

int32_t TIntercepteurCompareStringIcu::IntercepterCompareStringEx(const char* ALocale, uint32_t AOptions,
                                                                  const char16_t* ATexte1, int32_t ALongueur1,
                                                                  const char16_t* ATexte2,
                                                                  int32_t ALongueur2) {
    const TJeuComparateursChaines& jeu =
        ALocale && *ALocale == 0 ? *FJeuComparateursInvariant : *FJeuComparateursUtilisateur;
    return Comparer(jeu, AOptions, ATexte1, ALongueur1, ATexte2, ALongueur2);
}

int32_t TIntercepteurCompareStringIcu::Intercepter(std::string_view A, std::string_view B,
                                                   TCompareOptions AOptions) {
    return Signe(FJeuComparateursUtilisateur->GetComparateur(OptionsDeComparaison(AOptions)).Compare(A, B));
}

// ---- The manager ----

TGestionIcu::TGestionIcu(bool AComparaisonsParIcu, const std::string& ALocaleUtilisateur) {
    if (!AComparaisonsParIcu)
        return;
    UErrorCode e = U_ZERO_ERROR;
    u_init(&e);
    if (U_FAILURE(e))
        LeverErreurIcu(e, "u_init");
    FIcuChargee = true;
    FIntercepteur = Creer<TIntercepteurCompareStringIcu>(*this, ALocaleUtilisateur);
    TIntercepteurCompareStringIcu* aucun = nullptr;
    if (GIntercepteurInstalle.compare_exchange_strong(aucun, FIntercepteur.Get(),
                                                      std::memory_order_acq_rel)) {
        DefinirInterceptionComparaisonLocale(&ComparerParIntercepteur);
        FIntercepteurInstalle = true;
    }
}

TGestionIcu::~TGestionIcu() {
    if (FIntercepteurInstalle) {
        DefinirInterceptionComparaisonLocale(nullptr);
        GIntercepteurInstalle.store(nullptr, std::memory_order_release);
    }
    // No u_cleanup: ICU is linked and shared by the rest of the program (normalisation, the
    // built-in collation rules), whose objects would be left dangling.
}

TRef<IComparateurChaines> TGestionIcu::CreerComparateurLcid(int32_t AForce, uint32_t AIdLocale) {
    return CreerComparateur(AForce, NomLocaleDeLcid(AIdLocale));
}

TRef<IComparateurChaines> TGestionIcu::CreerComparateur(int32_t AForce, const std::string& ALocale) {
    if (FIcuChargee)
        return Creer<TComparateurChainesIcu>(*this, AForce, ALocale);
    return Creer<TComparateurChainesNatif>(AForce, ALocale);
}

UCollator* TGestionIcu::OuvrirCollationneur(int32_t AForce, const std::string& ALocale) {
    UErrorCode e = U_ZERO_ERROR;
    UCollator* c = ucol_open(IdentifiantIcu(ALocale).c_str(), &e);
    if (U_FAILURE(e))
        LeverErreurIcu(e, "ucol_open");
    ucol_setAttribute(c, UCOL_STRENGTH, static_cast<UColAttributeValue>(AForce), &e);
    if (U_FAILURE(e)) {
        ucol_close(c);
        LeverErreurIcu(e, "ucol_setAttribute");
    }
    return c;
}

void TGestionIcu::FermerCollationneur(UCollator* ACollationneur) noexcept {
    if (ACollationneur)
        ucol_close(ACollationneur);
}

std::string MinusculesLocaleUtilisateur(std::string_view ATexte) {
    if (ATexte.size() > static_cast<size_t>(INT32_MAX / 4))
        return MinusculesAscii(ATexte);
    UErrorCode e = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8(nullptr, 0, &n, ATexte.data(), static_cast<int32_t>(ATexte.size()), &e);
    if (e != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(e))
        return MinusculesAscii(ATexte);
    std::u16string source(static_cast<size_t>(n), u'\0');
    e = U_ZERO_ERROR;
    u_strFromUTF8(source.data(), n, nullptr, ATexte.data(), static_cast<int32_t>(ATexte.size()), &e);
    if (U_FAILURE(e))
        return MinusculesAscii(ATexte);
    // Lowering may lengthen the text (a few special casings): one retry with the size asked.
    std::u16string minuscules(source.size(), u'\0');
    e = U_ZERO_ERROR;
    int32_t m = u_strToLower(minuscules.data(), static_cast<int32_t>(minuscules.size()), source.data(),
                             static_cast<int32_t>(source.size()), uloc_getDefault(), &e);
    if (e == U_BUFFER_OVERFLOW_ERROR) {
        minuscules.assign(static_cast<size_t>(m), u'\0');
        e = U_ZERO_ERROR;
        m = u_strToLower(minuscules.data(), m, source.data(), static_cast<int32_t>(source.size()), uloc_getDefault(), &e);
    }
    if (U_FAILURE(e))
        return MinusculesAscii(ATexte);
    std::string r(static_cast<size_t>(m) * 3, '\0');
    int32_t l = 0;
    e = U_ZERO_ERROR;
    u_strToUTF8(r.data(), static_cast<int32_t>(r.size()), &l, minuscules.data(), m, &e);
    if (U_FAILURE(e))
        return MinusculesAscii(ATexte);
    r.resize(static_cast<size_t>(l));
    return r;
}

} // namespace qv
