#include "Halvane/application/ConnexionSvcMaj.h"

#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "CommunProduits/communication/MessagesCanal.h"
#include "CommunProduits/communication/ProxyGenerique.h"

#include <mutex>

namespace qv {

// ---- Proxies ----

namespace {

class TProxyServiceSvcMaj : public TProxyAppelant<IServiceSvcMaj> {
public:
    using TProxyAppelant::TProxyAppelant;
    void ChangerOptionsMaj(uint32_t AIdProcessus, TypeOptionsSvcMaj AOptionsMaj, int32_t AHeureMaj) override {
        Appeler<&IServiceSvcMaj::ChangerOptionsMaj>(AIdProcessus, AOptionsMaj, AHeureMaj);
    }
    int32_t ChercherDerniereVersion(uint32_t AIdProcessus, bool AForcer, TypeVersion& AVersion) override {
        return Appeler<&IServiceSvcMaj::ChercherDerniereVersion>(AIdProcessus, AForcer, AVersion);
    }
    bool VersionDisponible(uint32_t AIdProcessus, const TypeVersion& AVersion) override {
        return Appeler<&IServiceSvcMaj::VersionDisponible>(AIdProcessus, AVersion);
    }
    void TelechargerVersion(uint32_t AIdProcessus, const TypeVersion& AVersion) override {
        Appeler<&IServiceSvcMaj::TelechargerVersion>(AIdProcessus, AVersion);
    }
    int32_t NombreAutresClientsDeMemeExecutable(uint32_t AIdProcessus) override {
        return Appeler<&IServiceSvcMaj::NombreAutresClientsDeMemeExecutable>(AIdProcessus);
    }
    void InstallerVersion(uint32_t AIdProcessus, const TypeVersion& AVersion) override {
        Appeler<&IServiceSvcMaj::InstallerVersion>(AIdProcessus, AVersion);
    }
    void ValiderParametresWinhttp() override { Appeler<&IServiceSvcMaj::ValiderParametresWinhttp>(); }
    bool ServiceTelechargementAccessible() override {
        return Appeler<&IServiceSvcMaj::ServiceTelechargementAccessible>();
    }
    bool DroitDEcrireDans(const std::string& ACheminUnc) override {
        return Appeler<&IServiceSvcMaj::DroitDEcrireDans>(ACheminUnc);
    }
    std::string GetJournal(const std::vector<std::string>& ACategories, int32_t AIndiceJournal) override {
        return Appeler<&IServiceSvcMaj::GetJournal>(ACategories, AIndiceJournal);
    }
    bool InstallerVersionAEchoue(uint32_t AIdProcessus, const TypeVersion& AVersion, int32_t AIntervalle) override {
        return Appeler<&IServiceSvcMaj::InstallerVersionAEchoue>(AIdProcessus, AVersion, AIntervalle);
    }
    void ChercherDerniereVersionEx(uint32_t AIdProcessus, bool AForcer, TypeVersion& AVersion) override {
        Appeler<&IServiceSvcMaj::ChercherDerniereVersionEx>(AIdProcessus, AForcer, AVersion);
    }
};

class TProxyServiceSvcMajMajeure : public TProxyAppelant<IServiceSvcMajMajeure> {
public:
    using TProxyAppelant::TProxyAppelant;
    std::string LaVersionEstInstallee(const std::vector<std::string>& AIDsProduit, const std::string& AMeilleur,
                                      const std::string& AComposante, const std::string& APays,
                                      const TypeVersion& AVersion) override {
        return Appeler<&IServiceSvcMajMajeure::LaVersionEstInstallee>(AIDsProduit, AMeilleur, AComposante, APays,
                                                                      AVersion);
    }
    std::string InstallerVersionMajeure(uint32_t AIdProcessus, const std::string& AMeilleur,
                                        const std::string& ANomCommercial, const TypeVersion& AVersion) override {
        return Appeler<&IServiceSvcMajMajeure::InstallerVersionMajeure>(AIdProcessus, AMeilleur, ANomCommercial,
                                                                        AVersion);
    }
};

class TProxyNotifClientSvcMaj : public TProxyAppelant<INotifClientSvcMaj> {
public:
    using TProxyAppelant::TProxyAppelant;
    void PretAServir() override { Appeler<&INotifClientSvcMaj::PretAServir>(); }
    void NouvelleVersionDisponible(const TypeVersion& AVersion) override {
        Appeler<&INotifClientSvcMaj::NouvelleVersionDisponible>(AVersion);
    }
    void ProgressionTelechargement(int32_t ATelecharge, int32_t ATailleTotale) override {
        Appeler<&INotifClientSvcMaj::ProgressionTelechargement>(ATelecharge, ATailleTotale);
    }
};

class TProxyServiceClientSvcMaj : public TProxyAppelant<IServiceClientSvcMaj> {
public:
    using TProxyAppelant::TProxyAppelant;
    TypeInfoMajSvcMaj GetInfoMaj() override { return Appeler<&IServiceClientSvcMaj::GetInfoMaj>(); }
    bool ArretPossiblePourMaj(std::string& ARaisonRefus) override {
        return Appeler<&IServiceClientSvcMaj::ArretPossiblePourMaj>(ARaisonRefus);
    }
    void ArretPourMaj(bool& ARelancer) override { Appeler<&IServiceClientSvcMaj::ArretPourMaj>(ARelancer); }
};

class TProxyAbonneClientSvcMaj : public TProxyAppelant<IAbonneClientSvcMaj> {
public:
    using TProxyAppelant::TProxyAppelant;
    void SurArretPourMaj() override { Appeler<&IAbonneClientSvcMaj::SurArretPourMaj>(); }
    void SurMajProgrammee(TypeProduitVantrel AProduit, TypeGenreApplicationVantrel AGenreApp,
                          const TypeVersion& AVersion, int32_t ANbSecondesAvantMaj,
                          TypeNatureDelaiAvantMaj ANatureDelai) override {
        Appeler<&IAbonneClientSvcMaj::SurMajProgrammee>(AProduit, AGenreApp, AVersion, ANbSecondesAvantMaj,
                                                        ANatureDelai);
    }
    void SurMajAnnulee() override { Appeler<&IAbonneClientSvcMaj::SurMajAnnulee>(); }
};

// What this client publishes on the pipe: the service's call-backs, forwarded to the client.
class TServicesClientSvcMaj : public TImplemente<TServiceInvocable, INotifClientSvcMaj, IServiceClientSvcMaj> {
public:
    TServicesClientSvcMaj(TListeProxiesServicesInvocables* AListe, TClientBasNiveauSvcMaj& AClient)
        : TImplemente(AListe), FClient(&AClient) {}
    void PretAServir() override { FClient->PretAServir(); }
    void NouvelleVersionDisponible(const TypeVersion& AVersion) override { FClient->NouvelleVersionDisponible(AVersion); }
    void ProgressionTelechargement(int32_t ATelecharge, int32_t ATailleTotale) override {
        FClient->ProgressionTelechargement(ATelecharge, ATailleTotale);
    }
    TypeInfoMajSvcMaj GetInfoMaj() override { return FClient->GetInfoMaj(); }
    bool ArretPossiblePourMaj(std::string& ARaisonRefus) override { return FClient->ArretPossiblePourMaj(ARaisonRefus); }
    void ArretPourMaj(bool& ARelancer) override { FClient->ArretPourMaj(ARelancer); }

protected:
    void DeclarerProxies() override {
        AjouterProxy(CreerProxyPublie(CreerInfoServiceInvocableAuto<INotifClientSvcMaj>(COptionsInvocationSvcMaj)).Get());
        AjouterProxy(CreerProxyPublie(CreerInfoServiceInvocableAuto<IServiceClientSvcMaj>(COptionsInvocationSvcMaj)).Get());
    }

private:
    TClientBasNiveauSvcMaj* FClient;
};

} // namespace

void DeclarerProxiesSvcMaj() {
    static std::once_flag declaration;
    std::call_once(declaration, [] {
        DeclarerProxyAppelant<IServiceSvcMaj, TProxyServiceSvcMaj>();
        DeclarerProxyAppelant<IServiceSvcMajMajeure, TProxyServiceSvcMajMajeure>();
        DeclarerProxyAppelant<INotifClientSvcMaj, TProxyNotifClientSvcMaj>();
        DeclarerProxyAppelant<IServiceClientSvcMaj, TProxyServiceClientSvcMaj>();
        DeclarerProxyAppelant<IAbonneClientSvcMaj, TProxyAbonneClientSvcMaj>();
    });
}

TRef<IProxyServiceInvocable> CreerProxyPublie(TRef<IInfoServiceInvocable> ADescription) {
    return TRef<IProxyServiceInvocable>(
        Creer<TProxyGeneriqueServiceInvocable>(std::move(ADescription), 0xFFFFFFFFu, false).Get());
}

// ---- Reconnection ----

TServiceReconnexionServeurSvcMaj::TServiceReconnexionServeurSvcMaj(std::function<void()> AAction, THorloge AHorloge)
    : FAction(std::move(AAction)), FHorloge(AHorloge ? std::move(AHorloge) : THorloge(LireCompteurMillisecondes)),
      FEcheance(FHorloge() + CPeriodeReconnexionSvcMajMs) {}

bool TServiceReconnexionServeurSvcMaj::Traiter() {
    const int64_t maintenant = FHorloge();
    if (maintenant < FEcheance)
        return true;
    FEcheance = maintenant + CPeriodeReconnexionSvcMajMs;
    if (FAction)
        FAction();
    return true;
}

// ---- The peer's events ----

class TConnexionSvcMaj::TAbonneSvcMaj : public TAbonneInterlocuteurVide {
public:
    explicit TAbonneSvcMaj(TClientBasNiveauSvcMaj& AClient) : TAbonneInterlocuteurVide(true), FClient(&AClient) {}
    void SurConnexion(IInterlocuteur* AInterlocuteur) override {
        // The service's peer: its services are bound; a failure leaves the client not ready.
        auto* pair = dynamic_cast<TInterlocuteur*>(AInterlocuteur);
        if (!pair || !pair->EstImage())
            return;
        try {
            pair->ChargerServices(nullptr);
            TRef<IServiceSvcMaj> service;
            if (!pair->GetListeProxies().TryGetService(service))
                return;
            TRef<IServiceSvcMajMajeure> majeure;
            pair->GetListeProxies().TryGetService(majeure);
            FClient->SurConnexionService(service, majeure);
        } catch (const std::exception&) {
        }
    }
    void SurDeconnexion(IInterlocuteur* AInterlocuteur) override {
        auto* pair = dynamic_cast<TInterlocuteur*>(AInterlocuteur);
        if (pair && pair->EstImage())
            FClient->SurDeconnexionService();
    }

private:
    TClientBasNiveauSvcMaj* FClient;
};

// Holds once the client is ready, the peer went or failed, or the deadline passed.
class TConnexionSvcMaj::TConditionPret : public TImplemente<TAbonneInterlocuteurVide, IConditionFinDAttente> {
public:
    TConditionPret(TClientBasNiveauSvcMaj& AClient, int64_t AEcheance)
        : TImplemente(true), FClient(&AClient), FEcheance(AEcheance) {}
    bool EstAtteinte(bool AArretEnCours, bool) override {
        return AArretEnCours || FFin || FClient->EstPret() || LireCompteurMillisecondes() >= FEcheance;
    }
    void SurDeconnexion(IInterlocuteur*) override { FFin = true; }
    void Terminer() { FFin = true; }
    void SurErreur(IInterlocuteur*, const std::string&, bool) override { FFin = true; }

private:
    TClientBasNiveauSvcMaj* FClient;
    int64_t FEcheance;
    bool FFin = false;
};

// ---- The connection ----

TConnexionSvcMaj::TConnexionSvcMaj(TRef<TClientBasNiveauSvcMaj> AClient, TRef<IAttente> AAttente,
                                   std::string ANomTube, TServiceReconnexionServeurSvcMaj::THorloge AHorloge)
    : FClient(std::move(AClient)), FAttente(std::move(AAttente)), FHorloge(std::move(AHorloge)) {
    DeclarerProxiesSvcMaj();
    FConnecteur = Creer<TConnecteurClientTubeNomme>(ANomTube, cProtocoleLots, 0xC0000000u, 0);
    FConnecteur->DefinirFabriqueInvocateurs(Creer<TFabriqueInvocateursInterlocuteurs>(0x20u, FAttente.Get()).Get());
    // An endpoint without roles.
    FInterlocuteur = Creer<TInterlocuteurServiceCommunication>(FConnecteur.Get(), 0u);
    FAbonne = Creer<TAbonneSvcMaj>(*FClient);
    FInterlocuteur->AjouterAbonne(FAbonne.Get());
    FServicesPublies = Creer<TServicesClientSvcMaj>(&FInterlocuteur->GetListeProxies(), *FClient);

    class TAbonneConfigHttp : public TImplemente<TObjetInterfacable, IAbonneChangementConfigClientsHttp> {
    public:
        explicit TAbonneConfigHttp(TRef<TClientBasNiveauSvcMaj> AClient) : FClient(std::move(AClient)) {}
        void SurChangementConfig() override {
            if (FClient->EstPret())
                FClient->ValiderParametresWinhttp();
        }

    private:
        TRef<TClientBasNiveauSvcMaj> FClient;
    };
    FAbonneConfigHttp = Creer<TAbonneConfigHttp>(FClient);
}

TConnexionSvcMaj::~TConnexionSvcMaj() {
    Arreter();
}

void TConnexionSvcMaj::Connecter() {
    if (!FInterlocuteur || FClient->EstPret())
        return;
    auto condition = Creer<TConditionPret>(*FClient, LireCompteurMillisecondes() + CDelaiPretAServirMs);
    FInterlocuteur->AjouterAbonne(condition.Get());
    struct TDesabonner {
        TInterlocuteurServiceCommunication* I;
        TConditionPret* C;
        ~TDesabonner() { I->RetirerAbonne(C); }
    } desabonner{FInterlocuteur.Get(), condition.Get()};
    // The channel's own failure (nobody serves the pipe) ends the wait too.
    FInterlocuteur->SurErreur = [c = condition.Get()](const std::string&, bool) { c->Terminer(); };
    struct TOublier {
        TInterlocuteurServiceCommunication* I;
        ~TOublier() { I->SurErreur = nullptr; }
    } oublier{FInterlocuteur.Get()};
    try {
        FConnecteur->DefinirActivation(true);
    } catch (const std::exception&) {
        // Nobody serves the pipe: the wait ends at its deadline, as with a silent service.
    }
    if (FAttente)
        FAttente->Attendre(condition.Get(), 50);
}

void TConnexionSvcMaj::Relancer() {
    if (!FInterlocuteur || FClient->EstPret())
        return;
    // A channel that ended leaves the client end spent: a new start needs a stop first.
    if (FInterlocuteur->Intermediaires().empty()) {
        FConnecteur->DefinirActivation(false);
        Connecter();
    }
}

void TConnexionSvcMaj::DemarrerReconnexion() {
    if (FReconnexion)
        return;
    FReconnexion = Creer<TServiceReconnexionServeurSvcMaj>([this] { Relancer(); }, FHorloge);
    TServicesApplication::Ajouter(FReconnexion.Get(), dsiIdle, psiIndifferent, true);
    Connecter();
}

void TConnexionSvcMaj::Arreter() {
    if (FReconnexion) {
        FReconnexion->SetActif(false);
        TServicesApplication::Enlever(FReconnexion.Get());
        FReconnexion = nullptr;
    }
    if (FInterlocuteur) {
        FConnecteur->DefinirActivation(false);
        FInterlocuteur->RetirerAbonne(FAbonne.Get());
        FClient->SurDeconnexionService();
        FInterlocuteur->GetListeProxies().Vider();
        FServicesPublies = nullptr;
        FInterlocuteur->Fermer();
        FInterlocuteur = nullptr;
    }
    FClient->SetNotificationsActives(false);
}

} // namespace qv
