#include "CommunProduits/base/Durees.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/ConversionsTexte.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// The decimal separator of the program's number texts, the one Formater writes.
constexpr char CSeparateurDecimal = ',';
// Counts of units a duration may hold: within an int64, with room for the rounding.
constexpr double CMaxUnites = 9.0e18;

std::u32string VersUtf32(std::string_view ATexte) {
    std::u32string r;
    r.reserve(ATexte.size());
    const auto* s = reinterpret_cast<const uint8_t*>(ATexte.data());
    const auto n = static_cast<int32_t>(std::min<size_t>(ATexte.size(), INT32_MAX));
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        r += c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
    }
    return r;
}

std::string VersUtf8(std::u32string_view ATexte) {
    std::string r;
    r.reserve(ATexte.size());
    for (char32_t c : ATexte) {
        uint8_t tampon[U8_MAX_LENGTH];
        int32_t n = 0;
        UBool erreur = false;
        U8_APPEND(tampon, n, U8_MAX_LENGTH, static_cast<UChar32>(c), erreur);
        if (!erreur)
            r.append(reinterpret_cast<const char*>(tampon), static_cast<size_t>(n));
    }
    return r;
}

// The upper-case then the lower-case form of each character of ATexte.
std::u32string FormesMajMin(std::string_view ATexte) {
    const std::u32string t = VersUtf32(ATexte);
    std::u32string r;
    for (char32_t c : t)
        r += static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
    for (char32_t c : t)
        r += static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    return r;
}

bool DansMasque(const std::u32string& AMasque, char32_t c) noexcept {
    return AMasque.find(c) != std::u32string::npos;
}

// The separator before each group of three digits of the integer part, counted from the right;
// the sign and the decimal part, from the first decimal separator on, stay as they are.
std::string GrouperMilliers(const std::string& ANombre, const std::string& ASeparateur) {
    if (ASeparateur.empty())
        return ANombre;
    const size_t virgule = std::min(ANombre.find(CSeparateurDecimal), ANombre.size());
    size_t debut = 0;
    while (debut < virgule && (ANombre[debut] < '0' || ANombre[debut] > '9'))
        ++debut;
    std::string r = ANombre.substr(0, debut);
    const size_t chiffres = virgule - debut;
    for (size_t i = 0; i < chiffres; ++i) {
        if (i > 0 && (chiffres - i) % 3 == 0)
            r += ASeparateur;
        r += ANombre[debut + i];
    }
    return r + ANombre.substr(virgule);
}

// A real in the program's own number syntax: blanks around, a sign, digits with the decimal
// separator, an exponent. Infinities and NaN are no numbers here.
bool LireReel(std::string_view ATexte, double& AValeur) {
    std::string t(Rogner(ATexte));
    size_t i = 0;
    auto chiffres = [&] {
        const size_t d = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i - d;
    };
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    size_t mantisse = chiffres();
    if (i < t.size() && t[i] == CSeparateurDecimal) {
        t[i++] = '.';
        mantisse += chiffres();
    }
    if (mantisse == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (chiffres() == 0)
            return false;
    }
    if (i != t.size())
        return false;
    if (t[0] == '+')
        t.erase(0, 1);
    return TryTexteVersReel(t, AValeur) && std::isfinite(AValeur);
}

TRef<IErreur> Refus(std::string_view ATexte, TypeDuree& ADuree, std::string_view ADetail = {}) {
    ADuree = std::numeric_limits<double>::quiet_NaN();
    return Creer<TErreurChaineEnDuree>(ATexte, ADetail);
}

bool SansValeurAffichable(TypeDuree ADuree) noexcept {
    return ADuree.EstNaN() || ADuree.EstInfinie();
}

} // namespace

// ---- TypeDuree ----

int64_t TypeDuree::EnNombreDUnites(int32_t AUnitesParJour) const {
    const double n = std::floor(Valeur * AUnitesParJour + 0.5 + 1e-12);
    if (!(n > -CMaxUnites && n < CMaxUnites))
        throw ERangeError(SErreurVerificationEtendue);
    return static_cast<int64_t>(n);
}

