#include "CommunProduits/base/Calendrier.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ConversionsTexte.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// Formats are ASCII keywords and letters: only those are lowered (MinusculesAscii).

bool Contient(std::string_view ATexte, std::string_view AMot) noexcept {
    return ATexte.find(AMot) != std::string_view::npos;
}

// The number of ALettre at the front of ATexte, removed with the blanks after them.
int32_t ExtraireSuite(std::string& ATexte, char ALettre) {
    size_t n = 0;
    while (n < ATexte.size() && ATexte[n] == ALettre)
        ++n;
    ATexte = Rogner(std::string_view(ATexte).substr(n));
    return static_cast<int32_t>(n);
}

// The counts of a date pattern: weekday name, day, month and year.
struct TComptesDate {
    int32_t J = 0, D = 0, M = 0, Y = 0;
    bool AnneeSiDifferente = false;
};

TComptesDate LireMotifDate(std::string_view AFormat) {
    TComptesDate r;
    std::string reste(Rogner(AFormat));
    if (Contient(reste, "j"))
        r.J = ExtraireSuite(reste, 'j');
    r.D = ExtraireSuite(reste, 'd');
    r.M = ExtraireSuite(reste, 'm');
    if (reste.starts_with("fyy")) {
        r.Y = 0;
        r.AnneeSiDifferente = true;
    } else if (Contient(reste, "y")) {
        r.Y = ExtraireSuite(reste, 'y');
    }
    return r;
}

std::string FormaterAvecComptes(TDateTime ADate, const TComptesDate& AComptes) {
    const char separateur = AComptes.M == 2 ? '/' : ' ';
    std::string motif = std::string(static_cast<size_t>(AComptes.J), 'd') + ' ' +
                        std::string(static_cast<size_t>(AComptes.D), 'd') + separateur +
                        std::string(static_cast<size_t>(AComptes.M), 'm') + separateur +
                        std::string(static_cast<size_t>(AComptes.Y), 'y');
    motif = Rogner(motif);
    if (!motif.empty() && motif.back() == '/')
        motif.pop_back();
    return std::string(Rogner(FormaterDate(motif, ADate)));
}

// Year and month of a month rank counted from the month of ADate (rank 1).
void MoisDuRang(TDateTime ADate, int32_t ARangMois, int64_t& AAnnee, int32_t& AMois) {
    int32_t annee, mois, jour;
    DecoderDate(ADate, annee, mois, jour);
    const int64_t total = int64_t{annee} * 12 + (mois - 1) + int64_t{ARangMois} - 1;
    AAnnee = total >= 0 ? total / 12 : -((-total + 11) / 12);
    AMois = static_cast<int32_t>(total - AAnnee * 12) + 1;
}

int32_t JourDuMois(TDateTime ADate) {
    int32_t annee, mois, jour;
    DecoderDate(ADate, annee, mois, jour);
    return jour;
}

// 1 = Sunday .. 7 = Saturday of a day number (30 December 1899 was a Saturday).
int32_t JourSemaineDuNumero(int64_t AJour) noexcept {
    const int64_t r = (AJour - 1) % 7;
    return static_cast<int32_t>(r < 0 ? r + 7 : r) + 1;
}

// Days between the days of two date-times, exact for every date-time a double holds.
double EcartJours(TDateTime ADate, TDateTime AOrigine) {
    const double ecart = std::trunc(ADate) - std::trunc(AOrigine);
    if (std::isnan(ecart))
        throw EConvertError(SDateHeureIncorrecte);
    return ecart;
}

