#pragma once
// The remote-invocation message: its five fields, its flag word and the payload of each kind.
// Everything here reads bytes that come from another peer: every length is checked against the
// bytes actually present before anything is taken from them.
#include "CommunProduits/base/ExceptionSerialisable.h"
#include "CommunProduits/base/Guid.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qv {

// Bits of the flag word "Autorisations".
enum : uint32_t {
    aiAnnonceConnectes = 0x1,
    aiAnnonceDeconnectes = 0x2,
    aiRequete = 0x4,
    aiReponse = 0x8,
    aiNotification = 0x10,
    aiRegroupable = 0x20,
    aiRebond = 0x40,
    aiChiffrementAmorce = 0x100,
    aiCompression = 0x400,
    aiRoutageSilencieux = 0x1000,
    aiCibleNotifications = 0x2000,
    aiSonde = 0x4000,
    aiSansDonneesAnnexes = 0x8000,
    aiSansReponse = 0x80000,
    aiRappel = 0x100000,
    aiSecretCanal = 0x200000,
    aiFermetureCanal = 0x400000,
    aiNotificationChiffreeSeulement = 0x1000000,
    aiAttenteNonInterruptible = 0x40000000,
};

// The flag words of the messages the peer layer emits itself.
inline constexpr uint32_t AutorisationsAnnonceConnectes = 0x521;
inline constexpr uint32_t AutorisationsAnnonceDeconnectes = 0x122;
inline constexpr uint32_t AutorisationsSondeRoute = 0x4100;

// The destination of announcements: the neighbour that receives them, whatever its identifier.
inline constexpr TGuid IdAdresseAnnonce = TGuid::Parse("{9610F1A5-4631-47BF-9BE7-4295802E5F43}");

enum class TypeGenreMessage : uint8_t {
    Aucun,
    AnnonceConnectes,
    AnnonceDeconnectes,
    Sonde,
    Requete,
    Reponse,
    SecretCanal,
    FermetureCanal,
};
// The kind: the first kind bit set, in the order 0x1, 0x2, 0x4000, 0x4, 0x8, 0x200000, 0x400000.
TypeGenreMessage GenreMessage(uint32_t AAutorisations) noexcept;

struct TMessageInvocation {
    TGuid IdSource; // the sender's claim: never a ground for trust
    TGuid IdCible;
    int32_t IdEchange = 0;
    uint32_t Autorisations = 0;
    std::vector<uint8_t> Donnees;
};

inline constexpr const char* SRequeteFormatIncorrect = "La requête a un format incorrect.";
inline constexpr const char* SReponseFormatIncorrect = "La réponse a un format incorrect.";
inline constexpr const char* SRoutageFormatIncorrect = "Les informations de routage ont un format incorrect";

// The checks a receiving peer makes before anything else: EExceptionSerialisable
// SRequeteFormatIncorrect or SReponseFormatIncorrect.
void VerifierMessage(uint32_t AAutorisations, std::span<const uint8_t> ADonnees);

// ---- Requests: service GUID, method number, P, A, then P bytes of parameters and A of annex data.

struct TRequeteLue {
    TGuid GuidService;
    int32_t IndiceMethode = 0;
    std::span<const uint8_t> Parametres;
    std::span<const uint8_t> DonneesAnnexes;
};
std::vector<uint8_t> EcrireRequete(const TGuid& AGuidService, int32_t AIndiceMethode,
                                   std::span<const uint8_t> AParametres, std::span<const uint8_t> ADonneesAnnexes);
// The spans point into ADonnees.
TRequeteLue LireRequete(std::span<const uint8_t> ADonnees);

// ---- Replies: a status byte (0 result, 1 exception), L, then L bytes.

struct TReponseLue {
    bool Exception = false;
    std::span<const uint8_t> Corps;
};
std::vector<uint8_t> EcrireReponse(bool AException, std::span<const uint8_t> ACorps);
TReponseLue LireReponse(std::span<const uint8_t> ADonnees);
// A reply of status 1 carrying AException (wrapped when not serialisable), written with AContexte.
std::vector<uint8_t> EcrireReponseException(const std::exception& AException,
                                            IContexteSerialisation* AContexte = nullptr);
// The exception of a status-1 body; one that cannot be read becomes a plain Exception
// "Une exception s'est produite mais n'a pas pu être transmise (%s).".
std::unique_ptr<Exception> LireExceptionReponse(std::span<const uint8_t> ACorps,
                                                IContexteSerialisation* AContexte = nullptr);

// ---- Channel secret: the GUID of the peer whose channel takes it, L, then L bytes.

struct TSecretCanalLu {
    TGuid IdInterlocuteur;
    std::span<const uint8_t> Secret;
};
std::vector<uint8_t> EcrireSecretCanal(const TGuid& AIdInterlocuteur, std::span<const uint8_t> ASecret);
TSecretCanalLu LireSecretCanal(std::span<const uint8_t> ADonnees);

// ---- Channel closing: exactly the GUID of the peer whose channel closes.

std::vector<uint8_t> EcrireFermetureCanal(const TGuid& AIdInterlocuteur);
TGuid LireFermetureCanal(std::span<const uint8_t> ADonnees);

// ---- Announcements of reachable peers ----

class TInterlocuteur;

struct TypeInfoEtapeItineraire {
    std::vector<uint8_t> InfoProtection_; // JSON text in UTF-8, empty when none
    bool EstInterlocuteur = false;
    TGuid IDInterlocuteur;                 // travels only when EstInterlocuteur
    // The local peer of a peer step, once known here; never serialised, never compared.
    TInterlocuteur* Interlocuteur = nullptr;

    void SerialiserDans(IFormatter& AFormateur) const;
    void DeserialiserDepuis(IFormatter& AFormateur);
    bool operator==(const TypeInfoEtapeItineraire& A) const {
        return InfoProtection_ == A.InfoProtection_ && EstInterlocuteur == A.EstInterlocuteur &&
               IDInterlocuteur == A.IDInterlocuteur;
    }
};

struct TypeInfoInterlocuteurConnectePortable {
    TGuid Identifiant;
    TGuid IdCible;
    TGuid IdInterlocuteurOrig;
    TGuid IdInterlocuteurDeclarant;
    int32_t Roles = 0;
    std::vector<uint8_t> InfoProtection; // JSON text in UTF-8, empty when none
    TGuid IdIsolation;
    std::vector<TypeInfoEtapeItineraire> Itineraire;

    void SerialiserDans(IFormatter& AFormateur) const;
    void DeserialiserDepuis(IFormatter& AFormateur);
    bool operator==(const TypeInfoInterlocuteurConnectePortable&) const = default;
};

struct TypeInfoInterlocuteursConnectesPortableEtDeclarant {
    static constexpr int32_t Version = 2;
    TGuid IdInterlocuteurDeclarant;
    std::vector<TypeInfoInterlocuteurConnectePortable> Interlocuteurs;

    std::vector<uint8_t> Serialiser() const;
    // Exception SRoutageFormatIncorrect for another version or more entries than bytes; the
    // formatter's read error for a short payload. The JSON texts are carried as they came.
    void Deserialiser(std::span<const uint8_t> ADonnees);
};

} // namespace qv
