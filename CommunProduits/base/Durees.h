#pragma once
// Durations: lesson lengths, teaching loads, quotas. A duration counts days, the unit of the
// date-times (one hour is 1/24, one minute 1/1440), and is shown and typed in one of three forms
// chosen by the institution: hours and minutes ("1h30"), decimal hours in hundredths ("1,50") or a
// number of lesson slots of a fixed length ("2,00").
#include "CommunProduits/base/Domaine.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Resultat.h"
#include "CommunProduits/base/Traductions.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

QV_CHAINE_RESSOURCE(Durees, SImpossibleConvertirEnDuree,
                    "Impossible de convertir en durée la chaîne \"%s\".");
QV_CHAINE_RESSOURCE(Durees, SCaractereInattenduApres, "Caractère inattendu \"%0:s\" après \"%1:s\".");
QV_CHAINE_RESSOURCE(Durees, SNombreMinutesIncorrect, "Nombre de minutes incorrect \"%d\".");
QV_CHAINE_RESSOURCE(Durees, SUniteInconnue,
                    "Unité inconnue \"%0:s\", les unités connues sont \"%1:s\" et \"%2:s\".");
QV_CHAINE_RESSOURCE(Durees, SSeparateurHoraireInconnu,
                    "Séparateur horaire inconnu \"%0:s\" au lieu de \"%1:s\".");
QV_CHAINE_RESSOURCE(Durees, SDureeNegative, "- %s");

// One tenth of a microsecond, in days: durations closer to 0 count as zero.
inline constexpr double CToleranceDuree = 1.1574074074074076e-12;

struct TypeDuree {
    double Valeur = 0;

    constexpr TypeDuree() noexcept = default;
    constexpr TypeDuree(double AValeur) noexcept : Valeur(AValeur) {} // NOLINT: a duration is a double
    constexpr operator double() const noexcept { return Valeur; }

    // The duration in units of 1/AUnitesParJour day.
    double EnUnites(int32_t AUnitesParJour) const noexcept { return Valeur * AUnitesParJour; }
    // Rounded half up (a hair above half a unit counts as a half): 24 for hours, 1440 for minutes,
    // 86400 for seconds, 86400000 for milliseconds. ERangeError "Erreur de vérification
    // d'étendue" when the count is not a number or does not fit.
    int64_t EnNombreDUnites(int32_t AUnitesParJour) const;
    void DepuisNombreDUnites(int32_t AUnitesParJour, int64_t ANombre) noexcept {
        Valeur = static_cast<double>(ANombre) / AUnitesParJour;
    }

    bool EstPositive() const noexcept { return Valeur > CToleranceDuree; }
    bool EstNegative() const noexcept { return Valeur < -CToleranceDuree; }
    bool EstNaN() const noexcept;
    bool EstInfinie() const noexcept;
    float EnSingle() const noexcept { return static_cast<float>(Valeur); }

    // The total order of the reals (NaN and infinities included); true when they differ.
    static bool ComparerValeurs(TypeDuree A, TypeDuree B, int32_t& ARelation) noexcept;
    // Equal within a relative tolerance of 1e-12 (at least 1e-12); true when they differ.
    static bool ComparerAvecTolerance(TypeDuree A, TypeDuree B, int32_t& ARelation) noexcept;

    // Durations are held in whole minutes; the hundredths form shows each whole minute as the
    // nearest hundredth of an hour (25 minutes as 0.42 h), and DepuisDureeCentiemes reads each
    // hundredth back to the minute it came from. Values out of the 32-bit range of the counts and
    // NaN pass unchanged.
    TypeDuree EnDureeCentiemes() const noexcept;
    void DepuisDureeCentiemes(TypeDuree ADureeCentiemes) noexcept;
};
static_assert(sizeof(TypeDuree) == 8);

// -1, 0 or 1 with the default tolerance of reals: equal within max(min(|A|, |B|) × 1e-12, 1e-12).
int32_t ComparerReelsAvecTolerance(double A, double B) noexcept;

using TypeTableauDurees = std::vector<TypeDuree>;

// One duration per cycle 1..62 of the week sets.
struct TypeFixedArrayOfDureeParCycle {
    std::array<TypeDuree, CDernierCycle> FValeurs{};

    // ERangeError outside 1..62.
    TypeDuree GetValeur(int32_t ACycle) const;
    void SetValeur(int32_t ACycle, TypeDuree ADuree);
    void Vider() noexcept { FValeurs.fill(0.0); }
    // Emptied, then every cycle of AFiltre gets AValeur.
    void Remplir(TypeDuree AValeur, TypeDomaine AFiltre) noexcept;
    void Copier(const TypeFixedArrayOfDureeParCycle& AAutre) noexcept { FValeurs = AAutre.FValeurs; }
    // Adds AAutre's value to every cycle of AFiltre.
    void Ajouter(const TypeFixedArrayOfDureeParCycle& AAutre, TypeDomaine AFiltre) noexcept;
    TypeDuree Cumuler(TypeDomaine AFiltre) const noexcept;
    // The cycles of AFiltre whose value is above 0.
    TypeDomaine DomaineValeursPositives(TypeDomaine AFiltre) const noexcept;
    // 63 elements, element i for cycle i; element 0 is 0.
    TypeTableauDurees ToTypeTableauDurees() const;
};

