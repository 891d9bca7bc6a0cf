#pragma once
// The connection state machines of the client links: the common base, the states of a client
// link and the client machine that queues them, enters them one per turn of the main loop (never
// inside a blocking wait), gives the current state its turn, turns requests into state changes
// when the current state accepts them and follows the events of the communication layer.
//
// The machine is abstract: the check of the peer once it is ready (compatibility, update) is the
// descendant's. It is used from the main thread only.
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/ModulesRessources.h"
#include "CommunProduits/base/ServicesApplication.h"
#include "CommunProduits/communication/ServiceCommVclCS.h"
#include "CommunProduits/communication/InformationsMachineAEtats.h"
#include "CommunProduits/communication/InvocateursMultiples.h"
#include "web-server/sessions/EvenementsLogin.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TInterlocuteur;

QV_CHAINE_RESSOURCE(MachineAEtatsClient, SMachineDejaEnMarche, "Machine à états déjà en marche !!");
QV_CHAINE_RESSOURCE(MachineAEtatsClient, SMachineNonDemarree, "Machine à états non démarrée !!");
QV_CHAINE_RESSOURCE(MachineAEtatsClient, SConnexionPortAdministration,
                    "Connexion impossible sur le port d'administration à distance.");
QV_CHAINE_RESSOURCE(MachineAEtatsClient, SConnexionInterrompueAdministrateur,
                    "Votre connexion a été interrompue par l'administrateur système");
QV_CHAINE_RESSOURCE(MachineAEtatsClient, SConnexionInterrompueAvantRemiseEnService,
                    "Votre connexion a été interrompue par l'administrateur système avant remise en service.");
QV_CHAINE_RESSOURCE(MachineAEtatsClient, SNonAutoriseDepuisCetteMachine,
                    "Vous n'êtes pas autorisé à lancer %s depuis cette machine.");
QV_CHAINE_RESSOURCE(MachineAEtatsClient, SAccesSuspendu,
                    "Vous avez dépassé le nombre de mauvaises identifications autorisées. Votre accès à la base est "
                    "momentanément suspendu.");
QV_CHAINE_RESSOURCE(MachineAEtatsClient, SPatienterAvantReconnexion, "Veuillez patienter avant de vous reconnecter.");
QV_CHAINE_RESSOURCE(MachineAEtatsClient, STitreAccesSuspendu, "Accès à la base suspendu !");

// The data server's disconnection notices as they travel.
QV_SERVICE_INVOCABLE(INotifCSDeconnexion, QV_METHODE(SurDeconnexionImminente, "aMode"),
                     QV_METHODE(SurNotificationBlacklistage, "aMode", "ADelaiAvantReconnexionMs"));

// The peers' kind flags the machine looks at.
inline constexpr uint32_t CGenreInterlocuteurServeur = 8;

// Where the connection errors are shown: a first value (0 here), the server's address and port,
// the message, a title (may be empty) and a flag (false here).
struct IRapportErreursConnexion : virtual IInterface {
    QV_INTERFACE("{B2E64F18-7A3C-4D95-8E21-6C0F3D9A7B54}");
    virtual void AfficherMessageErreur(int32_t AValeur, const std::string& AAdresse, int32_t APort,
                                       const std::string& AMessage, const std::string& ATitre, bool AIndicateur) = 0;
};

// The login manager of a machine: takes the login information, and three forwarded values.
struct IGestionnaireLoginMachine : virtual IInterface {
    QV_INTERFACE("{E5A90C37-2B6D-4F81-9C4E-0D7B3A6F1E92}");
    virtual void Loguer(IInfosLogin* AInfos) = 0;
    virtual void Transmettre(int32_t AValeur1, int32_t AValeur2, const std::string& ATexte) = 0;
};

// ---- Base ----

struct IMachineAEtatsBase : virtual IInterface {
    QV_INTERFACE("{7DA79816-BBA1-4AD1-83C8-FE1783554405}");
    virtual TRef<IInformationsMachineAEtats> GetInformationsConnexion() = 0;
    virtual void DeconnecterApplicatif(TypeModeDeconnexionApplicatif AMode, int64_t ADuree, bool ADeconnecterClient,
                                       const std::string& AMessage, IInterface* AArgument) = 0;
};

class TMachineAEtatsBase : public TImplemente<TObjetInterfacable, IMachineAEtatsBase> {
public:
    TMachineAEtatsBase(TRef<IInformationApplication> AInformationApplication,
                       TRef<IInformationsMachineAEtats> AInformationsConnexion,
                       TRef<IRapportErreursConnexion> ARapportErreurs);

