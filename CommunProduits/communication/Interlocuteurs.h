#pragma once
// The peer: an identity, the services it publishes, the replies it waits for and the routes to the
// peers it reaches. Peers of one process are linked directly (RelierInterlocuteurs); every request
// leaves through Requete and every reply through Reponse. A message's source and flags are the
// sender's claim: what a call may do is decided from this side's own descriptions (the proxy list
// checks the flags against them), never from rights a message announces.
#include "CommunProduits/communication/InvocateursMultiplesCS.h"
#include "CommunProduits/communication/MessagesInvocation.h"
#include "CommunProduits/communication/ProxiesServices.h"
#include "CommunProduits/communication/ReponsesServicesInvocables.h"
#include "CommunProduits/data/CommandesModification.h"
#include "CommunProduits/data/ExceptionsZez.h"
#include "CommunProduits/data/Interlocuteur.h"

#include <functional>
#include <map>
#include <optional>

namespace qv {

class ERoutageImpossible : public EExceptionSerialisable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(ERoutageImpossible, EExceptionSerialisable)
    using EExceptionSerialisable::EExceptionSerialisable;
};
class ERoutageImpossibleSilencieux : public ERoutageImpossible {
    QV_CLASSE_EXCEPTION_SERIALISABLE(ERoutageImpossibleSilencieux, ERoutageImpossible)
    using ERoutageImpossible::ERoutageImpossible;
};
class EInterruptionAttenteReponse : public EExceptionSerialisable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EInterruptionAttenteReponse, EExceptionSerialisable)
    using EExceptionSerialisable::EExceptionSerialisable;
};

inline constexpr const char* SRoutageImpossibleDepuis = "Routage impossible depuis %s";
inline constexpr const char* SRoutageImpossibleVers = "Routage impossible vers %s";

inline constexpr const char* SInterlocuteurNonTrouve = "Interlocuteur non trouvé.";

struct IRefJsonObject; // the JSON descriptions of the threads' unit

// Anything a message can be handed to: a peer, or a channel's intermediary.
struct IIntermediaire : virtual IInterface {
    QV_INTERFACE("{F524DF84-1632-4EFC-8012-9BCBD5F45606}");
    // The description shown in itineraries; none by default.
    virtual TRef<IRefJsonObject> GetInfoProtection();
    virtual void TraiterMessage(IIntermediaire* AIntermediaire, const TGuid& AIdSource, const TGuid& AIdCible,
                                int32_t AIdEchange, uint32_t AAutorisations, std::span<const uint8_t> ADonnees) = 0;
};

// A channel's intermediary: what a peer asks of the channel itself.
struct IIntermediaireCommunication : IIntermediaire {
    QV_INTERFACE("{95F924F4-C372-4D35-AAC9-49350272DC39}");
    // Installs the channel's cipher derived from ASecret; empty removes it.
    virtual void DefinirSecretCanal(std::span<const uint8_t> ASecret) = 0;
    virtual void DemanderFermeture() = 0;
};

struct IFabriqueInvocateursInterlocuteurs;

// A notification received by an image before its services were loaded.
struct TypeNotificationCSEnAttente {
    TGuid GuidService;
    int32_t IndiceMethode = 0;
    std::vector<uint8_t> Parametres;
    std::vector<uint8_t> DonneesAnnexes;
    uint32_t Autorisations = 0;
};

// How an image fetches the proxies of the remote peer it stands for, through AInvocateur: into
// AListe and AGestionnaireCS, with AFiltre, giving back the remote annex-data manager. By default
// the proxy exchange (RecupererProxiesDistants); null restores it.
using TRecuperationProxiesDistants = void (*)(IInvocateurService& AInvocateur, TListeProxiesServicesInvocables& AListe,
                                              TGestionnaireInvocateursMultiplesCS& AGestionnaireCS,
                                              TypeClasseFormatSerialisation AFiltre,
                                              TRef<IGestionDonneesAnnexes>& AGestionDonneesAnnexes);
