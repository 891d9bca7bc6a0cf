#pragma once
// The channel service: one communication thread running the channels of one attach point, and
// the service thread on which every subscriber is called. Only actions cross between them: the
// service pushes requests on the thread's stack, the thread pushes channel events on the
// service's stack, and each side runs the other's actions on its own thread. Whichever thread
// calls Executer is the service thread; a push onto an empty stack wakes it.
#include "CommunProduits/base/ServicesApplication.h"
#include "CommunProduits/communication/ThreadCommunication.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace qv {

enum TypeOptionExecutionDemandeDiffereeService : int32_t {
    oedExecuterAvantTraitements = 0,
    oedExecuterApresTraitements = 1,
};

struct IAbonneServiceAvecDemandesDifferees : virtual IInterface {
    QV_INTERFACE("{581B698A-882A-4299-B450-C270CD3C26DA}");
    virtual void ExecuterDemandesDifferees(TypeOptionExecutionDemandeDiffereeService AOption) = 0;
    virtual void VerifierInactivite() = 0;
};

inline constexpr const char* SDelaiOuvertureCanalDepasse =
    "Le délai maximal pour l'ouverture du canal de communication est dépassé.";
inline constexpr const char* SEchecOuvertureCanal = "Échec de l'ouverture du canal de communication.";

// Subscribers called in subscription order; one that unsubscribes during a call is not called
// afterwards.
template <class I> class TListeAbonnes {
public:
    void Abonner(I* AAbonne) { FAbonnes.push_back(TRef<I>(AAbonne)); }
    void Desabonner(I* AAbonne) {
        for (auto& a : FAbonnes)
            if (a.Get() == AAbonne)
                a = nullptr;
    }
    template <class F> void PourChacun(F&& AAppel) {
        const std::vector<TRef<I>> copie = FAbonnes;
        for (const TRef<I>& a : copie) {
            if (!a || !Contient(a.Get()))
                continue;
            AAppel(*a);
        }
        std::erase_if(FAbonnes, [](const TRef<I>& a) { return !a; });
    }
    bool Contient(I* AAbonne) const {
        for (const auto& a : FAbonnes)
            if (a.Get() == AAbonne)
                return true;
        return false;
    }

private:
    std::vector<TRef<I>> FAbonnes;
};

// A channel service: the subscriber lists, the service thread's stack of channel events and the
// deferred requests. Also an idle service of the application: each idle pass runs Executer.
// Descendants say how the channels start, stop and send.
class TServiceCommunication : public TServiceVantrelNonReentrant {
public:
    explicit TServiceCommunication(bool ASurveillerInactivite);
    ~TServiceCommunication() override;

    // The subscriber lists are the connector's, lent while the service is its own.
    void DefinirAbonnes(TListeAbonnes<IAbonneCommunication>* AAbonnes,
                        TListeAbonnes<IAbonneServiceAvecDemandesDifferees>* AAbonnesDemandesDifferees) noexcept {
        FAbonnes = AAbonnes ? AAbonnes : &FAbonnesPropres;
        FAbonnesDemandesDifferees = AAbonnesDemandesDifferees ? AAbonnesDemandesDifferees : &FDiffereesPropres;
    }
    TListeAbonnes<IAbonneCommunication>& Abonnes() noexcept { return *FAbonnes; }

    bool EstActive() const noexcept { return FActive; }
    // Starts or stops the channels and waits (running Executer) until it is done. Activation
    // failures come back as one exception listing every error text; a stop that does not end
    // within 3000 ms is forced.
    void DefinirActivation(bool AActiver);
    // Service thread: runs the deferred requests and the channel events. True when nothing is left.
    bool Executer();
    virtual bool ATravail();
    // Waits for a wake-up (or AAttenteMs) and runs Executer once.
    void Pomper(int32_t AAttenteMs);
    bool Traiter() override { return Executer(); }
    // Called (from any thread) when work arrives for the service thread, besides Pomper's wake-up:
    // the application's wait object wakes its main thread this way.
    void DefinirReveil(std::function<void()> AReveil);

