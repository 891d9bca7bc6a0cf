#pragma once
// The interfaces of base transactions: a transaction (ITransactionBase, and its stored form
// ITransactionZezBase), the manager that knows the current one (IBaseTrans, implemented by the
// stored base), their events, and what a transaction carries besides the tables' undo records.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/data/CommandeSerialisee.h"
#include "CommunProduits/data/Interlocuteur.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct ITransactionBase;

enum TypeEvenementTransaction : uint8_t {
    evtTransactionDebut = 0,
    evtTransactionCommit = 1,
    evtTransactionRollback = 2,
};

// Event type of the manager's invokers: (transaction, event).
struct TEvenementTransaction {
    using Invocateur = TInvocateurMultiple<ITransactionBase*, TypeEvenementTransaction>;
    using TCallback = Invocateur::TCallback;
};

// The method AMethode of C (void (C::*)(ITransactionBase*, TypeEvenementTransaction)) of AObjet.
template <auto AMethode, class C> TEvenementTransaction::TCallback CallbackEvenementTransaction(C* AObjet) {
    return {[](void* o, ITransactionBase* t, TypeEvenementTransaction e) {
                (static_cast<C*>(o)->*AMethode)(t, e);
            },
            AObjet};
}

enum TypeCasSimuRollback : uint8_t {
    // The transaction is not a simulation.
    cRollbackHorsSimu = 0,
    // Nested in a simulation: its rollback stays inside the simulation.
    cRollbackRestantSimu = 1,
    // The transaction that started the simulation: its rollback leaves it.
    cRollBackSortieSimu = 2,
};

// What a transaction must restore besides the tables (a block's values, caches), found by name.
class TInfosTransactionSupplementaire {
public:
    explicit TInfosTransactionSupplementaire(std::string ANom) : FNom(std::move(ANom)) {}
    virtual ~TInfosTransactionSupplementaire() = default;
    TInfosTransactionSupplementaire(const TInfosTransactionSupplementaire&) = delete;
    TInfosTransactionSupplementaire& operator=(const TInfosTransactionSupplementaire&) = delete;

    virtual void Rollback(TypeCasSimuRollback AEtaitSimulation) = 0;
    virtual void Commit() {}

    std::string FNom;
};

// Work to run once a transaction has committed.
class TTraitementPostCommit {
public:
    explicit TTraitementPostCommit(std::string ANom) : FNom(std::move(ANom)) {}
    virtual ~TTraitementPostCommit() = default;
    TTraitementPostCommit(const TTraitementPostCommit&) = delete;
    TTraitementPostCommit& operator=(const TTraitementPostCommit&) = delete;

    virtual void Traiter() = 0;

    std::string FNom;
};

using TListeInfosTransactionSupplementaires = std::vector<std::unique_ptr<TInfosTransactionSupplementaire>>;

struct ITransactionBase : virtual IInterface {
    QV_INTERFACE("{7E71B6BF-F696-466C-884E-928D45FEC694}");
    // 0 for an outermost transaction.
    virtual int32_t GetNiveau() = 0;
    virtual void Rollback() = 0;
    virtual void Commit() = 0;
    // A new, non-simulation transaction, current from now on (a child of the current one).
    virtual TRef<ITransactionBase> DebuterSousTransaction() = 0;
    // Takes them over; answers how many were added.
    virtual int32_t AjouterInfosTransactionSupplementaires(TListeInfosTransactionSupplementaires AInfos) = 0;
    // The first one of that exact name (case counts), or null.
    virtual TInfosTransactionSupplementaire* GetInfosTransactionSupplementaire(std::string_view ANom) = 0;
    virtual void AjouterTraitementPostCommit(std::unique_ptr<TTraitementPostCommit> ATraitement) = 0;
    virtual TTraitementPostCommit* GetTraitementPostCommit(std::string_view ANom) = 0;
    virtual TRef<ITransactionBase> GetTransactionParente() = 0;
    virtual bool EstSimulation() = 0;
};

// The transaction of a stored base; the stored base adds the handing of its commands.
struct ITransactionZezBase : virtual ITransactionBase {
    QV_INTERFACE("{4EFC033F-B288-4A2A-9452-AB8150493605}");
    // After those already collected, in order; handed on at commit, dropped at rollback.
    virtual void AjouterCommandes(std::span<const TypeCommandeSerialisee> ACommandes) = 0;
    // The commands received meanwhile are replayed when this transaction ends.
    virtual void DemanderRejeu() = 0;
};

// The transaction manager of a base: it knows the current (innermost) transaction.
struct IBaseTrans : virtual IInterface {
    QV_INTERFACE("{12C7EE41-6AF1-4B83-9EF8-69E560D0F7FF}");
    // Opens a transaction, which becomes the current one; the manager may refuse it (raises).
    virtual TRef<ITransactionZezBase> DebuterTransaction(bool ASimulation) = 0;
    virtual TRef<ITransactionZezBase> GetTransactionCourante() = 0;
    // The given transaction when it supports ITransactionZezBase, else none.
    virtual void SetTransactionCourante(ITransactionBase* ATransaction) = 0;
    // True while the base's changes are provisional (a simulation, a working copy): nothing is
    // then announced to the base's subscribers.
    virtual bool ModificationsProvisoires() = 0;
    // Where transactions fire TEvenementTransaction.
    virtual TGestionnaireInvocateursMultiples& GetGestionnaireEvenements() = 0;
};

} // namespace qv