    TRef<IInformationsMachineAEtats> GetInformationsConnexion() override { return FInformationsConnexion; }
    void DeconnecterApplicatif(TypeModeDeconnexionApplicatif AMode, int64_t ADuree, bool ADeconnecterClient,
                               const std::string& AMessage, IInterface* AArgument) override;
    virtual void LibererEtats() {}

protected:
    TRef<IInformationApplication> FInformationApplication;
    TRef<IInformationsMachineAEtats> FInformationsConnexion;
    TRef<IRapportErreursConnexion> FRapportErreurs;
    // Set by the descendant's constructor.
    TRef<IGestionDeconnexionApplicatif> FGestionDeconnexion;
};

// ---- States ----

class TMachineAEtatsClientVantrel;

class TEtatConnexionClient : public TObjetInterfacable {
public:
    // Owned by the machine that registers it, not by references.
    TEtatConnexionClient() : TObjetInterfacable(false) {}
    virtual ~TEtatConnexionClient() = default;

    virtual bool RemplaceEtatsEnAttente() { return false; }
    virtual void SurDepart(TEtatConnexionClient* AEtatSuivant) { (void)AEtatSuivant; }
    virtual void SurErreurDepart(TMachineAEtatsClientVantrel&, const std::exception&) {}
    virtual void SurArrivee(TMachineAEtatsClientVantrel&, TEtatConnexionClient* AEtatPrecedent) { (void)AEtatPrecedent; }
    virtual void SurErreurArrivee(TMachineAEtatsClientVantrel&, const std::exception&) {}
    // True when the state has nothing more to do now.
    virtual bool Executer(TMachineAEtatsClientVantrel&) { return true; }
    virtual void SurErreurExecution(TMachineAEtatsClientVantrel&, const std::exception&) {}
    // The class name shown by the machine's description.
    virtual const char* NomEtat() const = 0;
};

class TEtatConnexionClientVantrel : public TEtatConnexionClient {
public:
    virtual bool AccepteErreurFatale() { return false; }
    virtual bool AccepteConnexion(TMachineAEtatsClientVantrel&) { return false; }
    virtual bool AccepteDeconnexion() { return false; }
    virtual bool AccepteLogin() { return false; }
    virtual bool AccepteEvenementLogue() { return false; }
    virtual bool AccepteEvenementBaseChargee() { return false; }
};

using TypeEtatsConnexionClient = std::vector<TEtatConnexionClient*>;