enum TypeFormatDureeEnChaine : uint8_t {
    fdcHeuresMinutes = 0,
    fdcHeuresCentiemes = 1,
    fdcSequences = 2,
    fdcPersonnalise = 3,
};

// The refusal of a duration text.
class TErreurChaineEnDuree : public TErreur {
    QV_CLASSE_SERIALISABLE(TErreurChaineEnDuree, TErreur)
    explicit TErreurChaineEnDuree(bool ALiberationAutomatique = true) noexcept
        : TErreur(ALiberationAutomatique) {}
    // "Impossible de convertir en durée la chaîne "texte"." then, when ADetail is not empty, a
    // space and the detail.
    TErreurChaineEnDuree(std::string_view ATexte, std::string_view ADetail);
    TErreurChaineEnDuree(std::string_view ATexte, std::string_view AFormatDetail,
                         std::initializer_list<TArgFormat> AArgs);

protected:
    ~TErreurChaineEnDuree() override = default;
};

class TCustomFormateurDuree {
public:
    virtual ~TCustomFormateurDuree() = default;
    // The empty text for NaN and infinities.
    virtual std::string DureeEnChaine(TypeDuree ADuree) const = 0;
    // Nothing and the duration when the text is accepted; otherwise the error and NaN.
    virtual TRef<IErreur> TryChaineEnDuree(std::string_view ATexte, TypeDuree& ADuree) const = 0;
};

// "1h30": hours with the thousands separator, the hour unit, minutes on two digits, the minute
// unit. Read back leniently: spaces and parentheses around, units in either case, the minutes
// alone ("45"), the sign "-" in front.
class TFormateurDureeEnHeuresEtMinutes : public TCustomFormateurDuree {
public:
    TFormateurDureeEnHeuresEtMinutes(std::string AUniteHeures, std::string AUniteMinutes,
                                     std::string ASeparateurMilliers);
    std::string DureeEnChaine(TypeDuree ADuree) const override;
    TRef<IErreur> TryChaineEnDuree(std::string_view ATexte, TypeDuree& ADuree) const override;

private:
    std::string FUniteHeures;
    std::string FUniteMinutes;
    std::string FSeparateurMilliers;
    // Upper and lower forms of the hour unit then of the minute unit, a set of characters.
    std::u32string FMasqueUnites;
    // Upper and lower forms of the thousands separator, a set of characters.
    std::u32string FMasqueSeparateurMilliers;
};

// Hours with two decimals: "1,50".
class TFormateurDureeEnNombreDecimalDHeures : public TCustomFormateurDuree {
public:
    explicit TFormateurDureeEnNombreDecimalDHeures(std::string ASeparateurMilliers);
    std::string DureeEnChaine(TypeDuree ADuree) const override;
    TRef<IErreur> TryChaineEnDuree(std::string_view ATexte, TypeDuree& ADuree) const override;

private:
    std::string FSeparateurMilliers;
    std::u32string FMasqueSeparateurMilliers;
};

// Decimal hours through the hundredths mapping: 25 minutes show as "0,42" and read back exactly.
class TFormateurDureeEnHeuresEtCentiemes : public TFormateurDureeEnNombreDecimalDHeures {
public:
    using TFormateurDureeEnNombreDecimalDHeures::TFormateurDureeEnNombreDecimalDHeures;
    std::string DureeEnChaine(TypeDuree ADuree) const override;
    TRef<IErreur> TryChaineEnDuree(std::string_view ATexte, TypeDuree& ADuree) const override;
};

// A number of sequences of FDureeSequence minutes, two decimals. Without a sequence length
// nothing can be shown (empty text) nor read (refused).
class TFormateurDureeEnSequences : public TCustomFormateurDuree {
public:
    void SetDureeSequence(uint32_t AMinutes) noexcept { FDureeSequence = AMinutes; }
    std::string DureeEnChaine(TypeDuree ADuree) const override;
    TRef<IErreur> TryChaineEnDuree(std::string_view ATexte, TypeDuree& ADuree) const override;

private:
    uint32_t FDureeSequence = 0;
};

// The formatter of a text form with the institution's settings: the units and separator of the
// hours forms, the length of a sequence.
std::unique_ptr<TCustomFormateurDuree> CreerFormateurDuree(TypeFormatDureeEnChaine AFormat,
                                                           const std::string& AUniteHeures,
                                                           const std::string& AUniteMinutes,
                                                           const std::string& ASeparateurMilliers,
                                                           TypeDuree ADureeSequence);

// Declares the results of this unit. Called at start-up (and by tests) before any stream is read.
void DeclarerClassesDurees_Base();

} // namespace qv
