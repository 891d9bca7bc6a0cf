#include "mail-merge/CacheFichiersExternes.h"

#include "CommunProduits/base/AidesDiagnostic.h"
#include "CommunProduits/base/Exceptions.h"

namespace qv {

// The one-second timer: a task of the idle service that runs the turn when its time has come.
class TGestionnaireCacheFichiersExternes::TMinuterie : public TImplemente<TObjetInterfacable, ITachePlanifieeMin> {
public:
    explicit TMinuterie(TGestionnaireCacheFichiersExternes* AGestionnaire) : FGestionnaire(AGestionnaire) {}
    void Armer() { FEcheance = FGestionnaire->FCompteur() + CIntervalleCacheFichiersExternes; }
    void Executer() override {
        if (!FGestionnaire || FGestionnaire->FCompteur() < FEcheance)
            return;
        Armer();
        if (FGestionnaire->FActif)
            FGestionnaire->ExecuterTacheDeFond();
    }
    void Detacher() { FGestionnaire = nullptr; }

private:
    TGestionnaireCacheFichiersExternes* FGestionnaire;
    int64_t FEcheance = 0;
};

TGestionnaireCacheFichiersExternes::TGestionnaireCacheFichiersExternes(TZezBase* AZezBase, TBaseXi* ABaseXi,
                                                                       TLectureCompteurMillisecondes ACompteur,
                                                                       TLectureDateHeure AMaintenant)
    : FZezBase(AZezBase), FBaseXi(ABaseXi), FTableFichierExterne(ABaseXi ? ABaseXi->GetXi<TXiFichierExterne>() : nullptr),
      FCompteur(ACompteur), FTableInfosFichierCache(Creer<TTableInfosFichierATraiter>(AMaintenant)),
      FLien(std::make_shared<TGestionnaireCacheFichiersExternes*>(this)) {
    if (!FBaseXi || !FTableFichierExterne)
        throw EArgumentException("TGestionnaireCacheFichiersExternes : base sans table des fichiers externes");
    ServeurDonneesDisponible = [this] { return FZezBase && FZezBase->GetInterlocuteur(); };
    FMinuterie = Creer<TMinuterie>(this);
    FBaseXi->Publisher().AbonnerXi(
        CallbackNotificationXi<&TGestionnaireCacheFichiersExternes::SurChangementFichiersExternes>(this),
        FTableFichierExterne);
    if (FZezBase)
        FZezBase->GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Abonner({&SurEvenementBase, this});
    // Last: a failure above leaves nothing registered.
    FBaseXi->EnregistrerObjet<TGestionnaireCacheFichiersExternes>(this, true);
}

TGestionnaireCacheFichiersExternes::~TGestionnaireCacheFichiersExternes() {
    *FLien = nullptr;
    ActiverMinuterie(false);
    FMinuterie->Detacher();
    FBaseXi->Publisher().DesabonnerXi(
        CallbackNotificationXi<&TGestionnaireCacheFichiersExternes::SurChangementFichiersExternes>(this),
        FTableFichierExterne);
    if (FZezBase)
        if (auto* i = FZezBase->GestionnaireEvenements().InvocateurExistant<TEvenementZezBase>())
            i->Desabonner({&SurEvenementBase, this});
}

void TGestionnaireCacheFichiersExternes::ActiverMinuterie(bool AActive) {
    if (AActive == FMinuterieActive)
        return;
    FMinuterieActive = AActive;
    if (AActive) {
        FMinuterie->Armer();
        TSingletonTachesPlanifiees::Ajouter(FMinuterie.Get(), dsiIdle);
    } else
        TSingletonTachesPlanifiees::Enlever(FMinuterie.Get(), dsiIdle);
}

void TGestionnaireCacheFichiersExternes::Tracer(const std::string& ATexte, int32_t ANiveau) {
    if (FJournalEvenement)
        FJournalEvenement->AjouterEvenement({"TRACE"}, ANiveau, ATexte);
}

std::string TGestionnaireCacheFichiersExternes::Chemin(uint32_t ANumeroFichierExterne) {
    try {
        return FTableFichierExterne->GetCheminFichierPhysique(ANumeroFichierExterne, true);
    } catch (const std::exception&) {
        return {};
    }
}

void TGestionnaireCacheFichiersExternes::Demarrer(const std::string& ANomBase) {
    (void)ANomBase;
    FJournalEvenement = FJournalAUtiliser;
    FTableInfosFichierCache->Journal = FJournalEvenement;
    FTableInfosFichierCache->TableFichiersExternes = FTableFichierExterne;
    FGestionnaireTelechargement =
        std::make_unique<TGestionnaireTelechargementFichierExterne>(FTableFichierExterne, FBaseXi, FJournalEvenement, FCompteur);
    FActif = FTableFichierExterne->GestionFichierPhysique() && FTableFichierExterne->ExisteGenreASynchroniser();
    if (FActif) {
        FTableFichierExterne->SupprimerFichiersObsoletes();
        for (uint32_t genre : FTableFichierExterne->GetGenresAvecOptions(OptionsGenre({OGFEX_ASynchroniser})))
            for (uint32_t n : FTableFichierExterne->GetNumerosDuGenre(genre))
                FTableInfosFichierCache->Ajouter(n, EFX_AAnalyser);
    }
    Tracer("Démarrage : " + std::to_string(FTableInfosFichierCache->NombreArticles()) +
           " fichiers externes à analyser");
    ActiverMinuterie(FActif);
}

void TGestionnaireCacheFichiersExternes::ExecuterTacheDeFond() {
    if (!FActif || !FGestionnaireTelechargement || !ServeurDonneesDisponible || !ServeurDonneesDisponible())
        return;
    EtapeTelechargement();
    for (uint32_t article : FTableInfosFichierCache->NumerosArticlesDansEtat(EFX_AAnalyser, CNombreAnalysesParTour))
        Analyser(article);
}

void TGestionnaireCacheFichiersExternes::EtapeTelechargement() {
    TGestionnaireTelechargementFichierExterne& g = *FGestionnaireTelechargement;
    switch (g.Etat()) {
    case ET_Aucun:
        CommencerTelechargementSuivant();
        break;
    case ET_EnAttente:
        if (g.EnAttenteDepuisTropLongtemps()) {
            const uint32_t n = g.NumeroFichierExterne();
            Tracer("En attente depuis trop longtemps - " + Chemin(n), 2);
            FTableInfosFichierCache->SignalerErreur(n, false);
            g.Reset();
        }
        break;
    case ET_PretPourBoutSuivant:
        Tracer("téléchargement bout suivant : " + Chemin(g.NumeroFichierExterne()));
        g.TelechargerBoutSuivant();
        break;
    case ET_Termine:
        Stocker();
        break;
    case ET_EnErreur: {
        // More bytes came than the record holds: start the file again later.
        const uint32_t n = g.NumeroFichierExterne();
        Tracer("Réception en erreur : " + Chemin(n), 2);
        FTableInfosFichierCache->SignalerErreur(n, false);
        g.Reset();
        break;
    }
    }
}

void TGestionnaireCacheFichiersExternes::CommencerTelechargementSuivant() {
    TGestionnaireTelechargementFichierExterne& g = *FGestionnaireTelechargement;
    g.Reset();
    uint32_t n = 0;
    if (!FTableInfosFichierCache->PremierATransferer(n))
        return;
    if (!FTableFichierExterne->ArticleExiste(n)) {
        // Its record went while no change was followed: nothing to fetch, and the entry would
        // otherwise head the queue for good.
        FTableInfosFichierCache->Supprimer(n);
        return;
    }
    Tracer("Début téléchargement : " + Chemin(n));
    ++FIdTelechargement;
    g.CommencerTelechargement(n, false,
                              TRef<ICallbackTelechargementFichiersExternes>(
                                  Creer<TCallbackTelechargementFichiersExternes>(FLien, FIdTelechargement).Get()));
}

void TGestionnaireCacheFichiersExternes::Stocker() {
    TGestionnaireTelechargementFichierExterne& g = *FGestionnaireTelechargement;
    const uint32_t n = g.NumeroFichierExterne();
    try {
        TypeFichierExterne f;
        if (!FTableFichierExterne->LireArticle(n, f))
            LeverErreurFichierExterne(CRFEX_ArticleInexistant);
        FTableFichierExterne->EcrireContenuFichier(n, f, g.Contenu());
        FTableInfosFichierCache->Supprimer(n);
        g.Reset();
        Tracer("Réception ok - " + Chemin(n));
    } catch (const std::exception&) {
        Tracer("Réception en erreur : " + Chemin(n), 2);
        FTableInfosFichierCache->SignalerErreur(n, false);
        g.Reset();
    }
}

void TGestionnaireCacheFichiersExternes::Analyser(uint32_t ANumeroArticle) {
    const uint32_t n = FTableInfosFichierCache->GetNumeroFichierExterne(ANumeroArticle);
    if (!FTableFichierExterne->ArticleExiste(n)) {
        FTableInfosFichierCache->SupprimerArticle(ANumeroArticle);
        return;
    }
    uint8_t etat = 4;
    try {
        etat = FTableFichierExterne->GetEtatFichierPhysique(n);
    } catch (const std::exception&) {
    }
    if (etat & 4)
        FTableInfosFichierCache->SignalerErreur(n, false);
    else if (etat & 2) {
        FTableInfosFichierCache->SupprimerArticle(ANumeroArticle);
        Tracer("Fichier ok : " + Chemin(n));
    } else {
        FTableInfosFichierCache->ChangerEtat(n, EFX_ATransferer);
        Tracer("Fichier à transférer : " + Chemin(n));
        try {
            FTableFichierExterne->SupprimerFichierPhysique(n);
        } catch (const std::exception&) {
        }
    }
}

void TGestionnaireCacheFichiersExternes::RendrePrioritaireTelechargementFichierExterne(uint32_t ANumeroFichierExterne,
                                                                                      uint32_t APriorite) {
    FTableInfosFichierCache->ChangerPriorite(ANumeroFichierExterne, APriorite);
}

void TGestionnaireCacheFichiersExternes::SurReceptionTelechargement(uint32_t AIdTelechargement,
                                                                    const std::vector<uint8_t>& ADonnees,
                                                                    TypeCompteRenduActionFichierExterne ACompteRendu) {
    if (!FGestionnaireTelechargement || AIdTelechargement != FIdTelechargement)
        return;
    TGestionnaireTelechargementFichierExterne& g = *FGestionnaireTelechargement;
    const uint32_t n = g.NumeroFichierExterne();
    // A late reply after a time-out or a reset belongs to no download any more.
    if (n == 0)
        return;
    if (ACompteRendu == CRFEX_OK) {
        if (FJournalEvenement)
            Tracer("Arrivée flux - " + Chemin(n) + " - " + std::to_string(g.Contenu().size() + ADonnees.size()));
        g.NotificationArriveeDonnees(ADonnees);
        return;
    }
    FTableInfosFichierCache->SignalerErreur(
        n, ACompteRendu == CRFEX_FichierInexistant || ACompteRendu == CRFEX_FichierDesynchroniseBase);
    Tracer("Arrivée flux en erreur : " + Chemin(n) + " - " + ValeurEnumereeEnTexte(ACompteRendu), 2);
    g.Reset();
}

void TGestionnaireCacheFichiersExternes::ResetSiSurFichier(uint32_t ANumeroFichierExterne) {
    if (FGestionnaireTelechargement && FGestionnaireTelechargement->NumeroFichierExterne() == ANumeroFichierExterne)
        FGestionnaireTelechargement->Reset();
}

void TGestionnaireCacheFichiersExternes::SurChangementFichiersExternes(const TypeOperationXi& AOperation) {
    if (!FActif)
        return;
    for (size_t i = 0; i < AOperation.Numeros.size(); ++i) {
        const uint32_t n = AOperation.Numeros[i];
        if (!FTableFichierExterne->EstASynchroniser(n))
            continue;
        switch (AOperation.Operation) {
        case cNotifApresCreation:
            Tracer("Création sur broadcast - " + Chemin(n));
            FTableInfosFichierCache->Ajouter(n, EFX_ATransferer);
            break;
        case cNotifAvantModification: {
            if (i >= AOperation.Contenus.size() || !AOperation.Contenus[i])
                break;
            const auto& nouveau = *static_cast<const TypeFichierExterne*>(AOperation.Contenus[i]);
            TypeFichierExterne ancien;
            FTableFichierExterne->LireArticle(n, ancien);
            if (FTableFichierExterne->ContenuModifie(n, nouveau)) {
                Tracer("Mise en téléchargement sur broadcast : " + Chemin(n));
                ResetSiSurFichier(n);
                FTableInfosFichierCache->AjouterOuMettreAJour(n, EFX_ATransferer);
                FTableFichierExterne->SupprimerFichierPhysique(n);
            } else if (FTableFichierExterne->CheminRelatifModifie(n, nouveau)) {
                Tracer("Renommage sur broadcast : " + Chemin(n));
                FTableFichierExterne->RenommerFichierPhysique(ancien.Genre, ancien.CheminRelatif_,
                                                              nouveau.CheminRelatif_);
            }
            break;
        }
        case cNotifAvantSuppression:
            Tracer("Suppression sur broadcast - " + Chemin(n));
            ResetSiSurFichier(n);
            FTableInfosFichierCache->Supprimer(n);
            FTableFichierExterne->SupprimerFichierPhysique(n);
            break;
        default:
            break;
        }
    }
}

void TGestionnaireCacheFichiersExternes::SurEvenementBase(void* AObjet, TZezBase* ABase, TypeEvenementZezBase AEvenement) {
    auto* moi = static_cast<TGestionnaireCacheFichiersExternes*>(AObjet);
    if (ABase != moi->FZezBase)
        return;
    switch (AEvenement) {
    case evt_ChargementBaseChange:
        if (ABase->EstChargee())
            moi->Demarrer(ABase->GetNomAffichage());
        break;
    case evt_AvantFermetureBase:
        moi->ActiverMinuterie(false);
        break;
    case evt_DestructionBase:
        ABase->GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Desabonner({&SurEvenementBase, moi});
        moi->FZezBase = nullptr;
        break;
    default:
        break;
    }
}

void TCallbackTelechargementFichiersExternes::SurReceptionTelechargement(std::vector<uint8_t> ADonnees,
                                                                         TypeCompteRenduActionFichierExterne ACompteRendu) {
    if (TGestionnaireCacheFichiersExternes* g = FLien ? *FLien : nullptr)
        g->SurReceptionTelechargement(FIdTelechargement, ADonnees, ACompteRendu);
}

} // namespace qv
