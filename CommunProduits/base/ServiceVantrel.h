#pragma once
// The wrapper that lets an ordinary application object be the service the service manager runs:
// the main thread keeps running the application's phases and loop, while a dispatcher thread
// connects to the manager; the wrapper reports start pending, running, stop pending (with a
// heartbeat) and stopped with the stop reason, and turns the manager's stop requests into a stop
// request of the application.
//
// On Linux the manager is systemd (Type=notify, see platform/service/ServiceSysteme.h): reports go
// through NOTIFY_SOCKET and a stop request is SIGTERM. The stop reason's service-specific exit code
// (0, 1000, 1001, 1002) does not fit an exit status: the process ends with 0, 100, 101 or 102
// instead (CodeSortieProcessusService), and the stopped report traces both codes.
//
// Life of the service, as the server application drives it:
//   Initialize: TSingletonServiceNTVantrel::Demarrer(parametres, 60000)   start pending
//   Demarrer (start hook), at its end: SetStatutDemarre                  running
//   SIGTERM: stop pending with the 60000 ms hint and a heartbeat, then the stop manager posts the
//            quit message; Arreter (stop hook): SetStatutArretEnCours(0) (ignored when pending)
//   destruction of the application object (early finalisation): stopped, with the stop reason.
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Offuscation.h"
#include "CommunProduits/base/SignauxArret.h"

#include "platform/service/ServiceSysteme.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qv {

inline constexpr const char* SErreurInitialisationService = "Erreur d'initialisation du service.";
// Wait hint of the start-pending reports, re-sent every second while the program starts, for at
// most CDureeMaxSignalementDemarrageMs.
inline constexpr uint32_t CIndicationAttenteDemarrageMs = 30000;
inline constexpr int64_t CDureeMaxSignalementDemarrageMs = 600000;
inline constexpr const char* SGestionTestsLancementService = "GestionTestsLancementServiceWindows";

// Why the service stopped, reported as its service-specific exit code.
enum TypeRaisonArretServiceNT : uint8_t {
    RA_NonSpecifiee = 0,                 // 0
    RA_MiseAJour = 1,                    // 1000: stopped to be updated
    RA_TropInstancesLancees = 2,         // 1001: too many instances
    RA_ServeurMemeContexteExecution = 3, // 1002: a server already runs in the same execution context
};

uint32_t CodeSortieRaisonArret(TypeRaisonArretServiceNT ARaison) noexcept;
// "RA_MiseAJour"...; False for a text that names no value (exact spelling).
bool RaisonArretDepuisNom(std::string_view ANom, TypeRaisonArretServiceNT& ARaison);

struct IParametresServicesNT : virtual IInterface {
    QV_INTERFACE("{EEF86A50-6129-4117-A006-BE19E2768419}");
    // The service's name (its key in the service manager).
    virtual std::string GetNomService() = 0;
    virtual std::string GetNomAffiche() = 0;
    virtual std::string GetDescription() = 0;
    // The program file the service runs.
    virtual std::string GetCheminExecutable() = 0;
    // The command-line arguments after the program path.
    virtual std::string GetParametres() = 0;
    virtual std::vector<std::string> GetDependances() = 0;
    virtual TypeLoginOffusque GetLogin() = 0;
    virtual TypeMotDePasseOffusque GetMotDePasse() = 0;
    // Forwarded to the application's stop manager.
    virtual void DemanderArret() = 0;
};

class TParametresServiceNT : public TImplemente<TObjetInterfacable, IParametresServicesNT> {
public:
    TParametresServiceNT(TRef<IGestionArretApp> AGestionArret, std::string ANomService,
                         std::string ADescription, std::string ACheminExecutable, std::string AParametres,
                         std::vector<std::string> ADependances, TypeLoginOffusque ALogin,
                         TypeMotDePasseOffusque AMotDePasse);

    std::string GetNomService() override { return FNomService; }
    std::string GetNomAffiche() override = 0;
    std::string GetDescription() override { return FDescription; }
    std::string GetCheminExecutable() override { return FCheminExecutable; }
    std::string GetParametres() override { return FParametres; }
    std::vector<std::string> GetDependances() override { return FDependances; }
    TypeLoginOffusque GetLogin() override { return FLogin; }
    TypeMotDePasseOffusque GetMotDePasse() override { return FMotDePasse; }
    // Calls the stop manager when one is set.
    void DemanderArret() override;

protected:
    ~TParametresServiceNT() override = default;

private:
    TRef<IGestionArretApp> FGestionArret;
    std::string FNomService;
    std::string FDescription;
    std::string FCheminExecutable;
    std::string FParametres;
    std::vector<std::string> FDependances;
    TypeLoginOffusque FLogin;
    TypeMotDePasseOffusque FMotDePasse;
};

// One service per served data base on a machine: the service name and the name shown carry the
// application's main version and the checksum of the server's name, so that each server of each
// main version gets its own service.
//   service name: <prefix><major><minor>Service<CRC, hex>         e.g. Halvane52ServiceA1B2C3
//   name shown:   <display prefix> <major><minor> <label> (<CRC>)
//   arguments:    -Serveur "<server name>" (a double quote in the name written \")
class TParametresServicesNTMultiServeur : public TParametresServiceNT {
public:
    TParametresServicesNTMultiServeur(IInformationApplication& AInformationApplication,
                                      TRef<IGestionArretApp> AGestionArret, std::string ANomServeur,
                                      std::string APrefixeNomService, std::string APrefixeAffichage,
                                      std::string ADescription, std::string ACheminExecutable,
                                      std::vector<std::string> ADependances, TypeLoginOffusque ALogin,
                                      TypeMotDePasseOffusque AMotDePasse);

