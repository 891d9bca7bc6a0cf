#pragma once
// The service manager as the service wrapper sees it: a status record reported through a status
// handle, a dispatcher thread that calls the service's main routine, and a control handler that
// receives the manager's stop requests.
//
// Under systemd (Type=notify) the process runs in the foreground; the status handle is the
// NOTIFY_SOCKET channel and a stop request is SIGTERM:
//   start pending  -> "STATUS=..." (the manager waits for READY=1)
//   running        -> "READY=1"
//   stop pending   -> "STOPPING=1" and "EXTEND_TIMEOUT_USEC=<wait hint>", repeated by each report
//                     (the heartbeat's reports keep extending the manager's stop time-out)
//   stopped        -> a last "STATUS=..." with both exit codes; the process then exits with the
//                     process exit code of the service-specific code (CodeSortieProcessusService)
//
// Service-specific exit codes do not fit an exit status (0..255); they map to:
//   0    (no particular reason)                      -> 0
//   1000 (stopped to be updated)                     -> 100
//   1001 (too many instances)                        -> 101
//   1002 (a server runs in the same execution context) -> 102
//   any other code                                   -> 1
#include "platform/service/Notification.h"
#include "platform/service/Signaux.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qv::plateforme {

// Service types.
inline constexpr uint32_t CServiceProcessusPropre = 0x10;
inline constexpr uint32_t CServiceProcessusPartage = 0x20;
// States.
inline constexpr uint32_t CEtatServiceArrete = 1;
inline constexpr uint32_t CEtatServiceDemarrageEnCours = 2;
inline constexpr uint32_t CEtatServiceArretEnCours = 3;
inline constexpr uint32_t CEtatServiceEnCours = 4;
// Controls accepted.
inline constexpr uint32_t CAccepteArret = 0x1;
inline constexpr uint32_t CAcceptePreArret = 0x100;
// Control codes.
inline constexpr uint32_t CControleArret = 1;
inline constexpr uint32_t CControleInterrogation = 4;
inline constexpr uint32_t CControleFermetureSysteme = 5;
inline constexpr uint32_t CControlePreArret = 15;
// Answer of a control handler to a control it does not implement.
inline constexpr uint32_t CErreurAppelNonImplemente = 120;

// Service-specific exit codes of the stop reasons.
inline constexpr uint32_t CCodeServiceMiseAJour = 1000;
inline constexpr uint32_t CCodeServiceTropInstances = 1001;
inline constexpr uint32_t CCodeServiceMemeContexte = 1002;

struct TStatutService {
    uint32_t TypeService = 0;
    uint32_t EtatCourant = 0;
    uint32_t ControlesAcceptes = 0;
    uint32_t CodeSortieWin32 = 0;
    uint32_t CodeSortieSpecifique = 0;
    uint32_t PointControle = 0;
    uint32_t IndicationAttente = 0; // milliseconds
};

// The process exit code of a service-specific exit code (table above).
int CodeSortieProcessusService(uint32_t ACodeSpecifique) noexcept;

// The environment systemd gives the processes it starts: a unit's invocation identifier
// (INVOCATION_ID) or the notification socket of a Type=notify unit (NOTIFY_SOCKET).
inline constexpr const char* CVariableInvocationUnite = "INVOCATION_ID";
// True when the process was started by the service manager, as that environment shows.
bool LanceParGestionnaireServices() noexcept;

// The notification datagram that reports the status; empty for an unknown state.
std::string MessageNotificationStatut(const TStatutService& AStatut);

// The status handle: reports go to the manager's channel. Any thread.
class TPoigneeStatutService {
public:
    explicit TPoigneeStatutService(std::unique_ptr<TCanalNotification> ACanal);
    // False when the report could not be sent (the heartbeat stops then). A stopped report also
    // writes both exit codes on the standard error, which the manager keeps in its journal.
    bool Signaler(const TStatutService& AStatut) const;

private:
    std::unique_ptr<TCanalNotification> FCanal;
};

// The dispatcher: a thread that connects to the manager and calls the service's main routine;
// the control handler that the main routine registers receives the manager's stop requests.
class TDistributeurService {
public:
    using TGestionnaireControle = std::function<uint32_t(uint32_t ACodeControle)>;

    explicit TDistributeurService(std::function<void()> AMain);
    // Terminer, then waits for the thread's end.
    ~TDistributeurService();
    TDistributeurService(const TDistributeurService&) = delete;
    TDistributeurService& operator=(const TDistributeurService&) = delete;

    // On the main thread, before other threads start (SIGTERM is blocked here and read by a thread
    // of ours): starts the dispatcher. When the process was not started by the manager
    // (NOTIFY_SOCKET absent or unusable) the thread ends at once with that error and the main
    // routine is never called. Throws std::system_error when the signal thread cannot be made.
    void Demarrer();
    // From the main routine: registers the handler (SIGTERM becomes CControleArret) and returns
    // the status handle.
    std::shared_ptr<TPoigneeStatutService>
    EnregistrerGestionnaireControle(TGestionnaireControle AGestionnaire);
    // Lets the dispatcher return (the service reported stopped).
    void Terminer();
    // Waits at most ADelaiMs (negative: no limit) for the dispatcher's end; True when it ended.
    bool AttendreFin(int64_t ADelaiMs);
    // 0, or the error of the connection to the manager.
    int CodeRetour() const;

private:
    void Executer();
    bool SurSignal(int ASignal);

    std::function<void()> FMain;
    std::unique_ptr<TCanalNotification> FCanal; // until the main routine registers
    TGestionnaireControle FGestionnaire;
    std::unique_ptr<TInterceptionSignaux> FSignaux;
    mutable std::mutex FMutex;
    std::condition_variable FCondition;
    bool FTerminer = false;
    bool FFini = false;
    int FCodeRetour = 0;
    std::thread FThread;
};

} // namespace qv::plateforme