bool TypeDuree::EstNaN() const noexcept {
    return std::isnan(Valeur);
}

bool TypeDuree::EstInfinie() const noexcept {
    return std::isinf(Valeur);
}

bool TypeDuree::ComparerValeurs(TypeDuree A, TypeDuree B, int32_t& ARelation) noexcept {
    return ComparerReelsOrdreTotal(A.Valeur, B.Valeur, ARelation);
}

bool TypeDuree::ComparerAvecTolerance(TypeDuree A, TypeDuree B, int32_t& ARelation) noexcept {
    ARelation = ComparerReelsAvecTolerance(A.Valeur, B.Valeur);
    return ARelation != 0;
}

int32_t ComparerReelsAvecTolerance(double A, double B) noexcept {
    if (A == B)
        return 0;
    const double tolerance = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-12, 1e-12);
    if (std::fabs(A - B) <= tolerance)
        return 0;
    return A < B ? -1 : 1;
}

// Time is counted in quarter-minutes b; each block of 12 (three minutes) maps onto a block of 20
// quarter-hundredths of an hour (five hundredths), minutes 0, 1 and 2 landing on the hundredths 0,
// 2 and 3. The mapping is linear by stretches, continuous and increasing: it reads back exactly.
TypeDuree TypeDuree::EnDureeCentiemes() const noexcept {
    if (std::isnan(Valeur) || std::fabs(Valeur) > 2147483647.0 / 5760)
        return *this;
    const double b = Valeur * 5760;
    const double k = std::floor(b / 12);
    const double c = b - 12 * k;
    auto inf = [c](double ABorne) { return ComparerReelsAvecTolerance(c, ABorne) < 0; };
    double e;
    if (inf(3))
        e = c;
    else if (inf(4))
        e = 5 * c - 12;
    else if (inf(8))
        e = c + 4;
    else if (inf(9))
        e = 5 * c - 28;
    else
        e = c + 8;
    return (e + 20 * k) / 9600;
}

void TypeDuree::DepuisDureeCentiemes(TypeDuree ADureeCentiemes) noexcept {
    const double h = ADureeCentiemes.Valeur;
    if (std::isnan(h) || std::fabs(h) > 2147483647.0 / 9600) {
        Valeur = h;
        return;
    }
    const double b = h * 9600;
    const double k = std::floor(b / 20);
    const double c = b - 20 * k;
    auto inf = [c](double ABorne) { return ComparerReelsAvecTolerance(c, ABorne) < 0; };
    double e;
    if (inf(3))
        e = c;
    else if (inf(8))
        e = (c + 12) / 5;
    else if (inf(12))
        e = c - 4;
    else if (inf(17))
        e = (c + 28) / 5;
    else
        e = c - 8;
    Valeur = (e + 12 * k) / 5760;
}

// ---- TypeFixedArrayOfDureeParCycle ----

namespace {

size_t IndiceCycle(int32_t ACycle) {
    if (ACycle < CPremierCycle || ACycle > CDernierCycle)
        throw ERangeError(SErreurVerificationEtendue);
    return static_cast<size_t>(ACycle - 1);
}

template <class F> void PourChaqueCycle(TypeDomaine AFiltre, F&& AAction) {
    for (int32_t c = CPremierCycle; c <= CDernierCycle; ++c)
        if (AFiltre.Contient(c))
            AAction(static_cast<size_t>(c - 1), c);
}

} // namespace

TypeDuree TypeFixedArrayOfDureeParCycle::GetValeur(int32_t ACycle) const {
    return FValeurs[IndiceCycle(ACycle)];
}

void TypeFixedArrayOfDureeParCycle::SetValeur(int32_t ACycle, TypeDuree ADuree) {
    FValeurs[IndiceCycle(ACycle)] = ADuree;
}

void TypeFixedArrayOfDureeParCycle::Remplir(TypeDuree AValeur, TypeDomaine AFiltre) noexcept {
    Vider();
    PourChaqueCycle(AFiltre, [&](size_t i, int32_t) { FValeurs[i] = AValeur; });
}