    std::string GetNomAffiche() override;
    // The server's label, as the product names it.
    virtual std::string LibelleServeur() = 0;

protected:
    ~TParametresServicesNTMultiServeur() override = default;

    // VersionPrincipale of the application's version.
    TypeVersion FVersion;
    std::string FNomServeur;
    std::string FPrefixeAffichage;
};

// The heartbeat of a pending stop: every APeriodeMs it adds 1 to the check point of its own copy
// of the status and reports it, until stopped, until ADureeMaxMs have passed since its creation or
// until a report fails.
class TThreadSignalementStatusEnCours {
public:
    TThreadSignalementStatusEnCours(std::shared_ptr<plateforme::TPoigneeStatutService> AHServiceStatus,
                                    const plateforme::TStatutService& AServiceStatus,
                                    int64_t APeriodeMs = 1000, int64_t ADureeMaxMs = 200000);
    // Arreter.
    ~TThreadSignalementStatusEnCours();
    TThreadSignalementStatusEnCours(const TThreadSignalementStatusEnCours&) = delete;
    TThreadSignalementStatusEnCours& operator=(const TThreadSignalementStatusEnCours&) = delete;

    // Sets the end event and waits for the thread's end.
    void Arreter();

private:
    void Executer();

    std::shared_ptr<plateforme::TPoigneeStatutService> FHServiceStatus;
    plateforme::TStatutService FServiceStatus;
    int64_t FPeriodeMs;
    int64_t FTickcountMax;
    std::mutex FMutex;
    std::condition_variable FEvenementFinSignalementStatusEnCours;
    bool FFin = false;
    std::thread FThread;
};

// One per process, held by TSingletonServiceNTVantrel.
class TServiceNTVantrel {
public:
    TServiceNTVantrel(TRef<IParametresServicesNT> AParametresServiceNT, uint32_t AEstimationTempsArret);
    // SetStatutArrete's end: the heartbeat and the dispatcher are gone.
    ~TServiceNTVantrel();
    TServiceNTVantrel(const TServiceNTVantrel&) = delete;
    TServiceNTVantrel& operator=(const TServiceNTVantrel&) = delete;

    // Starts the dispatcher and waits at most 1000 ms for the service's main routine; raises
    // SErreurInitialisationService when it has not run (the process was started with the service
    // switch outside the manager).
    void Demarrer();
    bool EstLance() const noexcept { return FEstLance; }

    void SetStatutDemarre();
    void SetStatutArretEnCours(uint32_t AdwWaitHint);
    void SetStatutArrete();
    void SignalerRaisonArret(TypeRaisonArretServiceNT ARaison);
    void ResetParametresServiceNT();
    // The manager's controls: stop (1), shutdown (5) and pre-shutdown (15) report stop pending and
    // ask the application to stop; interrogate (4) does nothing; the others answer 120.
    uint32_t CtrlHandler(uint32_t ACodeControle);

private:
    void Main();
    void SignalementSCMArretEnCours();
    void ArreterHeartbeat();
    void Signaler();

    TRef<IParametresServicesNT> FParametresServiceNT;
    bool FEstLance;
    std::shared_ptr<plateforme::TPoigneeStatutService> FHServiceStatus;
    plateforme::TStatutService FServiceStatus;
    std::unique_ptr<plateforme::TDistributeurService> FStartThread;
    std::mutex FMutexDemarre;
    std::condition_variable FEvenementThreadDemarre;
    bool FThreadDemarre = false;
    TypeRaisonArretServiceNT FRaisonArret = RA_NonSpecifiee;
    uint32_t FEstimationTempsArret;
    std::unique_ptr<TThreadSignalementStatusEnCours> FThreadSignalementStatusEnCours;
    // The state test and the report that follows it form one step, on whichever thread.
    std::recursive_mutex FMutex;
};

class TSingletonServiceNTVantrel : public TClasseFinalisable {
public:
    // Runs the start test hook ("AvantDemarrage"), creates the wrapper, starts it when the process
    // was started by the service manager, registers the singleton for early finalisation, then runs
    // the start test hook ("ApresDemarrage").
    static void Demarrer(TRef<IParametresServicesNT> AParametresServiceNT, uint32_t AEstimationTempsArret);
    // The process was started by the service manager: its command line holds "-svc", in any case.
    // The wrapper's own answer once it exists.
    static bool EstLance();
    static void SetStatutDemarre();
    static void SetStatutArretEnCours(uint32_t AdwWaitHint);
    static void SignalerRaisonArret(TypeRaisonArretServiceNT ARaison);
    static void ResetParametresServiceNT();
    // Early finalisation: waits OptionsLibrairies.TempsRalentissementArretServiceWindows seconds
    // when above 0, reports stopped (the process exit code becomes that of the stop reason, when
    // there is one) and frees the wrapper. Nothing without a wrapper.
    static void Finaliser();
};

// Installation: writes the systemd unit of the service into ADossier and returns the file's path.
// The program's arguments are split as a command line (double quotes group, \" is a quote); the
// login becomes the unit's user; the password has no place in a unit file and is not written.
// Raises EArgumentException for values a unit cannot hold, EInOutError when the file cannot be
// written.
std::string EcrireFichierUniteService(IParametresServicesNT& AParametres, const std::string& ADossier);
// The arguments of a command-line text.
std::vector<std::string> DecouperLigneDeCommande(std::string_view ALigne);

} // namespace qv
