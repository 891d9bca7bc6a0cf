#pragma once
// Comparing texts by the rules of a language. The ICU manager, created once by the application
// object and published under IGestionIcu, hands out comparers for a locale and a strength, and
// routes every locale comparison of the run time (ComparerChainesLocale) to ICU for the user's
// locale. With the library option that enables it off, comparers fall back to a plain comparison
// at the same strength and the run time keeps its built-in rules.
#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct UCollator;

namespace qv {

inline constexpr const char* SErreurComposantIcu = "Erreur dans le composant ICU (%1:s, code %0:d)";

// Collation strengths, ICU's values.
inline constexpr int32_t CForceIcuPrimaire = 0;   // base letters only: case and accents ignored
inline constexpr int32_t CForceIcuSecondaire = 1; // accents count, case ignored
inline constexpr int32_t CForceIcuTertiaire = 2;
inline constexpr int32_t CForceIcuIdentique = 15;

// Flags of the locale comparisons.
inline constexpr uint32_t NORM_IGNORECASE = 1;
inline constexpr uint32_t NORM_IGNORENONSPACE = 2;
// The locale identifier of the invariant locale.
inline constexpr uint32_t LOCALE_INVARIANT = 127;

// The locale the run time's comparisons follow unless told otherwise: the program's own language,
// never the host's settings.
inline constexpr const char* CLocaleUtilisateurParDefaut = "fr-FR";

struct IComparateurChaines : virtual IInterface {
    QV_INTERFACE("{4CBA2F67-38AF-48BC-BA80-7499D9F4C46D}");
    // UTF-8 texts: below 0, 0 or above 0.
    virtual int32_t Compare(std::string_view A, std::string_view B) = 0;
    // UTF-16 texts with their lengths in units.
    virtual int32_t ComparerTampons(const char16_t* ATexte1, int32_t ALongueur1, const char16_t* ATexte2,
                                    int32_t ALongueur2) = 0;
};

struct IGestionIcu : virtual IInterface {
    QV_INTERFACE("{44B5EEF8-E09E-4EC9-BEFB-D4F22BDC7FA6}");
    virtual bool IcuDisponible() = 0;
    // The locale given by its Windows identifier (0x040C for French of France).
    virtual TRef<IComparateurChaines> CreerComparateurLcid(int32_t AForce, uint32_t AIdLocale) = 0;
    // The locale given by its name ("fr-FR"; the empty name is the invariant locale).
    virtual TRef<IComparateurChaines> CreerComparateur(int32_t AForce, const std::string& ALocale) = 0;
};

// The hook of the run time's locale comparisons, with the arguments of the system calls it stands
// for: a length of -1 runs to the terminating null; the result is 1, 2 or 3 (less, equal, greater).
struct IIntercepteurCompareString : virtual IInterface {
    QV_INTERFACE("{236458AE-F0C9-41F0-B0FF-8ABF9ED6B0E2}");
    virtual int32_t IntercepterCompareString(uint32_t AIdLocale, uint32_t AOptions, const char16_t* ATexte1,
                                             int32_t ALongueur1, const char16_t* ATexte2,
                                             int32_t ALongueur2) = 0;
    // A null locale name is the user's locale, an empty one the invariant locale.
    virtual int32_t IntercepterCompareStringEx(const char* ALocale, uint32_t AOptions,
                                               const char16_t* ATexte1, int32_t ALongueur1,
                                               const char16_t* ATexte2, int32_t ALongueur2) = 0;
};

// The name of a Windows locale identifier ("fr-FR" for 0x040C, "" for LOCALE_INVARIANT). Raises
// "Erreur interne (LCIDToLocaleName, ...)" for an identifier that names no locale.
std::string NomLocaleDeLcid(uint32_t AIdLocale);

// The text in lower case by the linguistic rules of the user's locale (full Unicode casing); bytes
// that are not UTF-8 are kept as they are, the text lowered in ASCII only.
std::string MinusculesLocaleUtilisateur(std::string_view ATexte);

class TGestionIcu;

// The comparison used without ICU: accents removed at strength 0, case folded at strengths 0 and
// 1, then code-point order. Independent of the locale.
class TComparateurChainesNatif : public TImplemente<TObjetInterfacable, IComparateurChaines> {
public:
    TComparateurChainesNatif(int32_t AForce, std::string ALocale);
    int32_t Compare(std::string_view A, std::string_view B) override;
    int32_t ComparerTampons(const char16_t* ATexte1, int32_t ALongueur1, const char16_t* ATexte2,
                            int32_t ALongueur2) override;
    uint32_t Options() const noexcept { return FOptions; }
    const std::string& Locale() const noexcept { return FLocale; }

private:
    std::string FLocale;
    uint32_t FOptions;
};

// An ICU collator of one locale and strength. The empty text sorts first; texts that ICU ranks
// equal but whose lengths differ are ordered by the plain comparison of the same strength (except
// at the identical strength), so that distinct texts rarely compare equal.
class TComparateurChainesIcu : public TImplemente<TObjetInterfacable, IComparateurChaines> {
public:
    TComparateurChainesIcu(TGestionIcu& AGestionIcu, int32_t AForce, const std::string& ALocale);
    int32_t Compare(std::string_view A, std::string_view B) override;
    int32_t ComparerTampons(const char16_t* ATexte1, int32_t ALongueur1, const char16_t* ATexte2,
                            int32_t ALongueur2) override;

protected:
    ~TComparateurChainesIcu() override;

private:
    UCollator* FCollationneur;
    TRef<IComparateurChaines> FComparateurNatif; // absent at the identical strength
};

// The three comparers of one locale that the comparison flags choose from.
class TJeuComparateursChaines {
public:
    TJeuComparateursChaines(TGestionIcu& AGestionIcu, const std::string& ALocale);
    // Primary with NORM_IGNORENONSPACE, else secondary with NORM_IGNORECASE, else identical; other
    // flags are not looked at.
    IComparateurChaines& GetComparateur(uint32_t AOptions) const noexcept;

private:
    TRef<TComparateurChainesIcu> FComparateurPrimaire, FComparateurSecondaire, FComparateurIdentique;
};

// Shared by every thread: the collators are only read once built.
class TIntercepteurCompareStringIcu : public TImplemente<TObjetInterfacable, IIntercepteurCompareString> {
public:
    TIntercepteurCompareStringIcu(TGestionIcu& AGestionIcu, const std::string& ALocaleUtilisateur);
    int32_t IntercepterCompareString(uint32_t AIdLocale, uint32_t AOptions, const char16_t* ATexte1,
                                     int32_t ALongueur1, const char16_t* ATexte2,
                                     int32_t ALongueur2) override;
    int32_t IntercepterCompareStringEx(const char* ALocale, uint32_t AOptions, const char16_t* ATexte1,
                                       int32_t ALongueur1, const char16_t* ATexte2,
                                       int32_t ALongueur2) override;
    // The run time's comparison of UTF-8 texts in the user's locale: -1, 0 or 1.
    int32_t Intercepter(std::string_view A, std::string_view B, TCompareOptions AOptions);

