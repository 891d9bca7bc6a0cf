#pragma once
// Turns SIGINT and SIGTERM into a call on a thread of our own, so that the main thread learns of a
// stop request only through what the callback posts to it.
#include <functional>
#include <signal.h>
#include <thread>

namespace qv::plateforme {

class TInterceptionSignauxArret {
public:
    // Blocks SIGINT and SIGTERM on the calling thread (threads started afterwards inherit the
    // mask: create it before any other thread) and starts the thread that reads them. ASurSignal
    // runs on that thread, once per signal received. Throws std::system_error when the signal
    // descriptor cannot be made.
    explicit TInterceptionSignauxArret(std::function<void(int)> ASurSignal);
    // Stops and joins the thread, then restores the calling thread's signal mask.
    ~TInterceptionSignauxArret();
    TInterceptionSignauxArret(const TInterceptionSignauxArret&) = delete;
    TInterceptionSignauxArret& operator=(const TInterceptionSignauxArret&) = delete;

private:
    void Boucle();

    std::function<void(int)> FSurSignal;
    sigset_t FMasquePrecedent;
    int FSignaux = -1;
    int FArret = -1;
    std::thread FThread;
};

} // namespace qv::plateforme
