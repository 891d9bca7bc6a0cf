#include "CommunProduits/base/DateHeure.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/Exceptions.h"

#include <unicode/utf8.h>

#include <cmath>
#include <cstdio>

namespace qv {

namespace {

// Days between 1 March of year 0 and 30 December 1899.
constexpr int64_t CDecalageEpoque = 693899;

constexpr std::string_view CMoisLongs[12] = {"janvier",   "février", "mars",     "avril",
                                             "mai",       "juin",    "juillet",  "août",
                                             "septembre", "octobre", "novembre", "décembre"};
constexpr std::string_view CMoisCourts[12] = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                                              "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
constexpr std::string_view CJoursLongs[7] = {"dimanche", "lundi",    "mardi", "mercredi",
                                             "jeudi",    "vendredi", "samedi"};
constexpr std::string_view CJoursCourts[7] = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};

int64_t DivisionPlancher(int64_t a, int64_t b) noexcept {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::string Chiffres(int64_t AValeur, int ALargeur) {
    char tampon[32];
    std::snprintf(tampon, sizeof tampon, "%0*lld", ALargeur, static_cast<long long>(AValeur));
    return tampon;
}

void AjouterCaractere(std::string& ATexte, char32_t c) {
    uint8_t tampon[U8_MAX_LENGTH];
    int32_t n = 0;
    UBool erreur = false;
    U8_APPEND(tampon, n, U8_MAX_LENGTH, static_cast<UChar32>(c), erreur);
    if (!erreur)
        ATexte.append(reinterpret_cast<const char*>(tampon), static_cast<size_t>(n));
}

char Minuscule(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

} // namespace

bool EstBissextile(int64_t AAnnee) noexcept {
    return (AAnnee % 4 == 0 && AAnnee % 100 != 0) || AAnnee % 400 == 0;
}

int32_t JoursDansMois(int64_t AAnnee, int32_t AMois) {
    static constexpr int32_t jours[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (AMois < 1 || AMois > 12)
        throw ERangeError(SErreurVerificationEtendue);
    return (AMois == 2 && EstBissextile(AAnnee)) ? 29 : jours[AMois - 1];
}

// Years counted from March so that the leap day ends the year; eras of 400 years.
int64_t JourDepuisDate(int64_t AAnnee, int32_t AMois, int32_t AJour) noexcept {
    const int64_t a = AAnnee - (AMois <= 2 ? 1 : 0);
    const int64_t ere = DivisionPlancher(a, 400);
    const int64_t anneeEre = a - ere * 400;
    const int64_t moisMars = AMois > 2 ? AMois - 3 : AMois + 9;
    const int64_t jourAnnee = (153 * moisMars + 2) / 5 + AJour - 1;
    const int64_t jourEre = anneeEre * 365 + anneeEre / 4 - anneeEre / 100 + jourAnnee;
    return ere * 146097 + jourEre - CDecalageEpoque;
}

void DateDepuisJour(int64_t AJourNumero, int64_t& AAnnee, int32_t& AMois, int32_t& AJour) noexcept {
    const int64_t z = AJourNumero + CDecalageEpoque;
    const int64_t ere = DivisionPlancher(z, 146097);
    const int64_t jourEre = z - ere * 146097;
    const int64_t anneeEre = (jourEre - jourEre / 1460 + jourEre / 36524 - jourEre / 146096) / 365;
    const int64_t jourAnnee = jourEre - (365 * anneeEre + anneeEre / 4 - anneeEre / 100);
    const int64_t moisMars = (5 * jourAnnee + 2) / 153;
    AJour = static_cast<int32_t>(jourAnnee - (153 * moisMars + 2) / 5 + 1);
    AMois = static_cast<int32_t>(moisMars < 10 ? moisMars + 3 : moisMars - 9);
    AAnnee = anneeEre + ere * 400 + (AMois <= 2 ? 1 : 0);
}

int64_t JourCalendrier(TDateTime ADate) {
    if (!std::isfinite(ADate) || ADate < static_cast<double>(CPremierJourCalendrier) - 1 ||
        ADate >= static_cast<double>(CDernierJourCalendrier + 1))
        throw EConvertError(SDateHeureIncorrecte);
    const auto jour = static_cast<int64_t>(std::trunc(ADate));
    if (jour < CPremierJourCalendrier)
        throw EConvertError(SDateHeureIncorrecte);
    return jour;
}

double HeureDuJour(TDateTime ADate) noexcept {
    return std::fabs(ADate - std::trunc(ADate));
}

TDateTime ComposerDateHeure(int64_t AJourNumero, double AHeure) noexcept {
    const auto jour = static_cast<double>(AJourNumero);
    return AJourNumero >= 0 ? jour + AHeure : jour - AHeure;
}

void DecoderDate(TDateTime ADate, int32_t& AAnnee, int32_t& AMois, int32_t& AJour) {
    int64_t annee;
    DateDepuisJour(JourCalendrier(ADate), annee, AMois, AJour);
    AAnnee = static_cast<int32_t>(annee);
}

TDateTime EncoderDate(int32_t AAnnee, int32_t AMois, int32_t AJour) {
    if (AAnnee < 1 || AAnnee > 9999 || AMois < 1 || AMois > 12 || AJour < 1 ||
        AJour > JoursDansMois(AAnnee, AMois))
        throw EConvertError(SDateHeureIncorrecte);
    return static_cast<double>(JourDepuisDate(AAnnee, AMois, AJour));
}

int32_t JourDeLaSemaine(TDateTime ADate) {
    // 30 December 1899 was a Saturday.
    const int64_t r = (JourCalendrier(ADate) - 1) % 7;
    return static_cast<int32_t>(r < 0 ? r + 7 : r) + 1;
}

int32_t SemaineIso(TDateTime ADate) {
    const int64_t jour = JourCalendrier(ADate);
    const int32_t lundiUn = (JourDeLaSemaine(ADate) + 5) % 7; // Monday 0 .. Sunday 6
    const int64_t jeudi = jour - lundiUn + 3;
    int64_t annee;
    int32_t mois, j;
    DateDepuisJour(jeudi, annee, mois, j);
    return static_cast<int32_t>((jeudi - JourDepuisDate(annee, 1, 1)) / 7 + 1);
}

std::string_view NomMoisFrancais(int32_t AMois, bool ALong) {
    if (AMois < 1 || AMois > 12)
        throw ERangeError(SErreurVerificationEtendue);
    return ALong ? CMoisLongs[AMois - 1] : CMoisCourts[AMois - 1];
}

std::string_view NomJourFrancais(int32_t AJourSemaine, bool ALong) {
    if (AJourSemaine < 1 || AJourSemaine > 7)
        throw ERangeError(SErreurVerificationEtendue);
    return ALong ? CJoursLongs[AJourSemaine - 1] : CJoursCourts[AJourSemaine - 1];
}

std::string FormaterDate(std::string_view AMotif, TDateTime ADate) {
    int32_t annee, mois, jour;
    DecoderDate(ADate, annee, mois, jour);
    std::string r;
    for (size_t i = 0; i < AMotif.size();) {
        const char c = Minuscule(AMotif[i]);
        if (c == '"' || c == '\'') {
            const size_t fin = AMotif.find(AMotif[i], i + 1);
            const size_t bout = fin == std::string_view::npos ? AMotif.size() : fin;
            r.append(AMotif.substr(i + 1, bout - i - 1));
            i = fin == std::string_view::npos ? AMotif.size() : fin + 1;
            continue;
        }
        if (c == '/') {
            AjouterCaractere(r, TUtilitaireDate::SeparateurDate());
            ++i;
            continue;
        }
        if (c != 'd' && c != 'm' && c != 'y') {
            r += AMotif[i++];
            continue;
        }
        size_t n = 0;
        while (i < AMotif.size() && Minuscule(AMotif[i]) == c)
            ++i, ++n;
        switch (c) {
        case 'd':
            if (n <= 2)
                r += Chiffres(jour, static_cast<int>(n));
            else
                r += NomJourFrancais(JourDeLaSemaine(ADate), n >= 4);
            break;
        case 'm':
            if (n <= 2)
                r += Chiffres(mois, static_cast<int>(n));
            else
                r += NomMoisFrancais(mois, n >= 4);
            break;
        default:
            r += n <= 2 ? Chiffres(annee % 100, 2) : Chiffres(annee, 4);
            break;
        }
    }
    return r;
}

} // namespace qv
