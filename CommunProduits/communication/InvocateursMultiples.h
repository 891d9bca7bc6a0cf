#pragma once
// Multicast invokers of interface types: the invoker presents itself as one object of the
// interface, its diffuser, and a call made on the diffuser is made in turn on every subscriber,
// with the same argument values (a var parameter changed by one subscriber is what the next one
// receives, and what the caller gets back). Calls go through a first-in first-out queue, the
// invoker's own or one shared with other invokers: an event raised by a subscriber while the
// queue is processed is delivered after the invocations already queued.
//
//   TRef<IInvocateurMultipleInterface> inv = CreerInvocateurMultiple<IAbonneExemple>(geiPoursuivre);
//   inv->Abonner(abonne);                    // any object implementing IAbonneExemple
//   Diffuseur<IAbonneExemple>(*inv)->SurEvenement(3);
//
// The interface's proxy class is declared once with DeclarerProxyAppelant; its methods must be
// replayable (the parameter types the remote invocation serves).
#include "CommunProduits/base/GestionGlobaleEvenements.h"
#include "CommunProduits/communication/ProxiesServices.h"

#include <deque>
#include <functional>
#include <memory>

namespace qv {

inline constexpr const char* SAucuneClasseDiffuseur = "Aucune classe ne diffuse les appels de l'interface %s.";

// The queue of invocations, processed until empty.
class TPileInvocationsMultiples : public TObjetInterfacable {
public:
    TPileInvocationsMultiples() : TObjetInterfacable(true) {}
    void Empiler(std::function<void()> AInvocation) { FFile.push_back(std::move(AInvocation)); }
    // Takes the head invocation and runs it, until the queue is empty; an invocation is freed
    // before it runs, so one that raises is gone too.
    void Traiter();
    bool EstVide() const noexcept { return FFile.empty(); }

protected:
    // What the queue still holds is processed first.
    ~TPileInvocationsMultiples() override;

private:
    std::deque<std::function<void()>> FFile;
};

struct IInvocateurMultipleInterface : virtual IInterface {
    QV_INTERFACE("{5D6B8C1E-0F4A-4E7B-9C2D-3A1B5E6F7081}");
    // The object of the interface whose calls are fanned out.
    virtual TRef<IInterface> GetDiffuseur() = 0;
    virtual int32_t NbAbonnes() = 0;
    // False (and nothing changes) when AAbonne is subscribed already (compared by identity);
    // otherwise first when AEnPremier, else last. The subscriber must implement the interface.
    virtual bool Abonner(IInterface* AAbonne, bool AEnPremier = false) = 0;
    virtual bool Desabonner(IInterface* AAbonne) = 0;
    virtual void Vider() = 0;
    // While blocked (counted), calls on the diffuser do nothing and are lost.
    virtual void Bloquer() = 0;
    virtual void Debloquer() = 0;
};

class TObjInvocateurMultipleInterface
    : public TImplemente<TObjetInterfacable, IInvocateurMultipleInterface, IAvecInfoServiceInvocable> {
public:
    // APile null: a queue of its own.
    TObjInvocateurMultipleInterface(TRef<IInfoServiceInvocable> ADescription,
                                    TypeGestionExceptionInvocationMultiple AGestionException,
                                    TRef<TPileInvocationsMultiples> APile = {});

    TRef<IInfoServiceInvocable> GetInfoServiceInvocable() override { return FDescription; }
    TRef<IInterface> GetDiffuseur() override { return FDiffuseur; }
    int32_t NbAbonnes() override { return static_cast<int32_t>(FAbonnes.size()); }
    bool Abonner(IInterface* AAbonne, bool AEnPremier = false) override;
    bool Desabonner(IInterface* AAbonne) override;
    void Vider() override { FAbonnes.clear(); }
    void Bloquer() override { ++FBlocage; }
    void Debloquer() override { --FBlocage; }
    const TRef<TPileInvocationsMultiples>& GetPile() const noexcept { return FPile; }

protected:
    ~TObjInvocateurMultipleInterface() override;

private:
    void Diffuser(int32_t AIndiceMethode, const TConteneursAppel& AConteneurs);

    TRef<IInfoServiceInvocable> FDescription;
    TypeGestionExceptionInvocationMultiple FGestionException;
    TRef<TPileInvocationsMultiples> FPile;
    std::vector<TRef<IInterface>> FAbonnes;
    // The invoker holds the diffuser; the diffuser reaches the invoker through this cell, emptied
    // when the invoker goes (a diffuser kept longer then does nothing).
    std::shared_ptr<TObjInvocateurMultipleInterface*> FSoi;
    TRef<IInterface> FDiffuseur;
    int32_t FBlocage = 0;
};

// The invoker of the interface described; exception when no proxy class of it is declared.
TRef<IInvocateurMultipleInterface> CreerInvocateurMultiple(TRef<IInfoServiceInvocable> ADescription,
                                                           TypeGestionExceptionInvocationMultiple AGestionException,
                                                           TRef<TPileInvocationsMultiples> APile = {});
template <class I>
TRef<IInvocateurMultipleInterface> CreerInvocateurMultiple(TypeGestionExceptionInvocationMultiple AGestionException,
                                                           TRef<TPileInvocationsMultiples> APile = {}) {
    return CreerInvocateurMultiple(CreerInfoServiceInvocableAuto<I>(), AGestionException, std::move(APile));
}

// The manager's invoker of the interface described, by GUID, made with its policy and a queue of
// its own on first request.
TRef<IInvocateurMultipleInterface> GetInvocateurDeDescription(TGestionnaireInvocateursMultiples& AGestionnaire,
                                                              TRef<IInfoServiceInvocable> ADescription);
template <class I> TRef<IInvocateurMultipleInterface> GetInvocateurInterface(TGestionnaireInvocateursMultiples& AGestionnaire) {
    if (TRef<IInterface> i = AGestionnaire.InvocateurDeGuid(I::IID))
        return Supports<IInvocateurMultipleInterface>(i);
    return GetInvocateurDeDescription(AGestionnaire, CreerInfoServiceInvocableAuto<I>());
}

template <class I> TRef<I> Diffuseur(IInvocateurMultipleInterface& AInvocateur) {
    return Supports<I>(AInvocateur.GetDiffuseur());
}

} // namespace qv
