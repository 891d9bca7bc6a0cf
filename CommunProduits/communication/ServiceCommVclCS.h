#pragma once
// The older TCP client of the data-server link used as a channel of the remote-invocation layer:
// its events become the actions of a channel service, its connector is a socket connector, and the
// connection state machines see it through IGestionClient.
#include "CommunProduits/communication/InterlocuteurCanaux.h"
#include "CommunProduits/communication/LienReseau.h"

namespace qv {

// The client component's events are stacked by a proxy (from whatever thread raises them) and run
// on the service thread; after each drain the service follows the component's own activity, so a
// component that reconnects or drops by itself activates or stops the service.
class TServiceCommVclCS : public TServiceCommunication {
public:
    explicit TServiceCommVclCS(ICommuniquantReseau* AClient);
    ~TServiceCommVclCS() override;

    void Demarrer() override;
    void Arreter(bool AForcerFermeture) override;
    void EnvoyerDonnees(TCanalCommunication ACanal, std::vector<uint8_t>& ADonnees, int32_t AIdEchange) override;
    void FermerCanal(TCanalCommunication ACanal, const std::string& ARaison,
                     TypeGraviteErreurCommunication AGravite) override;

protected:
    void TraiterActions() override;
    // A component that reports its end while it is being started (a failed connection) is heard
    // although the service never became active: the activation waiting for it ends.
    void TerminerArret() override;

private:
    TRef<ICommuniquantReseau> FClient;
    bool FDemarrage = false;
};

TRef<TServiceCommunication> CreerServiceCommVclCS(ICommuniquantReseau* AClient);

// The socket connector over the client component (protocol 17).
class TConnecteurVclCS
    : public TImplemente<TConnecteurServiceCommunication, IConnecteurSockets, IAvecPatchDonneesRecuesNonLues,
                         IGestionIdentSurReconnexion> {
public:
    explicit TConnecteurVclCS(ICommuniquantReseau* AClient, IFabriqueInvocateursInterlocuteurs* AFabrique = nullptr);

    sockaddr_storage GetAdresse() override;
    void SetAdresse(const sockaddr_storage& AAdresse) override;
    // Forwarded to the component; not offered when the component lacks them.
    bool PatchDonneesRecuesNonLues() override;
    void GererIdentSurReconnexion() override;
    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;

private:
    TRef<ICommuniquantReseau> FClient;
};

struct IGestionClient : virtual IInterface {
    QV_INTERFACE("{1992F3F5-9E3D-4103-A5B1-182EA0F9C45C}");
    virtual bool EstActif() = 0;
    // The server address text last set.
    virtual std::string GetAdresse() = 0;
    // The connector's current address: 4 bytes (IPv4), 16 (IPv6), empty otherwise.
    virtual std::vector<uint8_t> GetOctetsAdresse() = 0;
    virtual uint16_t GetPort() = 0;
    virtual void EffacerAdresse() = 0;
    // Both stored; with an address and a port, the address is resolved (the first IPv4 result,
    // else the first), written into the connector, and the connector activated. Errors propagate.
    virtual void DefinirAdresse(const std::string& AAdresse, uint16_t APort) = 0;
    virtual bool EstAdresseLocaleOuPrivee() = 0;
    virtual void Desactiver() = 0;
    virtual bool PatchDonneesRecuesNonLues() = 0;
    virtual void GererIdentSurReconnexion() = 0;
};

class TModuleClientVclComm : public TImplemente<TObjetInterfacable, IGestionClient> {
public:
    explicit TModuleClientVclComm(IConnecteurSockets* AConnecteur);

    bool EstActif() override;
    std::string GetAdresse() override { return FAdresse; }
    std::vector<uint8_t> GetOctetsAdresse() override;
    uint16_t GetPort() override { return FPort; }
    void EffacerAdresse() override;
    void DefinirAdresse(const std::string& AAdresse, uint16_t APort) override;
    bool EstAdresseLocaleOuPrivee() override;
    void Desactiver() override;
    bool PatchDonneesRecuesNonLues() override;
    void GererIdentSurReconnexion() override;

private:
    std::string FAdresse;
    uint16_t FPort = 0;
    TRef<IConnecteurSockets> FConnecteur;
};

TRef<IGestionClient> CreerModuleClientVclComm(IConnecteurSockets* AConnecteur);

} // namespace qv
