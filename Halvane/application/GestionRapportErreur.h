#pragma once
// Exceptions that reach the main loop: written to the exception journal and the administration
// journal, echoed on the console and, when the administrator allows automatic reports, described
// in an error report. Repeats of one error are counted and reported at most once an hour.
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/JournalEvenements.h"
#include "CommunProduits/base/JournalException.h"
#include "web-server/administration/ServiceRapportErreur.h"

#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qv {

// Subscribers add named values to a report: "AffichageCourant", "FichesOuvertes", "Moniteurs".
struct IFournisseurInformationsRapportErreur : virtual IInterface {
    QV_INTERFACE("{D7CD4D6D-E507-472E-A3E6-D7ACBDB91C2F}");
    virtual void AjouterInformations(std::map<std::string, std::string>& AInformations, IInterface* AFicheEnvoi) = 0;
};

struct IGestionRapportErreur : virtual IInterface {
    QV_INTERFACE("{7910B3FD-17AA-4BCD-8508-0893E635466F}");
    virtual void GererExceptionApplication(IInterface* AEmetteur, std::exception_ptr AException) = 0;
    virtual void AjouterFournisseurInformations(IFournisseurInformationsRapportErreur* AFournisseur) = 0;
    virtual void EnleverFournisseurInformations(IFournisseurInformationsRapportErreur* AFournisseur) = 0;
};

// An exception class, as a test on an exception (true for the class and its descendants).
using TClasseException = std::function<bool(const std::exception&)>;
template <class E> TClasseException ClasseException() {
    return [](const std::exception& X) { return dynamic_cast<const E*>(&X) != nullptr; };
}

// What gathers a report. Installed as the application loop's exception handler while it lives.
class TGestionRapportErreur : public TImplemente<TObjetInterfacable, IGestionRapportErreur> {
public:
    // Local date and time; tests give their own.
    using THorloge = std::function<TDateTime()>;

    TGestionRapportErreur(TRef<IServiceRapportErreur> AService, TRef<IInformationApplication> AInformation,
                          std::vector<TClasseException> AJournaliseesNonSignalees,
                          std::vector<TClasseException> AIgnorees, THorloge AHorloge = {});

    void AjouterFournisseurInformations(IFournisseurInformationsRapportErreur* AFournisseur) override;
    void EnleverFournisseurInformations(IFournisseurInformationsRapportErreur* AFournisseur) override;
    // Reports one occurrence (throttled by descendants); never raises.
    virtual void Signaler(const std::exception& E, TDateTime ADate, const std::string& ATexte,
                          IInterface* AEmetteur) = 0;

    // "Cette erreur est apparue %d fois depuis le %s" for two and more.
    static std::string Commentaire(int32_t ANombre, TDateTime APremiereDate, const std::string& ATexte);

protected:
    ~TGestionRapportErreur() override;
    // 0 reported, 1 journalled only, 2 ignored.
    uint8_t Classer(const std::exception& E) const;
    // Builds and hands one report to the service; never raises.
    void Rapporter(const std::string& ANomClasse, const std::string& AMessage, TDateTime APremiereDate,
                   TDateTime ADate, int32_t ANombre, const std::string& ATexte, IInterface* AEmetteur);

    THorloge FHorloge;

private:
    TRef<IServiceRapportErreur> FService;
    TRef<IInformationApplication> FInformation;
    std::vector<TRef<IFournisseurInformationsRapportErreur>> FFournisseurs;
    std::vector<TClasseException> FJournaliseesNonSignalees;
    std::vector<TClasseException> FIgnorees;
    bool FGestionnaireInstalle = false;
};

class TGestionRapportErreurService final : public TGestionRapportErreur {
public:
    static constexpr int32_t cRepetitionsMax = 1000;

    // AEcrireConsole: the console echo (standard output when empty).
    TGestionRapportErreurService(TRef<IServiceRapportErreur> AService, TRef<IInformationApplication> AInformation,
                                 TRef<IJournalException> AJournalException, TRef<IAdminJournalEvenement> AJournalAdmin,
                                 TRef<IStockagePolitiqueRapportErreur> APolitique, THorloge AHorloge = {},
                                 std::function<void(const std::string&)> AEcrireConsole = {});

    void GererExceptionApplication(IInterface* AEmetteur, std::exception_ptr AException) override;
    void Signaler(const std::exception& E, TDateTime ADate, const std::string& ATexte, IInterface* AEmetteur) override;

private:
    TRef<IJournalException> FJournalException;
    TRef<IAdminJournalEvenement> FJournalAdmin;
    TRef<IStockagePolitiqueRapportErreur> FPolitique;
    std::function<void(const std::string&)> FEcrireConsole;
    std::string FDerniereCle;
    std::string FDerniereClasse;
    std::string FDernierMessage;
    int32_t FRepetitions = 0;
    TDateTime FDatePremiereRepetition = 0;
    TDateTime FDateDernierRapport = 0;
};

} // namespace qv