void TypeFixedArrayOfDureeParCycle::Ajouter(const TypeFixedArrayOfDureeParCycle& AAutre,
                                            TypeDomaine AFiltre) noexcept {
    PourChaqueCycle(AFiltre, [&](size_t i, int32_t) { FValeurs[i] = FValeurs[i] + AAutre.FValeurs[i]; });
}

TypeDuree TypeFixedArrayOfDureeParCycle::Cumuler(TypeDomaine AFiltre) const noexcept {
    double somme = 0;
    PourChaqueCycle(AFiltre, [&](size_t i, int32_t) { somme += FValeurs[i]; });
    return somme;
}

TypeDomaine TypeFixedArrayOfDureeParCycle::DomaineValeursPositives(TypeDomaine AFiltre) const noexcept {
    TypeDomaine r;
    PourChaqueCycle(AFiltre, [&](size_t i, int32_t c) {
        if (FValeurs[i] > 0)
            r.AjouterCycle(c);
    });
    return r;
}

TypeTableauDurees TypeFixedArrayOfDureeParCycle::ToTypeTableauDurees() const {
    TypeTableauDurees r(CDernierCycle + 1);
    std::copy(FValeurs.begin(), FValeurs.end(), r.begin() + 1);
    return r;
}

// ---- TErreurChaineEnDuree ----

TErreurChaineEnDuree::TErreurChaineEnDuree(std::string_view ATexte, std::string_view ADetail)
    : TErreur([&] {
          std::string message = Formater(ChargerChaine(SImpossibleConvertirEnDuree), {ATexte});
          if (!ADetail.empty())
              message.append(" ").append(ADetail);
          return message;
      }()) {}

TErreurChaineEnDuree::TErreurChaineEnDuree(std::string_view ATexte, std::string_view AFormatDetail,
                                           std::initializer_list<TArgFormat> AArgs)
    : TErreurChaineEnDuree(ATexte, Formater(AFormatDetail, AArgs)) {}

// ---- Hours and minutes ----

TFormateurDureeEnHeuresEtMinutes::TFormateurDureeEnHeuresEtMinutes(std::string AUniteHeures,
                                                                   std::string AUniteMinutes,
                                                                   std::string ASeparateurMilliers)
    : FUniteHeures(std::move(AUniteHeures)), FUniteMinutes(std::move(AUniteMinutes)),
      FSeparateurMilliers(std::move(ASeparateurMilliers)),
      FMasqueUnites(FormesMajMin(FUniteHeures) + FormesMajMin(FUniteMinutes)),
      FMasqueSeparateurMilliers(FormesMajMin(FSeparateurMilliers)) {}

std::string TFormateurDureeEnHeuresEtMinutes::DureeEnChaine(TypeDuree ADuree) const {
    if (SansValeurAffichable(ADuree) || std::fabs(ADuree.Valeur * 1440) >= CMaxUnites)
        return {};
    const int64_t minutes = std::abs(ADuree.EnNombreDUnites(1440));
    const int64_t reste = minutes % 60;
    std::string texte = GrouperMilliers(std::to_string(minutes / 60), FSeparateurMilliers) + FUniteHeures +
                        (reste < 10 ? "0" : "") + std::to_string(reste) + FUniteMinutes;
    if (ADuree.EstNegative())
        texte = Formater(ChargerChaine(SDureeNegative), {texte});
    return texte;
}

