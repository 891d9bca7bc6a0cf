#pragma once
// The application object: every program is one, driven by three phases (Initialize, Run,
// Finalize) whose failures go to one handler per phase. The program entry creates it, calls
// Execute once, frees it and ends with the process exit code.
//
//   TMonApplication* app = new TMonApplication(info, contexte);
//   app->Execute();
//   delete app;
//   TClasseFinalisable::FinaliserTout(cfFinalisationTardive);
//   return CodeSortieProcessus();
#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/ContexteExecution.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/DossierSpecial.h"
#include "CommunProduits/base/GestionGlobaleEvenements.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/SurchargeRepertoires.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace qv {

// Raised once by Finalize, when the application closes; subscribe through
// TApplicationVantrel::GetNotifFermetureApplication.
struct TNotifFermetureApplication : TypePtrMethode {};

// The code the process ends with: 0 unless a handler, a concrete application or the service
// wrapper sets it.
int CodeSortieProcessus();
void DefinirCodeSortieProcessus(int ACode);

// Work that modules want done once the application has started (after its base services exist),
// run by the application's initialisation in order of registration.
class TInitialisationsDifferees : public TClasseNonInstanciable {
public:
    static void Enregistrer(std::function<void()> AInitialisation);
    // Empties the chain, then runs what it held; an exception stops there and propagates.
    static void Executer();
};

// Application-loop messages of the session and of the system settings, in the codes reserved to
// the system (below cMessageUtilisateur, above those the queue produces itself).
inline constexpr uint32_t cMessageFinSession = 0x10;
inline constexpr uint32_t cMessageChangementParametresSysteme = 0x11;

class TApplicationVantrel {
public:
    // Computes the platform restrictions, binds the process-wide extension dictionary to the
    // calling thread, registers the application information (and then the execution context)
    // when given, and the Windows-folder overrides.
    explicit TApplicationVantrel(TRef<IInformationApplication> AInformationApplication = {},
                                 TRef<IContexteExecution> AContexteExecution = {});
    // Removes what the constructor registered, then runs early finalisation (which frees the
    // process-wide dictionary).
    virtual ~TApplicationVantrel();
    TApplicationVantrel(const TApplicationVantrel&) = delete;
    TApplicationVantrel& operator=(const TApplicationVantrel&) = delete;

    // Initialize, Run (skipped when Initialize failed), Finalize in every case. A qv::Exception
    // goes to the phase's handler; anything else propagates once Finalize has run.
    void Execute();

    void AjouterExtension(const TGuid& AGuid, IInterface* AExtension);
    void AjouterExtensions(std::initializer_list<TGuid> AGuids, IInterface* AExtension);
    void SupprimerExtension(const TGuid& AGuid);

    TRef<IContexteExecution> GetContexteExecution(bool AAutoriserNil = false) const;
    TRef<IDossierSpecial> GetDossierSpecial(bool AAutoriserNil = false) const;
    TRef<IInformationApplication> GetInformationApplication(bool AAutoriserNil = false) const;
    TRef<ISurchargeRepertoiresWindows> GetSurchargeRepertoiresWindows(bool AAutoriserNil = false) const;
    TRef<IGestionGlobaleEvenements> GetGestionGlobaleEvenements(bool AAutoriserNil = false) const;
    // The invoker of the closing notification (raises when no global event manager is registered).
    TRef<IInvocateurMultiple<TNotifFermetureApplication>> GetNotifFermetureApplication() const;

    virtual void AfficherAide(const std::string& AIdentifiant);
    virtual std::string TitreAide(const std::string& AIdentifiant);

protected:
    // Registers the base services: special folders (with application information, when none is
    // registered yet), collation manager, global event manager, settings-persistence list.
    virtual void Initialize();
    virtual void Run() = 0;
    // Removes the settings-persistence list, raises the closing notification, then removes the
    // global event manager, the collation manager and the special folders.
    virtual void Finalize();
    // AClasse: the exception's class name.
    virtual void ErreurInitialisation(const std::string& AClasse, const std::string& AMessage) = 0;
    virtual void ErreurExecution(const std::string& AClasse, const std::string& AMessage) = 0;
    virtual void ErreurFinalisation(const std::string& AClasse, const std::string& AMessage) = 0;

    // The process-wide dictionary (not owned).
    TDictionnaireExtensions* FDictionnaireExtensions;
};

// Console programs: failures end as one line on the standard output and an exit code of 1, 2 or 3
// (initialisation, run, finalisation). Run is left to descendants.
class TApplicationVantrelConsole : public TApplicationVantrel {
public:
    using TApplicationVantrel::TApplicationVantrel;

protected:
    // The base services, then the main thread's console wait under IAttente, then the deferred
    // initialisations.
    void Initialize() override;
    // Removes the wait (which stops the idle services), then the base services.
    void Finalize() override;
    void ErreurInitialisation(const std::string& AClasse, const std::string& AMessage) override;
    void ErreurExecution(const std::string& AClasse, const std::string& AMessage) override;
    void ErreurFinalisation(const std::string& AClasse, const std::string& AMessage) override;
};

// Programs driven by the application loop (ApplicationBoucle(), created by the program entry
// before the application object). Run calls Demarrer, turns the loop until the application is
// terminated (a quit message: Terminate, a stop request), then stops the services and calls
// Arreter. Initialisation and run failures are shown to the user through the simple-message
// service; finalisation failures are silent.
class TApplicationVantrelVcl : public TApplicationVantrel {
public:
    using TApplicationVantrel::TApplicationVantrel;

protected:
    void Initialize() override;
    void Run() override;
    void Finalize() override;
    void ErreurInitialisation(const std::string& AClasse, const std::string& AMessage) override;
    void ErreurExecution(const std::string& AClasse, const std::string& AMessage) override;
    void ErreurFinalisation(const std::string& AClasse, const std::string& AMessage) override;

    // Sets the process's short date format to the four-digit-year form in the user's order.
    virtual void SurChangementParametresSysteme();
    // A session end is marked handled; a system-settings change calls SurChangementParametresSysteme.
    virtual void SurMessageApplication(TMessageApplication& AMessage, bool& ATraite);
    // Before the loop: EAbort ends the application silently, another exception goes to
    // ErreurDemarrage; the loop does not turn.
    virtual void Demarrer() {}
    // A failure of Demarrer: its message, when not empty, through the simple-message service.
    virtual void ErreurDemarrage(const std::string& AClasse, const std::string& AMessage);
    // After the loop, in every case.
    virtual void Arreter() {}
    // The loop took the quit message.
    virtual void SurMessageQuitter() {}

    // The loop whose handlers this application set (null when there was none).
    IApplicationBoucle* FApplicationEvents = nullptr;
};

// The smallest application: shows one message (a start-up that cannot go on) and ends. Shows
// nothing when started by the service manager.
class TApplicationMinAffichageMessage : public TApplicationVantrel {
public:
    // An empty ATitre gives "Lancement impossible".
    TApplicationMinAffichageMessage(std::string AMessage, std::string ATitre = {});

protected:
    void Run() override;
    void ErreurInitialisation(const std::string& AClasse, const std::string& AMessage) override;
    void ErreurExecution(const std::string& AClasse, const std::string& AMessage) override;
    void ErreurFinalisation(const std::string& AClasse, const std::string& AMessage) override;
    void AfficherMessage(const std::string& ATexte);

    std::string FMessage;
    std::string FTitre;
};

} // namespace qv
