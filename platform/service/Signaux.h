#pragma once
// Stop signals read by a thread of our own (signalfd): the console control handler of a program
// run in the foreground (SIGINT, SIGTERM, SIGHUP, SIGQUIT turned into console events) and the stop
// request of the service manager (SIGTERM). The main thread never runs a signal handler: the
// callback runs on the reading thread and only posts to it.
//
// A signal read through signalfd must be blocked in every thread of the process, otherwise the
// kernel may deliver it to a thread that has it unblocked and the default action ends the process.
// Threads inherit the mask of their creator: call BloquerSignauxArret at the top of main, before
// any thread is started.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <signal.h>
#include <thread>

namespace qv::plateforme {

// The console control events the programs know, with their codes.
inline constexpr uint32_t CEvenementCtrlC = 0;
inline constexpr uint32_t CEvenementCtrlBreak = 1;
inline constexpr uint32_t CEvenementFermeture = 2;
inline constexpr uint32_t CEvenementFinSession = 5;
inline constexpr uint32_t CEvenementArretSysteme = 6;
// No console event stands for the signal.
inline constexpr uint32_t CEvenementAucun = UINT32_MAX;

// SIGINT: Ctrl+C; SIGQUIT (Ctrl+\): Ctrl+Break; SIGHUP (the terminal went away): close; SIGTERM
// (what the system sends when it shuts down): shutdown. CEvenementAucun for any other signal.
uint32_t EvenementConsolePourSignal(int ASignal) noexcept;

// SIGINT, SIGTERM, SIGHUP and SIGQUIT.
sigset_t SignauxConsole() noexcept;

// Blocks SIGINT, SIGTERM, SIGHUP and SIGQUIT in the calling thread (and in the threads it starts
// afterwards). 0 or the error code.
int BloquerSignauxArret() noexcept;

// Reads the given signals on a thread of its own for as long as it lives.
class TInterceptionSignaux {
public:
    // Answers True when the signal was handled. False, or an exception, gives the signal its
    // default action (which ends the process for these signals).
    using TSurSignal = std::function<bool(int ASignal)>;

    // Blocks the signals in the calling thread and starts the reading thread. Throws
    // std::system_error when the descriptors cannot be made. One interception per signal at a time.
    TInterceptionSignaux(std::initializer_list<int> ASignaux, TSurSignal ASurSignal);
    TInterceptionSignaux(const sigset_t& ASignaux, TSurSignal ASurSignal);
    // Stops and joins the thread, then restores the calling thread's mask as it was (the signals
    // stay blocked when they were blocked before, e.g. by BloquerSignauxArret).
    ~TInterceptionSignaux();
    TInterceptionSignaux(const TInterceptionSignaux&) = delete;
    TInterceptionSignaux& operator=(const TInterceptionSignaux&) = delete;

private:
    void Boucle();
    void ActionParDefaut(int ASignal);

    TSurSignal FSurSignal;
    sigset_t FSignaux;
    sigset_t FMasquePrecedent;
    int FDescripteurSignaux = -1;
    int FArret = -1;
    std::thread FThread;
};

} // namespace qv::plateforme