TRef<IErreur> TFormateurDureeEnHeuresEtMinutes::TryChaineEnDuree(std::string_view ATexte,
                                                                 TypeDuree& ADuree) const {
    const std::u32string t = VersUtf32(ATexte);
    const size_t n = t.size();
    size_t i = 0;
    auto sauter = [&](auto&& AAccepte) {
        while (i < n && AAccepte(t[i]))
            ++i;
    };
    auto espaceOuOuvrante = [](char32_t c) { return c == U' ' || c == U'('; };
    auto avant = [&](size_t APosition) { return VersUtf8(std::u32string_view(t).substr(0, APosition)); };

    sauter(espaceOuOuvrante);
    const size_t debutSigne = i;
    sauter([](char32_t c) { return c == U'+' || c == U'-'; });
    const bool negatif = t.compare(debutSigne, i - debutSigne, U"-") == 0;
    sauter(espaceOuOuvrante);

    // A number beyond this gives no duration: refused like any unreadable text.
    constexpr int64_t CNombreMax = std::numeric_limits<int32_t>::max();
    int64_t heures = 0, minutes = 0;
    bool heuresVues = false, minutesVues = false;
    while (i < n) {
        // a. Digits, and thousands separators (allowed in the hours only).
        int64_t nombre = 0;
        size_t separateur = std::u32string::npos;
        for (; i < n && ((t[i] >= U'0' && t[i] <= U'9') || DansMasque(FMasqueSeparateurMilliers, t[i]));
             ++i) {
            if (t[i] >= U'0' && t[i] <= U'9') {
                nombre = nombre * 10 + (t[i] - U'0');
                if (nombre > CNombreMax)
                    return Refus(ATexte, ADuree);
            } else if (separateur == std::u32string::npos) {
                separateur = i;
            }
        }
        // b. The unit.
        sauter([](char32_t c) { return c == U' '; });
        const size_t debutUnite = i;
        sauter([&](char32_t c) { return DansMasque(FMasqueUnites, c); });
        const std::string unite = VersUtf8(std::u32string_view(t).substr(debutUnite, i - debutUnite));
        // c. Blanks and closing parentheses.
        size_t fermante = std::u32string::npos;
        for (; i < n && (t[i] == U' ' || t[i] == U')'); ++i)
            if (t[i] == U')' && fermante == std::u32string::npos)
                fermante = i;
        // d.
        int32_t relation;
        if (fermante != std::u32string::npos && i < n)
            return Refus(
                ATexte, ADuree,
                Formater(ChargerChaine(SCaractereInattenduApres), {std::string_view(")"), avant(fermante)}));
        if (!ComparerChainesSansCasse(unite, FUniteHeures, relation)) {
            if (heuresVues)
                return Refus(ATexte, ADuree);
            heures = nombre;
            heuresVues = true;
        } else if (separateur != std::u32string::npos) {
            return Refus(ATexte, ADuree,
                         Formater(ChargerChaine(SCaractereInattenduApres),
                                  {VersUtf8(std::u32string(1, t[separateur])), avant(separateur)}));
        } else if (unite.empty() || !ComparerChainesSansCasse(unite, FUniteMinutes, relation)) {
            if (minutesVues)
                return Refus(ATexte, ADuree);
            if (nombre >= 60)
                return Refus(ATexte, ADuree, Formater(ChargerChaine(SNombreMinutesIncorrect), {nombre}));
            minutes = nombre;
            heuresVues = minutesVues = true; // no hour part may follow the minutes
        } else if (!FUniteMinutes.empty()) {
            return Refus(ATexte, ADuree,
                         Formater(ChargerChaine(SUniteInconnue), {unite, FUniteHeures, FUniteMinutes}));
        } else {
            return Refus(ATexte, ADuree,
                         Formater(ChargerChaine(SSeparateurHoraireInconnu), {unite, FUniteHeures}));
        }
    }
    if (!heuresVues && !minutesVues)
        return Refus(ATexte, ADuree);
    const int64_t total = heures * 60 + minutes;
    ADuree.DepuisNombreDUnites(1440, negatif ? -total : total);
    return nullptr;
}

// ---- Decimal hours ----

TFormateurDureeEnNombreDecimalDHeures::TFormateurDureeEnNombreDecimalDHeures(std::string ASeparateurMilliers)
    : FSeparateurMilliers(std::move(ASeparateurMilliers)),
      FMasqueSeparateurMilliers(FormesMajMin(FSeparateurMilliers)) {}

