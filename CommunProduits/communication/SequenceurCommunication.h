#pragma once
// The channels of one attach point, run by the loop of the communication thread: openings kept
// pending, every open channel read continuously, messages written, channels closed, and every
// event reported to one subscriber. On channels that do not keep message boundaries every message
// travels behind a 16-byte stream header (signature, then the length times a fixed multiplier).
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/communication/SequenceurOperationsOverlapped.h"

#include "platform/canaux/Canaux.h"

#include <span>
#include <string>
#include <vector>

namespace qv {

using TCanalCommunication = plateforme::THandleCanal;
inline constexpr TCanalCommunication cCanalInvalide = plateforme::cCanalInvalide;

enum TypeGraviteErreurCommunication : int32_t {
    gecPonctuelle = 0,
    gecFatale = 1,
    gecIncompatibilite = 2,
};

// The subscriber of channel events.
struct IAbonneCommunication : virtual IInterface {
    QV_INTERFACE("{0BB182BD-AF95-47E5-8BDC-2413E9C9DD7E}");
    virtual void TraiterActivation() = 0;
    virtual void TraiterDesactivation() = 0;
    // ANomCanal: the channel's JSON description.
    virtual void TraiterOuvertureCanal(TCanalCommunication ACanal, const std::string& ANomCanal) = 0;
    virtual void TraiterFermetureCanal(TCanalCommunication ACanal) = 0;
    virtual void TraiterEnvoiDonnees(TCanalCommunication ACanal, int32_t AIdEchange) = 0;
    // A subscriber that keeps the bytes takes them (leaves the array empty).
    virtual void TraiterReceptionDonnees(TCanalCommunication ACanal, std::vector<uint8_t>& ADonnees) = 0;
    virtual void TraiterErreur(TCanalCommunication ACanal, const std::string& AMessage,
                               TypeGraviteErreurCommunication AGravite) = 0;
    virtual void TraiterTrace(const std::string& ATrace) = 0;
};

// Where the channels come from: named-pipe instances or accepted connections. Codes are 0 on
// success. On this platform the attach point's engine owns the channels, so it also starts their
// reads and writes and cancels them.
struct IPointDAttacheCanauxCommunication : virtual IInterface {
    QV_INTERFACE("{6633BA11-4591-4C5F-B57F-59551E666192}");
    virtual bool Verrouille() = 0;
    virtual void SetVerrouille(bool AValeur) = 0;
    virtual bool SurveillerInactivite() = 0;
    virtual uint32_t Initialiser(const plateforme::TPortTerminaison& APort) = 0;
    virtual uint32_t Finaliser() = 0;
    // 997 while the wait for a channel is pending; ACanal stays cCanalInvalide when no channel
    // was created.
    virtual uint32_t OuvrirCanal(const plateforme::TPortTerminaison& APort, plateforme::TOverlapped* AOverlapped,
                                 std::vector<uint8_t>& ATampon, TCanalCommunication& ACanal) = 0;
    // False rejects the channel.
    virtual bool DecrireCanal(TCanalCommunication ACanal, std::string& ATexte) = 0;
    virtual uint32_t FermerCanalPointDAttache(TCanalCommunication ACanal) = 0;
    virtual bool EstModeMessage() = 0;
    virtual bool EstErreurGrave(uint32_t ACode) = 0;
    virtual uint32_t LireCanal(TCanalCommunication ACanal, const plateforme::TPortTerminaison& APort,
                               plateforme::TOverlapped* AOverlapped, uint8_t* ATampon, uint32_t ATaille) = 0;
    virtual uint32_t EcrireCanal(TCanalCommunication ACanal, const plateforme::TPortTerminaison& APort,
                                 plateforme::TOverlapped* AOverlapped, const uint8_t* ADonnees, uint32_t ATaille) = 0;
    virtual uint32_t AnnulerCanal(TCanalCommunication ACanal) = 0;
};

// What the attach points over the channels engine share: the lock and the channels' I/O.
class TPointDAttacheMoteurCanaux : public TImplemente<TObjetInterfacable, IPointDAttacheCanauxCommunication> {
public:
    bool Verrouille() override { return FVerrouille; }
    void SetVerrouille(bool AValeur) override { FVerrouille = AValeur; }
    uint32_t FermerCanalPointDAttache(TCanalCommunication ACanal) override;
    uint32_t LireCanal(TCanalCommunication ACanal, const plateforme::TPortTerminaison& APort,
                       plateforme::TOverlapped* AOverlapped, uint8_t* ATampon, uint32_t ATaille) override;
    uint32_t EcrireCanal(TCanalCommunication ACanal, const plateforme::TPortTerminaison& APort,
                         plateforme::TOverlapped* AOverlapped, const uint8_t* ADonnees, uint32_t ATaille) override;
    uint32_t AnnulerCanal(TCanalCommunication ACanal) override;
    plateforme::TMoteurCanaux& Moteur() { return FMoteur; }

protected:
    plateforme::TMoteurCanaux FMoteur;
    bool FVerrouille = false;
};

// --- Stream framing ------------------------------------------------------------------------------

inline constexpr size_t cTailleEnTeteFlux = 16;
inline constexpr uint32_t cTailleLectureCanal = 16384;
// The longest read of a partial message: memory grows with the bytes received, not with the
// length a peer announces.
inline constexpr uint32_t cTailleLectureMaxCanal = 1u << 20;
// The default bound of one message on a channel.
inline constexpr uint32_t cTailleMaxMessageCanal = 64u << 20;

uint64_t SignatureFlux() noexcept;
inline constexpr uint64_t MultiplicateurTailleFlux = 0x2F5A3C47u;

std::vector<uint8_t> EncapsulerMessage(std::span<const uint8_t> ADonnees);
// The same in place: no copy when the array has 16 bytes of spare capacity.
void EncapsulerMessageEnPlace(std::vector<uint8_t>& ADonnees);

// The bytes are exactly one whole, well-formed message (header and payload).
bool EstMessageSeul(std::span<const uint8_t> ADonnees, uint32_t ATailleMax = cTailleMaxMessageCanal);

enum class TypeResultatExtraction { Aucun, Message, Corrompu };
// Takes the next message out of ADonnees from APosition (moved past it). Aucun: more bytes are
// needed and ATailleSuivante says how many to read; Corrompu: wrong signature, a length that is not
// an exact multiple, or one above ATailleMax.
TypeResultatExtraction ExtraireMessage(std::span<const uint8_t> ADonnees, size_t& APosition,
                                       std::vector<uint8_t>& AMessage, uint32_t& ATailleSuivante,
                                       uint32_t ATailleMax = cTailleMaxMessageCanal);

// --- Texts ---------------------------------------------------------------------------------------

inline constexpr const char* SCommunicationImpossible = "Communication impossible (0x%0:.8x) : %1:s";
inline constexpr const char* SErreurConnexionCanal = "Erreur de connexion (0x%0:.8x) : %1:s";
inline constexpr const char* SNombreOctetsRecusIncorrect = "Le nombre d'octets reçus n'est pas correct.";
inline constexpr const char* SEnTeteMessageIncorrect = "En-tête de message incorrect.";
inline constexpr const char* SErreurLectureCanal = "Erreur de lecture (ReadFile, 0x%0:.8x) : %1:s";
inline constexpr const char* SErreurEcritureCanal = "Erreur d'écriture (WriteFile, 0x%0:.8x) : %1:s";
inline constexpr const char* SCanalFermeInaccessible = "Impossible d'accéder à un canal de communication fermé.";
inline constexpr const char* SErreurDeconnexionCanal = "Erreur de déconnexion (0x%0:.8x) : %1:s";
inline constexpr const char* SFinCommunicationIncorrecte =
    "La communication ne s'est pas terminée correctement (0x%0:.8x) : %1:s";
inline constexpr const char* SCanauxDejaUtilises =
    "Impossible d'accéder aux mêmes canaux de communication depuis plusieurs threads.";
inline constexpr const char* STraceSignalementInattendu =
    "{\"Event\":\"Com_Erreur\",\"Message\":\"Signalement inattendu de fin d'opération overlapped\"}";

// "<format>" with the code and its text.
std::string TexteErreurCanal(const char* AFormat, uint32_t ACode);

class TSequenceurCommunication : public TSequenceurOperationsOverlapped {
public:
    // Raises SCanauxDejaUtilises when another sequencer drives the attach point.
    TSequenceurCommunication(IPointDAttacheCanauxCommunication* APointDAttache, IAbonneCommunication* AAbonne,
                             bool AEncapsulerMessagesEnModeFlux);
    ~TSequenceurCommunication() override;

