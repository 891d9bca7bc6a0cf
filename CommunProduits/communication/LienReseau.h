#pragma once
// What the older TCP client of the data-server link offers to the channel layer, and the
// exceptions of its TCP layer.
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/communication/SequenceurCommunication.h"

#include <sys/socket.h>

#include <string>
#include <vector>

namespace qv {

// The TCP client component.
struct ICommuniquantReseau : virtual IInterface {
    QV_INTERFACE("{9ED433DF-DEEB-47A2-A762-50FB163D5590}");
    virtual bool EstActif() = 0;
    // Nothing when already in that state; the change is reported to the subscriber.
    virtual void Activer(bool AActiver) = 0;
    virtual TRef<IAbonneCommunication> GetAbonne() = 0;
    virtual void SetAbonne(IAbonneCommunication* AAbonne) = 0;
    virtual void GetAdresseSocket(sockaddr_storage& AAdresse) = 0;
    virtual void SetAdresseSocket(const sockaddr_storage& AAdresse) = 0;
    // Channels 0 and 0x40000000 are ignored; the outcome goes to the subscriber.
    virtual void EnvoyerDonnees(TCanalCommunication ACanal, std::vector<uint8_t>& ADonnees, int32_t AIdEchange) = 0;
    // ARaison, when not empty, is reported as an error of the channel.
    virtual void FermerCanal(TCanalCommunication ACanal, const std::string& ARaison,
                             TypeGraviteErreurCommunication AGravite) = 0;
};

struct IAvecPatchDonneesRecuesNonLues : virtual IInterface {
    QV_INTERFACE("{4652C3FB-1EEC-470F-80BC-97A0290CB136}");
    // Reads data left waiting on the socket past the alert delay; True when it did.
    virtual bool PatchDonneesRecuesNonLues() = 0;
};

struct IGestionIdentSurReconnexion : virtual IInterface {
    QV_INTERFACE("{FBF8E8F7-738B-456F-A6DC-898001F755B9}");
    // Re-announces the client's connection identity after a reconnection.
    virtual void GererIdentSurReconnexion() = 0;
};

// Errors of the TCP layer: their text comes from the descendant.
class EExceptionReseau : public Exception {
public:
    using Exception::Exception;
    const char* NomClasse() const noexcept override { return "EExceptionReseau"; }
    virtual std::string Texte() const = 0;
};

inline constexpr const char* SActivationImpossiblePortUtilise =
    "Impossible d'activer l'application sur le port %s %d car l'application %s utilise ce port.";
inline constexpr const char* SActivationImpossiblePort =
    "Impossible d'activer l'application sur le port %s %d. Vérifiez qu'il n'est pas déjà utilisé par une autre "
    "application.";

// A TCP server that cannot listen on its port; the text names the process holding it when known.
class EActivationImpossible : public EExceptionReseau {
public:
    explicit EActivationImpossible(int32_t APortNum);
    const char* NomClasse() const noexcept override { return "EActivationImpossible"; }
    int32_t PortNum() const noexcept { return FPortNum; }
    std::string Texte() const override;

private:
    int32_t FPortNum;
};

} // namespace qv
