#pragma once
// In-memory base transactions and the base classes of the data services.
//
// A TTransactionBaseMemoire opens one level on every table and transactional object of its base
// when it is opened, and closes them all together at Commit or Rollback; transactions nest, and
// must be closed innermost first. The manager (IBaseTrans, the stored base) knows the current one.
//
//   TRef<ITransactionZezBase> t = base.DebuterTransaction(false);
//   ... changes through the tables ...
//   t->Commit();                           // or t->Rollback()
//
// Opening and closing a transaction that changed nothing allocates nothing: table levels are lazy
// counters, and transaction events are only fired when somebody subscribed to them.
#include "CommunProduits/base/Format.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/InterfacesTransactionBase.h"
#include "CommunProduits/data/Interlocuteur.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct IResultat;

inline constexpr const char* SGestionOubliFinTransaction = "GestionOubliFinTransaction";
// Followed by the transaction's address (16 upper-case hexadecimal digits).
inline constexpr const char* STraceOubliFinTransaction =
    "oubli de fermeture de commit ou rollback transaction %s";

// Where the diagnostic traces go (the debugger output by default); tests redirect it. Returns the
// previous output.
using TSortieTraceDebogueur = void (*)(std::string_view ALigne);
TSortieTraceDebogueur SetSortieTraceDebogueur(TSortieTraceDebogueur ASortie) noexcept;
// Formats the text with its arguments and writes it to the debugger output; never raises.
void TraceDebogueur(std::string_view AFormat, std::initializer_list<TArgFormat> AArgs) noexcept;

// ITransactionBase is inherited virtually so that the stored transaction, which also implements
// ITransactionZezBase (an extension of it), has one ITransactionBase answered here.
class TTransactionBaseMemoire : public TObjetInterfacable, public virtual ITransactionBase {
public:
    // Nothing is opened yet: Ouvrir does it, once the object is complete (CreerTransactionBase).
    TTransactionBaseMemoire(IBaseTrans* AGestionnaire, TBaseXi* ABase, bool ASimulation);

    int32_t QueryInterface(const TGuid& AIID, void** AObj) override {
        return TObjetInterfacable::QueryInterface(AIID, AObj);
    }
    int32_t _AddRef() override { return TObjetInterfacable::_AddRef(); }
    int32_t _Release() override { return TObjetInterfacable::_Release(); }
    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;
    const char* NomClasse() const noexcept override { return "TTransactionBaseMemoire"; }

    // Makes this transaction current (its parent is the current one), opens a level on every table
    // and transactional object, and fires evtTransactionDebut.
    void Ouvrir();

    int32_t GetNiveau() override { return FNiveau; }
    void Rollback() override;
    void Commit() override;
    TRef<ITransactionBase> DebuterSousTransaction() override;
    int32_t AjouterInfosTransactionSupplementaires(TListeInfosTransactionSupplementaires AInfos) override;
    TInfosTransactionSupplementaire* GetInfosTransactionSupplementaire(std::string_view ANom) override;
    void AjouterTraitementPostCommit(std::unique_ptr<TTraitementPostCommit> ATraitement) override;
    TTraitementPostCommit* GetTraitementPostCommit(std::string_view ANom) override;
    TRef<ITransactionBase> GetTransactionParente() override { return FParente; }
    bool EstSimulation() override { return FCasSimu != cRollbackHorsSimu; }

    TypeCasSimuRollback CasSimulation() const noexcept { return FCasSimu; }
    TBaseXi* Base() const noexcept { return FBase; }
    IBaseTrans* Gestionnaire() const noexcept { return FGestionnaire.Get(); }

protected:
    ~TTransactionBaseMemoire() override;

    // Undoes the base, fires evtTransactionRollback, then rolls back each extra information.
    virtual void AnnulerInterne();
    // Commits the base, fires evtTransactionCommit, then commits each extra information.
    virtual void ValiderInterne();
    virtual void TraiterPostCommit();
    // Makes the parent current again.
    virtual void Terminer();

    void NotifierEvenement(TypeEvenementTransaction AEvenement);

private:
    // Closing out of order: rolls back the inner transactions and this one, then raises.
    void VerifierFermeture();
    bool EstCourante();

    int32_t FNiveau = 0;
    TRef<IBaseTrans> FGestionnaire;
    TRef<ITransactionBase> FParente;
    TBaseXi* FBase;
    TypeTransactionBaseXi FTransactionBase;
    TListeInfosTransactionSupplementaires FInfos;
    std::vector<std::unique_ptr<TTraitementPostCommit>> FTraitementsPostCommit;
    TypeCasSimuRollback FCasSimu = cRollbackHorsSimu;
    bool FSimulationDemandee;
    bool FOuverte = false;
};

// Builds a transaction and opens it.
template <class T, class... A> TRef<T> CreerTransactionBase(A&&... AArgs) {
    TRef<T> t = Creer<T>(std::forward<A>(AArgs)...);
    t->Ouvrir();
    return t;
}

// Base of the data services: they check the articles they touch.
class TServiceBase : public TServiceInvocable {
public:
    TServiceBase(TListeProxiesServicesInvocables* AListeProxies, TBaseXi* ABase) noexcept
        : TServiceInvocable(AListeProxies), FBase(ABase) {}

    TBaseXi* Base() const noexcept { return FBase; }

    // EExceptionArticleInexistant for an absent article (0 included); the exception of a
    // TResultatBaseArticleParDefaut when the table refuses the deletion / the change.
    void VerifierSuppressionAutorisee(TXiClientServeur_* AXi, uint32_t ANumero);
    void VerifierModificationAutorisee(TXiClientServeur_* AXi, uint32_t ANumero);

protected:
    ~TServiceBase() override = default;

private:
    TBaseXi* FBase;
};

class TServiceBaseTransactionnel : public TServiceBase {
public:
    using TServiceBase::TServiceBase;

    TRef<ITransactionZezBase> DebuterTransaction(bool ASimulation = false);
    // Nothing for none; rolls back when AResultat reports an error, else commits.
    void TerminerTransaction(ITransactionBase* ATransaction, IResultat* AResultat);

protected:
    ~TServiceBaseTransactionnel() override = default;
};

} // namespace qv