    uint32_t IdLocaleUtilisateur() const noexcept { return FIdLocaleUtilisateur; }
    const std::string& LocaleUtilisateur() const noexcept { return FLocaleUtilisateur; }

private:
    int32_t Comparer(const TJeuComparateursChaines& AJeu, uint32_t AOptions, const char16_t* ATexte1,
                     int32_t ALongueur1, const char16_t* ATexte2, int32_t ALongueur2);

    uint32_t FIdLocaleUtilisateur;
    std::string FLocaleUtilisateur;
    std::unique_ptr<TJeuComparateursChaines> FJeuComparateursUtilisateur;
    std::unique_ptr<TJeuComparateursChaines> FJeuComparateursInvariant;
};

class TGestionIcu : public TImplemente<TObjetInterfacable, IGestionIcu> {
public:
    // AComparaisonsParIcu is the library option ComparaisonsParIcu; off, nothing of ICU is used.
    // On, ICU is initialised ("Erreur dans le composant ICU (u_init, ...)" on failure) and, unless
    // another manager already does, the run time's locale comparisons are routed to ICU in
    // ALocaleUtilisateur until this manager is destroyed.
    explicit TGestionIcu(bool AComparaisonsParIcu = true,
                         const std::string& ALocaleUtilisateur = CLocaleUtilisateurParDefaut);

    bool IcuDisponible() override { return FIcuChargee; }
    TRef<IComparateurChaines> CreerComparateurLcid(int32_t AForce, uint32_t AIdLocale) override;
    TRef<IComparateurChaines> CreerComparateur(int32_t AForce, const std::string& ALocale) override;

    // Null when ICU is off.
    TIntercepteurCompareStringIcu* Intercepteur() const noexcept { return FIntercepteur.Get(); }
    bool IntercepteurInstalle() const noexcept { return FIntercepteurInstalle; }

protected:
    ~TGestionIcu() override;

private:
    friend class TComparateurChainesIcu;
    // "Erreur dans le composant ICU (ucol_open / ucol_setAttribute, code ...)" on failure.
    UCollator* OuvrirCollationneur(int32_t AForce, const std::string& ALocale);
    static void FermerCollationneur(UCollator* ACollationneur) noexcept;

    bool FIcuChargee = false;
    bool FIntercepteurInstalle = false;
    TRef<TIntercepteurCompareStringIcu> FIntercepteur;
};

} // namespace qv
