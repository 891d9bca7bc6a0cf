#pragma once
// How outside stop requests become the main loop's quit message, how a program asks the other
// running instances of its program file to stop, the instance guard that limits how many
// instances run for one execution context, and the execution context itself.
//
// Every stop request (service manager, console signal, another process) reaches the main thread
// only as the quit message posted by a stop manager (IGestionArretApp); the callers run on threads
// of their own.
#include "CommunProduits/base/ContexteExecution.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Version.h"

#include "platform/service/Instances.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// ---- Stop --------------------------------------------------------------------------------------

struct IGestionArretApp : virtual IInterface {
    QV_INTERFACE("{1E8FDCDD-E2BF-4A7D-8F96-6420105F3C6B}");
    // Any thread.
    virtual void DemanderArret() = 0;
};

// Posts the quit message to the process's application loop (the main thread's); nothing when the
// process has no loop.
class TGestionArretAppGraphique : public TImplemente<TObjetInterfacable, IGestionArretApp> {
public:
    void DemanderArret() override;
};

// Console events, by their codes (Ctrl+C 0, Ctrl+Break 1, close 2, log-off 5, shutdown 6). On Linux
// SIGINT, SIGQUIT, SIGHUP and SIGTERM arrive as 0, 1, 2 and 6.
struct IGestionSignauxArretApp : virtual IInterface {
    QV_INTERFACE("{1B3B0AAF-BE9F-46F4-A742-DA79DF4DB728}");
    // True when handled. Runs on the signal thread.
    virtual bool TraiterSignal(uint32_t ATypeSignal) = 0;
};

class TGestionSignauxArretApp : public TImplemente<TObjetInterfacable, IGestionSignauxArretApp> {
public:
    explicit TGestionSignauxArretApp(TRef<IGestionArretApp> AGestionArret);
    // Ctrl+C, Ctrl+Break, close, log-off and shutdown ask the stop manager (when there is one) to
    // stop and are handled; any other code is not.
    bool TraiterSignal(uint32_t ATypeSignal) override;

private:
    TRef<IGestionArretApp> FGestionArret;
};

// Main thread, while no signal is expected. Makes AGestionSignaux the process's console-signal
// handler: with a handler, SIGINT, SIGTERM, SIGHUP and SIGQUIT are read by a thread of ours and
// handed to it (an event it does not handle gets the system's default action: the process ends);
// without one (empty), the signals get their default action again. The handler is released at the
// latest when the program's modules are finalised. Call plateforme::BloquerSignauxArret at the top
// of main so that no thread started before this call can catch the signals itself.
void DefinirGestionSignaux(TRef<IGestionSignauxArretApp> AGestionSignaux);
// A TGestionSignauxArretApp over AGestionArret, or no handler when AGestionArret is empty.
void InstallerGestionSignauxArret(TRef<IGestionArretApp> AGestionArret);

// ---- Messages between processes ------------------------------------------------------------------

enum TypeOperationInterProcessus : uint8_t {
    OIP_ArretDemande = 0, // a stop is asked of the receiving instance
};

// "OIP_ArretDemande".
std::string NomOperationInterProcessus(TypeOperationInterProcessus AOperation);

// The identifier of the message named "<ANom lower-cased>#<operation name>", e.g. the lower-cased
// program path followed by "#OIP_ArretDemande". Equal names give equal identifiers in a process
// (from 0xC000 up); the name, not the number, travels between processes. The lower case is the
// full Unicode mapping of no particular locale, so that every process of the user computes the
// same name whatever its locale.
uint32_t MessageInterProcessus(const std::string& ANom, TypeOperationInterProcessus AOperation);
// The identifier registered under that exact name.
uint32_t EnregistrerMessageInterProcessus(const std::string& ANomMessage);

// Sends the message to every other listening program of the user, never to the calling process;
// its first parameter is the caller's session number when AAvecSession, else 0; the second is 0.
// A message whose identifier was not registered in this process is not sent.
void DiffuserMessageInterProcessus(uint32_t AMessage, bool AAvecSession);

// The calling process's session number, as the broadcast carries it.
uint32_t SessionProcessus();

