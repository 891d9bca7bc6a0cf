#pragma once
// Channels on TCP connections accepted on one listening address, the address filter that decides
// which peers may open one, and the socket utilities the rest of the system uses.
#include "CommunProduits/communication/SequenceurCommunication.h"
#include "CommunProduits/security/AdresseIp.h"

#include <mutex>
#include <sys/socket.h>

namespace qv {

struct IFiltreSockets : virtual IInterface {
    QV_INTERFACE("{42935C79-BEF8-478A-91FA-6732E38F1C01}");
    virtual bool Accepter(const sockaddr_storage& AAdresse) = 0;
};

struct IFiltreSocketsParAdresseIp : IFiltreSockets {
    QV_INTERFACE("{C3C16CAA-7C98-4840-8702-652D288B57AF}");
    // AAutorisees: the ranges list the allowed addresses; otherwise the refused ones.
    virtual void DefinirPlages(const std::vector<TypePlageIp>& APlages, bool AAutorisees) = 0;
};

// The peer's address decides; an IPv4 address carried in IPv6 (::ffff:a.b.c.d) is judged as the
// IPv4 address it is. Until ranges are given only loopback peers are accepted.
class TFiltreSocketsParAdresseIp : public TImplemente<TObjetInterfacable, IFiltreSocketsParAdresseIp> {
public:
    TFiltreSocketsParAdresseIp();
    bool Accepter(const sockaddr_storage& AAdresse) override;
    void DefinirPlages(const std::vector<TypePlageIp>& APlages, bool AAutorisees) override;

private:
    std::mutex FSectionCritique;
    TypeBlocsIp FBlocs;
    bool FIpAutorisees;
};

class TPointDAttacheServeurSockets : public TPointDAttacheMoteurCanaux {
public:
    TPointDAttacheServeurSockets(const sockaddr_storage& AAdresse, IFiltreSockets* AFiltre,
                                 int ANbMaxConnexionsEnAttente);

    // Socket channels are kept alive by their peers, and their services woken on long inactivity.
    bool SurveillerInactivite() override { return true; }
    uint32_t Initialiser(const plateforme::TPortTerminaison& APort) override;
    uint32_t Finaliser() override;
    uint32_t OuvrirCanal(const plateforme::TPortTerminaison& APort, plateforme::TOverlapped* AOverlapped,
                         std::vector<uint8_t>& ATampon, TCanalCommunication& ACanal) override;
    // False (closed without any event) when the filter refuses the peer.
    bool DecrireCanal(TCanalCommunication ACanal, std::string& ATexte) override;
    bool EstModeMessage() override { return false; }
    // A reset or aborted connection is the peer's doing; anything else is fatal.
    bool EstErreurGrave(uint32_t ACode) override;
    // The address actually listened on (port 0 given: the port the system chose).
    bool AdresseEcoute(sockaddr_storage& AAdresse) { return FMoteur.AdresseEcoute(AAdresse); }

private:
    sockaddr_storage FAdresse;
    TRef<IFiltreSockets> FFiltre;
    int FNbMaxConnexionsEnAttente;
};

// --- Utilities -----------------------------------------------------------------------------------

inline constexpr const char* SAdresseInvalideTexte = "Adresse invalide (WSAStringToAddress, %0:d) : %1:s";
inline constexpr const char* SAdresseInvalideAdresse = "Adresse invalide (WSAAddressToString, %0:d) : %1:s";
inline constexpr const char* SEchecResolutionDns =
    "Échec de la résolution DNS du nom \"%0:s\" (GetAddrInfoW, %1:d) : %2:s.\r\nVeuillez vérifier que l'adresse "
    "saisie \"%0:s\" est correcte.";
inline constexpr const char* SAdresseProtocoleInvalide = "L'adresse n'est pas une adresse valide pour ce protocole.";
inline constexpr const char* SPortInvalide = "%s n'est pas un numéro de port valide.";

enum TypeClassePort : int32_t {
    cpServiceInconnu = 0,
    cpHorsBornes = 1,
    cpAucun = 2,
    cpSysteme = 3,
    cpEnregistre = 4,
    cpDynamique = 5,
};

// The numeric address text (address and port) of the family; IPv4 components lose their leading
// zeros first, so that none is read as octal.
sockaddr_storage TexteVersAdresse(int AFamille, const std::string& ATexte);
std::string AdresseVersTexte(const sockaddr_storage& AAdresse);
std::vector<sockaddr_storage> ResoudreNom(const std::string& ANom, const std::string& AService, int AFlags,
                                          int AFamille, int AType, int AProtocole);
sockaddr_storage PremiereAdresseIPv4(const std::vector<sockaddr_storage>& AAdresses);
const sockaddr_storage& ExigerIPv4(const sockaddr_storage& AAdresse);
const sockaddr_storage& ExigerIPv6(const sockaddr_storage& AAdresse);
uint16_t PortIPv4(const sockaddr_storage& AAdresse);
uint16_t PortIPv6(const sockaddr_storage& AAdresse);
// The address bytes of a socket address, IPv4-mapped IPv6 addresses given as their 4 IPv4 bytes;
// empty for other families.
TypeAdresseIp OctetsAdresseNormalises(const sockaddr_storage& AAdresse);
bool EstAdresseBouclage(const std::string& ATexte);
// A loopback address (when accepted) or one of the machine's interfaces.
bool EstAdresseLocale(const std::string& ATexte, bool ABouclageAccepte);
bool SontAdressesLocales(const std::vector<std::string>& ATextes);
TypeClassePort ClasserPort(int64_t APort);
TypeClassePort AnalyserPort(const std::string& ATexte, uint16_t& APort);
uint16_t LirePortValide(const std::string& ATexte);
inline constexpr const char* SParametresReseauInaccessibles = "Impossible d'accéder aux paramètres réseau (0x%.8x) : %s";
// The machine's host name and DNS domain.
void LireParametresReseau(std::string& AHote, std::string& ADomaine);
// The host name, followed by "." and the domain when there is one.
std::string NomCompletMachine();
// The IPv4 addresses of the machine's own host name; AJointes gets them joined with ", ".
std::vector<std::string> AdressesIPv4Locales(std::string* AJointes = nullptr);
// The port of a service name for the protocol, -1 when unknown.
int32_t ServiceParNom(const std::string& ANom, const std::string& AProtocole);
// The executable that holds the first IPv4 TCP endpoint on that port; empty when none is found.
std::string NomProcessusPort(uint16_t APort);

} // namespace qv
