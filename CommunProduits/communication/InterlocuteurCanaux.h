#pragma once
// Peers whose routes go over channels: the connector that owns a channel service, the
// intermediary of one channel (messages to bytes and back, batches, deferred and bounced
// messages, keep-alives, the older protocol 3) and the peer built on a connector.
//
// A message's source is checked against the channel it came through: only the announcements of
// the route table come from peers not yet routed; any other message whose source is not reached
// through that very channel (this peer, a peer of this process, a peer of another channel, an
// unknown one) is dropped.
#include "CommunProduits/communication/CanauxSockets.h"
#include "CommunProduits/communication/Interlocuteurs.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "CommunProduits/communication/MessagesCanal.h"
#include "CommunProduits/communication/ReponsesServicesInvocables.h"
#include "CommunProduits/communication/ServiceCommunication.h"
#include "CommunProduits/communication/TubesNommes.h"

#include <functional>
#include <map>

namespace qv {

inline constexpr const char* SFermetureNegociee = "Fermeture négociée du canal de communication.";
inline constexpr const char* SConnexionRejetee =
    "Le processus distant a rejeté la connexion (le canal de communication a été ouvert et fermé aussitôt).";
// An idle socket channel sends an empty batch this often, in each direction.
inline constexpr int64_t cDelaiInactiviteCanal = 30000;

class TConnecteurServiceCommunication : public TImplemente<TObjetInterfacable, IConnecteurInterlocuteur> {
public:
    explicit TConnecteurServiceCommunication(uint32_t AValeurProtocole);
    ~TConnecteurServiceCommunication() override;

    // What a peer built on this connector (and its images) asks of it.
    bool GetActif() override { return EstActive(); }
    void SetActif(bool AActif) override { DefinirActivation(AActif); }
    TRef<IFabriqueInvocateursInterlocuteurs> GetFabriqueInvocateurs() override { return FFabriqueInvocateurs; }
    void DefinirFabriqueInvocateurs(IFabriqueInvocateursInterlocuteurs* AFabrique) {
        FFabriqueInvocateurs = TRef<IFabriqueInvocateursInterlocuteurs>(AFabrique);
    }

    uint32_t ValeurProtocole() const noexcept { return FValeurProtocole; }
    TListeAbonnes<IAbonneCommunication>& Abonnes() noexcept { return FAbonnes; }
    TListeAbonnes<IAbonneServiceAvecDemandesDifferees>& AbonnesDemandesDifferees() noexcept {
        return FAbonnesDemandesDifferees;
    }
    TServiceCommunication* Service() const noexcept { return FService.Get(); }
    // Stops the current service (its channels close) before the new one takes the lists.
    void DefinirService(TServiceCommunication* AService);
    void Deconnecter() { DefinirService(nullptr); }

    bool EstActive() const { return FService && FService->EstActive(); }
    void DefinirActivation(bool AActiver);
    void EnvoyerDonnees(TCanalCommunication ACanal, std::vector<uint8_t>& ADonnees, int32_t AIdEchange);
    void FermerCanal(TCanalCommunication ACanal, const std::string& ARaison, TypeGraviteErreurCommunication AGravite);
    void DemanderExecutionDemandesDifferees(TypeOptionExecutionDemandeDiffereeService AOption);
    // The service thread's turn: waits for work (AAttenteMs at most) and runs it.
    void Pomper(int32_t AAttenteMs);

private:
    uint32_t FValeurProtocole;
    TListeAbonnes<IAbonneCommunication> FAbonnes;
    TListeAbonnes<IAbonneServiceAvecDemandesDifferees> FAbonnesDemandesDifferees;
    TRef<TServiceCommunication> FService;
    TRef<IFabriqueInvocateursInterlocuteurs> FFabriqueInvocateurs;
};

class TConnecteurServeurTubesNommes : public TConnecteurServiceCommunication {
public:
    // An empty name: no service.
    TConnecteurServeurTubesNommes(const std::string& ANom, uint32_t AValeurProtocole, uint32_t AModeOuverture,
                                  uint32_t AModeDonnees, plateforme::TDroitsCanalLocal ADroits = {});
};

class TConnecteurClientTubeNomme : public TConnecteurServiceCommunication {
public:
    TConnecteurClientTubeNomme(const std::string& ANom, uint32_t AValeurProtocole, uint32_t AAccesDesire,
                               uint32_t AMode);
};

// A connector whose channels go to or come from one socket address.
struct IConnecteurSockets : virtual IInterface {
    QV_INTERFACE("{6E4D8409-EA81-4706-8AFD-424C8D1A40E8}");
    virtual sockaddr_storage GetAdresse() = 0;
    virtual void SetAdresse(const sockaddr_storage& AAdresse) = 0;
};

class TConnecteurServeurSockets : public TImplemente<TConnecteurServiceCommunication, IConnecteurSockets> {
public:
    TConnecteurServeurSockets(IFiltreSockets* AFiltre, const sockaddr_storage& AAdresse, uint32_t AValeurProtocole);
    const sockaddr_storage& Adresse() const noexcept { return FAdresse; }
    sockaddr_storage GetAdresse() override { return FAdresse; }
    // A new service on the new address replaces the old one; family 0 stops listening.
    void SetAdresse(const sockaddr_storage& AAdresse) override;
    TPointDAttacheServeurSockets* PointDAttache() const noexcept { return FPointDAttache.Get(); }

private:
    TRef<IFiltreSockets> FFiltre;
    sockaddr_storage FAdresse{};
    TRef<TPointDAttacheServeurSockets> FPointDAttache;
};

class TInterlocuteurServiceCommunication;

class TIntermediaireServiceCommunication : public TImplemente<TObjetInterfacable, IIntermediaireCommunication> {
public:
    TIntermediaireServiceCommunication(TInterlocuteurServiceCommunication& AInterlocuteur,
                                       TConnecteurServiceCommunication& AConnecteur, TCanalCommunication ACanal,
                                       const std::string& ADescription);
    ~TIntermediaireServiceCommunication() override;

