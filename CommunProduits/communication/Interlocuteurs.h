#pragma once
// The peer: an identity, the services it publishes, the replies it waits for and the routes to the
// peers it reaches. Peers of one process are linked directly (RelierInterlocuteurs); every request
// leaves through Requete and every reply through Reponse. A message's source and flags are the
// sender's claim: what a call may do is decided from this side's own descriptions (the proxy list
// checks the flags against them), never from rights a message announces.
#include "CommunProduits/communication/MessagesInvocation.h"
#include "CommunProduits/communication/ProxiesServices.h"
#include "CommunProduits/communication/ReponsesServicesInvocables.h"
#include "CommunProduits/data/Interlocuteur.h"

#include <functional>
#include <map>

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

// Anything a message can be handed to: a peer, or a channel's intermediary.
struct IIntermediaire : virtual IInterface {
    QV_INTERFACE("{F524DF84-1632-4EFC-8012-9BCBD5F45606}");
    virtual void TraiterMessage(IIntermediaire* AIntermediaire, const TGuid& AIdSource, const TGuid& AIdCible,
                                int32_t AIdEchange, uint32_t AAutorisations, std::span<const uint8_t> ADonnees) = 0;
};

class TInterlocuteur
    : public TImplemente<TObjetInterfacable, IInterlocuteur, IIntermediaire, IAvecGestionDonneesAnnexes> {
public:
    explicit TInterlocuteur(uint32_t ARoles);

    uint32_t GetRoles() const noexcept { return FRoles; }
    const TGuid& GetIdentifiant() const noexcept { return FIdentifiant; }
    TListeProxiesServicesInvocables& GetListeProxies() override { return FListeProxies; }
    TGestionnaireInvocateursMultiplesCS* GetGestionnaireInvocateursMultiples() override { return nullptr; }
    IGestionnaireReponsesServicesInvocables& GetGestionnaireReponses() { return *FReponses; }
    // The context handed to serialisers, holding this peer under "Interlocuteur".
    IContexteSerialisation* GetContexteSerialisation();
    void SetContexteSerialisationParent(IContexteSerialisation* AContexte);
    TRef<IGestionDonneesAnnexes> GetGestionDonneesAnnexes() override { return FGestionDonneesAnnexes; }
    void SetGestionDonneesAnnexes(IGestionDonneesAnnexes* AGestion) {
        FGestionDonneesAnnexes = TRef<IGestionDonneesAnnexes>(AGestion);
    }
    // The annex data of an outgoing call (empty without a manager). When writing them fails, the
    // replies registered since the last success are interrupted and the error propagates.
    std::vector<uint8_t> ConstruireDonneesAnnexes(uint32_t AAutorisations);
    const TGuid& GetIdAppelantCourant() const noexcept { return FIdAppelantCourant; }
    int32_t GetIdEchangeCourant() const noexcept { return FIdEchangeCourant; }

    bool EstActif() const noexcept { return !FRoutes.empty(); }
    // Deactivating drops every route and interrupts the replies still awaited.
    void SetActif(bool AActif);
    void Activer(bool AActif) override { SetActif(AActif); }

    // Routes: AIdCible is reached through AIntermediaire (null: this peer itself).
    void AjouterRoute(const TGuid& AIdCible, IIntermediaire* AIntermediaire);
    void RetirerRoute(const TGuid& AIdCible);
    bool ARoute(const TGuid& AIdCible) const { return FRoutes.count(AIdCible) != 0; }

    void TraiterMessage(IIntermediaire* AIntermediaire, const TGuid& AIdSource, const TGuid& AIdCible,
                        int32_t AIdEchange, uint32_t AAutorisations, std::span<const uint8_t> ADonnees) override;
    void Requete(const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange, uint32_t AAutorisations,
                 const TGuid& AGuidService, int32_t AIndiceMethode, std::span<const uint8_t> AParametres,
                 std::span<const uint8_t> ADonneesAnnexes);
    void Reponse(const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange, uint32_t AAutorisations,
                 bool AEstException, std::span<const uint8_t> ADonnees);
    // Ends the caller's wait for AIdEchange with EInterruptionAttenteReponse(AMessage), by a reply
    // that bounces back to it.
    void InterrompreAttente(const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange, uint32_t AAutorisations,
                            const std::string& AMessage);
    // Requests from AIdSource are refused with ARaison for ADureeEnMinutes (0: for ever).
    void BloquerInterlocuteur(const TGuid& AIdSource, int32_t ADureeEnMinutes, const std::string& ARaison);

    std::vector<uint8_t> SerialiserException(const std::exception& AException);
    std::unique_ptr<Exception> DeserialiserException(std::span<const uint8_t> AOctets);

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

    uint32_t FRoles;
    TGuid FIdentifiant;
    TListeProxiesServicesInvocables FListeProxies;
    TRef<TGestionnaireReponsesServicesInvocables> FReponses;
    // Routes to other peers hold them weakly: linked peers unlink when they go.
    std::map<TGuid, IIntermediaire*> FRoutes;
    TRef<IContexteSerialisation> FContexteParent;
    TRef<IContexteSerialisation> FContexte;
    TGuid FIdAppelantCourant;
    int32_t FIdEchangeCourant = 0;
    std::vector<TBlocage> FBlocages;
    TRef<IGestionDonneesAnnexes> FGestionDonneesAnnexes;
};

// Links two peers of one process: each routes to the other directly.
void RelierInterlocuteurs(TInterlocuteur& A, TInterlocuteur& B);
void DelierInterlocuteurs(TInterlocuteur& A, TInterlocuteur& B);

// Carries the calls of received proxies from a peer to another peer, waiting for the reply.
struct IGestionAttenteMaxInterlocuteur;

class TInvocateurInterlocuteur : public TImplemente<TObjetInterfacable, IInvocateurService> {
public:
    // While a reply is awaited, APomper runs the peer's incoming work (for up to the given
    // milliseconds) and AAttenteMax, when given, bounds the wait.
    using TPompe = std::function<void(int32_t AAttenteMs)>;
    TInvocateurInterlocuteur(TInterlocuteur& AInterlocuteur, const TGuid& AIdCible, TPompe APomper = {},
                             IGestionAttenteMaxInterlocuteur* AAttenteMax = nullptr);
    // AAsynchronePossible (a service whose methods send nothing back): sent without a reply number.
    std::vector<uint8_t> Invoquer(const TGuid& AGuidService, int32_t AIndiceMethode, std::vector<uint8_t> AParametres,
                                  uint32_t AAutorisations, bool AAsynchronePossible) override;

private:
    TRef<TInterlocuteur> FInterlocuteur;
    TGuid FIdCible;
    TPompe FPomper;
    TRef<IGestionAttenteMaxInterlocuteur> FAttenteMax;
};

void DeclarerClassesInterlocuteurs();

} // namespace qv
