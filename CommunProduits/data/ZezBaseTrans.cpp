#include "CommunProduits/data/ZezBaseTrans.h"

#include "CommunProduits/base/DictionnaireParametres.h"
#include "CommunProduits/data/CommandesModification.h"
#include "CommunProduits/data/ExceptionsZez.h"
#include "CommunProduits/data/NotificationsBaseXi.h"

#include <atomic>

namespace qv {

namespace {

std::atomic<bool> GEnregistrementCommandesLocales{false};

} // namespace

void SetEnregistrementCommandesLocales(bool AActif) noexcept {
    GEnregistrementCommandesLocales = AActif;
}

bool EnregistrementCommandesLocales() noexcept {
    return GEnregistrementCommandesLocales;
}

// ---- TZezTransaction ----

TZezTransaction::TZezTransaction(TZezBaseTrans* ABase, TBaseXi* ABaseXi, bool ASimulation)
    : TImplemente(static_cast<IBaseTrans*>(ABase), ABaseXi, ASimulation), FBaseTrans(ABase) {}

TZezTransaction::~TZezTransaction() {
    try {
        FinTransaction();
    } catch (...) {
        // A destructor raises nothing; the streams stay with the command reader.
    }
}

void TZezTransaction::Demarrer() {
    Ouvrir();
    FCommandes.clear();
    if (CasSimulation() != cRollbackHorsSimu) {
        FBaseTrans->DebuterSimulation();
        FSimulationDebutee = true;
    }
}

void TZezTransaction::AjouterCommandes(std::span<const TypeCommandeSerialisee> ACommandes) {
    FCommandes.insert(FCommandes.end(), ACommandes.begin(), ACommandes.end());
}

void TZezTransaction::ValiderInterne() {
    TTransactionBaseMemoire::ValiderInterne();
    std::vector<TypeCommandeSerialisee> commandes;
    commandes.swap(FCommandes);
    if (commandes.empty())
        return;
    if (TRef<ITransactionZezBase> parente = Supports<ITransactionZezBase>(GetTransactionParente().Get()))
        parente->AjouterCommandes(commandes);
    else
        FBaseTrans->TransmettreCommandes(commandes, false);
}

void TZezTransaction::AnnulerInterne() {
    // A rolled-back transaction hands nothing on, even when the undo fails.
    FCommandes.clear();
    TTransactionBaseMemoire::AnnulerInterne();
}

void TZezTransaction::Terminer() {
    TTransactionBaseMemoire::Terminer();
    if (FSimulationDebutee) {
        FSimulationDebutee = false;
        FBaseTrans->TerminerSimulation();
    }
    FinTransaction();
}

void TZezTransaction::FinTransaction() {
    if (!FRejeuDemande)
        return;
    FRejeuDemande = false;
    FBaseTrans->RejouerCommandesDifferees();
}

// ---- TZezBaseTrans ----

TZezBaseTrans::TZezBaseTrans(uint32_t ANumeroBase, TBaseXi* ABaseXi, uint8_t AOptions,
                             TRef<IPersonnalisationZezBase> APersonnalisation,
                             TRef<IInformationApplication> AInformationApplication)
    : TImplemente(ANumeroBase, ABaseXi, AOptions, std::move(APersonnalisation),
                  std::move(AInformationApplication)) {
    // The base class set the in-memory base before this class existed.
    if (ABaseXi && !(AOptions & COptionBaseDetachee))
        TSetupBaseXi::SetBaseTrans(*ABaseXi, this);
}

TZezBaseTrans::~TZezBaseTrans() {
    Detruire();
}

void TZezBaseTrans::Detruire() {
    AttacherEnvoyeursCommandes(nullptr, nullptr);
    TZezBase::Detruire();
}

TRef<TZezBase> TZezBaseTrans::CreerMemeClasse(uint32_t ANumeroBase, TBaseXi* ABaseXi, uint8_t AOptions,
                                              TRef<IPersonnalisationZezBase> APersonnalisation,
                                              TRef<IInformationApplication> AInformationApplication) {
    return TRef<TZezBase>(Creer<TZezBaseTrans>(ANumeroBase, ABaseXi, AOptions, std::move(APersonnalisation),
                                               std::move(AInformationApplication))
                              .Get());
}

void TZezBaseTrans::AttacherEnvoyeursCommandes(IInterface* AEnvoyeurLocal, IInterface* AEnvoyeurDistant) {
    TZezBase::AttacherEnvoyeursCommandes(AEnvoyeurLocal, AEnvoyeurDistant);
    FEnvoyeurLocal = AEnvoyeurLocal;
    FEnvoyeurDistant = AEnvoyeurDistant;
}

void TZezBaseTrans::SetBaseXi(TBaseXi* ABaseXi) {
    const bool attache = !(Options() & COptionBaseDetachee);
    if (attache && GetBaseXi() && GetBaseXi() != ABaseXi &&
        GetBaseXi()->GetBaseTrans() == static_cast<IBaseTrans*>(this))
        TSetupBaseXi::SetBaseTrans(*GetBaseXi(), nullptr);
    TZezBase::SetBaseXi(ABaseXi);
    if (attache && ABaseXi)
        TSetupBaseXi::SetBaseTrans(*ABaseXi, this);
}

bool TZezBaseTrans::ModificationsProvisoires() {
    return TZezBase::ModificationsProvisoires() || NombreSimulations() > 0;
}

bool TZezBaseTrans::EstClientBaseDistante() {
    TBaseXi* baseXi = GetBaseXi();
    IInterlocuteur* interlocuteur = baseXi ? baseXi->GetInterlocuteur() : nullptr;
    TRef<IInterlocuteurBaseDistante> distante = Supports<IInterlocuteurBaseDistante>(interlocuteur);
    return distante && distante->EstClientBaseDistante();
}

TRef<ITransactionZezBase> TZezBaseTrans::DebuterTransaction(bool ASimulation) {
    if (!ASimulation && EstClientBaseDistante())
        throw Exception(SImpossibleTransactionBaseDistante);
    return CreerTransaction(ASimulation);
}

TRef<ITransactionZezBase> TZezBaseTrans::CreerTransaction(bool ASimulation) {
    TRef<TZezTransaction> t = Creer<TZezTransaction>(this, GetBaseXi(), ASimulation);
    t->Demarrer();
    return TRef<ITransactionZezBase>(t.Get());
}

void TZezBaseTrans::SetTransactionCourante(ITransactionBase* ATransaction) {
    FTransactionCourante = Supports<ITransactionZezBase>(ATransaction);
}

void TZezBaseTrans::TerminerMiseAJour() {
    while (TRef<ITransactionZezBase> t = FTransactionCourante)
        t->Rollback();
    TZezBase::TerminerMiseAJour();
}

void TZezBaseTrans::DemanderRejeuTransactionExterne() {
    TRef<ITransactionBase> t(FTransactionCourante.Get());
    while (t) {
        TRef<ITransactionBase> parente = t->GetTransactionParente();
        if (!parente) {
            if (TRef<ITransactionZezBase> zez = Supports<ITransactionZezBase>(t.Get()))
                zez->DemanderRejeu();
            return;
        }
        t = parente;
    }
}

void TZezBaseTrans::TransmettreCommandes(std::span<const TypeCommandeSerialisee> ACommandes, bool AForcer) {
    if (ACommandes.empty())
        return;
    const bool controlees = GetModificationsControlees();
    if (AForcer || controlees)
        if (TRef<IEnvoyeurCommandesModifications> local =
                Supports<IEnvoyeurCommandesModifications>(FEnvoyeurLocal.Get()))
            local->EnvoyerCommandes(ACommandes);
    if (controlees)
        if (TRef<IEnvoyeurCommandesModificationsDistant> distant =
                Supports<IEnvoyeurCommandesModificationsDistant>(FEnvoyeurDistant.Get())) {
            TGuid identifiant{};
            if (TRef<IInterlocuteurNotificationsCommandes> principal =
                    Supports<IInterlocuteurNotificationsCommandes>(GetInterlocuteur()))
                identifiant = principal->GetIdentifiantListeProxies();
            distant->EnvoyerCommandes(ACommandes, identifiant);
        }
}

void TZezBaseTrans::EnregistrerFichier() {
    (void)EcrireBase(nullptr, 0, 0, 0, nullptr);
}

void TZezBaseTrans::RejouerCommandesDifferees() {
    if (ILectureEcritureCommandesModifications* lecture = CommandesModifications())
        lecture->ExecuterCommandesNonTraiteesCarTransaction(
            GetBaseXi() ? &GetBaseXi()->GestionnaireEvenements() : nullptr);
}

// ---- Recording changes ----

bool TZezBaseTrans::EnregistreModifications() {
    return EnregistrementCommandesLocales() && !ModificationsProvisoires() && !EstClientBaseDistante() &&
           !EtatPresent(CEtatLectureDonnees) && !EtatPresent(CEtatEcriture) && EstChargee();
}

bool TZezBaseTrans::DoitEnregistrerCommande() {
    return EnregistrementCommandesLocales() && EstControlee() && EnregistreModifications() &&
           GetModificationsControlees();
}

void TZezBaseTrans::ConfierCommande(TCommandeModification& ACommande, bool AForcer) {
    ILectureEcritureCommandesModifications* ecriture = CommandesModifications();
    if (!ecriture)
        return;
    const TypeCommandeSerialisee commande = ecriture->SerialiserCommande(ACommande);
    if (FTransactionCourante)
        FTransactionCourante->AjouterCommandes({&commande, 1});
    else
        TransmettreCommandes({&commande, 1}, AForcer);
}

void TZezBaseTrans::SignalerModificationParametre(const std::string& ANomParametres, uint32_t ANumero,
                                                  std::span<const TRef<ICustomParametre>> AValeurs,
                                                  bool AForcer) {
    if (!EnregistrementCommandesLocales() || !EstControlee())
        return;
    if (!EnregistreModifications()) {
        if (!EtatPresent(CEtatLectureDonnees) && SuiviModifications())
            SuiviModifications()->Ouvrir();
        return;
    }
    if (!AForcer && !GetModificationsControlees())
        return;
    TCustomZezDonnee* element = GetZezDonnee(CNomZezDonneeParametresBase);
    if (!element)
        return;
    TDictionnaireParametres parametres;
    for (const TRef<ICustomParametre>& valeur : AValeurs)
        parametres.Ajouter(valeur->GetNom(), valeur);
    TRef<TCommandeModificationParametreBase> mp = Creer<TCommandeModificationParametreBase>(
        *element, ANomParametres, static_cast<int32_t>(ANumero), std::move(parametres));
    ConfierCommande(*mp, AForcer);
}

// ---- TZezXiTrans ----

TZezBaseTrans& TZezXiTrans::BaseTrans() const {
    // The base of an element never changes: cast once.
    if (!FBaseTrans)
        FBaseTrans = dynamic_cast<TZezBaseTrans*>(ZezBase());
    if (!FBaseTrans)
        throw EInvalidCast("La base d'une table transactionnelle doit être une TZezBaseTrans");
    return *FBaseTrans;
}

TRef<IResultat> TZezXiTrans::ExecuterCommande(TCommandeModification* ACommande) {
    TZezBaseTrans& base = BaseTrans();
    if (base.TransactionEnCours()) {
        base.DemanderRejeuTransactionExterne();
        throw EExceptionTraitementCommandeSousTransaction(SModificationBaseSousTransaction);
    }
    TCommandeModificationArticle* article = ACommande ? ACommande->CommeCommandeArticle() : nullptr;
    if (!article)
        throw EInvalidCast("Commande de modification d'article attendue");
    return article->Appliquer(*this);
}

void TZezXiTrans::Annoncer(TypeOperation AOperation, std::span<const uint32_t> ANumeros,
                           std::span<const void* const> AContenus) {
    if (BaseXi() && Xi())
        BaseXi()->Publisher().NotifierXi(Xi(), AOperation, ANumeros, AContenus);
}

void TZezXiTrans::AvantCreation(const void* ARecord, uint32_t) {
    const uint32_t numero = 0;
    Annoncer(cNotifAvantCreation, {&numero, 1}, {&ARecord, 1});
}

void TZezXiTrans::ApresCreation(uint32_t ANumero) {
    Annoncer(cNotifApresCreation, {&ANumero, 1}, {});
}

void TZezXiTrans::AvantModification(uint32_t ANumero, const void* ARecord) {
    Annoncer(cNotifAvantModification, {&ANumero, 1}, {&ARecord, 1});
}

void TZezXiTrans::ApresModification(uint32_t ANumero) {
    Annoncer(cNotifApresModification, {&ANumero, 1}, {});
}

void TZezXiTrans::AvantSuppression(std::span<const uint32_t> ANumeros) {
    Annoncer(cNotifAvantSuppression, ANumeros, {});
}

void TZezXiTrans::ApresSuppression(std::span<const uint32_t> ANumeros) {
    Annoncer(cNotifApresSuppression, ANumeros, {});
}

void TZezXiTrans::EnregistrerCreation(uint32_t ANumero) {
    TZezBaseTrans& base = BaseTrans();
    if (!base.DoitEnregistrerCommande())
        return;
    TRef<TCommandeModificationArticleElementaire> ma =
        qv::Creer<TCommandeModificationArticleElementaire>(*this, CGenreCreation, ANumero);
    base.ConfierCommande(*ma, false);
}

void TZezXiTrans::EnregistrerModification(uint32_t ANumero) {
    TZezBaseTrans& base = BaseTrans();
    if (!base.DoitEnregistrerCommande())
        return;
    TRef<TCommandeModificationArticleElementaire> ma =
        qv::Creer<TCommandeModificationArticleElementaire>(*this, CGenreModification, ANumero);
    base.ConfierCommande(*ma, false);
}

void TZezXiTrans::EnregistrerSuppression(std::span<const uint32_t> ANumeros) {
    if (ANumeros.empty())
        return;
    TZezBaseTrans& base = BaseTrans();
    if (!base.DoitEnregistrerCommande())
        return;
    TRef<TCommandeSuppressionArticles> sb = qv::Creer<TCommandeSuppressionArticles>(
        *this, std::vector<uint32_t>(ANumeros.begin(), ANumeros.end()));
    base.ConfierCommande(*sb, false);
}

// ---- Start-up ----

void DeclarerClassesZezBaseTrans_Data() {
    DeclarerClassesCommandesModification();
}

} // namespace qv
