#include "web-server/core/ThreadServeurHttp.h"

namespace qv {

namespace {

class TProxyAbonneSequenceurServeurHttp : public TImplemente<TObjetInterfacable, IAbonneSequenceurServeurHttp> {
public:
    explicit TProxyAbonneSequenceurServeurHttp(TThreadServeurHttp* AThread) : FThread(AThread) {}
    void TraiterFinInitialisation() override { FThread->EmpilerParamAbonne(new TParamTraiterFinInitialisation); }
    void TraiterTrace(const std::string& ATrace) override { FThread->EmpilerParamAbonne(new TParamTraiterTrace(ATrace)); }
    void TraiterErreur(const std::string& AErreur) override {
        FThread->EmpilerParamAbonne(new TParamTraiterErreur(AErreur));
    }

private:
    TThreadServeurHttp* FThread; // the thread owns the sequencer that holds this proxy
};

class TProxyGestionServeurHttp : public TImplemente<TObjetInterfacable, IGestionOverlappedServeurHttp> {
public:
    explicit TProxyGestionServeurHttp(TThreadServeurHttp* AThread) : FThread(AThread) {}
    bool TraiterEntetesRequete(TEchangeServeurHttp* AEchange, plateforme::TOverlapped* APtr) override {
        FThread->EmpilerParamGestion(new TParamTraiterEntetesRequete(&FThread->Sequenceur(), AEchange, APtr));
        return false;
    }
    bool TraiterCorpsRequete(TEchangeServeurHttp* AEchange, plateforme::TOverlapped* APtr) override {
        FThread->EmpilerParamGestion(new TParamTraiterCorpsRequete(&FThread->Sequenceur(), AEchange, APtr));
        return false;
    }
    void AnnulerTraitementsEnCours() override { FThread->EmpilerParamGestion(new TParamAnnulerTraitementsEnCours); }

private:
    TThreadServeurHttp* FThread;
};

class TParamCommandeDemanderArret : public TParamOperationOverlapped {
public:
    explicit TParamCommandeDemanderArret(TSequenceurServeurHttp* ASequenceur) : FSequenceur(ASequenceur) {}
    void OperationTerminee(uint32_t, uint32_t) override { FSequenceur->DemanderArret(); }

private:
    TSequenceurServeurHttp* FSequenceur;
};

} // namespace

bool TParamTraiterEntetesRequete::InvoquerGestion(IGestionServeurHttp* AGestion) {
    bool executer = true;
    if (IConditionAttenteEchangeServeurHttp* c = FEchange->GetTraitementEnCours()) {
        // A condition attached by the previous run is activated now, so the step is never run
        // twice in the turn that attached it.
        c->Activer();
        executer = c->EstTermine() && !c->EstAnnulee();
    }
    try {
        if (executer)
            ExecuterEtape(AGestion);
    } catch (const std::exception& e) {
        // The exchange is answered and the HTTP thread released; the caller reports the error.
        FEchange->SetTraitementEnCours(nullptr);
        FEchange->RepondreErreurInterne(e.what());
        FSequenceur->SignalerPtrOverlapped(FPtrOverlapped);
        throw;
    }
    if (FEchange->TraitementEnCoursNonTermine())
        return false;
    FSequenceur->SignalerPtrOverlapped(FPtrOverlapped);
    return true;
}

TThreadServeurHttp::TThreadServeurHttp(TRef<IReveilThread> AReveilThreadService, const std::string& APrefixeUrl,
                                       TRef<IFabriqueEchangesServeurHttp> AFabriqueEchanges)
    : TQVThread(std::move(AReveilThreadService), false, "ThreadServeurHttp") {
    TRef<IAbonneSequenceurServeurHttp> abonne = Creer<TProxyAbonneSequenceurServeurHttp>(this);
    TRef<IGestionOverlappedServeurHttp> gestion = Creer<TProxyGestionServeurHttp>(this);
    FSequenceur = std::make_unique<TSequenceurServeurHttp>(APrefixeUrl, std::move(AFabriqueEchanges), abonne, gestion);
    FSequenceur->SetParamCommandes(new TParamCommandeDemanderArret(FSequenceur.get()));
}

TThreadServeurHttp::~TThreadServeurHttp() {
    FSequenceur->DetruireParamCommandes();
    FSequenceur.reset();
    FPileParamAbonneSequenceur.Vider(true);
    FPileParamGestion.Vider(true);
}

void TThreadServeurHttp::Execute() {
    struct TFinaliser {
        TThreadServeurHttp& T;
        ~TFinaliser() {
            T.FSequenceur->Finaliser();
            // The controlling thread looks for the end without waiting for its next tick.
            if (IReveilThread* r = T.ReveilThreadControle())
                r->Reveiller();
        }
    } finaliser{*this};
    FSequenceur->Initialiser();
    FSequenceur->Boucler();
}

void TThreadServeurHttp::Empiler(TPileObjetsEmpilables& APile, TObjetEmpilable* AParam) {
    bool etaitVide;
    {
        std::lock_guard verrou(FSectionCritique);
        etaitVide = APile.EstVide();
        APile.Empiler(AParam);
    }
    // One wake-up per batch, outside the lock.
    if (etaitVide)
        if (IReveilThread* r = ReveilThreadControle())
            r->Reveiller();
}

void TThreadServeurHttp::EmpilerParamAbonne(TParamAbonneSequenceurServeurHttp* AParam) {
    Empiler(FPileParamAbonneSequenceur, AParam);
}

void TThreadServeurHttp::EmpilerParamGestion(TParamGestionServeurHttp* AParam) {
    Empiler(FPileParamGestion, AParam);
}

void TThreadServeurHttp::RecupererParamPourService(TPileObjetsEmpilables& APileParamAbonneSequenceur,
                                                   TPileObjetsEmpilables& APileParamGestion) {
    std::lock_guard verrou(FSectionCritique);
    APileParamAbonneSequenceur.TransfererDepuis(FPileParamAbonneSequenceur);
    APileParamGestion.TransfererDepuis(FPileParamGestion);
}

void TThreadServeurHttp::DemanderArret() {
    FSequenceur->SignalerCommandes();
}

} // namespace qv
