#include "Halvane/application/GestionRapportErreur.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/LancementADistance.h"
#include "CommunProduits/base/RestrictionsApiWindows.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>

#include <sys/utsname.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr const char* CCodesPays[] = {"FR", "IT", "BE", "CH", "NL", "DE", "GB", "MA", "CA", "US"};

TDateTime MaintenantLocal() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    return EncoderDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
           (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
}

// "dd/mm/yyyy à hh:nn:ss"
std::string DateHeureTexte(TDateTime ADate) {
    int32_t a, m, j;
    DecoderDate(ADate, a, m, j);
    const auto secondes = static_cast<int64_t>(std::llround(HeureDuJour(ADate) * 86400.0)) % 86400;
    char tampon[64];
    std::snprintf(tampon, sizeof tampon, "%02d/%02d/%04d à %02d:%02d:%02d", j, m, a, int(secondes / 3600),
                  int(secondes / 60 % 60), int(secondes % 60));
    return tampon;
}

std::string NomMachine() {
    char nom[256] = {};
    if (::gethostname(nom, sizeof nom - 1) != 0)
        return {};
    std::string r = nom;
    char domaine[256] = {};
    if (::getdomainname(domaine, sizeof domaine - 1) == 0 && domaine[0] && std::string_view(domaine) != "(none)")
        r += std::string(".") + domaine;
    return r;
}

std::string SystemeExploitation() {
    utsname u{};
    if (::uname(&u) != 0)
        return {};
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

std::string Valeur(const std::map<std::string, std::string>& AInformations, const char* ANom) {
    auto it = AInformations.find(ANom);
    return it == AInformations.end() ? std::string() : it->second;
}

} // namespace

TGestionRapportErreur::TGestionRapportErreur(TRef<IServiceRapportErreur> AService,
                                             TRef<IInformationApplication> AInformation,
                                             std::vector<TClasseException> AJournaliseesNonSignalees,
                                             std::vector<TClasseException> AIgnorees, THorloge AHorloge)
    : FHorloge(std::move(AHorloge)), FService(std::move(AService)), FInformation(std::move(AInformation)),
      FJournaliseesNonSignalees(std::move(AJournaliseesNonSignalees)), FIgnorees(std::move(AIgnorees)) {
    if (!FHorloge)
        FHorloge = MaintenantLocal;
    if (IApplicationBoucle* boucle = ApplicationBoucle()) {
        boucle->DefinirSurException([this](std::exception_ptr E) { GererExceptionApplication(nullptr, E); });
        FGestionnaireInstalle = true;
    }
}

TGestionRapportErreur::~TGestionRapportErreur() {
    if (FGestionnaireInstalle)
        if (IApplicationBoucle* boucle = ApplicationBoucle())
            boucle->DefinirSurException({});
}

void TGestionRapportErreur::AjouterFournisseurInformations(IFournisseurInformationsRapportErreur* AFournisseur) {
    if (AFournisseur)
        FFournisseurs.emplace_back(AFournisseur);
}

void TGestionRapportErreur::EnleverFournisseurInformations(IFournisseurInformationsRapportErreur* AFournisseur) {
    std::erase_if(FFournisseurs, [&](const auto& F) { return F.Get() == AFournisseur; });
}

uint8_t TGestionRapportErreur::Classer(const std::exception& E) const {
    auto de = [&](const std::vector<TClasseException>& AClasses) {
        return std::any_of(AClasses.begin(), AClasses.end(), [&](const TClasseException& C) { return C(E); });
    };
    return de(FJournaliseesNonSignalees) ? 1 : de(FIgnorees) ? 2 : 0;
}

std::string TGestionRapportErreur::Commentaire(int32_t ANombre, TDateTime APremiereDate, const std::string& ATexte) {
    if (ANombre < 2)
        return ATexte;
    const std::string phrase =
        Formater("Cette erreur est apparue %d fois depuis le %s", {ANombre, DateHeureTexte(APremiereDate)});
    return ATexte.empty() ? phrase : Formater("%s (%s)", {ATexte, phrase});
}