    // First and last steps of the communication thread around Boucler.
    void Initialiser();
    void Finaliser();

    // The bytes are taken: on a framed channel the header goes in front of them in place.
    void DemanderEnvoiDonnees(TCanalCommunication ACanal, std::vector<uint8_t> ADonnees, int32_t AIdEchange);
    void DemanderFermetureCanal(TCanalCommunication ACanal, const std::string& ARaison,
                                TypeGraviteErreurCommunication AGravite);
    void DemanderArret(bool AForcerFermeture);

    bool EncapsulerMessages() const noexcept { return FEncapsulerMessages; }
    const std::vector<TCanalCommunication>& Canaux() const noexcept { return FCanaux; }
    // The longest message accepted on a framed channel.
    void SetTailleMaxMessage(uint32_t ATaille) noexcept { FTailleMaxMessage = ATaille; }

protected:
    void SignalementInattendu(plateforme::TOverlapped* APtrOverlapped, uint32_t ACodeErreur,
                              uint32_t ANbOctets) override;

private:
    friend class TParamOuvertureCanal;
    friend class TParamReadFile;
    friend class TParamWriteFile;

    void OuvrirCanalSuivant();
    void OuvertureTerminee(TCanalCommunication ACanal, uint32_t ACode);
    void LancerLecture(TCanalCommunication ACanal, std::vector<uint8_t> ADejaRecues, uint32_t ATaille);
    void LectureTerminee(TCanalCommunication ACanal, std::vector<uint8_t>& ADonnees, size_t ADejaRecues,
                         uint32_t ATaille, uint32_t ACode, uint32_t ANbOctets);
    void EcritureTerminee(TCanalCommunication ACanal, int32_t AIdEchange, uint32_t ACode);
    void SignalerErreurCanal(TCanalCommunication ACanal, const std::string& ARaison,
                             TypeGraviteErreurCommunication AGravite, bool AFermer);
    void FermerCanalSequenceur(TCanalCommunication ACanal, bool AForcer);
    bool EstOuvert(TCanalCommunication ACanal) const;

    TRef<IAbonneCommunication> FAbonne;
    TRef<IPointDAttacheCanauxCommunication> FPointDAttache;
    bool FEncapsulerMessages;
    uint32_t FTailleMaxMessage = cTailleMaxMessageCanal;
    std::vector<TCanalCommunication> FCanaux;
};

} // namespace qv