std::string TFormateurDureeEnNombreDecimalDHeures::DureeEnChaine(TypeDuree ADuree) const {
    if (SansValeurAffichable(ADuree))
        return {};
    std::string texte = Formater("%.2f", {ADuree.Valeur * 24});
    // A value that rounds to zero shows no sign.
    if (texte.front() == '-' && texte.find_first_not_of("0,", 1) == std::string::npos)
        texte.erase(0, 1);
    return GrouperMilliers(texte, FSeparateurMilliers);
}

TRef<IErreur> TFormateurDureeEnNombreDecimalDHeures::TryChaineEnDuree(std::string_view ATexte,
                                                                      TypeDuree& ADuree) const {
    std::string texte(ATexte);
    if (!FSeparateurMilliers.empty())
        for (size_t p; (p = texte.find(FSeparateurMilliers)) != std::string::npos;)
            texte.erase(p, FSeparateurMilliers.size());
    double heures;
    if (!LireReel(texte, heures))
        return Refus(ATexte, ADuree);
    ADuree = heures / 24;
    return nullptr;
}

std::string TFormateurDureeEnHeuresEtCentiemes::DureeEnChaine(TypeDuree ADuree) const {
    return TFormateurDureeEnNombreDecimalDHeures::DureeEnChaine(ADuree.EnDureeCentiemes());
}

TRef<IErreur> TFormateurDureeEnHeuresEtCentiemes::TryChaineEnDuree(std::string_view ATexte,
                                                                   TypeDuree& ADuree) const {
    TypeDuree centiemes;
    TRef<IErreur> erreur = TFormateurDureeEnNombreDecimalDHeures::TryChaineEnDuree(ATexte, centiemes);
    if (erreur) {
        ADuree = centiemes;
        return erreur;
    }
    ADuree.DepuisDureeCentiemes(centiemes);
    return nullptr;
}

// ---- Sequences ----

std::string TFormateurDureeEnSequences::DureeEnChaine(TypeDuree ADuree) const {
    if (SansValeurAffichable(ADuree) || FDureeSequence == 0)
        return {};
    return Formater("%n", {ADuree.Valeur * 1440 / FDureeSequence});
}

TRef<IErreur> TFormateurDureeEnSequences::TryChaineEnDuree(std::string_view ATexte, TypeDuree& ADuree) const {
    double sequences;
    if (FDureeSequence == 0 || !LireReel(ATexte, sequences))
        return Refus(ATexte, ADuree);
    const double minutes = ArrondirA(sequences * FDureeSequence, 1.0);
    if (!(std::fabs(minutes) < CMaxUnites))
        return Refus(ATexte, ADuree);
    ADuree.DepuisNombreDUnites(1440, static_cast<int64_t>(minutes));
    return nullptr;
}

// ---- Choice of formatter ----

std::unique_ptr<TCustomFormateurDuree> CreerFormateurDuree(TypeFormatDureeEnChaine AFormat,
                                                           const std::string& AUniteHeures,
                                                           const std::string& AUniteMinutes,
                                                           const std::string& ASeparateurMilliers,
                                                           TypeDuree ADureeSequence) {
    switch (AFormat) {
    case fdcHeuresCentiemes:
        return std::make_unique<TFormateurDureeEnHeuresEtCentiemes>(ASeparateurMilliers);
    case fdcSequences: {
        auto r = std::make_unique<TFormateurDureeEnSequences>();
        // A length that is no positive number of minutes leaves the formatter without one.
        if (std::fabs(ADureeSequence.Valeur * 1440) < CMaxUnites) {
            const int64_t minutes = ADureeSequence.EnNombreDUnites(1440);
            if (minutes > 0 && minutes <= std::numeric_limits<uint32_t>::max())
                r->SetDureeSequence(static_cast<uint32_t>(minutes));
        }
        return r;
    }
    case fdcHeuresMinutes:
    case fdcPersonnalise:
    default:
        return std::make_unique<TFormateurDureeEnHeuresEtMinutes>(AUniteHeures, AUniteMinutes,
                                                                  ASeparateurMilliers);
    }
}

void DeclarerClassesDurees_Base() {
    TErreurChaineEnDuree::DeclarerMetaInfoClasse();
}

} // namespace qv
