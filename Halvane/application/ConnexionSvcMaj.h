#pragma once
// The update service reached as a peer over its local pipe: the remote descriptions of the
// interfaces that cross it, the two services this client publishes on it, the binding of the
// service's own at its connection, the 3000 ms wait for its readiness, the reconnection every
// 30 seconds and the reaction to a change of the outgoing HTTP configuration.
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/ServicesApplication.h"
#include "CommunProduits/communication/InterlocuteurCanaux.h"
#include "CommunProduits/security/ConfigClientsHttp.h"
#include "Halvane/application/ClientBasNiveauSvcMaj.h"
#include "web-server/administration/ServiceInfoServeur.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

QV_INFO_TYPE_ENREGISTREMENT(TypeInfoMajSvcMaj, IdProcessus, NomProduit, NomComposant, PaysDistrib, NomCommercial,
                            NomExecutable, LigneDeCommande, CheminDemarrage, NomServiceNT, Version, OptionsMaj,
                            HeureMaj);

QV_SERVICE_INVOCABLE(IServiceSvcMaj, QV_METHODE(ChangerOptionsMaj, "AIdProcessus", "AOptionsMaj", "AHeureMaj"),
                     QV_METHODE(ChercherDerniereVersion, "AIdProcessus", "AForcerInterrogation", "AVersion"),
                     QV_METHODE(VersionDisponible, "AIdProcessus", "AVersion"),
                     QV_METHODE(TelechargerVersion, "AIdProcessus", "AVersion"),
                     QV_METHODE(NombreAutresClientsDeMemeExecutable, "AIdProcessus"),
                     QV_METHODE(InstallerVersion, "AIdProcessus", "AVersion"), QV_METHODE(ValiderParametresWinhttp),
                     QV_METHODE(ServiceTelechargementAccessible), QV_METHODE(DroitDEcrireDans, "ACheminUnc"),
                     QV_METHODE(GetJournal, "ACategories", "AIndiceJournal"),
                     QV_METHODE(InstallerVersionAEchoue, "AIdProcessus", "AVersion", "AIntervalle"),
                     QV_METHODE(ChercherDerniereVersionEx, "AIdProcessus", "AForcerInterrogation", "AVersion"));
QV_SERVICE_INVOCABLE(IServiceSvcMajMajeure,
                     QV_METHODE(LaVersionEstInstallee, "AIDsProduit", "AMeilleurIDProduit", "AIDComposante",
                                "AIDPaysDistribution", "AVersion"),
                     QV_METHODE(InstallerVersionMajeure, "AIdProcessus", "AMeilleurIDProduit", "ANomCommercial",
                                "AVersion"));
QV_SERVICE_INVOCABLE(INotifClientSvcMaj, QV_METHODE(PretAServir), QV_METHODE(NouvelleVersionDisponible, "AVersion"),
                     QV_METHODE(ProgressionTelechargement, "ATelecharge", "ATailleTotale"));
QV_SERVICE_INVOCABLE(IServiceClientSvcMaj, QV_METHODE(GetInfoMaj), QV_METHODE(ArretPossiblePourMaj, "ARaisonRefus"),
                     QV_METHODE(ArretPourMaj, "ARelancer"));
QV_SERVICE_INVOCABLE(IAbonneClientSvcMaj, QV_METHODE(SurArretPourMaj),
                     QV_METHODE(SurMajProgrammee, "AProduit", "AGenreApp", "AVersion", "ANbSecondesAvantMaj",
                                "ANatureDelai"),
                     QV_METHODE(SurMajAnnulee));

// The invocation options of every operation of the interfaces crossing the pipe: the channel's
// bootstrap key (the pipe carries no secret of its own).
inline constexpr int32_t COptionsInvocationSvcMaj = 0x100;
inline constexpr const char* CTubeServiceMiseAJour = "\\\\.\\pipe\\Vantrel\\ServiceMiseAJour\\v1.0";
inline constexpr int64_t CDelaiPretAServirMs = 3000;
inline constexpr int64_t CPeriodeReconnexionSvcMajMs = 30000;

// The proxy classes of the five interfaces, declared once.
void DeclarerProxiesSvcMaj();

// The service's half of the five descriptions as its proxies: what a stand-in of the update
// service (or the service itself) publishes.
TRef<IProxyServiceInvocable> CreerProxyPublie(TRef<IInfoServiceInvocable> ADescription);

// The 30-second reconnection: at each idle turn past its due time, the next one is set and the
// action runs. The clock may be replaced (milliseconds).
class TServiceReconnexionServeurSvcMaj : public TServiceVantrelNonReentrant {
public:
    using THorloge = std::function<int64_t()>;
    TServiceReconnexionServeurSvcMaj(std::function<void()> AAction, THorloge AHorloge = {});
    bool Traiter() override;
    int64_t Echeance() const noexcept { return FEcheance; }

private:
    std::function<void()> FAction;
    THorloge FHorloge;
    int64_t FEcheance;
};

class TConnexionSvcMaj {
public:
    // AClient outlives nothing here: it is held. AAttente: the main thread's wait. ANomTube: the
    // service's pipe (its own by default).
    TConnexionSvcMaj(TRef<TClientBasNiveauSvcMaj> AClient, TRef<IAttente> AAttente,
                     std::string ANomTube = CTubeServiceMiseAJour,
                     TServiceReconnexionServeurSvcMaj::THorloge AHorloge = {});
    ~TConnexionSvcMaj();
    TConnexionSvcMaj(const TConnexionSvcMaj&) = delete;
    TConnexionSvcMaj& operator=(const TConnexionSvcMaj&) = delete;

    // When not ready: starts the pipe's channel and waits, CDelaiPretAServirMs at most, until the
    // service says it is ready, or the peer goes or fails, or the wait is cut short.
    void Connecter();
    // Once: the reconnection service joins the idle services, then Connecter.
    void DemarrerReconnexion();
    // The peer disconnected and released, the reconnection service removed.
    void Arreter();

    // The subscriber to the outgoing HTTP configuration: the ready service validates the new one.
    TRef<IAbonneChangementConfigClientsHttp> AbonneConfigHttp() const { return FAbonneConfigHttp; }
    TInterlocuteurServiceCommunication* Interlocuteur() const { return FInterlocuteur.Get(); }
    TServiceReconnexionServeurSvcMaj* ServiceReconnexion() const { return FReconnexion.Get(); }
    TClientBasNiveauSvcMaj& Client() const { return *FClient; }

private:
    class TAbonneSvcMaj;
    class TConditionPret;
    void Relancer();

    TRef<TClientBasNiveauSvcMaj> FClient;
    TRef<IAttente> FAttente;
    TServiceReconnexionServeurSvcMaj::THorloge FHorloge;
    TRef<TConnecteurServiceCommunication> FConnecteur;
    TRef<TInterlocuteurServiceCommunication> FInterlocuteur;
    TRef<TServiceInvocable> FServicesPublies;
    TRef<TAbonneSvcMaj> FAbonne;
    TRef<IAbonneChangementConfigClientsHttp> FAbonneConfigHttp;
    TRef<TServiceReconnexionServeurSvcMaj> FReconnexion;
};

} // namespace qv
