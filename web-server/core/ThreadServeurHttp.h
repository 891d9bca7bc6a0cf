#pragma once
// The thread that runs one HTTP sequencer, and the bridge between it and the main thread, which
// alone may touch requests, sessions and data. What the sequencer reports and every step it hands
// over becomes a small parameter object appended to one of two queues under one lock; the main
// thread is woken only when a queue goes from empty to non-empty, takes both queues whole, runs
// the parameters, and answers a step by posting the step's block to the sequencer's port.
#include "CommunProduits/base/PileObjets.h"
#include "CommunProduits/base/Threads.h"
#include "web-server/core/SequenceurServeurHttp.h"

#include <memory>
#include <mutex>
#include <string>

namespace qv {

// The server's side of the steps (the main thread's HTTP server).
struct IGestionServeurHttp : virtual IInterface {
    QV_INTERFACE("{2FF812F3-EC69-428C-8EBE-A7A78699CE98}");
    virtual void TraiterEntetesRequete(TEchangeServeurHttp* AEchange) = 0;
    virtual void TraiterCorpsRequete(TEchangeServeurHttp* AEchange) = 0;
    virtual void AnnulerTraitementsEnCours() = 0;
};

// A report of the sequencer waiting for the main thread.
class TParamAbonneSequenceurServeurHttp : public TObjetEmpilable {
public:
    virtual void InvoquerAbonne(IAbonneSequenceurServeurHttp* AAbonne) = 0;
};

class TParamTraiterFinInitialisation : public TParamAbonneSequenceurServeurHttp {
public:
    void InvoquerAbonne(IAbonneSequenceurServeurHttp* AAbonne) override { AAbonne->TraiterFinInitialisation(); }
};

class TParamTraiterTrace : public TParamAbonneSequenceurServeurHttp {
public:
    explicit TParamTraiterTrace(std::string ATrace) : FTrace(std::move(ATrace)) {}
    void InvoquerAbonne(IAbonneSequenceurServeurHttp* AAbonne) override { AAbonne->TraiterTrace(FTrace); }

private:
    std::string FTrace;
};

class TParamTraiterErreur : public TParamAbonneSequenceurServeurHttp {
public:
    explicit TParamTraiterErreur(std::string AErreur) : FErreur(std::move(AErreur)) {}
    void InvoquerAbonne(IAbonneSequenceurServeurHttp* AAbonne) override { AAbonne->TraiterErreur(FErreur); }

private:
    std::string FErreur;
};

// A step waiting for the main thread.
class TParamGestionServeurHttp : public TObjetEmpilable {
public:
    // True when the parameter is finished and may be freed, False to run it again later.
    virtual bool InvoquerGestion(IGestionServeurHttp* AGestion) = 0;
    // Instead of running it: the pending steps are cancelled.
    virtual void NotifierAnnulation() = 0;
};

// The header step of an exchange (the body step is the same with TraiterCorpsRequete).
class TParamTraiterEntetesRequete : public TParamGestionServeurHttp {
public:
    TParamTraiterEntetesRequete(TSequenceurServeurHttp* ASequenceur, TEchangeServeurHttp* AEchange,
                                plateforme::TOverlapped* APtrOverlapped)
        : FSequenceur(ASequenceur), FEchange(AEchange), FPtrOverlapped(APtrOverlapped) {}
    bool InvoquerGestion(IGestionServeurHttp* AGestion) override;
    void NotifierAnnulation() override { FSequenceur->SignalerPtrOverlapped(FPtrOverlapped); }
    TEchangeServeurHttp* Echange() const noexcept { return FEchange; }

protected:
    virtual void ExecuterEtape(IGestionServeurHttp* AGestion) { AGestion->TraiterEntetesRequete(FEchange); }

private:
    TSequenceurServeurHttp* FSequenceur;
    TEchangeServeurHttp* FEchange;
    plateforme::TOverlapped* FPtrOverlapped;
};

class TParamTraiterCorpsRequete : public TParamTraiterEntetesRequete {
public:
    using TParamTraiterEntetesRequete::TParamTraiterEntetesRequete;

protected:
    void ExecuterEtape(IGestionServeurHttp* AGestion) override { AGestion->TraiterCorpsRequete(Echange()); }
};

class TParamAnnulerTraitementsEnCours : public TParamGestionServeurHttp {
public:
    bool InvoquerGestion(IGestionServeurHttp* AGestion) override {
        AGestion->AnnulerTraitementsEnCours();
        return true;
    }
    void NotifierAnnulation() override {}
};

class TThreadServeurHttp : public TQVThread {
public:
    // The caller starts the thread (Demarrer); AReveilThreadService wakes the thread that runs
    // the server (the main thread).
    TThreadServeurHttp(TRef<IReveilThread> AReveilThreadService, const std::string& APrefixeUrl,
                       TRef<IFabriqueEchangesServeurHttp> AFabriqueEchanges);

    // HTTP thread.
    void EmpilerParamAbonne(TParamAbonneSequenceurServeurHttp* AParam);
    void EmpilerParamGestion(TParamGestionServeurHttp* AParam);
    // Main thread: moves both queues, whole and in order, to the end of the given ones.
    void RecupererParamPourService(TPileObjetsEmpilables& APileParamAbonneSequenceur,
                                   TPileObjetsEmpilables& APileParamGestion);
    // Any thread: the stop travels to the loop as its command.
    void DemanderArret();

    TSequenceurServeurHttp& Sequenceur() const noexcept { return *FSequenceur; }

protected:
    // Frees the sequencer (which hands its exchanges back) and any parameter still queued.
    ~TThreadServeurHttp() override;
    void Execute() override;

private:
    void Empiler(TPileObjetsEmpilables& APile, TObjetEmpilable* AParam);

    std::unique_ptr<TSequenceurServeurHttp> FSequenceur;
    std::mutex FSectionCritique;
    TPileObjetsEmpilables FPileParamAbonneSequenceur;
    TPileObjetsEmpilables FPileParamGestion;
};

} // namespace qv