#define QV_ETAT_CLIENT(N)                                                                                              \
    const char* NomEtat() const override { return #N; }

class TEtatDeconnecte : public TEtatConnexionClientVantrel {
public:
    QV_ETAT_CLIENT(TEtatDeconnecte)
    bool RemplaceEtatsEnAttente() override { return true; }
    bool AccepteConnexion(TMachineAEtatsClientVantrel&) override { return true; }
};
class TEtatEnCoursDeConnexion : public TEtatConnexionClientVantrel {
public:
    QV_ETAT_CLIENT(TEtatEnCoursDeConnexion)
};
class TEtatInterlocuteurPret : public TEtatConnexionClientVantrel {
public:
    QV_ETAT_CLIENT(TEtatInterlocuteurPret)
    void SurArrivee(TMachineAEtatsClientVantrel& AMachine, TEtatConnexionClient* AEtatPrecedent) override;
    void SurErreurArrivee(TMachineAEtatsClientVantrel& AMachine, const std::exception& E) override;
};
class TEtatConnecte : public TEtatConnexionClientVantrel {
public:
    QV_ETAT_CLIENT(TEtatConnecte)
    bool AccepteDeconnexion() override { return true; }
    bool AccepteLogin() override { return true; }
    void SurErreurArrivee(TMachineAEtatsClientVantrel& AMachine, const std::exception& E) override;
};
class TEtatEnCoursDeDeconnexion : public TEtatConnexionClientVantrel {
public:
    QV_ETAT_CLIENT(TEtatEnCoursDeDeconnexion)
    bool RemplaceEtatsEnAttente() override { return true; }
    bool AccepteErreurFatale() override { return true; }
    bool AccepteConnexion(TMachineAEtatsClientVantrel&) override { return true; }
};
class TEtatLogue : public TEtatConnexionClientVantrel {
public:
    QV_ETAT_CLIENT(TEtatLogue)
    bool AccepteEvenementLogue() override { return true; }
};
class TEtatDelogue : public TEtatConnexionClientVantrel {
public:
    QV_ETAT_CLIENT(TEtatDelogue)
};
class TEtatBaseChargee : public TEtatConnexionClientVantrel {
public:
    QV_ETAT_CLIENT(TEtatBaseChargee)
    bool AccepteEvenementLogue() override { return true; }
    bool AccepteEvenementBaseChargee() override { return true; }
};
class TEtatActive : public TEtatConnexionClientVantrel {
public:
    QV_ETAT_CLIENT(TEtatActive)
};
class TEtatDesactive : public TEtatConnexionClientVantrel {
public:
    QV_ETAT_CLIENT(TEtatDesactive)
};
class TEtatBaseChargeeDeconnecte : public TEtatConnexionClientVantrel {
public:
    QV_ETAT_CLIENT(TEtatBaseChargeeDeconnecte)
};

// ---- Client machine ----

// The machine's events; a subscriber that raises stops the others and the step.
struct TEvenementsMachineAEtats {
    std::vector<std::function<void(TEtatConnexionClient* AEtatInitial)>> Demarrage;
    std::vector<std::function<void()>> Suspension;
    std::vector<std::function<void()>> Reprise;
    std::vector<std::function<void(TEtatConnexionClient* AEtat, const TypeEtatsConnexionClient& APileEtats)>>
        AffectationEtat;
    std::vector<std::function<void(TEtatConnexionClient* AAncienEtat, TEtatConnexionClient* ANouvelEtat)>>
        TransitionEtat;
    std::vector<std::function<void()>> Arret;
};

class TServiceIdleClient;
class TDelegueAbonneInterlocuteur;

class TMachineAEtatsClientVantrel : public TMachineAEtatsBase {
public:
    // ARapportErreurs and AGestionnaireLogin may be null. AInterlocuteur: the program's endpoint,
    // whose peers are searched for the server's; it outlives the machine.
    TMachineAEtatsClientVantrel(TRef<IInformationApplication> AInformationApplication, TRef<IGestionClient> AClient,
                                TRef<IInformationsMachineAEtats> AInformationsConnexion,
                                TRef<IRapportErreursConnexion> ARapportErreurs, TRef<IAttente> AAttente,
                                TRef<IGestionnaireLoginMachine> AGestionnaireLogin, TInterlocuteur* AInterlocuteur);
    ~TMachineAEtatsClientVantrel() override;

    void LibererEtats() override;

    // ---- Requests ----
    void Demarrer();
    void Suspendre();
    void Reprendre();
    void Arreter() { ArreterMachine(); }
    TEvenementsMachineAEtats& GetEvenements() noexcept { return FEvenements; }
    void ReconnecterSiAutorise();
    void SignalerErreurFatale();
    void PasserADeconnecte() { AffecterEtat<TEtatDeconnecte>(); }
    void Connecter();
    void VerifierInterlocuteur();
    void PasserAConnecte() { AffecterEtat<TEtatConnecte>(); }
    void DeconnecterAvecRaison();
    void Deconnecter();
    void PasserAEnCoursDeDeconnexion() { AffecterEtat<TEtatEnCoursDeDeconnexion>(); }
    void Loguer(const std::string& AValeur1, const std::string& AValeur2);
    void TransmettreAuGestionnaireLogin(int32_t AValeur1, int32_t AValeur2, const std::string& ATexte);
    void PasserALogue() { AffecterEtat<TEtatLogue>(); }
    void PasserADelogue() { AffecterEtat<TEtatDelogue>(); }
    void PasserABaseChargee() { AffecterEtat<TEtatBaseChargee>(); }
    void PasserAActive() { AffecterEtat<TEtatActive>(); }
    void PasserADesactive() { AffecterEtat<TEtatDesactive>(); }
    void PasserABaseChargeeDeconnecte() { AffecterEtat<TEtatBaseChargeeDeconnecte>(); }
    void DemanderEvenementLogue();
    void DemanderEvenementBaseChargee();
    bool EstEnCoursDeConnexion() const { return EtatCourantEst<TEtatEnCoursDeConnexion>(); }
    bool EstBaseChargee() const { return EtatCourantEst<TEtatBaseChargee>(); }
    bool EstDeconnecte() const { return EtatCourantEst<TEtatDeconnecte>(); }
    std::string GetDescription() const;
    int32_t GetValeurConnexion() const noexcept { return FValeurConnexion; }

    // ---- The machine's steps ----
    // One turn of the main loop: True when there is nothing more to do now.
    virtual bool ExecuterEtape();
    // Queues the state (see the queue's rules).
    void AffecterEtat(TEtatConnexionClient* AEtat);
    template <class E> void AffecterEtat() { AffecterEtat(Etat<E>()); }
    // The first registered state of that class or derived from it.
    template <class E> E* Etat() const {
        for (const auto& e : FEtats)
            if (E* r = dynamic_cast<E*>(e.get()))
                return r;
        return nullptr;
    }
    TEtatConnexionClient* EtatCourant() const noexcept { return FEtatCourant; }
    const TypeEtatsConnexionClient& EtatsEnAttente() const noexcept { return FPileEtats; }
    bool EstDemarree() const noexcept { return FDemarree; }
    IGestionClient* Client() const noexcept { return FClient.Get(); }

    // ---- Reactions to the communication layer ----
    virtual void SurErreurInterlocuteur(IInterlocuteur* AInterlocuteur, const std::string& AMessage, bool AFatale);
    virtual void SurConnexionInterlocuteur(IInterlocuteur* AInterlocuteur);
    virtual void SurDeconnexionInterlocuteur(IInterlocuteur* AInterlocuteur);
    virtual void SurActivationConnecteur() {}
    virtual void SurDesactivationConnecteur() { AffecterEtat<TEtatEnCoursDeDeconnexion>(); }
    // The disconnection manager's notice.
    virtual void SurDeconnexionImminente(TypeModeDeconnexionApplicatif AMode, int64_t ADuree, const std::string& AMessage,
                                         IInterface* AArgument);

protected:
    // States are registered by the descendant's constructor, each class once.
    void EnregistrerEtat(std::unique_ptr<TEtatConnexionClient> AEtat);
    // The eleven client states.
    void EnregistrerEtatsClient();

    virtual bool PeutChangerEtat();
    // The peer's application information as it announced itself at the link's set-up (null
    // when unknown).
    virtual TRef<IInformationApplication> InformationApplicationInterlocuteur(TInterlocuteur& AInterlocuteur) = 0;
    // The peer's version check: a code 0 to 6 and a detail byte.
    virtual uint8_t TesterCompatibilite(IInformationApplication* AInformations, uint8_t& ADetail) = 0;
    virtual bool LancerMiseAJour(const TypeVersion& AVersion, uint8_t ACode) = 0;
    virtual void SurIncompatibilite(IInformationApplication* AInformations, uint8_t ADetail) = 0;
    virtual void SurMiseAJourNonLancee() = 0;
    // Whether the peer is reached through the remote-administration port (such a peer is refused).
    virtual bool EstAtteintParPortAdministration(TInterlocuteur& AInterlocuteur);
    virtual void ApresConnexionInterlocuteur() {}
    virtual void ApresDeconnexionInterlocuteur() {}
    virtual void ArreterMachine();
    virtual void DemarrerMachine(TEtatConnexionClient* AEtat);
    virtual bool PeutReconnecter() { return false; }
    virtual void ActionAvantDeconnexionAvecRaison() {}
    virtual void ActionDeconnexion();
    bool ChangerEtat();
    void AbonnerNotificationsDeconnexion(TInterlocuteur& AServeur);
    void DesabonnerNotificationsDeconnexion();

    TRef<IGestionClient> FClient;
    TRef<IAttente> FAttente;
    TRef<IGestionnaireLoginMachine> FGestionnaireLogin;
    TInterlocuteur* FInterlocuteur;

private:
    template <class E> bool EtatCourantEst() const { return dynamic_cast<const E*>(FEtatCourant) != nullptr; }
    void Signaler(const std::string& AMessage, const std::string& ATitre = {});
    TEtatConnexionClientVantrel* EtatCourantClient() const {
        return dynamic_cast<TEtatConnexionClientVantrel*>(FEtatCourant);
    }

    bool FDemarree = false;
    bool FSuspendue = false;
    TypeEtatsConnexionClient FPileEtats;
    TEtatConnexionClient* FEtatCourant = nullptr;
    std::vector<std::unique_ptr<TEtatConnexionClient>> FEtats;
    TRef<TDelegueAbonneInterlocuteur> FAbonne;
    TRef<TServiceIdleClient> FService;
    TEvenementsMachineAEtats FEvenements;
    int32_t FValeurConnexion = -1;
    // The server peer's invoker of INotifCSDeconnexion the disconnection manager listens to.
    TRef<IInvocateurMultipleInterface> FInvocateurDeconnexion;
};

// Gives the machine its steps at each turn of the main loop; an exception answers true.
class TServiceIdleClient : public TServiceVantrelNonReentrant {
public:
    explicit TServiceIdleClient(TMachineAEtatsClientVantrel& AMachine) : FMachine(&AMachine) {}
    bool Traiter() override;

private:
    TMachineAEtatsClientVantrel* FMachine;
};

} // namespace qv