    const std::string& DescriptionCanal() const noexcept { return FDescriptionCanal; }
    // The channel description as a JSON object, shown in itineraries.
    TRef<IRefJsonObject> GetInfoProtection() override;
    TCanalCommunication Canal() const noexcept { return FCanal; }
    bool EstAttache() const noexcept { return FCanal != cCanalInvalide; }
    // Sends one message (raises SCanalFerme once detached, SCleChiffrementNonDefinie
    // without the cipher its flags ask for).
    void TraiterMessage(IIntermediaire* AIntermediaire, const TGuid& AIdSource, const TGuid& AIdCible,
                        int32_t AIdEchange, uint32_t AAutorisations, std::span<const uint8_t> ADonnees) override;
    // Installs (or, empty, removes) the channel cipher.
    void DefinirSecretCanal(std::span<const uint8_t> ASecret) override;
    void DemanderFermeture() override;

    // For tests: the millisecond clock of inactivity.
    using THorloge = int64_t (*)();
    static void DefinirHorloge(THorloge AHorloge) noexcept;

private:
    class TDelegue;
    friend class TDelegue;
    friend class TInterlocuteurServiceCommunication;
    void Recevoir(std::vector<uint8_t>& ADonnees);
    void RecevoirMessage(const TMessageCanal& AMessage);
    void EnvoyerTrame(std::vector<uint8_t> ATrame, int32_t AIdEchange);
    void EnvoyerLotEnAttente();
    void ExecuterDemandesDifferees(TypeOptionExecutionDemandeDiffereeService AOption);
    void VerifierInactivite();
    void Detacher();

    uint32_t FValeurProtocole;
    TInterlocuteurServiceCommunication* FInterlocuteur;
    bool FAucunMessageRecu = true;
    TRef<TConnecteurServiceCommunication> FConnecteur;
    TCanalCommunication FCanal;
    std::string FDescriptionCanal;
    TRef<TDelegue> FDelegue;
    TChiffrementCanal FChiffrement;
    TGuid FIdInterlocuteurLocal;
    TGuid FIdDernierAppelant;
    TGuid FIdDistant;
    std::vector<std::vector<uint8_t>> FMessagesEnAttente;
    std::vector<TMessageCanal> FMessagesARenvoyer;
    int64_t FDerniereActivite = 0;
    // What the peer announced on opening, until the other side's first routes arrive: routes
    // learnt meanwhile reach no channel that has no route yet, so they are told then.
    std::vector<TGuid> FIdsAnnoncesOuverture;
    bool FRoutesRecues = false;
};

class TInterlocuteurServiceCommunication : public TInterlocuteur {
public:
    TInterlocuteurServiceCommunication(TConnecteurServiceCommunication* AConnecteur, uint32_t ARoles);

    TConnecteurServiceCommunication& Connecteur() { return *FConnecteur; }
    // The intermediaries of the open channels, in opening order.
    std::vector<TRef<TIntermediaireServiceCommunication>> Intermediaires() const { return FIntermediaires; }
    // The peer's own closing, then the connector's.
    void Fermer() override;
    // AIdCible is reached through that channel without being announced (the older protocol's
    // peers, tests).
    void AjouterRouteCanal(const TGuid& AIdCible, TIntermediaireServiceCommunication* AIntermediaire);

    // What the peer's subscribers hear.
    std::function<void(const std::string& AMessage, bool AGrave)> SurErreur;
    std::function<void(bool AActive)> SurActivationConnecteur;

protected:
    ~TInterlocuteurServiceCommunication() override;

private:
    friend class TIntermediaireServiceCommunication;
    class TDelegue;
    // Whether a message from AIdSource may come through AIntermediaire.
    bool AccepterSource(TIntermediaireServiceCommunication* AIntermediaire, const TGuid& AIdSource,
                        uint32_t AAutorisations);
    void RetirerIntermediaire(TIntermediaireServiceCommunication* AIntermediaire);

    TRef<TConnecteurServiceCommunication> FConnecteur;
    TRef<TDelegue> FDelegue;
    std::vector<TRef<TIntermediaireServiceCommunication>> FIntermediaires;
};

// A new GUID from the secure random source.
TGuid NouveauGuidCanal();

} // namespace qv
