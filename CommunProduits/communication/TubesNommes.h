#pragma once
// Channels on named pipes. On this platform a pipe is a local socket in the user's runtime
// folder: byte mode is a stream socket (messages carry the stream header), message mode a
// sequenced-packet socket. A server pipe is reached only by its owner, root and the members of the
// administrators' group: the socket file's mode and group keep others out, and the kernel's
// credentials of every client are checked again when it connects.
#include "CommunProduits/communication/SequenceurCommunication.h"

namespace qv {

// Open and pipe modes of the callers (their values on the original platform).
inline constexpr uint32_t cTubeTypeMessage = 4;     // server pipe mode: message type
inline constexpr uint32_t cTubeLectureMessage = 2;  // client read mode: message read mode
inline constexpr uint32_t cTubePremiereInstance = 0x00080000;
inline constexpr uint32_t cTubeAccesDuplex = 3;
inline constexpr uint32_t cTubeOverlapped = 0x40000000;

// "{...\"name\":\"<name with '\' and '"' escaped>\"...}" of a pipe channel.
std::string DescriptionCanalTube(const char* ARole, const std::string& ANom, TCanalCommunication ACanal);

class TPointDAttacheServeurTubesNommes : public TPointDAttacheMoteurCanaux {
public:
    // The instance count, buffer sizes and default time-out of the original platform have no
    // counterpart here and are kept for the callers' sake.
    TPointDAttacheServeurTubesNommes(std::string ANom, uint32_t AModeOuverture, uint32_t AModeDonnees,
                                     uint32_t ANbInstancesMax = 255, uint32_t ATailleTamponSortie = 65536,
                                     uint32_t ATailleTamponEntree = 65536, uint32_t ATimeoutParDefaut = 50,
                                     plateforme::TDroitsCanalLocal ADroits = {});

    bool SurveillerInactivite() override { return false; }
    // Listens on the pipe's socket: a name another live server holds gives 231.
    uint32_t Initialiser(const plateforme::TPortTerminaison& APort) override;
    uint32_t Finaliser() override;
    uint32_t OuvrirCanal(const plateforme::TPortTerminaison& APort, plateforme::TOverlapped* AOverlapped,
                         std::vector<uint8_t>& ATampon, TCanalCommunication& ACanal) override;
    // False (the client is dropped without any event) for a user who may not use the pipe.
    bool DecrireCanal(TCanalCommunication ACanal, std::string& ATexte) override;
    bool EstModeMessage() override { return (FModeDonnees & cTubeTypeMessage) != 0; }
    bool EstErreurGrave(uint32_t) override { return true; }

private:
    std::string FNom;
    [[maybe_unused]] uint32_t FModeOuverture; // every local socket is duplex
    uint32_t FModeDonnees;
    plateforme::TDroitsCanalLocal FDroits;
};

// The client end of a channel: one connection, made when the service starts.
class TPointDAttacheClientUnique : public TPointDAttacheMoteurCanaux {
public:
    uint32_t Initialiser(const plateforme::TPortTerminaison&) override {
        FCanalOuvert = false;
        return 0;
    }
    uint32_t Finaliser() override { return 0; }
    // The first call connects at once (no packet: the loop completes it with its code); later
    // calls give no channel.
    uint32_t OuvrirCanal(const plateforme::TPortTerminaison& APort, plateforme::TOverlapped* AOverlapped,
                         std::vector<uint8_t>& ATampon, TCanalCommunication& ACanal) override;

protected:
    virtual uint32_t Connecter(TCanalCommunication& ACanal) = 0;

private:
    bool FCanalOuvert = false;
};

class TPointDAttacheClientTubeNomme : public TPointDAttacheClientUnique {
public:
    TPointDAttacheClientTubeNomme(std::string ANom, uint32_t AAccesDesire, uint32_t AMode);

    bool SurveillerInactivite() override { return false; }
    bool DecrireCanal(TCanalCommunication ACanal, std::string& ATexte) override;
    bool EstModeMessage() override { return (FMode & cTubeLectureMessage) != 0; }
    bool EstErreurGrave(uint32_t) override { return true; }

protected:
    // 2 when nobody serves the pipe.
    uint32_t Connecter(TCanalCommunication& ACanal) override;

private:
    std::string FNom;
    [[maybe_unused]] uint32_t FAccesDesire; // every local socket is duplex
    uint32_t FMode;
};

} // namespace qv