int32_t Saturer(double AValeur) noexcept {
    if (AValeur <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (AValeur >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(AValeur);
}

} // namespace

// ---- TMethodesCalendrier ----

int32_t TMethodesCalendrier::NombreJours(int32_t AAnnee, int32_t AMois) {
    return JoursDansMois(AAnnee, AMois);
}

int32_t TMethodesCalendrier::NumeroSemaine(TDateTime ADate, TDateTime APremierJourSemaine1) {
    return Saturer(std::floor(EcartJours(ADate, APremierJourSemaine1) / 7) + 1);
}

void TMethodesCalendrier::NumeroSemaineEtJour(TDateTime ADate, TDateTime APremierJourSemaine1,
                                              int32_t& ASemaine, int32_t& AJour) {
    const double ecart = EcartJours(ADate, APremierJourSemaine1);
    ASemaine = Saturer(std::floor(ecart / 7) + 1);
    double jour = std::fmod(ecart, 7);
    if (jour < 0)
        jour += 7;
    AJour = static_cast<int32_t>(jour);
}

TDateTime TMethodesCalendrier::LundiLePlusProche(TDateTime ADate) {
    // Sunday .. Saturday.
    static constexpr int32_t decalages[7] = {1, 0, -1, -2, -3, 3, 2};
    const int64_t jour = JourCalendrier(ADate);
    return static_cast<double>(jour + decalages[JourSemaineDuNumero(jour) - 1]);
}

TDateTime TMethodesCalendrier::DimancheLePlusProche(TDateTime ADate) {
    static constexpr int32_t decalages[7] = {0, -1, -2, -3, 3, 2, 1};
    const int64_t jour = JourCalendrier(ADate);
    return static_cast<double>(jour + decalages[JourSemaineDuNumero(jour) - 1]);
}

std::string TMethodesCalendrier::NumeroSemaineEnChaineInt(int32_t ANumeroSemaine,
                                                          TDateTime APremierJourSemaine1,
                                                          int32_t ACalendaire) {
    if (ACalendaire == CSemainesCalendaires)
        return std::to_string(SemaineIso(APremierJourSemaine1 + 7.0 * (int64_t{ANumeroSemaine} - 1)));
    return std::to_string(int64_t{ANumeroSemaine} + ACalendaire - 1);
}

TDateTime TMethodesCalendrier::PremierJourDuMois(TDateTime APremiereDate, int32_t ARangMois,
                                                 bool AChercherLundi) {
    int64_t annee;
    int32_t mois;
    MoisDuRang(APremiereDate, ARangMois, annee, mois);
    int64_t jour = JourDepuisDate(annee, mois, 1);
    if (AChercherLundi)
        while (JourSemaineDuNumero(jour) != CLundi)
            --jour;
    return ComposerDateHeure(jour, HeureDuJour(APremiereDate));
}

std::string TMethodesCalendrier::StrNumeroMoisEnFrancais(int32_t AMois, bool ANomLong, bool AMajuscule) {
    const std::string nom(NomMoisFrancais(AMois, ANomLong));
    return AMajuscule ? PremiereLettreMajuscule(nom) : nom;
}

void TMethodesCalendrier::CalculerSemainesDuMoisNumero(int32_t ARangMois, TDateTime APremiereDate,
                                                       int32_t& APremiereSemaine, int32_t& ADerniereSemaine,
                                                       bool ABorner) {
    int64_t annee;
    int32_t mois;
    MoisDuRang(APremiereDate, ARangMois, annee, mois);
    const int64_t origine = JourCalendrier(APremiereDate);
    const int64_t premierJour = JourDepuisDate(annee, mois, 1);
    const int64_t dernierJour = premierJour + JoursDansMois(annee, mois) - 1;
    const int64_t premiere = (premierJour - origine) / 7 + 1;
    const int64_t derniere = (dernierJour - origine) / 7 + 1;
    APremiereSemaine = premiere <= 0 ? 1 : static_cast<int32_t>(premiere);
    ADerniereSemaine = (ABorner && derniere > 52) ? 52 : static_cast<int32_t>(derniere);
}

void TMethodesCalendrier::AnalyserMoisNouveau(int32_t ARangMois, TDateTime APremiereDate,
                                              TDateTime ADerniereDate, int32_t ANombreMois, int32_t& AAnnee,
                                              int32_t& AMois, int32_t& APremierJour, int32_t& ADernierJour) {
    AnalyserMois(ARangMois, APremiereDate, AAnnee, AMois);
    APremierJour = ARangMois == 1 ? JourDuMois(APremiereDate) : 1;
    ADernierJour = ARangMois == ANombreMois ? JourDuMois(ADerniereDate) : JoursDansMois(AAnnee, AMois);
}

void TMethodesCalendrier::AnalyserMois(int32_t ARangMois, TDateTime APremiereDate, int32_t& AAnnee,
                                       int32_t& AMois, int32_t& APremierJour, int32_t& ADernierJour) {
    AnalyserMois(ARangMois, APremiereDate, AAnnee, AMois);
    APremierJour = ARangMois == 1 ? JourDuMois(APremiereDate) : 1;
    ADernierJour = ARangMois == 13 ? JourDuMois(APremiereDate) - 1 : JoursDansMois(AAnnee, AMois);
}

void TMethodesCalendrier::AnalyserMois(int32_t ARangMois, TDateTime APremiereDate, int32_t& AAnnee,
                                       int32_t& AMois) {
    int64_t annee;
    MoisDuRang(APremiereDate, ARangMois, annee, AMois);
    AAnnee = static_cast<int32_t>(annee);
}

int32_t TMethodesCalendrier::GetNumeroMoisAbsolu(int32_t ARangMois, TDateTime APremiereDate) {
    int32_t annee, mois;
    AnalyserMois(ARangMois, APremiereDate, annee, mois);
    return mois;
}

std::string TMethodesCalendrier::JourDelphiToStr(int32_t AJour, bool ANomLong) {
    return std::string(NomJourFrancais(AJour, ANomLong));
}

// ---- TUtilitaireDatesDomainesCustom ----

std::string TUtilitaireDatesDomainesCustom::ToStrDate(TDateTime ADebut, TDateTime AFin,
                                                      TDateTime ADatePlusPetite, TDateTime ADatePlusGrande,
                                                      std::string_view AFormat) {
    std::string format = MinusculesAscii(Rogner(AFormat));
    const bool differentes = ADebut != AFin;
    std::string prefixe, milieu;
    bool tiret = false;
    if (Contient(format, "aucun")) {
        format.erase(0, 5);
    } else if (Contient(format, "au")) {
        if (differentes)
            milieu = ChargerChaine(SMotAu);
        if (Contient(format, "du")) {
            prefixe = ChargerChaine(differentes ? SMotDu : SMotLe);
            format.erase(0, 4);
        } else {
            format.erase(0, 2);
        }
    } else if (Contient(format, "entrele")) {
        if (differentes) {
            prefixe = ChargerChaine(SMotsEntreLe);
            milieu = ChargerChaine(SMotsEtLe);
        } else {
            prefixe = ChargerChaine(SMotLe);
        }
        format.erase(0, 7);
    } else if (Contient(format, "tiret")) {
        if (differentes)
            milieu = "-";
        format.erase(0, 5);
        tiret = true;
    }
    if (!prefixe.empty())
        prefixe += ' ';
    if (!milieu.empty())
        milieu = ' ' + milieu + ' ';

    TComptesDate comptes = LireMotifDate(format);
    if (ADebut < ADatePlusPetite)
        ADebut = std::trunc(ADatePlusPetite);
    if (AFin > ADatePlusGrande)
        AFin = std::trunc(ADatePlusGrande);

    std::string texteFin;
    if (ADebut != AFin) {
        int32_t anneeDebut, moisDebut, jourDebut, anneeFin, moisFin, jourFin;
        DecoderDate(ADebut, anneeDebut, moisDebut, jourDebut);
        DecoderDate(AFin, anneeFin, moisFin, jourFin);
        if (comptes.AnneeSiDifferente && comptes.Y == 0 && anneeDebut != anneeFin)
            comptes.Y = 2;
        texteFin = FormaterAvecComptes(AFin, comptes);
        if (!tiret) {
            const bool memeAnnee = anneeDebut == anneeFin;
            if (comptes.Y > 0 && comptes.M > 2 && memeAnnee)
                comptes.Y = 0;
            if (comptes.M > 2 && memeAnnee && moisDebut == moisFin)
                comptes.M = 0;
        }
        // Without words between them the two dates would run into one another ("35 mars").
        if (milieu.empty())
            milieu = " ";
    }
    return std::string(Rogner(prefixe + FormaterAvecComptes(ADebut, comptes) + milieu + texteFin));
}

std::string TUtilitaireDatesDomainesCustom::ToStrDatePremierCycle(TDateTime ADate, TDateTime ADatePlusPetite,
                                                                  std::string_view AFormat) {
    std::string format = MinusculesAscii(Rogner(AFormat));
    std::string prefixe;
    if (Contient(format, "le")) {
        prefixe = ChargerChaine(SMotLe) + ' ';
        format.erase(0, 2);
    }
    const TDateTime date = ADate > ADatePlusPetite ? ADate : ADatePlusPetite;
    return std::string(Rogner(prefixe + FormaterAvecComptes(date, LireMotifDate(format))));
}

// ---- TUtilitaireDatesDomainesHebdomadaires ----

TypeDomaine TUtilitaireDatesDomainesHebdomadaires::CreerDepuisDates(TDateTime ADebut, TDateTime AFin,
                                                                    TDateTime APremierJourSemaine1) {
    auto semaine = [&](TDateTime ADate) {
        return std::clamp(TMethodesCalendrier::NumeroSemaine(ADate, APremierJourSemaine1), CPremierCycle,
                          CDernierCycle);
    };
    const int32_t s1 = semaine(ADebut), s2 = semaine(AFin);
    TypeDomaine r;
    r.AjouterIntervalle(std::min(s1, s2), std::max(s1, s2));
    return r;
}

TypeDomaine TUtilitaireDatesDomainesHebdomadaires::IntervallesDeDatesEnDomaineCycleHebdomadaire(
    TDateTime APremierJourSemaine1, TSpanIntervalles AIntervalles) {
    TypeDomaine r;
    for (const auto& i : AIntervalles)
        r.AjouterDomaine(CreerDepuisDates(i.DateDebut, i.DateFin, APremierJourSemaine1));
    return r;
}

std::string TUtilitaireDatesDomainesHebdomadaires::ToStrSemaineDomaineInt(TypeDomaine ADomaine,
                                                                          TDateTime APremierJourSemaine1,
                                                                          int32_t ACalendaire) {
    const int32_t premier = ADomaine.PremierCycle(), dernier = ADomaine.DernierCycle();
    std::string r = ChargerChaine(SMotSemaine) + ' ' +
                    TMethodesCalendrier::NumeroSemaineEnChaineInt(premier, APremierJourSemaine1, ACalendaire);
    if (dernier != premier)
        r +=
            " - " + TMethodesCalendrier::NumeroSemaineEnChaineInt(dernier, APremierJourSemaine1, ACalendaire);
    return r;
}

std::string TUtilitaireDatesDomainesHebdomadaires::ToStrDateDomaine(
    TypeDomaine ADomaine, TDateTime APremierJourSemaine1, TDateTime ADatePlusPetite,
    TDateTime ADatePlusGrande, int32_t AJourDebut, int32_t AJourFin, std::string_view AFormat) {
    if (ADomaine.PremierCycle() == 0)
        return "?";
    const TDateTime debut =
        std::trunc(APremierJourSemaine1 + 7.0 * (ADomaine.PremierCycle() - 1) + AJourDebut);
    const TDateTime fin = std::trunc(APremierJourSemaine1 + 7.0 * (ADomaine.DernierCycle() - 1) + AJourFin);
    return ToStrDate(debut, fin, ADatePlusPetite, ADatePlusGrande, AFormat);
}

std::string TUtilitaireDatesDomainesHebdomadaires::ToStrDatePremierCycleDomaine(
    TypeDomaine ADomaine, TDateTime APremierJourSemaine1, TDateTime ADatePlusPetite, int32_t AJourDebut,
    std::string_view AFormat) {
    if (ADomaine.PremierCycle() == 0)
        return "?";
    const TDateTime debut =
        std::trunc(APremierJourSemaine1 + 7.0 * (ADomaine.PremierCycle() - 1) + AJourDebut);
    return ToStrDatePremierCycle(debut, ADatePlusPetite, AFormat);
}

std::string TUtilitaireDatesDomainesHebdomadaires::ToStrDatesDomaine(
    TypeDomaine ADomaine, TDateTime APremierJourSemaine1, TDateTime ADatePlusPetite,
    TDateTime ADatePlusGrande, int32_t AJourDebut, int32_t AJourFin, std::string_view AFormat,
    std::string_view ASeparateur) {
    std::string r;
    // Bits that stand for no cycle are left out: they would never be consumed.
    TypeDomaine reste(ADomaine.Valeur & CMasqueCycles);
    while (!reste.EstVide()) {
        int32_t debut, fin;
        reste.PremierIntervalle(debut, fin);
        TypeDomaine suite;
        suite.AjouterIntervalle(debut, fin);
        const std::string texte = ToStrDateDomaine(suite, APremierJourSemaine1, ADatePlusPetite,
                                                   ADatePlusGrande, AJourDebut, AJourFin, AFormat);
        if (!r.empty() && !ASeparateur.empty())
            r.append(" ").append(ASeparateur);
        r = Rogner(r + ' ' + texte);
        reste.EnleverDomaine(suite);
    }
    return r;
}

} // namespace qv
