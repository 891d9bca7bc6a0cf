#include "CommunProduits/data/TransactionsBase.h"

#include "CommunProduits/base/Resultat.h"
#include "CommunProduits/data/ExceptionsZez.h"
#include "platform/fichiers/FichiersSysteme.h"

#include <atomic>
#include <cstdio>

namespace qv {

namespace {

void SortieDebogueur(std::string_view ALigne) {
    plateforme::EcrireSortieDebogueur(ALigne);
}

std::atomic<TSortieTraceDebogueur> GSortieTrace{&SortieDebogueur};

std::string AdresseHexa(const void* AAdresse) {
    char tampon[17];
    std::snprintf(tampon, sizeof tampon, "%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(AAdresse)));
    return tampon;
}

} // namespace

TSortieTraceDebogueur SetSortieTraceDebogueur(TSortieTraceDebogueur ASortie) noexcept {
    return GSortieTrace.exchange(ASortie ? ASortie : &SortieDebogueur);
}

void TraceDebogueur(std::string_view AFormat, std::initializer_list<TArgFormat> AArgs) noexcept {
    try {
        GSortieTrace.load()(Formater(AFormat, AArgs));
    } catch (...) {
    }
}

// ---- TTransactionBaseMemoire ----

TTransactionBaseMemoire::TTransactionBaseMemoire(IBaseTrans* AGestionnaire, TBaseXi* ABase, bool ASimulation)
    : FGestionnaire(AGestionnaire), FBase(ABase), FSimulationDemandee(ASimulation) {}

TTransactionBaseMemoire::~TTransactionBaseMemoire() {
    // Neither commit nor rollback: the levels opened stay as they are.
    FTransactionBase.Oublier();
    FTraitementsPostCommit.clear();
    FInfos.clear();
}

bool TTransactionBaseMemoire::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (AIID == ITransactionBase::IID) {
        *AObj = static_cast<ITransactionBase*>(this);
        _AddRef();
        return true;
    }
    return TObjetInterfacable::ObtenirInterface(AIID, AObj);
}

void TTransactionBaseMemoire::Ouvrir() {
    if (FOuverte)
        return;
    FOuverte = true;
    FParente = TRef<ITransactionBase>(FGestionnaire->GetTransactionCourante());
    FGestionnaire->SetTransactionCourante(this);
    if (FParente)
        FNiveau = FParente->GetNiveau() + 1;
    if (FParente && FParente->EstSimulation())
        FCasSimu = cRollbackRestantSimu;
    else if (FSimulationDemandee)
        FCasSimu = cRollBackSortieSimu;
    else
        FCasSimu = cRollbackHorsSimu;
    if (FBase)
        FTransactionBase.Debuter(*FBase);
    NotifierEvenement(evtTransactionDebut);
}

bool TTransactionBaseMemoire::EstCourante() {
    TRef<ITransactionZezBase> courante = FGestionnaire->GetTransactionCourante();
    // The same object, whatever interface the manager holds it by.
    return courante && dynamic_cast<void*>(courante.Get()) == dynamic_cast<void*>(this);
}

void TTransactionBaseMemoire::VerifierFermeture() {
    if (EstCourante())
        return;
    TraceDebogueur(STraceOubliFinTransaction, {AdresseHexa(this)});
    const bool existait = FGestionnaire->GetTransactionCourante() != nullptr;
    // The transactions opened inside this one, innermost first. Only deeper levels: a transaction
    // closed twice must not take its enclosing transactions down with it.
    while (TRef<ITransactionZezBase> courante = FGestionnaire->GetTransactionCourante()) {
        if (courante->GetNiveau() <= FNiveau)
            break;
        courante->Rollback();
    }
    if (existait && EstCourante()) {
        TRef<ITransactionBase> garde(this);
        try {
            AnnulerInterne();
        } catch (...) {
            Terminer();
            throw;
        }
        Terminer();
    }
    throw Exception(SGestionOubliFinTransaction);
}

void TTransactionBaseMemoire::Rollback() {
    // The manager lets this transaction go in Terminer: the caller may hold no other reference.
    TRef<ITransactionBase> garde(this);
    VerifierFermeture();
    try {
        AnnulerInterne();
    } catch (...) {
        Terminer();
        throw;
    }
    Terminer();
}

void TTransactionBaseMemoire::Commit() {
    TRef<ITransactionBase> garde(this);
    VerifierFermeture();
    try {
        ValiderInterne();
        TraiterPostCommit();
    } catch (...) {
        Terminer();
        throw;
    }
    Terminer();
}

void TTransactionBaseMemoire::AnnulerInterne() {
    FTransactionBase.Annuler();
    NotifierEvenement(evtTransactionRollback);
    for (const std::unique_ptr<TInfosTransactionSupplementaire>& info : FInfos)
        info->Rollback(FCasSimu);
}

void TTransactionBaseMemoire::ValiderInterne() {
    FTransactionBase.Valider();
    NotifierEvenement(evtTransactionCommit);
    for (const std::unique_ptr<TInfosTransactionSupplementaire>& info : FInfos)
        info->Commit();
}

void TTransactionBaseMemoire::TraiterPostCommit() {
    for (const std::unique_ptr<TTraitementPostCommit>& traitement : FTraitementsPostCommit)
        traitement->Traiter();
}

void TTransactionBaseMemoire::Terminer() {
    FGestionnaire->SetTransactionCourante(FParente.Get());
}

void TTransactionBaseMemoire::NotifierEvenement(TypeEvenementTransaction AEvenement) {
    if (TEvenementTransaction::Invocateur* i =
            FGestionnaire->GetGestionnaireEvenements().InvocateurExistant<TEvenementTransaction>())
        i->Invoquer(this, AEvenement);
}

TRef<ITransactionBase> TTransactionBaseMemoire::DebuterSousTransaction() {
    return TRef<ITransactionBase>(FGestionnaire->DebuterTransaction(false));
}

int32_t TTransactionBaseMemoire::AjouterInfosTransactionSupplementaires(
    TListeInfosTransactionSupplementaires AInfos) {
    int32_t n = 0;
    for (std::unique_ptr<TInfosTransactionSupplementaire>& info : AInfos)
        if (info) {
            FInfos.push_back(std::move(info));
            ++n;
        }
    return n;
}

TInfosTransactionSupplementaire*
TTransactionBaseMemoire::GetInfosTransactionSupplementaire(std::string_view ANom) {
    for (const std::unique_ptr<TInfosTransactionSupplementaire>& info : FInfos)
        if (info->FNom == ANom)
            return info.get();
    return nullptr;
}

void TTransactionBaseMemoire::AjouterTraitementPostCommit(
    std::unique_ptr<TTraitementPostCommit> ATraitement) {
    if (ATraitement)
        FTraitementsPostCommit.push_back(std::move(ATraitement));
}

TTraitementPostCommit* TTransactionBaseMemoire::GetTraitementPostCommit(std::string_view ANom) {
    for (const std::unique_ptr<TTraitementPostCommit>& t : FTraitementsPostCommit)
        if (t->FNom == ANom)
            return t.get();
    return nullptr;
}

// ---- Services ----

namespace {

void VerifierArticle(TXiClientServeur_* AXi, uint32_t ANumero, bool AAutorise) {
    if (AAutorise)
        return;
    TRef<TResultatBaseArticleParDefaut> r = Creer<TResultatBaseArticleParDefaut>();
    if (TRef<IPersistanceXi> p = AXi->GetPersistanceXi())
        r->SetZezXi(p.Get());
    r->CreerException()->Lever();
    (void)ANumero;
}

} // namespace

void TServiceBase::VerifierSuppressionAutorisee(TXiClientServeur_* AXi, uint32_t ANumero) {
    TCustomXi::VerifierArticleExiste(AXi, ANumero, false);
    VerifierArticle(AXi, ANumero, AXi->AutoriseSuppression(ANumero));
}

void TServiceBase::VerifierModificationAutorisee(TXiClientServeur_* AXi, uint32_t ANumero) {
    TCustomXi::VerifierArticleExiste(AXi, ANumero, false);
    VerifierArticle(AXi, ANumero, AXi->AutoriseModification(ANumero));
}

TRef<ITransactionZezBase> TServiceBaseTransactionnel::DebuterTransaction(bool ASimulation) {
    return Base()->DebuterTransaction(ASimulation);
}

void TServiceBaseTransactionnel::TerminerTransaction(ITransactionBase* ATransaction, IResultat* AResultat) {
    if (!ATransaction)
        return;
    if (AResultat && AResultat->EstErreur())
        ATransaction->Rollback();
    else
        ATransaction->Commit();
}

} // namespace qv
