#pragma once
// Messages between the running programs of one user: each program that listens binds a Unix
// datagram socket "<pid>.msg" in the runtime folder (Instances.h); a message is a name, chosen by
// the programs, with two numbers. A broadcast goes to every listening program but the sender.
// The receiver accepts only datagrams whose sender, as the kernel vouches for it (SO_PASSCRED),
// runs as the same user or as root.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>

namespace qv::plateforme {

struct TMessageProcessus {
    std::string Nom;
    uint64_t Param1 = 0;
    int64_t Param2 = 0;
    pid_t Expediteur = 0; // filled on reception
};

// Longest name a message carries.
inline constexpr size_t CLongueurMaxNomMessage = 1024;

// "<dossier>/<pid>.msg".
std::string CheminRecepteurProcessus(const std::string& ADossier, pid_t APid);

class TRecepteurMessagesProcessus {
public:
    using TSurMessage = std::function<void(const TMessageProcessus& AMessage)>;

    // Binds the socket at AChemin (a leftover socket file there is replaced) and starts the thread
    // that calls ASurMessage for each accepted message. Throws std::system_error.
    TRecepteurMessagesProcessus(std::string AChemin, TSurMessage ASurMessage);
    // Stops the thread and removes the socket file.
    ~TRecepteurMessagesProcessus();
    TRecepteurMessagesProcessus(const TRecepteurMessagesProcessus&) = delete;
    TRecepteurMessagesProcessus& operator=(const TRecepteurMessagesProcessus&) = delete;

    const std::string& Chemin() const noexcept { return FChemin; }

private:
    void Boucle();
    void Lire();

    std::string FChemin;
    TSurMessage FSurMessage;
    int FSocket = -1;
    int FArret = -1;
    std::thread FThread;
};

// Sends one message to the socket AChemin: 0 or the error code (ECONNREFUSED: nobody listens
// there any more; EINVAL: the name is empty or too long).
int EnvoyerMessageProcessus(const std::string& AChemin, const TMessageProcessus& AMessage);

// Sends the message to every listening program of ADossier except the calling process. Returns the
// number of programs reached.
int DiffuserMessageProcessus(const std::string& ADossier, const TMessageProcessus& AMessage);

// The session of the calling process, the number a broadcast may carry for its receivers.
uint32_t SessionProcessus() noexcept;

} // namespace qv::plateforme
