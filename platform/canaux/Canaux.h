#pragma once
// Channels of the communication loops: local sockets standing in for named pipes (stream sockets
// for byte mode, sequenced-packet sockets for message mode) and TCP connections. One engine per
// attach point owns its listening socket, its channels and one I/O thread running a Boost.Asio
// context; every operation started on a channel ends with exactly one packet on the completion
// port it was started with (code of the original platform, byte count, the operation's block), so
// the loop above keeps its one-thread, one-packet-per-operation shape.
//
//   TMoteurCanaux moteur;
//   moteur.EcouterUnix(chemin, false, droits);
//   THandleCanal canal;
//   moteur.Accepter(port, &op.Overlapped, canal);     // 997; the packet comes when a client connects
//   moteur.Lire(canal, port, &lecture.Overlapped, tampon, 16384);
#include "platform/port/Port.h"

#include <cstdint>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>
#include <vector>

namespace qv::plateforme {

// A channel as the layers above know it; cCanalInvalide stands for no channel.
using THandleCanal = uint64_t;
inline constexpr THandleCanal cCanalInvalide = ~uint64_t{0};

// Codes of the original platform that the channels report.
inline constexpr uint32_t cCodeCanalFichierIntrouvable = 2;
inline constexpr uint32_t cCodeCanalAccesRefuse = 5;
inline constexpr uint32_t cCodeCanalHandleInvalide = 6;
inline constexpr uint32_t cCodeCanalDonneesInvalides = 13;
inline constexpr uint32_t cCodeCanalParametreIncorrect = 87;
inline constexpr uint32_t cCodeCanalTubeCasse = 109;
inline constexpr uint32_t cCodeCanalTubeOccupe = 231;
inline constexpr uint32_t cCodeCanalTubeFerme = 232;
inline constexpr uint32_t cCodeCanalTubeNonConnecte = 233;
inline constexpr uint32_t cCodeCanalDonneesSuivent = 234;
inline constexpr uint32_t cCodeCanalAnnule = 995;
inline constexpr uint32_t cCodeCanalEnCours = 997;
inline constexpr uint32_t cCodeCanalConnexionAbandonnee = 10053;
inline constexpr uint32_t cCodeCanalConnexionReinitialisee = 10054;
inline constexpr uint32_t cCodeCanalAdresseUtilisee = 10048;
inline constexpr uint32_t cCodeCanalConnexionRefusee = 10061;

// The largest message a message-mode channel takes: a longer one fails the read with 13.
inline constexpr uint32_t cTailleMaxMessageCanal = 64u << 20;

// Who may reach a local listening socket: its owner, root and the members of the administrators'
// group. The socket file gets mode 0660 with that group when it exists (0600 otherwise); the
// kernel's credentials of each connecting process are checked again on acceptance.
struct TDroitsCanalLocal {
    std::string GroupeAdministrateurs = "sudo";
};

// The text of a code (French, as the original platform's texts).
std::string TexteCodeCanal(uint32_t ACode);

// The file of a pipe name in the runtime folder: "\\.\pipe\" is dropped and the rest made a file
// name (one component). 0 and the path, or an errno.
int CheminTubeNomme(const std::string& ANomTube, std::string& AChemin);

// Whether a connecting user may use a local channel of this process: the same effective user,
// root, or a member of AGroupe.
bool UtilisateurAutorise(uid_t AUtilisateur, const std::string& AGroupe);

class TMoteurCanaux {
public:
    TMoteurCanaux();
    // Closes everything and ends the I/O thread; the operations still pending get no packet, so
    // the loop above must have seen all of them end first.
    ~TMoteurCanaux();
    TMoteurCanaux(const TMoteurCanaux&) = delete;
    TMoteurCanaux& operator=(const TMoteurCanaux&) = delete;

    // --- Listening (loop thread) -----------------------------------------------------------------
    // A stale socket file of a dead server is replaced; a live one gives 231 (busy). 0 or a code.
    uint32_t EcouterUnix(const std::string& AChemin, bool AModeMessage, const TDroitsCanalLocal& ADroits);
    uint32_t EcouterTcp(const sockaddr_storage& AAdresse, int ANbMaxConnexionsEnAttente);
    // Closes the listening socket (and removes its file); 0 or a code.
    uint32_t FermerEcoute();
    // The listening socket's own address (for port 0 read back).
    bool AdresseEcoute(sockaddr_storage& AAdresse);

    // Starts waiting for one connection: ACanal gets the channel at once, 997 is returned and the
    // packet (0 or the failure) comes when a client connects. A code other than 997: no packet.
    uint32_t Accepter(const TPortTerminaison& APort, TOverlapped* AOverlapped, THandleCanal& ACanal);
    // Connects to a local listening socket at once (no packet). 0 or a code (2: nobody listens).
    uint32_t ConnecterUnix(const std::string& AChemin, bool AModeMessage, THandleCanal& ACanal);
    // Connects to a TCP listener at once (no packet), without delaying small writes. 0 or a code.
    uint32_t ConnecterTcp(const sockaddr_storage& AAdresse, THandleCanal& ACanal);

    // --- Channels (loop thread) -------------------------------------------------------------------
    // One read of at most ATaille bytes into ATampon, which must live until the packet: byte count
    // and 0; end of stream: 0 with 0 bytes; in message mode a message longer than the buffer comes
    // in pieces with 234, the last with 0. Returns 997, or a code without packet.
    uint32_t Lire(THandleCanal ACanal, const TPortTerminaison& APort, TOverlapped* AOverlapped, uint8_t* ATampon,
                  uint32_t ATaille);
    // Writes the whole buffer (one message in message mode), which must live until the packet.
    uint32_t Ecrire(THandleCanal ACanal, const TPortTerminaison& APort, TOverlapped* AOverlapped,
                    const uint8_t* ADonnees, uint32_t ATaille);
    // The pending operations of the channel end with 995.
    uint32_t Annuler(THandleCanal ACanal);
    // Closes the channel; its pending operations end with 995. 0, or 6 for an unknown channel.
    uint32_t Fermer(THandleCanal ACanal);

    // Credentials of the process at the other end of a local channel.
    bool IdentiteDistante(THandleCanal ACanal, uid_t& AUtilisateur, gid_t& AGroupe, pid_t& AProcessus);
    // Local and remote addresses of a TCP channel.
    bool AdressesTcp(THandleCanal ACanal, sockaddr_storage& ALocale, sockaddr_storage& ADistante);
    // Lets a test or an owner set the buffer sizes of a channel's socket (0: left as is).
    bool DefinirTaillesTampons(THandleCanal ACanal, int AReception, int AEnvoi);

    size_t NbCanaux();

private:
    struct TEtat;
    std::unique_ptr<TEtat> FEtat;
};

} // namespace qv::plateforme