void TGestionRapportErreur::Rapporter(const std::string& ANomClasse, const std::string& AMessage,
                                      TDateTime APremiereDate, TDateTime ADate, int32_t ANombre,
                                      const std::string& ATexte, IInterface* AEmetteur) {
    try {
        TInfosRapportErreur r;
        if (FInformation) {
            r.NomProduit = FInformation->GetNomProduit();
            r.NomComposant = FInformation->GetNomApplication();
            const auto pays = static_cast<size_t>(FInformation->GetPaysDistribution());
            r.Pays = pays < std::size(CCodesPays) ? CCodesPays[pays] : "";
            r.Plateforme = FInformation->GetPlateforme();
            r.Version = FInformation->FormaterNom(4, CFormatSansNom);
        }
        std::map<std::string, std::string> informations;
        for (const auto& f : std::vector(FFournisseurs))
            f->AjouterInformations(informations, AEmetteur);
        r.NomClasse = ANomClasse;
        r.CauseTechnique = AMessage;
        r.Commentaire = Commentaire(ANombre, APremiereDate, ATexte);
        r.Machine = NomMachine();
        r.SystemeExploitation = SystemeExploitation();
        r.FormatDecimal = ",";
        r.DateMachine = DateHeureTexte(ADate);
        r.AffichageCourant = Valeur(informations, "AffichageCourant");
        r.FichesOuvertes = Valeur(informations, "FichesOuvertes");
        r.Moniteurs = Valeur(informations, "Moniteurs");
        r.Administrateur = ::geteuid() == 0;
        r.DisqueDistant = TSingletonLancementADistance::EstLanceSurDisqueDistant();
        // No user provider and no exclusive-mode state on the server: both stay empty.
        if (FService)
            FService->Envoyer(r);
    } catch (...) {
        // Reporting never raises from the exception handler.
    }
}

TGestionRapportErreurService::TGestionRapportErreurService(
    TRef<IServiceRapportErreur> AService, TRef<IInformationApplication> AInformation,
    TRef<IJournalException> AJournalException, TRef<IAdminJournalEvenement> AJournalAdmin,
    TRef<IStockagePolitiqueRapportErreur> APolitique, THorloge AHorloge,
    std::function<void(const std::string&)> AEcrireConsole)
    : TGestionRapportErreur(std::move(AService), std::move(AInformation), {}, {}, std::move(AHorloge)),
      FJournalException(std::move(AJournalException)), FJournalAdmin(std::move(AJournalAdmin)),
      FPolitique(std::move(APolitique)), FEcrireConsole(std::move(AEcrireConsole)) {
    if (!FEcrireConsole)
        FEcrireConsole = [](const std::string& ALigne) { std::cout << ALigne << std::endl; };
}

void TGestionRapportErreurService::GererExceptionApplication(IInterface* AEmetteur, std::exception_ptr AException) {
    try {
        std::rethrow_exception(AException);
    } catch (const std::exception& E) {
        const uint8_t classe = Classer(E);
        if (classe == 2)
            return;
        if (FJournalException)
            FJournalException->JournaliserException(E, "OnGestionExceptionApplication");
        // No code address exists for our exceptions: the place is left empty.
        const std::string ligne = NomClasseException(E) + " - " + E.what() + " - ";
        if (FJournalAdmin)
            FJournalAdmin->AjouterEvenement({"TRACE"}, 2, ligne);
        if (!RestrictionsApiWindows().ServicesSansConsole)
            FEcrireConsole("EXCEPTION : " + ligne);
        if (classe == 0 && FPolitique && FPolitique->GetActiveAuto())
            Signaler(E, FHorloge(), {}, AEmetteur);
    } catch (...) {
        // Not an exception of ours or of the library: nothing to describe.
    }
}

void TGestionRapportErreurService::Signaler(const std::exception& E, TDateTime ADate, const std::string& ATexte,
                                            IInterface* AEmetteur) {
    try {
        const std::string classe = NomClasseException(E);
        const std::string message = E.what();
        const std::string cle = classe + "\n" + message;
        if (cle != FDerniereCle) {
            if (FRepetitions > 0)
                Rapporter(FDerniereClasse, FDernierMessage, FDatePremiereRepetition, ADate, FRepetitions, {},
                          AEmetteur);
            Rapporter(classe, message, ADate, ADate, 1, ATexte, AEmetteur);
        } else {
            if (FRepetitions == 0)
                FDatePremiereRepetition = ADate;
            constexpr double cUneHeure = 1.0 / 24.0;
            if (FRepetitions < cRepetitionsMax && ADate - FDateDernierRapport < cUneHeure) {
                ++FRepetitions;
                return;
            }
            Rapporter(classe, message, FDatePremiereRepetition, ADate, FRepetitions + 1, ATexte, AEmetteur);
        }
        FDerniereCle = cle;
        FDerniereClasse = classe;
        FDernierMessage = message;
        FRepetitions = 0;
        FDateDernierRapport = ADate;
    } catch (...) {
    }
}

} // namespace qv
