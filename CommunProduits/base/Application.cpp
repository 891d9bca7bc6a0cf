#include "CommunProduits/base/Application.h"

#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/GestionIcu.h"
#include "CommunProduits/base/JournalException.h"
#include "CommunProduits/base/MessageSimple.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/base/ParametresFormat.h"
#include "CommunProduits/base/PersistanceParametres.h"
#include "CommunProduits/base/RestrictionsApiWindows.h"
#include "CommunProduits/base/ServiceVantrel.h"
#include "CommunProduits/base/ServicesApplication.h"
#include "platform/processus/Processus.h"
#include "platform/systeme/Systeme.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <vector>

namespace qv {

namespace {
std::atomic<int> GCodeSortie{0};

std::vector<std::function<void()>>& ChaineInitialisations() {
    static std::vector<std::function<void()>> c;
    return c;
}

void EcrireLigneSortie(const std::string& ALigne) {
    std::string l = ALigne + "\n";
    std::fwrite(l.data(), 1, l.size(), stdout);
    std::fflush(stdout);
}
} // namespace

void TInitialisationsDifferees::Enregistrer(std::function<void()> AInitialisation) {
    if (AInitialisation)
        ChaineInitialisations().push_back(std::move(AInitialisation));
}

void TInitialisationsDifferees::Executer() {
    auto chaine = std::exchange(ChaineInitialisations(), {});
    for (auto& f : chaine)
        f();
}

int CodeSortieProcessus() {
    return GCodeSortie.load();
}
void DefinirCodeSortieProcessus(int ACode) {
    GCodeSortie.store(ACode);
}

TApplicationVantrel::TApplicationVantrel(TRef<IInformationApplication> AInformationApplication,
                                         TRef<IContexteExecution> AContexteExecution) {
    CalculerRestrictionsApiWindows();
    FDictionnaireExtensions = &TSingletonDictionnaireExtensions::GetDictionnaireExtensions();
    if (AInformationApplication) {
        FDictionnaireExtensions->Ajouter(AInformationApplication);
        if (AContexteExecution)
            FDictionnaireExtensions->Ajouter(AContexteExecution);
    }
    FDictionnaireExtensions->Ajouter(
        TRef<ISurchargeRepertoiresWindows>(Creer<TSurchargeRepertoireWindows>()));
}

TApplicationVantrel::~TApplicationVantrel() {
    try {
        FDictionnaireExtensions->SupprimerExtension(ISurchargeRepertoiresWindows::IID);
        FDictionnaireExtensions->SupprimerExtension(IContexteExecution::IID);
        FDictionnaireExtensions->SupprimerExtension(IInformationApplication::IID);
    } catch (...) {
        // A destructor reports nothing; early finalisation below frees the dictionary anyway.
    }
    TClasseFinalisable::FinaliserTout(cfFinalisationPrecoce);
}

void TApplicationVantrel::Execute() {
    // Every exception goes to its phase's handler, the program's own and the standard ones
    // (std::bad_alloc...) alike; only an object that is no exception leaves, after Finalize.
    std::exception_ptr autre;
    try {
        bool initialise = true;
        try {
            Initialize();
        } catch (const std::exception& e) {
            initialise = false;
            ErreurInitialisation(NomClasseException(e), e.what());
        }
        if (initialise) {
            try {
                Run();
            } catch (const std::exception& e) {
                ErreurExecution(NomClasseException(e), e.what());
            }
        }
    } catch (...) {
        autre = std::current_exception();
    }
    try {
        Finalize();
    } catch (const std::exception& e) {
        ErreurFinalisation(NomClasseException(e), e.what());
    }
    if (autre)
        std::rethrow_exception(autre);
}

void TApplicationVantrel::AjouterExtension(const TGuid& AGuid, IInterface* AExtension) {
    FDictionnaireExtensions->AjouterExtension(AGuid, AExtension);
}

void TApplicationVantrel::AjouterExtensions(std::initializer_list<TGuid> AGuids, IInterface* AExtension) {
    FDictionnaireExtensions->AjouterExtensions(AGuids, AExtension);
}

void TApplicationVantrel::SupprimerExtension(const TGuid& AGuid) {
    FDictionnaireExtensions->SupprimerExtension(AGuid);
}

TRef<IContexteExecution> TApplicationVantrel::GetContexteExecution(bool AAutoriserNil) const {
    return FDictionnaireExtensions->Get<IContexteExecution>(AAutoriserNil);
}
TRef<IDossierSpecial> TApplicationVantrel::GetDossierSpecial(bool AAutoriserNil) const {
    return FDictionnaireExtensions->Get<IDossierSpecial>(AAutoriserNil);
}
TRef<IInformationApplication> TApplicationVantrel::GetInformationApplication(bool AAutoriserNil) const {
    return FDictionnaireExtensions->Get<IInformationApplication>(AAutoriserNil);
}
TRef<ISurchargeRepertoiresWindows>
TApplicationVantrel::GetSurchargeRepertoiresWindows(bool AAutoriserNil) const {
    return FDictionnaireExtensions->Get<ISurchargeRepertoiresWindows>(AAutoriserNil);
}
TRef<IGestionGlobaleEvenements> TApplicationVantrel::GetGestionGlobaleEvenements(bool AAutoriserNil) const {
    return FDictionnaireExtensions->Get<IGestionGlobaleEvenements>(AAutoriserNil);
}
TRef<IInvocateurMultiple<TNotifFermetureApplication>>
TApplicationVantrel::GetNotifFermetureApplication() const {
    return GetGestionGlobaleEvenements()
        ->GetGestionnaireInvocateurs()
        .GetInvocateur<TNotifFermetureApplication>();
}

void TApplicationVantrel::AfficherAide(const std::string&) {}
std::string TApplicationVantrel::TitreAide(const std::string&) {
    return {};
}

void TApplicationVantrel::Initialize() {
    auto contexte = GetContexteExecution(true);
    auto dossierSpecial = GetDossierSpecial(true);
    auto information = GetInformationApplication(true);
    auto surcharges = GetSurchargeRepertoiresWindows(false);

    plateforme::NommerThread("Thread principal");
    // No application user-model identifier here: grouping a program's windows is the desktop
    // entry's business, not the process's. No console to allocate either: a program started by
    // the service manager writes to its journal through the standard output it was given.

    if (information && !dossierSpecial)
        FDictionnaireExtensions->Ajouter(
            TRef<IDossierSpecial>(Creer<TDossierSpecial>(information, contexte, surcharges)));
    FDictionnaireExtensions->Ajouter(
        TRef<IGestionIcu>(Creer<TGestionIcu>(OptionsLibrairies.ComparaisonsParIcu)));
    FDictionnaireExtensions->Ajouter(TRef<IGestionGlobaleEvenements>(Creer<TGestionGlobaleEvenements>()));
    FDictionnaireExtensions->Ajouter(
        TRef<IListePersistanceParametresApplicatif>(Creer<TListePersistanceParametresApplicatif>()));
}

void TApplicationVantrel::Finalize() {
    SupprimerExtension(IListePersistanceParametresApplicatif::IID);
    std::exception_ptr echec;
    if (auto gestion = GetGestionGlobaleEvenements(true)) {
        try {
            gestion->GetGestionnaireInvocateurs().GetInvocateur<TNotifFermetureApplication>()->Invoquer();
        } catch (...) {
            // A failing handler must not keep the services registered: report it once they are gone.
            echec = std::current_exception();
        }
    }
    SupprimerExtension(IGestionGlobaleEvenements::IID);
    SupprimerExtension(IGestionIcu::IID);
    SupprimerExtension(IDossierSpecial::IID);
    if (echec)
        std::rethrow_exception(echec);
}

// ---------------------------------------------------------------------------------------------

void TApplicationVantrelConsole::Initialize() {
    TApplicationVantrel::Initialize();
    FDictionnaireExtensions->Ajouter(TRef<IAttente>(Creer<TAttenteApplicationConsole>()));
    TInitialisationsDifferees::Executer();
}

void TApplicationVantrelConsole::Finalize() {
    SupprimerExtension(IAttente::IID);
    TApplicationVantrel::Finalize();
}

void TApplicationVantrelConsole::ErreurInitialisation(const std::string& AClasse,
                                                      const std::string& AMessage) {
    EcrireLigneSortie("Échec à l'initialisation - [" + AClasse + "] " + AMessage);
    DefinirCodeSortieProcessus(1);
}

void TApplicationVantrelConsole::ErreurExecution(const std::string& AClasse, const std::string& AMessage) {
    EcrireLigneSortie("Échec - [" + AClasse + "] " + AMessage);
    DefinirCodeSortieProcessus(2);
}

void TApplicationVantrelConsole::ErreurFinalisation(const std::string& AClasse, const std::string& AMessage) {
    EcrireLigneSortie("Échec à la finalisation - [" + AClasse + "] " + AMessage);
    DefinirCodeSortieProcessus(3);
}

// ---------------------------------------------------------------------------------------------

void TApplicationVantrelVcl::Initialize() {
    TApplicationVantrel::Initialize();
    SurChangementParametresSysteme();
    if (IApplicationBoucle* application = ApplicationBoucle()) {
        FApplicationEvents = application;
        application->DefinirSurInactivite([](bool& ATermine) {
            bool fini = TServicesApplication::Invoquer(dsiIdle);
            ATermine = ATermine && fini;
        });
        application->DefinirSurMessage([this](TMessageApplication& AMessage, bool& ATraite) {
            SurMessageApplication(AMessage, ATraite);
        });
        application->DefinirCrochetQuitter([this] { SurMessageQuitter(); });
        TInitialisationsDifferees::Executer();
        // No task bar entry to show: the loop has no main window.
    }
    FDictionnaireExtensions->Ajouter(TRef<IAttente>(Creer<TAttenteApplicationVcl>()));
    TServicesApplication::SetBouclePrincipaleActive(true);
}

void TApplicationVantrelVcl::Run() {
    IApplicationBoucle* application = ApplicationBoucle();
    std::exception_ptr echec;
    try {
        bool demarre = false;
        try {
            Demarrer();
            demarre = true;
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ErreurDemarrage(NomClasseException(e), e.what());
        }
        if (!demarre) {
            if (application)
                application->Terminate();
        } else if (application) {
            // Nothing to say about buffered drawing in remote sessions: the loop draws nothing.
            TRef<IConditionFinDAttente> condition = Creer<TConditionAttenteBouclePrincipale>();
            application->Run(condition.Get());
            // A last pass of the main-loop services.
            condition->EstAtteinte(true, true);
        }
    } catch (...) {
        echec = std::current_exception();
    }
    TServicesApplication::Arreter(dsiBouclePrincApp);
    TServicesApplication::SetBouclePrincipaleActive(false);
    try {
        Arreter();
    } catch (...) {
        TServicesApplication::Arreter(dsiIdle);
        throw;
    }
    TServicesApplication::Arreter(dsiIdle);
    if (echec)
        std::rethrow_exception(echec);
}

void TApplicationVantrelVcl::Finalize() {
    SupprimerExtension(IAttente::IID);
    if (IApplicationBoucle* application = std::exchange(FApplicationEvents, nullptr)) {
        application->DefinirSurInactivite(nullptr);
        application->DefinirSurMessage(nullptr);
        // The hook calls this object, which the loop may outlive.
        application->DefinirCrochetQuitter(nullptr);
        // The loop owns no pop-up window, hint or component to put away.
    }
    TApplicationVantrel::Finalize();
}

void TApplicationVantrelVcl::ErreurInitialisation(const std::string&, const std::string& AMessage) {
    if (!AMessage.empty())
        MessageInformation(AMessage);
}

void TApplicationVantrelVcl::ErreurExecution(const std::string&, const std::string& AMessage) {
    if (!AMessage.empty())
        MessageInformation(AMessage);
}

void TApplicationVantrelVcl::ErreurFinalisation(const std::string&, const std::string&) {}

void TApplicationVantrelVcl::ErreurDemarrage(const std::string&, const std::string& AMessage) {
    if (!AMessage.empty())
        MessageErreur(AMessage);
}

void TApplicationVantrelVcl::SurChangementParametresSysteme() {
    ParametresFormat().FormatDateCourte =
        FormatDateCourteAnneeQuatreChiffres(plateforme::FormatDateCourteSysteme());
}

void TApplicationVantrelVcl::SurMessageApplication(TMessageApplication& AMessage, bool& ATraite) {
    if (AMessage.Code == cMessageFinSession)
        ATraite = true;
    else if (AMessage.Code == cMessageChangementParametresSysteme)
        SurChangementParametresSysteme();
}

// ---------------------------------------------------------------------------------------------

TApplicationMinAffichageMessage::TApplicationMinAffichageMessage(std::string AMessage, std::string ATitre)
    : TApplicationVantrel(), FMessage(std::move(AMessage)),
      FTitre(ATitre.empty() ? std::string("Lancement impossible") : std::move(ATitre)) {}

void TApplicationMinAffichageMessage::Run() {
    AfficherMessage(FMessage);
}

void TApplicationMinAffichageMessage::ErreurInitialisation(const std::string&, const std::string& AMessage) {
    AfficherMessage(AMessage);
}

void TApplicationMinAffichageMessage::ErreurExecution(const std::string&, const std::string&) {}

void TApplicationMinAffichageMessage::ErreurFinalisation(const std::string&, const std::string& AMessage) {
    AfficherMessage(AMessage);
}

void TApplicationMinAffichageMessage::AfficherMessage(const std::string& ATexte) {
    if (!TSingletonServiceNTVantrel::EstLance())
        plateforme::AfficherMessageSysteme(FTitre, ATexte);
}

} // namespace qv