void DefinirRecuperationProxiesDistants(TRecuperationProxiesDistants ARecuperation) noexcept;

// What connects a peer's process to a channel service.
struct IConnecteurInterlocuteur : virtual IInterface {
    QV_INTERFACE("{0481516F-EE93-4486-9FBB-4D8C77DC26AC}");
    virtual bool GetActif() = 0;
    virtual void SetActif(bool AActif) = 0;
    virtual TRef<IFabriqueInvocateursInterlocuteurs> GetFabriqueInvocateurs() = 0;
};

class TInterlocuteur;
class TServiceGestionProxies;
class TServiceVerificationContraintesApplicatives;

// A route: the local object standing for the reachable peer (this peer, a peer of this process or
// an image), its isolation group, the neighbour messages go to (null only for this peer itself)
// and the itinerary the announcement travelled.
struct TypeInfoRoutageInterlocuteur {
    TInterlocuteur* Cible = nullptr;
    TRef<TInterlocuteur> GardeImage;
    TGuid IdIsolation;
    IIntermediaire* Intermediaire = nullptr;
    // A channel's intermediary lives as long as a route goes through it; a peer is held weakly.
    TRef<IIntermediaire> GardeIntermediaire;
    std::vector<TypeInfoEtapeItineraire> InfoItineraire;
    bool InfoItineraireProvisoire = false;

    void DefinirIntermediaire(IIntermediaire* AIntermediaire);
};

// One element of a route list exchanged between peers.
struct TypeInfoInterlocuteurConnecte {
    TGuid Identifiant;
    TRef<TInterlocuteur> Cible;
    TGuid IdIsolation;
    std::vector<TypeInfoEtapeItineraire> InfoItineraire;
    bool InfoItineraireProvisoire = false;
};

inline constexpr const char* SCanalPrecedentNonFerme =
    "Le canal de communication utilisé précédemment n'est pas encore fermé. Veuillez retenter de vous connecter "
    "ultérieurement.";

