#pragma once
// Halvane's link to the data server: a client connection state machine over a TCP channel of the
// remote-invocation layer. Each attempt of the server's state machine connects (or reconnects
// after a failed or lost link) to the address and port of the settings; once the data server's
// peer has announced itself its services are loaded, and the link counts as up until the peer goes.
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/communication/InterlocuteurCanaux.h"
#include "Halvane/application/MachineAEtatsClient.h"

#include <functional>
#include <sys/socket.h>
#include <memory>
#include <string>

namespace qv {

// The kind flags of Halvane's endpoint towards the data server.
inline constexpr uint32_t CRolesInterlocuteurHalvane = 32;

inline constexpr const char* SConnexionServeurDonnees = "Connexion au serveur de données %s:%d";
inline constexpr const char* SServeurDonneesConnecte = "Serveur de données connecté, services chargés";
inline constexpr const char* SServeurDonneesPerdu = "Connexion au serveur de données perdue";
inline constexpr const char* SServeurDonneesIncompatible = "Serveur de données incompatible (%d)";
inline constexpr const char* SServicesServeurDonneesNonCharges =
    "Les services du serveur de données n'ont pas pu être chargés.";
inline constexpr const char* SAdresseServeurDonneesInconnue = "Adresse du serveur de données inconnue : %s";

// The link's client: each connection puts a new channel service towards the address on the
// connector, whose endpoint stays the program's.
class TClientTcpServeurDonnees : public TImplemente<TObjetInterfacable, IGestionClient> {
public:
    explicit TClientTcpServeurDonnees(TConnecteurServiceCommunication& AConnecteur) : FConnecteur(&AConnecteur) {}

    // With both, the name is resolved here (numeric or by name, IPv4 first) and the connector
    // activated; an unknown name raises.
    void DefinirAdresse(const std::string& AAdresse, uint16_t APort) override;
    void Desactiver() override;
    bool EstActif() override { return FConnecteur && FConnecteur->EstActive(); }
    std::string GetAdresse() override { return FAdresse; }
    std::vector<uint8_t> GetOctetsAdresse() override;
    uint16_t GetPort() override { return FPort; }
    void EffacerAdresse() override;
    bool EstAdresseLocaleOuPrivee() override;
    // The data server's channel carries no patched data and keeps no ident across reconnections.
    bool PatchDonneesRecuesNonLues() override { return false; }
    void GererIdentSurReconnexion() override {}

private:
    TConnecteurServiceCommunication* FConnecteur;
    std::string FAdresse;
    uint16_t FPort = 0;
    sockaddr_storage FAdresseResolue{};
};

class TMachineLienServeurDonnees : public TMachineAEtatsClientVantrel {
public:
    TMachineLienServeurDonnees(TRef<IInformationApplication> AInformationApplication, TRef<IGestionClient> AClient,
                               TRef<IInformationsMachineAEtats> AInformationsConnexion, TRef<IAttente> AAttente,
                               TInterlocuteur* AInterlocuteur, TRef<ICustomJournal> AJournal);

    // The data server's peer once its services are loaded, else null.
    TRef<TInterlocuteur> ServeurPret() const;
    // Told when the link comes up and when it goes (from the machine's own steps).
    std::function<void()> SurChangementLien;

protected:
    TRef<IInformationApplication> InformationApplicationInterlocuteur(TInterlocuteur&) override { return {}; }
    // A peer that announced no description is taken on its kind flags; one that did must be a
    // data server of this product.
    uint8_t TesterCompatibilite(IInformationApplication* AInformations, uint8_t& ADetail) override;
    // The server program is not updated by its link.
    bool LancerMiseAJour(const TypeVersion&, uint8_t) override { return false; }
    void SurIncompatibilite(IInformationApplication* AInformations, uint8_t ADetail) override;
    // Loads the peer's services; a failure raises, and the arrival's error hook disconnects.
    void SurMiseAJourNonLancee() override;
    void ApresDeconnexionInterlocuteur() override;

private:
    void Tracer(const std::string& ATexte);

    TRef<ICustomJournal> FJournal;
    TRef<TInterlocuteur> FServeur;
    bool FPret = false;
};

// The whole link: the connector and its endpoint, the client and the machine.
class TLienServeurDonnees {
public:
    // AAttente: the main thread's wait (the remote calls pump through it).
    TLienServeurDonnees(TRef<IInformationApplication> AInformationApplication, TRef<IAttente> AAttente,
                        std::string AAdresse, uint16_t APort, TRef<ICustomJournal> AJournal);
    ~TLienServeurDonnees();
    TLienServeurDonnees(const TLienServeurDonnees&) = delete;
    TLienServeurDonnees& operator=(const TLienServeurDonnees&) = delete;

    // One attempt of the server's state machine: true while the link is up. When it is down, a
    // connection is started (an attempt still pending from the previous call has failed: it is
    // dropped first); the state changes it queues are entered at once.
    bool Tenter();
    void Arreter();

    TMachineLienServeurDonnees& Machine() { return *FMachine; }
    TInterlocuteurServiceCommunication& Interlocuteur() { return *FInterlocuteur; }
    TConnecteurServiceCommunication& Connecteur() { return *FConnecteur; }

private:
    void EntrerEtatsEnAttente();

    TRef<TConnecteurServiceCommunication> FConnecteur;
    TRef<TInterlocuteurServiceCommunication> FInterlocuteur;
    TRef<TClientTcpServeurDonnees> FClient;
    TRef<TInformationsMachineAEtats> FInformations;
    TRef<TMachineLienServeurDonnees> FMachine;
    bool FConnexionEnCours = false;
    bool FDansTentative = false;
};

} // namespace qv