// Makes the process listen to the other programs' broadcasts (a socket in the runtime folder).
// A message whose name this process registered is posted to the application loop as
// {identifier, first parameter, second parameter}; the stop message of this program file
// (MessageInterProcessus(program path, OIP_ArretDemande)) asks AGestionArret to stop instead, when
// given. Raises the system-error exception when the socket cannot be made. Stopped by
// ArreterReceptionMessagesInterProcessus, at the latest when the modules are finalised.
void DemarrerReceptionMessagesInterProcessus(TRef<IGestionArretApp> AGestionArret);
void ArreterReceptionMessagesInterProcessus();

// ---- Instance guard ------------------------------------------------------------------------------

inline constexpr const char* SInstanceUnique =
    "Cette application ne peut être lancée qu'une seule fois sur ce poste.";
inline constexpr const char* SInstancesMax =
    "Cette application ne peut être lancée que %d fois sur ce poste.";

struct IGestionInstancesApplication : virtual IInterface {
    QV_INTERFACE("{F8D63F24-72CB-4558-9E87-E9A09D0FEA02}");
    // The base name of the slots.
    virtual std::string GetNomInstance() = 0;
    // The message that asks a running instance to come forward (0 when it could not be registered).
    virtual uint32_t GetMessageActivation() = 0;
    // Takes the first free slot of ANombreMax and keeps it; False when all are taken.
    virtual bool ReserverInstance(int32_t ANombreMax) = 0;
    // ReserverInstance; when refused, AMessage says why and, with ANotifier, the running instances
    // receive the activation message with the caller's session number.
    virtual bool ControlerInstance(int32_t ANombreMax, std::string& AMessage, bool ANotifier) = 0;
    // True when one of the ANombreMax slots is held elsewhere (or cannot be taken).
    virtual bool AutreInstanceLancee(int32_t ANombreMax) = 0;
};

// Slots are flock'ed files in the runtime folder (plateforme::DossierExecution): the system lets a
// slot go when its holder ends, even abnormally.
class TGestionInstancesApplication : public TImplemente<TObjetInterfacable, IGestionInstancesApplication> {
public:
    // Instance name: "<Global|Local>\<application name> <version> <context name><suffix>", the
    // version cut or filled with zeros to exactly ANombreComposantesVersion numbers joined by ".".
    TGestionInstancesApplication(TRef<IInformationApplication> AInformationApplication,
                                 TRef<IContexteExecution> AContexteExecution, bool AGlobal,
                                 int32_t ANombreComposantesVersion, const std::string& ASuffixe);

    std::string GetNomInstance() override { return FNomInstance; }
    uint32_t GetMessageActivation() override { return FMessageActivation; }
    bool ReserverInstance(int32_t ANombreMax) override;
    bool ControlerInstance(int32_t ANombreMax, std::string& AMessage, bool ANotifier) override;
    bool AutreInstanceLancee(int32_t ANombreMax) override;

protected:
    ~TGestionInstancesApplication() override = default;

private:
    // The slot's name: the instance name, followed by i when i > 1.
    std::string NomSlot(int32_t AIndice) const;
    // 0: taken; EWOULDBLOCK: held elsewhere; another code: could not be tried.
    int PrendreSlot(int32_t AIndice, plateforme::TSlotInstance& ASlot) const;

    std::string FNomInstance;
    uint32_t FMessageActivation = 0;
    plateforme::TSlotInstance FSemaphore;
};

// ---- Execution context ---------------------------------------------------------------------------

inline constexpr const char* SParametresExecutionAbsents =
    "ATTENTION !!! L'application a été lancée sans les paramètres d'éxécution !";

// The name is ANom when given, else the value of the switch aCommutateur; without it: the default
// name with AGenererNom, else an empty result with AAutoriserAbsence, else raises
// SParametresExecutionAbsents.
// A switch given without a value counts as missing.
TRef<IContexteExecution> CreerContexteExecution(const std::string& aCommutateur, uint8_t AIndicateur,
                                                const std::string& ANom, bool AGenererNom,
                                                bool AAutoriserAbsence);

// The program path in upper case, its UTF-8 bytes hashed with MD5, the digest read as a GUID in
// memory order and written in the braced upper-case form: the same for every run of one program.
std::string NomContexteParDefaut();

} // namespace qv