    // Raises while the application stops.
    virtual void Demarrer();
    virtual void Arreter(bool AForcerFermeture) = 0;
    // The caller's bytes are taken.
    virtual void EnvoyerDonnees(TCanalCommunication ACanal, std::vector<uint8_t>& ADonnees, int32_t AIdEchange) = 0;
    virtual void FermerCanal(TCanalCommunication ACanal, const std::string& ARaison,
                             TypeGraviteErreurCommunication AGravite) = 0;
    void DemanderExecutionDemandesDifferees(TypeOptionExecutionDemandeDiffereeService AOption);
    int32_t NouvelIdEchange();
    // The application is stopping: activations fail with SArretApplicationEnCours.
    static void DefinirArretEnCours(bool AArret) noexcept;

    // The subscriber that turns each channel event, from any thread, into an action on this
    // service's stack; the service must outlive it.
    TRef<IAbonneCommunication> CreerProxyAbonne();

protected:
    using TAction = std::function<void(IAbonneCommunication&)>;
    // Any thread; a push onto an empty stack wakes the service thread.
    void EmpilerAction(TAction AAction);
    // Service thread: runs the stacked actions, in push order, with the service's own handlers.
    virtual void TraiterActions();
    // True when an action was pushed since the last drain.
    bool ActionEmpilee();
    // The channels have stopped: inactive, and the subscribers told.
    virtual void TerminerArret();
    void SurActivation();
    // A stop is still under way (DefinirActivation waits for it).
    virtual bool ArretEnCours() const { return false; }
    // Deactivates the service for good; descendants call it first in their destructor.
    void Desactiver() noexcept;

    TListeAbonnes<IAbonneCommunication>* FAbonnes = &FAbonnesPropres;

private:
    class TProxyAbonne;
    class TDelegue;
    friend class TDelegue;

    bool FActive = false;
    bool FSurveillerInactivite;
    TListeAbonnes<IAbonneCommunication> FAbonnesPropres;
    TListeAbonnes<IAbonneServiceAvecDemandesDifferees> FDiffereesPropres;
    TListeAbonnes<IAbonneServiceAvecDemandesDifferees>* FAbonnesDemandesDifferees = &FDiffereesPropres;
    TRef<IAbonneCommunication> FDelegue;
    uint32_t FCompteurIdEchange = 0;
    bool FExecutionAvantDemandee = false;
    bool FExecutionApresDemandee = false;

    std::function<void()> FReveilExterne;
    std::mutex FSectionCritique;
    std::condition_variable FReveil;
    std::vector<TAction> FPileActionsExterne;
    bool FActionEmpilee = false;
    std::vector<TAction> FPileActionsInterne;
};

// The service over an attach point: its channels run on a communication thread of their own.
class TServiceCommPointDAttache : public TServiceCommunication {
public:
    TServiceCommPointDAttache(IPointDAttacheCanauxCommunication* APointDAttache, bool AEncapsuler);
    ~TServiceCommPointDAttache() override;

    IPointDAttacheCanauxCommunication& PointDAttache() noexcept { return *FPointDAttache; }

    void Demarrer() override;
    void Arreter(bool AForcerFermeture) override;
    void EnvoyerDonnees(TCanalCommunication ACanal, std::vector<uint8_t>& ADonnees, int32_t AIdEchange) override;
    void FermerCanal(TCanalCommunication ACanal, const std::string& ARaison,
                     TypeGraviteErreurCommunication AGravite) override;

protected:
    void TraiterActions() override;
    void TerminerArret() override;
    bool ArretEnCours() const override { return FThread != nullptr; }

private:
    TRef<IPointDAttacheCanauxCommunication> FPointDAttache;
    bool FEncapsuler;
    std::unique_ptr<TThreadCommunication> FThread;
};

} // namespace qv