class TInterlocuteur : public TImplemente<TObjetInterfacable, IInterlocuteur, IIntermediaire, IAvecGestionDonneesAnnexes,
                                          IInterlocuteurNotificationsCommandes> {
public:
    // AConnecteur must support IConnecteurInterlocuteur (EInvalidCast otherwise); an image uses it
    // only for its invoker factory. A peer that is not an image describes itself in a copy of
    // AInfoProtection with "type", "id" and "roles" appended.
    explicit TInterlocuteur(uint32_t ARoles, IInterface* AConnecteur = nullptr, IRefJsonObject* AInfoProtection = nullptr,
                            bool AIsolation = false, const TGuid* AIdIsolation = nullptr,
                            TypeClasseFormatSerialisation AClasseFiltre = nullptr, bool AEstImage = false,
                            const TGuid* AIdInterlocuteurOrig = nullptr, const TGuid* AIdInterlocuteurDeclarant = nullptr);

    uint32_t GetRoles() const noexcept { return FRoles; }
    const TGuid& GetIdentifiant() const noexcept { return FIdentifiant; }
    const TGuid& GetIdInterlocuteurOrig() const noexcept { return FIdInterlocuteurOrig; }
    const TGuid& GetIdInterlocuteurDeclarant() const noexcept { return FIdInterlocuteurDeclarant; }
    bool EstImage() const noexcept { return FEstImage; }
    bool GetIsolation() const noexcept { return FIsolation; }
    const TGuid& GetIdIsolation() const noexcept { return FIdIsolation; }
    TypeClasseFormatSerialisation GetClasseFiltre() const noexcept { return FClasseFiltre; }
    TRef<IRefJsonObject> GetInfoProtection() override;
    TListeProxiesServicesInvocables& GetListeProxies() override { return FListeProxies; }
    TGestionnaireInvocateursMultiplesCS* GetGestionnaireInvocateursMultiples() override { return &FGestionnaireCS; }
    IGestionnaireReponsesServicesInvocables& GetGestionnaireReponses() { return *FReponses; }
    // The context handed to serialisers, holding this peer under "Interlocuteur".
    IContexteSerialisation* GetContexteSerialisation();
    IContexteSerialisation* GetContexteSerialisationParent() const noexcept { return FContexteParent.Get(); }
    void SetContexteSerialisationParent(IContexteSerialisation* AContexte);
    TRef<IGestionDonneesAnnexes> GetGestionDonneesAnnexes() override { return FGestionDonneesAnnexes; }
    void SetGestionDonneesAnnexes(IGestionDonneesAnnexes* AGestion) {
        FGestionDonneesAnnexes = TRef<IGestionDonneesAnnexes>(AGestion);
    }
    // The annex data of an outgoing call (empty without a manager). When writing them fails, the
    // replies registered since the last success are interrupted and the error propagates. The
    // numbers registered meanwhile (the call-backs among the call's parameters) go with the
    // request this peer sends next: they end at once when it cannot be sent.
    std::vector<uint8_t> ConstruireDonneesAnnexes(uint32_t AAutorisations);
    const TGuid& GetIdAppelantCourant() const noexcept { return FIdAppelantCourant; }
    int32_t GetIdEchangeCourant() const noexcept { return FIdEchangeCourant; }

    // The connector: always null for an image, which keeps its creator's for its invokers only.
    TRef<IConnecteurInterlocuteur> GetConnecteur() const { return FEstImage ? TRef<IConnecteurInterlocuteur>() : FConnecteur; }
    bool ConnecteurActif();
    // True also activates the peer.
    void SetConnecteurActif(bool AActif);
    // The factory of the connector held (an image's included); null without connector.
    TRef<IFabriqueInvocateursInterlocuteurs> GetFabriqueInvocateurs();

    bool EstActif() const noexcept { return !FRoutes.empty(); }
    // Deactivating drops every route, interrupts the replies still awaited and deactivates the
    // connector.
    void SetActif(bool AActif);
    void Activer(bool AActif) override { SetActif(AActif); }
    // Deactivates, then lets the connector and the annex-data manager go.
    virtual void Fermer();

    // Low-level route: AIdCible is reached through AIntermediaire (null: this peer itself), with no
    // local object standing for it. The announcements below are the ordinary way routes arrive.
    void AjouterRoute(const TGuid& AIdCible, IIntermediaire* AIntermediaire);
    void RetirerRoute(const TGuid& AIdCible);
    bool ARoute(const TGuid& AIdCible) const { return FRoutes.count(AIdCible) != 0; }
    // The intermediary of the route to AIdCible (null for this peer itself or without route).
    IIntermediaire* IntermediaireRoute(const TGuid& AIdCible) const;

    // The route table (see RoutesInterlocuteurs.cpp). AIntermediaire given and isolation on: only
    // what that neighbour may learn; AAvecEtape: this peer appended to every itinerary.
    std::vector<TypeInfoInterlocuteurConnecte> ListerInterlocuteursConnectes(IIntermediaire* AIntermediaire,
                                                                             bool AAvecEtape);
    // Raises ERoutageImpossibleSilencieux (after probing the old route) when a peer arrives by a
    // new channel while its old route still goes through another one.
    void AjouterInterlocuteursConnectes(std::vector<TypeInfoInterlocuteurConnecte> AInfos,
                                        IIntermediaire* AIntermediaire, bool AVerifierCanal);
    // Also drops every route whose target is no longer active. AIntermediaire null: whatever the route.
    void RetirerInterlocuteursConnectes(const std::vector<TypeInfoInterlocuteurConnecte>& AInfos,
                                        IIntermediaire* AIntermediaire);
    std::vector<TypeInfoEtapeItineraire> GetInfoItineraire(const TGuid& AIdentifiant);
    // The description of a step: a peer step's current one when its peer is routed here.
    TRef<IRefJsonObject> GetInfoProtectionEtape(const TypeInfoEtapeItineraire& AEtape);
    // Called when a channel has just been attached: tells the other side what this peer reaches.
    void AnnoncerInterlocuteursConnectes(IIntermediaire* AIntermediaire);
    // Called once the other side's first routes have arrived: a channel without routes hears of
    // no change, so it is told now of the routes known before its first announcement
    // (AConnusAvant) but after the opening one (AAnnoncesOuverture), and of the announced ones gone.
    void AnnoncerChangementsDepuisOuverture(IIntermediaire* AIntermediaire,
                                            const std::vector<TGuid>& AAnnoncesOuverture,
                                            const std::vector<TGuid>& AConnusAvant);
    std::vector<TRef<TInterlocuteur>> GetInterlocuteursConnectes() const;

    // The identifiers of the remote peer an image stands for: the keys, other than its own, whose
    // route has this peer as target.
    const std::vector<TGuid>& GetIdentifiantsImage() const noexcept { return FIdentifiantsImage; }
    // Tells the subscribers of each identifier that left, then of each one that arrived; the
    // table sets them again after each of its changes.
    void SetIdentifiantsImage(std::vector<TGuid> AIdentifiants);

    // Subscribers, told in subscription order; one that raises does not stop the others.
    // AEnTete: ahead of the existing subscribers.
    void AjouterAbonne(IAbonneInterlocuteur* AAbonne) override { AjouterAbonne(AAbonne, false); }
    void AjouterAbonne(IAbonneInterlocuteur* AAbonne, bool AEnTete);
    void RetirerAbonne(IAbonneInterlocuteur* AAbonne) override;
    void NotifierAbonnes(const std::function<void(IAbonneInterlocuteur&)>& AAppel);

    const TGuid& GetIdCibleNotifications() const noexcept { return FIdCibleNotifications; }
    void SetIdCibleNotifications(const TGuid& AIdCible) { FIdCibleNotifications = AIdCible; }
    // Under 0x2000 with a notification target, only the target; then every subscriber may refuse.
    bool AutoriserEnvoiNotification(const TGuid& AIdCible, uint32_t AAutorisations);
    // Raises the exception a subscriber hands back for the current caller.
    void ControlerContraintesApplicatives();

    // Services of an image (0 not loaded, 1 loading, 2 loaded; a peer that is not an image stays
    // at 2). Notifications received before they are loaded wait, and run once they are, in order.
    // ChargerServices acts only on an active image whose services are not loaded; when
    // AGestInvocateursCS is given, it fans the received notifications out to its subscribers.
    void ChargerServices(TGestionnaireInvocateursMultiplesCS* AGestInvocateursCS);
    void DechargerServices(TGestionnaireInvocateursMultiplesCS* AGestInvocateursCS);
    bool ServicesCharges() const noexcept { return FEtatServices == 2; }
    int32_t GetEtatServices() const noexcept { return FEtatServices; }
    void ViderNotificationsEnAttente() { FNotificationsEnAttente.clear(); }
    size_t NombreNotificationsEnAttente() const noexcept { return FNotificationsEnAttente.size(); }

    void TraiterMessage(IIntermediaire* AIntermediaire, const TGuid& AIdSource, const TGuid& AIdCible,
                        int32_t AIdEchange, uint32_t AAutorisations, std::span<const uint8_t> ADonnees) override;
    void Requete(const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange, uint32_t AAutorisations,
                 const TGuid& AGuidService, int32_t AIndiceMethode, std::span<const uint8_t> AParametres,
                 std::span<const uint8_t> ADonneesAnnexes);
    void Reponse(const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange, uint32_t AAutorisations,
                 bool AEstException, std::span<const uint8_t> ADonnees);
    // The channel that leads from peer AIdNoeud towards AIdCible takes ASecret, or closes; the
    // message travels until it reaches AIdNoeud. Only a closed peer raises.
    void TransmettreSecretCanal(const TGuid& AIdSource, const TGuid& AIdCible, const TGuid& AIdNoeud,
                                std::span<const uint8_t> ASecret);
    void TransmettreFermetureCanal(const TGuid& AIdSource, const TGuid& AIdCible, const TGuid& AIdNoeud);
    // Ends the caller's wait for AIdEchange with EInterruptionAttenteReponse(AMessage), by a reply
    // that bounces back to it.
    void InterrompreAttente(const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange, uint32_t AAutorisations,
                            const std::string& AMessage);
    // A synchronous call waiting for exchange ANumero from AIdCible: when the route to AIdCible
    // goes, no reply can come back, and the wait ends at once with SCanalFerme.
    // The exchange ends when its target's route goes, or leads through another intermediary than
    // the one the request left by (the reply would never come back by the new one).
    void SuivreEchange(int32_t ANumero, const TGuid& AIdCible);
    void OublierEchange(int32_t ANumero) { FEchangesSuivis.erase(ANumero); }
    // Requests from AIdSource are refused with ARaison for ADureeEnMinutes (0: for ever).
    void BloquerInterlocuteur(const TGuid& AIdSource, int32_t ADureeEnMinutes, const std::string& ARaison);

    // The replay of stored notification commands: notifications go to the multicast manager's
    // proxies, replies and ends of exchanges to the pending replies. The proxy list is known by
    // the peer's identifier.
    TGuid GetIdentifiantListeProxies() override { return FIdentifiant; }
    std::vector<uint8_t> InvoquerService(const TGuid& AGuidService, int32_t AIndiceMethode,
                                         const std::vector<uint8_t>& AParametresAppel,
                                         const std::vector<uint8_t>& ADonneesAnnexes, uint32_t AAutorisations) override;
    void TerminerRequete(int32_t ANumeroRequete) override;
    void DelivrerReponse(int32_t ANumeroRequete, int32_t AIndiceMethode, const std::vector<uint8_t>& AParametresAppel,
                         uint32_t AAutorisations) override;

    std::vector<uint8_t> SerialiserException(const std::exception& AException);
    std::unique_ptr<Exception> DeserialiserException(std::span<const uint8_t> AOctets);

    // The number of the stored base this peer serves for the base's instantiator (0: none).
    uint32_t GetNumeroBase() const noexcept { return FNumeroBase; }
    void SetNumeroBase(uint32_t ANumero) noexcept { FNumeroBase = ANumero; }

    // For tests: the tick count that blocked sources are measured against.
    using TFonctionTickCount = int64_t (*)();
    static void DefinirTickCount(TFonctionTickCount AFonction) noexcept;

protected:
    ~TInterlocuteur() override;

private:
    struct TBlocage {
        TGuid IdSource;
        int64_t TickcountMax;
        std::string Raison;
    };
    IIntermediaire* Route(const TGuid& AIdCible, bool& ATrouve) const;
    void VerifierBlocages(const TGuid& AIdSource);
    void PurgerBlocages();
    void InterrompreEchangesSansRoute();
    void AbandonnerNumerosEnvoi(std::vector<int32_t>& ANumeros, const char* AMessage);
    // Recomputes the connected peers and the image identifiers and tells whom it concerns.
    void ComparerConnectes();
    void RecevoirAnnonceConnectes(IIntermediaire* AIntermediaire, std::span<const uint8_t> ADonnees);
    void RecevoirAnnonceDeconnectes(IIntermediaire* AIntermediaire, std::span<const uint8_t> ADonnees);
    void RecevoirSonde(IIntermediaire* AIntermediaire, const TGuid& AIdSource, const TGuid& AIdCible,
                       uint32_t AAutorisations);
    void EnvoyerAnnonce(IIntermediaire* AIntermediaire, const std::vector<TypeInfoInterlocuteurConnecte>& AInfos,
                        uint32_t AAutorisations);
    // Per intermediary of the table other than AExclu: empty optional = unrestricted.
    std::map<IIntermediaire*, std::optional<std::vector<TGuid>>> FiltresIsolation(IIntermediaire* AExclu) const;
    std::vector<TypeInfoInterlocuteurConnecte>
    Filtrer(const std::optional<std::vector<TGuid>>& AFiltre, const std::vector<TypeInfoInterlocuteurConnecte>& AInfos) const;
    TypeInfoEtapeItineraire EtapeInterlocuteur();
    // Closed peer: SCanalFerme; otherwise AAgir with the route's intermediary (null: this peer),
    // nothing without route, and whatever it raises dropped.
    template <class F> void Acheminer(const TGuid& AIdCible, F&& AAgir);
    template <class F> void TransmettreCanal(const TGuid& AIdCible, const TGuid& AIdNoeud, F&& AAgir);

    uint32_t FRoles;
    TRef<IConnecteurInterlocuteur> FConnecteur;
    TRef<IRefJsonObject> FInfoProtection;
    bool FIsolation;
    TGuid FIdIsolation;
    TypeClasseFormatSerialisation FClasseFiltre;
    bool FEstImage;
    TGuid FIdentifiant;
    TGuid FIdInterlocuteurOrig;
    TGuid FIdInterlocuteurDeclarant;
    TListeProxiesServicesInvocables FListeProxies;
    TGestionnaireInvocateursMultiplesCS FGestionnaireCS;
    int32_t FEtatServices;
    std::vector<TypeNotificationCSEnAttente> FNotificationsEnAttente;
    TRef<TGestionnaireReponsesServicesInvocables> FReponses;
    // Routes hold peers weakly (linked peers unlink when they deactivate), images and channel
    // intermediaries strongly: an image lives while a route leads to it.
    std::map<TGuid, TypeInfoRoutageInterlocuteur> FRoutes;

    std::vector<TInterlocuteur*> FConnectes;
    std::vector<TGuid> FIdentifiantsImage;
    std::vector<TRef<IAbonneInterlocuteur>> FAbonnes;
    TRef<IContexteSerialisation> FContexteParent;
    TRef<IContexteSerialisation> FContexte;
    TGuid FIdAppelantCourant;
    int32_t FIdEchangeCourant = 0;
    TGuid FIdCibleNotifications;
    std::vector<TBlocage> FBlocages;
    TRef<IGestionDonneesAnnexes> FGestionDonneesAnnexes;
    std::vector<int32_t> FNumerosEnvoi;
    struct TEchangeSuivi {
        TGuid Cible;
        TRef<IIntermediaire> Intermediaire;
    };
    std::map<int32_t, TEchangeSuivi> FEchangesSuivis;
    // Published while active; they hold this peer without a count and are detached when it closes.
    TRef<TServiceGestionProxies> FServiceGestionProxies;
    TRef<TServiceVerificationContraintesApplicatives> FServiceVerification;
    uint32_t FNumeroBase = 0;
};

// The first peer connected to AInterlocuteur whose roles share a bit with ARoles; null when none
// (or without peer). The second raises SInterlocuteurNonTrouve instead.
TRef<TInterlocuteur> GetInterlocuteurDeRole(TInterlocuteur* AInterlocuteur, uint32_t ARoles);
TRef<TInterlocuteur> ExigerInterlocuteurDeRole(TInterlocuteur* AInterlocuteur, uint32_t ARoles);

// Links two peers of one process: each learns the other's routes (Delier: forgets them).
void RelierInterlocuteurs(TInterlocuteur& A, TInterlocuteur& B);
void DelierInterlocuteurs(TInterlocuteur& A, TInterlocuteur& B);

void DeclarerClassesInterlocuteurs();

} // namespace qv
